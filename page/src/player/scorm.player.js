// Course player: the session with an LMS over SCORM 1.2 or SCORM 2004 (4th Edition) —
// one session per page load, status rules that never lower the learner's record, score,
// resume, time and interactions. The two run times differ in names and in status: SCORM
// 1.2 keeps one lesson status, SCORM 2004 keeps completion and success apart.
/* global scorm, pages, cur, visitedPages, quizResults, totalQuizCount, quizOrder, quizInfo, quizPercent,
   assessed, encodeSuspend, decodeSuspend, decodeLocation, cmiTimespan, cmiTime, isoDuration, isoTime, choiceId */

const PAGE_TURN_COMMIT_MS = 30000;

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
const rt = SCORM_RUNTIMES[scorm.version === '2004' ? '2004' : '1.2'];

let scormAPI = null;
let lmsWindow = null;
let lmsFinished = false;
let lessonStatus = ''; // SCORM 1.2
let completionStatus = ''; // SCORM 2004
let successStatus = ''; // SCORM 2004
let progressWritten = -1; // SCORM 2004
let lmsEntry = '';
let lastCommitAt = 0;
let scoreWritten = '';
let needsCommit = false;
let unsavedPageTurn = false;
let locationWritten = null;
let suspendWritten = null;
let interactionCount = -1;
const sessionStart = Date.now();
let quizOpenedAt = 0;
// The LMS's own pass mark as a scaled score (SCORM 2004 cmi.scaled_passing_score), or null.
let lmsPassScaled = null;

const resumeOn = () => scorm.resume !== false;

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

// ---- status ------------------------------------------------------------------------------
// SCORM 1.2: "passed" is final; "failed" only replaces a status below passed;
// "completed" never replaces passed or failed and is not written while quizzes decide.
function setStatus(status) {
  if (!scormAPI || status === lessonStatus || lessonStatus === 'passed') return;
  if (status === 'completed' && (assessed() || lessonStatus === 'failed' || lessonStatus === 'completed')) return;
  if (setWith('cmi.core.lesson_status', status)) lessonStatus = status;
}

// SCORM 2004: completed is never taken back; passed is final, failed may become passed.
function setCompletion(status) {
  if (!scormAPI || completionStatus === 'completed' || status === completionStatus) return;
  if (setWith('cmi.completion_status', status)) completionStatus = status;
}

function setSuccess(status) {
  if (!scormAPI || successStatus === 'passed' || status === successStatus) return;
  if (setWith('cmi.success_status', status)) successStatus = status;
}

// The course was experienced and the assessment, if any, is passed.
function lmsCompleted() {
  if (rt === SCORM_RUNTIMES['2004']) setCompletion('completed');
  else setStatus('completed');
}

// Every quiz is answered on a complete navigation: the verdict. SCORM 2004 also records
// the completion, which does not depend on the verdict there.
function lmsOutcome(outcome) {
  if (rt === SCORM_RUNTIMES['2004']) {
    setSuccess(outcome);
    setCompletion('completed');
  } else setStatus(outcome);
}

function writeScore() {
  if (!scormAPI || totalQuizCount === 0) return;
  const raw = String(quizPercent());
  if (raw === scoreWritten) return;
  if (rt === SCORM_RUNTIMES['2004']) lmsSet(rt.score + 'scaled', String(Number(raw) / 100));
  lmsSet(rt.score + 'raw', raw);
  lmsSet(rt.score + 'min', '0');
  lmsSet(rt.score + 'max', '100');
  scoreWritten = raw;
  needsCommit = true;
}

// SCORM 2004: pages seen of all pages, never below what the LMS holds.
function writeProgress() {
  if (!scormAPI || rt !== SCORM_RUNTIMES['2004']) return false;
  const seen = Math.min(1, Object.keys(visitedPages).length / pages.length);
  const value = Math.round(seen * 10000) / 10000;
  if (value <= progressWritten || !lmsSet('cmi.progress_measure', String(value))) return false;
  progressWritten = value;
  return true;
}

function currentAnswers() {
  return quizOrder.map((k) => (Object.prototype.hasOwnProperty.call(quizResults, k) ? quizResults[k] : undefined));
}

// Page and progress for the next launch; a write only when something changed.
function writeResumeData() {
  if (!scormAPI || !resumeOn()) return false;
  let wrote = false;
  const loc = String(cur + 1);
  if (loc !== locationWritten && lmsSet(rt.location, loc)) {
    locationWritten = loc;
    wrote = true;
  }
  const data = encodeSuspend(visitedPages, pages.length, currentAnswers(), rt.suspendLimit);
  if (data !== suspendWritten && lmsSet('cmi.suspend_data', data)) {
    suspendWritten = data;
    wrote = true;
  }
  return wrote;
}

