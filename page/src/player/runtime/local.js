// A web course that reports nowhere keeps the learner's place in this browser's local
// storage: the page shown, pages seen and answers (with the options chosen), as the same
// document an LRS keeps (learner.js recordDocument). At the next opening the course offers
// "Continue where you left off" or "Start over"; until the learner picks one nothing is
// written over the stored place. Storage that is refused (private modes, a full quota)
// leaves the course as it was: it starts at the cover and says so on the console.
import { pages } from './course-data.js';
import { mergeRecords, recordDocument, readRecordDocument } from './learner.js';
import { player, hooks, visitedPages } from './state.js';
import { quizOrder, currentAnswers, currentResponses, restoreAnswers, firstAnswerOnly } from './quizzes.js';
import { offerResume } from './forms.js';

// one place per package: its address on this origin
const STORE_KEY = 'velmora.resume:' + location.pathname;

let held = null; // the stored record once the learner continues it
let waiting = false; // the offer is open: nothing is written yet
let warned = false;

function storage(action) {
  try {
    return action(window.localStorage);
  } catch (e) {
    if (!warned) console.warn('Course player: this browser does not keep the learner\'s place here (' + e.message + ')');
    warned = true;
    return null;
  }
}

function sessionRecord() {
  return mergeRecords(held, {
    visited: Object.keys(visitedPages).map(Number),
    answers: currentAnswers(),
    responses: currentResponses(),
  }, firstAnswerOnly());
}

function save() {
  if (waiting) return;
  const text = recordDocument(sessionRecord(), player.cur, pages.length, quizOrder.length);
  storage((s) => s.setItem(STORE_KEY, text));
}

// A stored place worth offering: beyond the cover, or with an answer.
function storedPlace() {
  const text = storage((s) => s.getItem(STORE_KEY));
  const saved = text ? readRecordDocument(text, pages.length, quizOrder.length) : null;
  if (!saved) return null;
  const answered = saved.record.answers.some((a) => a !== undefined);
  return saved.page > 0 || answered ? saved : null;
}

function offer(saved) {
  waiting = true;
  offerResume(saved.page + 1, (going) => {
    waiting = false;
    if (going) {
      held = saved.record;
      for (const i of held.visited) visitedPages[i] = true;
      restoreAnswers(held);
      if (saved.page !== player.cur) hooks.goTo(saved.page);
    } else storage((s) => s.removeItem(STORE_KEY));
    save();
  });
}

export function browserAdapter() {
  return {
    start() {
      const saved = storedPlace();
      if (saved) offer(saved);
      return -1;
    },
    addresses: () => null,
    pageShown() {},
    quizOpened() {},
    answered() {},
    outcome() {},
    completed() {},
    save,
    leaving: save,
    passMark: () => null,
    wantsVerdict: () => false,
  };
}

