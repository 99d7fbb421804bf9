// Course player: the session with an LMS over SCORM 1.2 or SCORM 2004 (4th Edition) —
// one session per page load; the learner's record (statuses, score, progress, pages seen,
// answers) read at the start and written only where the merge with this session raises
// it; resume, time and interactions. The two run times differ in names and in status: SCORM
// 1.2 keeps one lesson status, SCORM 2004 keeps completion and success apart. tracking.js
// makes the adapter once, for the version the package was made for (scormAdapter).
import { pages, courseLanguage, say } from './course-data.js';
import {
  encodeSuspend, decodeSuspend, decodeLocation, cmiTimespan, cmiTime, isoDuration, isoTime, choiceId,
  mergeRecords, lessonStatusOf, recordOfLessonStatus, interactionId, localizedString, PAGE_TURN_SAVE_MS,
} from './learner.js';
import { player, hooks, visitedPages, quizResults } from './state.js';
import { quizOrder, quizInfo, quizPercent, assessed, firstAnswerOnly, currentAnswers, currentResponses, restoreAnswers, resumeOn } from './quizzes.js';
import { noteInPlaceOfCourse } from './ui.js';

const SCORM_RUNTIMES = {
  '1.2': {
    api: 'API', initialize: 'LMSInitialize', get: 'LMSGetValue', set: 'LMSSetValue', commit: 'LMSCommit',
    finish: 'LMSFinish', lastError: 'LMSGetLastError',
    entry: 'cmi.core.entry', location: 'cmi.core.lesson_location', exit: 'cmi.core.exit', normalExit: '',
    sessionTime: 'cmi.core.session_time', score: 'cmi.core.score.', learnerId: 'cmi.core.student_id',
    learnerName: 'cmi.core.student_name', suspendLimit: 4096, duration: cmiTimespan,
    time: cmiTime, responses: ',', wrong: 'wrong', response: 'student_response', stamp: 'time',
  },
  '2004': {
    api: 'API_1484_11', initialize: 'Initialize', get: 'GetValue', set: 'SetValue', commit: 'Commit',
    finish: 'Terminate', lastError: 'GetLastError',
    entry: 'cmi.entry', location: 'cmi.location', exit: 'cmi.exit', normalExit: 'normal',
    sessionTime: 'cmi.session_time', score: 'cmi.score.', learnerId: 'cmi.learner_id',
    learnerName: 'cmi.learner_name', suspendLimit: 64000, duration: isoDuration,
    time: isoTime, responses: '[,]', wrong: 'incorrect', response: 'learner_response', stamp: 'timestamp',
  },
};
// the run time's names, set by scormAdapter
let rt = SCORM_RUNTIMES['1.2'];

let scormAPI = null;
let lmsWindow = null;
let lmsFinished = false;
// The learner's record as the LMS holds it, and the statuses this session reached.
let held = mergeRecords(null, null);
let sessionCompletion = '';
let sessionSuccess = '';
let lmsEntry = '';
let lastCommitAt = 0;
let commitTimer = 0;
let needsCommit = false;
let unsavedPageTurn = false;
let locationWritten = null;
let suspendWritten = null;
let interactionCount = -1;
const sessionStart = Date.now();
let quizOpenedAt = 0;
// The LMS's own pass mark as a scaled score (SCORM 2004 cmi.scaled_passing_score), or null.
let lmsPassScaled = null;

// Walks up from `start` through at most 10 windows. A window of another origin cannot be
// read; the walk ends there.
function apiInChain(start) {
  let w = start;
  for (let n = 0; w && n < 10; n++) {
    let api;
    try {
      api = w[rt.api];
    } catch (e) {
      return null;
    }
    if (api) return { api, win: w };
    const parent = w.parent;
    if (!parent || parent === w) return null;
    w = parent;
  }
  return null;
}

function findSCORMAPI(win) {
  let found = apiInChain(win);
  if (!found && window.opener) found = apiInChain(window.opener);
  lmsWindow = found ? found.win : null;
  return found ? found.api : null;
}