function readResumeData() {
  if (lmsEntry !== 'resume' || !resumeOn()) return -1;
  const stored = lmsGet('cmi.suspend_data');
  const saved = decodeSuspend(stored, pages.length, quizOrder.length);
  if (saved) {
    for (const i of saved.visited) visitedPages[i] = true;
    saved.answers.forEach((a, i) => { if (a !== undefined) quizResults[quizOrder[i]] = a; });
    suspendWritten = stored;
  }
  const at = decodeLocation(lmsGet(rt.location), pages.length);
  if (at >= 0) locationWritten = String(at + 1);
  scoreWritten = lmsGet(rt.score + 'raw');
  return at;
}

// What the LMS holds at the start (statuses, pass mark, progress); the first status of a
// new attempt is written here.
function readStatus() {
  if (rt === SCORM_RUNTIMES['1.2']) {
    lessonStatus = lmsGet('cmi.core.lesson_status');
    return;
  }
  completionStatus = lmsGet('cmi.completion_status');
  successStatus = lmsGet('cmi.success_status');
  const pass = lmsGet('cmi.scaled_passing_score');
  if (/^-?\d+(\.\d+)?$/.test(pass) && Number(pass) >= -1 && Number(pass) <= 1) lmsPassScaled = Number(pass);
  const progress = lmsGet('cmi.progress_measure');
  if (/^\d+(\.\d+)?$/.test(progress)) progressWritten = Number(progress);
}

function writeFirstStatus() {
  if (rt === SCORM_RUNTIMES['1.2']) {
    if (lessonStatus !== '' && lessonStatus !== 'not attempted') return;
    lmsSet('cmi.core.lesson_status', 'incomplete');
    lessonStatus = 'incomplete';
  } else {
    if (completionStatus !== '' && completionStatus !== 'not attempted' && completionStatus !== 'unknown') return;
    lmsSet('cmi.completion_status', 'incomplete');
    completionStatus = 'incomplete';
  }
  lmsCommit();
}

// Returns the page to open at (-1: the first).
function scormInit() {
  if (!scorm.enabled) return -1;
  scormAPI = findSCORMAPI(window);
  if (!scormAPI) return -1;
  if (lmsCall('initialize', '') !== 'true') {
    scormAPI = null;
    return -1;
  }
  readStatus();
  lmsEntry = lmsGet(rt.entry);
  const count = lmsGet('cmi.interactions._count');
  interactionCount = /^\d+$/.test(count) && lmsCall('lastError') === '0' ? Number(count) : -1;
  const at = readResumeData();
  writeFirstStatus();
  return at;
}

function writeInteraction(key, correct, response) {
  if (!scormAPI || interactionCount < 0) return;
  const h = quizInfo[key];
  const n = 'cmi.interactions.' + interactionCount + '.';
  if (!lmsSet(n + 'id', key)) {
    interactionCount = -1;
    return;
  }
  interactionCount++;
  if (rt === SCORM_RUNTIMES['1.2']) lmsSet(n + rt.stamp, rt.time(new Date()));
  lmsSet(n + 'type', 'choice');
  if (rt === SCORM_RUNTIMES['2004']) lmsSet(n + rt.stamp, rt.time(new Date()));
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
    ? lessonStatus === 'completed' || lessonStatus === 'passed'
    : completionStatus === 'completed' && (!assessed() || successStatus === 'passed');
  return resumeOn() && !over ? 'suspend' : rt.normalExit;
}

// The end of the session: once, on the first of pagehide, unload or beforeunload.
function scormFinish() {
  if (!scormAPI || lmsFinished) return;
  writeResumeData();
  lmsSet(rt.exit, exitValue());
  lmsSet(rt.sessionTime, rt.duration(Date.now() - sessionStart));
  lmsCommit();
  lmsCall('finish', '');
  lmsFinished = true;
}

// The learner as the LMS knows them (for statements to an LRS), or null.
function scormLearner() {
  if (!scormAPI) return null;
  let homePage = '';
  try {
    homePage = lmsWindow.location.origin;
  } catch (e) {
    homePage = '';
  }
  return { id: lmsGet(rt.learnerId), name: lmsGet(rt.learnerName), homePage };
}

function scormQuizOpened() {
  quizOpenedAt = Date.now();
}

function scormCommitIfNeeded() {
  if (!scormAPI) return;
  if (needsCommit) lmsCommit();
  else if (unsavedPageTurn && Date.now() - lastCommitAt >= PAGE_TURN_COMMIT_MS) lmsCommit();
}

function scormPageShown() {
  const progressed = writeProgress();
  if (writeResumeData() || progressed) unsavedPageTurn = true;
  scormCommitIfNeeded();
}

function scormAnswered(key, correct, response) {
  if (!scorm.enabled || !scormAPI) return;
  writeInteraction(key, correct, response);
  writeScore();
}
