// Course player tracking: the course's completion rules (completion mode, assessment and
// pass mark, from the export's `rules`) and the hand-over to the adapters of the run
// times the package reports to, picked once from `packageFor` and the author's LRS:
//   'scorm12', 'scorm2004'  the LMS's SCORM interface (scorm.js), with the author's LRS
//                           beside it when one is set (xapi.js);
//   'cmi5'                  the LRS the launch names (cmi5.js);
//   'web'                   the author's LRS when one is set (xapi.js), else this browser's
//                           storage, which keeps the learner's place (local.js).
//   'preview'               nothing: the Builder's preview, opened at `startPage`.
// Every adapter offers the same calls:
//   start(decide)       opens the session; returns the page to open at, or -1 (an adapter
//                       that learns the page later turns to it through hooks.goTo);
//                       `decide` runs the completion rules once its record is known
//   addresses()         the addresses it sends requests to (null: it sends none)
//   pageShown()         a page was drawn (before the rules run)
//   quizOpened()        a quiz was opened
//   answered(key, correct, response)   a quiz was answered (before the rules run)
//   outcome(verdict)    'passed' or 'failed': every quiz is answered on a complete navigation
//   completed()         the course is complete (and passed, where assessed)
//   save(pageTurn)      after the rules ran for a page turn or an answer: what changed is
//                       stored now, a page turn possibly a little later
//   leaving()           the page goes: the session ends, what waits leaves now
//   passMark()          the run time's own pass mark as a scaled score, or null
//   wantsVerdict()      the run time asks for a verdict even without the author's assessment
// The quizzes' bookkeeping is quizzes.js. The runtime (player.js) calls trackingStart()
// once, pageShown() after every drawing of a page, quizOpened() and quizAnswered().
import { packageFor, rules, lrsOptions, pages, startPage } from './course-data.js';
import { quizKey, keptAnswer, quizRef } from './learner.js';
import { player, hooks, visitedPages, quizResults, quizResponses } from './state.js';
import { quizOrder, quizInfo, quizPercent, assessed, firstAnswerOnly, resumeOn } from './quizzes.js';
import { scormAdapter } from './scorm.js';
import { lrsAdapter } from './xapi.js';
import { cmi5Adapter } from './cmi5.js';
import { browserAdapter } from './local.js';

function pickAdapters() {
  if (packageFor === 'cmi5') return [cmi5Adapter];
  const list = [];
  const lms = packageFor === 'scorm12' || packageFor === 'scorm2004'
    ? scormAdapter(packageFor === 'scorm2004' ? '2004' : '1.2') : null;
  if (lms) list.push(lms);
  if (lrsOptions) list.push(lrsAdapter(lms));
  // a web course that reports nowhere keeps the learner's place in this browser
  if (!list.length && packageFor === 'web' && resumeOn()) list.push(browserAdapter());
  return list;
}

const adapters = pickAdapters();

// Gives every quiz its key (from its slide and its place there), the name it is reported
// under (quizRef) and counts them.
function registerQuizzes() {
  const refs = new Set();
  for (const page of pages) {
    for (const s of page.slides) {
      (s.hotspots || []).forEach((h, j) => {
        if (!h || h.type !== 'quiz') return;
        const key = quizKey(s.index, j);
        h.key = key;
        if (!quizInfo[key]) h.ref = quizRef(h.id, key, refs);
        if (!quizInfo[key]) quizOrder.push(key);
        quizInfo[key] = h;
        player.totalQuizCount++;
      });
    }
  }
}

// The verdict: against a run time's pass mark when it gives one (a scaled score), else
// against the author's percentage.
function runTimePassMark() {
  const marks = adapters.map((a) => a.passMark()).filter((m) => m !== null);
  return marks.length ? marks[0] : null;
}

function quizVerdict() {
  const pct = quizPercent();
  const mark = runTimePassMark();
  const passed = mark !== null ? pct / 100 >= mark : pct >= (rules.passPercent || 80);
  return passed ? 'passed' : 'failed';
}