// Every call goes through here: none before a successful initialize or after the finish,
// and an LMS that throws is treated as one that said no.
function lmsCall(op, a, b) {
  if (!scormAPI || lmsFinished) return '';
  try {
    const fn = scormAPI[rt[op]];
    const ret = b === undefined ? fn.call(scormAPI, a) : fn.call(scormAPI, a, b);
    return ret == null ? '' : String(ret);
  } catch (e) {
    return '';
  }
}

const lmsGet = (element) => lmsCall('get', element);

function lmsSet(element, value) {
  return lmsCall('set', element, String(value)) === 'true';
}

function lmsCommit() {
  clearTimeout(commitTimer);
  commitTimer = 0;
  lmsCall('commit', '');
  lastCommitAt = Date.now();
  needsCommit = false;
  unsavedPageTurn = false;
}

function setWith(element, value) {
  if (!lmsSet(element, value)) return false;
  needsCommit = true;
  return true;
}

// ---- the learner's record -----------------------------------------------------------------
// What this session holds; the score only once a quiz has an answer.
function sessionRecord() {
  const visited = Object.keys(visitedPages).map(Number);
  return {
    completion: sessionCompletion,
    success: sessionSuccess,
    score: player.totalQuizCount > 0 && Object.keys(quizResults).length ? quizPercent() : null,
    progress: rt === SCORM_RUNTIMES['2004'] ? Math.round(Math.min(1, visited.length / pages.length) * 10000) / 10000 : null,
    visited,
    answers: currentAnswers(),
    responses: currentResponses(),
  };
}

// The record to write: never below what the LMS holds.
const wanted = () => mergeRecords(held, sessionRecord(), firstAnswerOnly());

// SCORM 1.2 keeps one lesson status; SCORM 2004 keeps completion and success apart.
function writeStatus() {
  if (!scormAPI) return;
  const want = wanted();
  if (rt === SCORM_RUNTIMES['1.2']) {
    const status = lessonStatusOf(want);
    if (!status || status === lessonStatusOf(held) || !setWith('cmi.core.lesson_status', status)) return;
    held.completion = want.completion;
    held.success = want.success;
    return;
  }
  if (want.completion !== held.completion && setWith('cmi.completion_status', want.completion)) held.completion = want.completion;
  if (want.success !== held.success && setWith('cmi.success_status', want.success)) held.success = want.success;
}

// The course was experienced and the assessment, if any, is passed.
function lmsCompleted() {
  sessionCompletion = 'completed';
  writeStatus();
}

// Every quiz is answered on a complete navigation: the verdict, which also records the
// completion (SCORM 1.2 shows the verdict in its one status).
function lmsOutcome(outcome) {
  sessionSuccess = outcome;
  sessionCompletion = 'completed';
  writeStatus();
}

function writeScore() {
  if (!scormAPI) return;
  const score = wanted().score;
  if (score === null || score === held.score) return;
  if (rt === SCORM_RUNTIMES['2004']) lmsSet(rt.score + 'scaled', String(score / 100));
  lmsSet(rt.score + 'raw', String(score));
  lmsSet(rt.score + 'min', '0');
  lmsSet(rt.score + 'max', '100');
  held.score = score;
  needsCommit = true;
}

// SCORM 2004: pages seen of all pages.
function writeProgress() {
  if (!scormAPI || rt !== SCORM_RUNTIMES['2004']) return false;
  const progress = wanted().progress;
  if (progress === held.progress || !lmsSet('cmi.progress_measure', String(progress))) return false;
  held.progress = progress;
  return true;
}

// Page and record for the next launch; a write only when something changed.
function writeResumeData() {
  if (!scormAPI || !resumeOn()) return false;
  let wrote = false;
  const loc = String(player.cur + 1);
  if (loc !== locationWritten && lmsSet(rt.location, loc)) {
    locationWritten = loc;
    wrote = true;
  }
  const want = wanted();
  const data = encodeSuspend(want.visited.reduce((m, i) => { m[i] = true; return m; }, {}), pages.length, want.answers,
    rt.suspendLimit, want);
  if (data !== suspendWritten && lmsSet('cmi.suspend_data', data)) {
    suspendWritten = data;
    held.visited = want.visited;
    held.answers = want.answers;
    held.responses = want.responses;
    wrote = true;
  }
  return wrote;
}

// What the LMS holds at the start: statuses, score, pass mark, progress and, unless resume
// is off, the record in suspend data, which counts whatever cmi.core.entry / cmi.entry say
// (some LMSs answer "" there). Pages seen and answers of the record are this session's
// from the start. Returns the page to open at (-1: the first).
function readRecord() {
  let stored;
  if (rt === SCORM_RUNTIMES['1.2']) stored = recordOfLessonStatus(lmsGet('cmi.core.lesson_status'));
  else {
    stored = { completion: lmsGet('cmi.completion_status'), success: lmsGet('cmi.success_status') };
    const pass = lmsGet('cmi.scaled_passing_score');
    if (/^-?\d+(\.\d+)?$/.test(pass) && Number(pass) >= -1 && Number(pass) <= 1) lmsPassScaled = Number(pass);
    const progress = lmsGet('cmi.progress_measure');
    if (/^\d+(\.\d+)?$/.test(progress) && Number(progress) <= 1) stored.progress = Number(progress);
  }
  const raw = lmsGet(rt.score + 'raw');
  if (/^\d+(\.\d+)?$/.test(raw) && Number(raw) <= 100) stored.score = Number(raw);
  held = mergeRecords(stored, null);
  if (!resumeOn()) return -1;
  const text = lmsGet('cmi.suspend_data');
  const saved = decodeSuspend(text, pages.length, quizOrder.length);
  if (saved) {
    held = mergeRecords(held, saved, firstAnswerOnly());
    suspendWritten = text;
    for (const i of held.visited) visitedPages[i] = true;
    restoreAnswers(held);
  }
  if (!saved && lmsEntry !== 'resume') return -1;
  const at = decodeLocation(lmsGet(rt.location), pages.length);
  if (at >= 0) locationWritten = String(at + 1);
  return at;
}

// A new attempt is "incomplete"; a record that is further on stays as it is.
function writeFirstStatus() {
  sessionCompletion = 'incomplete';
  writeStatus();
  if (needsCommit) lmsCommit();
}

// Returns the page to open at (-1: the first).
function scormInit() {
  scormAPI = findSCORMAPI(window);
  if (!scormAPI) return -1;
  if (lmsCall('initialize', '') !== 'true') {
    scormAPI = null;
    return -1;
  }
  lmsEntry = lmsGet(rt.entry);
  const count = lmsGet('cmi.interactions._count');
  interactionCount = /^\d+$/.test(count) && lmsCall('lastError') === '0' ? Number(count) : -1;
  const at = readRecord();
  writeFirstStatus();
  offerScormExit();
  // hidden (another tab, a minimised window, a closing browser): what waits is committed,
  // so a browser that dies after that loses nothing
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && (needsCommit || unsavedPageTurn)) lmsCommit();
  });
  return at;
}

function writeInteraction(key, correct, response) {
  if (!scormAPI || interactionCount < 0) return;
  const h = quizInfo[key];
  const n = 'cmi.interactions.' + interactionCount + '.';
  if (!lmsSet(n + 'id', interactionId(h.ref || key, rt === SCORM_RUNTIMES['2004'] ? '2004' : '1.2'))) {
    interactionCount = -1;
    return;
  }
  interactionCount++;
  if (rt === SCORM_RUNTIMES['1.2']) lmsSet(n + rt.stamp, rt.time(new Date()));
  lmsSet(n + 'type', 'choice');
  if (rt === SCORM_RUNTIMES['2004']) {
    lmsSet(n + rt.stamp, rt.time(new Date()));
    const description = localizedString(h.question || h.label, courseLanguage, 250);
    if (description) lmsSet(n + 'description', description);
  }
  // every quiz weighs the same in the score
  lmsSet(n + 'weighting', '1');
  const right = [];
  (h.options || []).forEach((o, i) => { if (o && o.correct) right.push(choiceId(i)); });
  if (right.length && right.every((c) => c)) lmsSet(n + 'correct_responses.0.pattern', right.join(rt.responses));
  const ids = response.map(choiceId);
  if (ids.every((c) => c)) lmsSet(n + rt.response, ids.join(rt.responses));
  lmsSet(n + 'result', correct ? 'correct' : rt.wrong);
  lmsSet(n + 'latency', rt.duration(quizOpenedAt ? Date.now() - quizOpenedAt : 0));
  needsCommit = true;
}