// What the results panel shows: the pass mark in percent and whether the score reaches it.
export function verdictNow() {
  const mark = runTimePassMark();
  return { passPercent: mark !== null ? Math.round(mark * 100) : rules.passPercent || 80, verdict: quizVerdict() };
}

function onLeave() {
  for (const a of adapters) a.leaving();
}

// what the adapters and quizzes.js call of tracking
Object.assign(hooks, {
  leaving: onLeave,
  verdictWanted: () => adapters.some((a) => a.wantsVerdict()),
});

function navigationComplete() {
  const mode = rules.completion || 'lastpage';
  if (mode === 'open') return true;
  if (mode === 'lastpage') return player.cur === pages.length - 1;
  if (mode === 'allpages') return Object.keys(visitedPages).length >= pages.length;
  // a share of the pages seen: completionPercent of 100
  if (mode === 'percent') return Object.keys(visitedPages).length * 100 >= pages.length * (rules.completionPercent || 80);
  return false;
}

// ---- what the runtime calls ------------------------------------------------------------
function checkCompletion() {
  if (!adapters.length || !navigationComplete()) return;
  if (assessed()) {
    if (Object.keys(quizResults).length < player.totalQuizCount) return;
    const verdict = quizVerdict();
    for (const a of adapters) a.outcome(verdict);
    if (verdict !== 'passed') return;
  }
  for (const a of adapters) a.completed();
}

// After every drawing of a page (visitedPages already holds it).
export function pageShown() {
  for (const a of adapters) a.pageShown();
  checkCompletion();
  for (const a of adapters) a.save(true);
}

export function quizOpened() {
  for (const a of adapters) a.quizOpened();
}

// `response`: the chosen option indices; `rules.firstAnswerOnly` keeps each quiz's first
// answer (keptAnswer).
export function quizAnswered(key, correct, response) {
  if (!quizInfo[key]) return;
  // the learner has seen this try's feedback; what the record keeps is keptAnswer's rule
  const answeredBefore = Object.prototype.hasOwnProperty.call(quizResults, key);
  quizResults[key] = keptAnswer(quizResults[key], correct, firstAnswerOnly());
  // the options chosen go with the answer kept: a later wrong try leaves a right one's
  if (!(answeredBefore && firstAnswerOnly()) && quizResults[key] === correct) quizResponses[key] = [...response];
  // a later try of a quiz whose first answer counts is not reported either
  if (answeredBefore && firstAnswerOnly()) return;
  for (const a of adapters) a.answered(key, correct, response);
  checkCompletion();
  for (const a of adapters) a.save(false);
}

// The page's policy lets the player reach any http(s) address where a launch may name
// the LRS, as that address is known only now. Once the launch is read, a second policy
// holds requests to the addresses chosen (a further policy can only narrow, never widen).
function narrowConnections() {
  const lists = adapters.map((a) => a.addresses()).filter((list) => list !== null);
  if (!lists.length) return;
  const origins = new Set();
  for (const url of lists.flat()) {
    if (!url) continue;
    let origin;
    try {
      origin = new URL(url, location.href).origin;
    } catch (e) {
      return;
    }
    // an address a policy cannot name (a relative one in a page opened from its folder)
    if (origin === 'null') return;
    origins.add(origin);
  }
  const meta = document.createElement('meta');
  meta.httpEquiv = 'Content-Security-Policy';
  meta.content = 'connect-src ' + (origins.size ? [...origins].join(' ') : "'none'");
  document.head.appendChild(meta);
}

// Returns the page index to open at.
export function trackingStart() {
  registerQuizzes();
  let at = -1;
  for (const a of adapters) {
    const page = a.start(checkCompletion);
    if (at < 0) at = page;
  }
  narrowConnections();
  for (const ev of ['pagehide', 'unload', 'beforeunload']) window.addEventListener(ev, onLeave);
  if (packageFor === 'preview') return Math.min(startPage, Math.max(0, pages.length - 1));
  return at >= 0 ? at : 0;
}