// The learner may come back to this attempt unless it is over.
function exitValue() {
  const over = rt === SCORM_RUNTIMES['1.2']
    ? ['completed', 'passed'].includes(lessonStatusOf(held))
    : held.completion === 'completed' && (!assessed() || held.success === 'passed');
  return resumeOn() && !over ? 'suspend' : rt.normalExit;
}

// The end of the session: once, on the first of pagehide, unload, beforeunload or the
// Exit course button. `leaving`: the learner asked to leave; SCORM 2004 then also tells the
// LMS where to go: suspend the whole course when the attempt goes on, exit it when over.
function scormFinish(leaving) {
  if (!scormAPI || lmsFinished) return;
  writeResumeData();
  const exit = exitValue();
  lmsSet(rt.exit, exit);
  lmsSet(rt.sessionTime, rt.duration(Date.now() - sessionStart));
  if (leaving === true && rt === SCORM_RUNTIMES['2004']) lmsSet('adl.nav.request', exit === 'suspend' ? 'suspendAll' : 'exitAll');
  lmsCommit();
  lmsCall('finish', '');
  lmsFinished = true;
}

// Exit course: the session ends now, then a note in place of the course says it can be
// closed (an LMS that takes the window away first leaves no time to read it). The other
// adapters are told the page goes (hooks.leaving); the later pagehide / unload find the
// session finished and do nothing more.
function scormExit() {
  if (!scormAPI || lmsFinished) return;
  scormFinish(true);
  hooks.leaving();
  noteInPlaceOfCourse('courseClosed', say('courseClosed'));
}

// The nav bar's exit button, once a session with the LMS is open.
function offerScormExit() {
  const exit = document.getElementById('exitBtn');
  if (!exit) return;
  exit.textContent = say('exitCourse');
  exit.hidden = false;
  exit.addEventListener('click', scormExit);
}

// The learner as the LMS knows them (for statements to an LRS), or null.
function scormLearner() {
  if (!scormAPI) return null;
  let homePage;
  try {
    homePage = lmsWindow.location.origin;
  } catch (e) {
    homePage = '';
  }
  return { id: lmsGet(rt.learnerId), name: lmsGet(rt.learnerName), homePage };
}

// Changes of the record are committed at once; page turns at most every PAGE_TURN_SAVE_MS, the
// last of them when that time is up.
function scormCommitIfNeeded() {
  if (!scormAPI || lmsFinished) return;
  if (needsCommit) {
    lmsCommit();
    return;
  }
  if (!unsavedPageTurn || commitTimer) return;
  const wait = lastCommitAt + PAGE_TURN_SAVE_MS - Date.now();
  if (wait <= 0) lmsCommit();
  else commitTimer = setTimeout(() => { commitTimer = 0; scormCommitIfNeeded(); }, wait);
}

function scormPageShown() {
  const progressed = writeProgress();
  if (writeResumeData() || progressed) unsavedPageTurn = true;
  scormCommitIfNeeded();
}

function scormAnswered(key, correct, response) {
  if (!scormAPI) return;
  writeInteraction(key, correct, response);
  writeScore();
}

// The adapter tracking.js calls (the interface is described there), for SCORM `version`
// '1.2' or '2004'. Besides it offers what an LRS beside the LMS needs: the learner as the
// LMS knows them (`learner()`, null without a session) and the record the LMS holds
// (`record()`).
export function scormAdapter(version) {
  rt = SCORM_RUNTIMES[version === '2004' ? '2004' : '1.2'];
  return {
    start: scormInit,
    addresses: () => null,
    pageShown() {},
    quizOpened() {
      quizOpenedAt = Date.now();
    },
    answered: scormAnswered,
    outcome: lmsOutcome,
    completed: lmsCompleted,
    save(pageTurn) {
      if (pageTurn) {
        scormPageShown();
        return;
      }
      writeResumeData();
      scormCommitIfNeeded();
    },
    leaving: () => scormFinish(),
    passMark: () => lmsPassScaled,
    wantsVerdict: () => false,
    learner: scormLearner,
    record: () => held,
  };
}
