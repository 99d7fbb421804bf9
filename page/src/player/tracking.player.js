// Course player tracking: the SCORM 1.2 session with the LMS (status, score, resume,
// time, interactions) and xAPI statements to an LRS. The runtime calls trackingStart()
// once, pageShown() after every drawing of a page, quizOpened() and quizAnswered().
/* global scorm, xapi, pages, cur, visitedPages, quizResults, totalQuizCount:writable, percentOf,
   encodeSuspend, decodeSuspend, decodeLocation, cmiTimespan, cmiTime, choiceId, quizKey,
   statementsUrl, launchParams, lmsAgent */

const XAPI_VERBS = 'http://adlnet.gov/expapi/verbs/';
const XAPI_PAGE_EXTENSION = 'http://id.tincanapi.com/extension/page';
const XAPI_DEFAULT_ACTOR = { mbox: 'mailto:learner@example.com', name: 'Learner' };
const PAGE_TURN_COMMIT_MS = 30000;
// keepalive requests share a 64 KiB budget per page
const KEEPALIVE_MAX = 60000;

// quiz keys in course order, and what each quiz asks
const quizOrder = [];
const quizInfo = {};

let scormAPI = null;
let lmsWindow = null;
let lmsFinished = false;
let lessonStatus = '';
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

let xapiCompleted = false;
let xapiOutcome = '';
let lrs = null;
let retryQueue = [];

// ---- course facts ----------------------------------------------------------------------
// Gives every quiz its key (from its slide and its place there) and counts them.
function registerQuizzes() {
  for (const page of pages) {
    for (const s of page.slides) {
      (s.hotspots || []).forEach((h, j) => {
        if (!h || h.type !== 'quiz') return;
        const key = quizKey(s.index, j);
        h.key = key;
        if (!quizInfo[key]) quizOrder.push(key);
        quizInfo[key] = h;
        totalQuizCount++;
      });
    }
  }
}

const resumeOn = () => scorm.resume !== false;
const assessed = () => !!scorm.assessment && totalQuizCount > 0;
const passMark = () => scorm.passPercent || 80;

// Unanswered quizzes count as wrong.
function quizPercent() {
  let right = 0;
  for (const k of Object.keys(quizResults)) if (quizResults[k] === true) right++;
  return percentOf(right, totalQuizCount);
}

function navigationComplete() {
  const mode = scorm.completion || 'lastpage';
  if (mode === 'open') return true;
  if (mode === 'lastpage') return cur === pages.length - 1;
  if (mode === 'allpages') return Object.keys(visitedPages).length >= pages.length;
  return false;
}

// ---- the LMS ---------------------------------------------------------------------------
// Walks up from `start` through at most 10 windows. A window of another origin cannot be
// read; the walk ends there.
function apiInChain(start) {
  let w = start;
  for (let n = 0; w && n < 10; n++) {
    let api;
    try {
      api = w.API;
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

// Every call goes through here: none before a successful LMSInitialize or after LMSFinish,
// and an LMS that throws is treated as one that said no.
function lmsCall(name, a, b) {
  if (!scormAPI || lmsFinished) return '';
  try {
    const ret = b === undefined ? scormAPI[name](a) : scormAPI[name](a, b);
    return ret == null ? '' : String(ret);
  } catch (e) {
    return '';
  }
}

function lmsSet(element, value) {
  return lmsCall('LMSSetValue', element, String(value)) === 'true';
}

function lmsCommit() {
  lmsCall('LMSCommit', '');
  lastCommitAt = Date.now();
  needsCommit = false;
  unsavedPageTurn = false;
}

// Status rules: "passed" is final; "failed" only replaces a status below passed;
// "completed" never replaces passed or failed and is not written while quizzes decide.
function setStatus(status) {
  if (!scormAPI || status === lessonStatus || lessonStatus === 'passed') return;
  if (status === 'completed' && (assessed() || lessonStatus === 'failed' || lessonStatus === 'completed')) return;
  if (lmsSet('cmi.core.lesson_status', status)) {
    lessonStatus = status;
    needsCommit = true;
  }
}

function writeScore() {
  if (!scormAPI || totalQuizCount === 0) return;
  const raw = String(quizPercent());
  if (raw === scoreWritten) return;
  lmsSet('cmi.core.score.raw', raw);
  lmsSet('cmi.core.score.min', '0');
  lmsSet('cmi.core.score.max', '100');
  scoreWritten = raw;
  needsCommit = true;
}

function currentAnswers() {
  return quizOrder.map((k) => (Object.prototype.hasOwnProperty.call(quizResults, k) ? quizResults[k] : undefined));
}

// Page and progress for the next launch; a write only when something changed.
function writeResumeData() {
  if (!scormAPI || !resumeOn()) return false;
  let wrote = false;
  const loc = String(cur + 1);
  if (loc !== locationWritten && lmsSet('cmi.core.lesson_location', loc)) {
    locationWritten = loc;
    wrote = true;
  }
  const data = encodeSuspend(visitedPages, pages.length, currentAnswers());
  if (data !== suspendWritten && lmsSet('cmi.suspend_data', data)) {
    suspendWritten = data;
    wrote = true;
  }
  return wrote;
}

function readResumeData() {
  if (lmsEntry !== 'resume' || !resumeOn()) return -1;
  const saved = decodeSuspend(lmsCall('LMSGetValue', 'cmi.suspend_data'), pages.length, quizOrder.length);
  if (saved) {
    for (const i of saved.visited) visitedPages[i] = true;
    saved.answers.forEach((a, i) => { if (a !== undefined) quizResults[quizOrder[i]] = a; });
  }
  const at = decodeLocation(lmsCall('LMSGetValue', 'cmi.core.lesson_location'), pages.length);
  if (saved) suspendWritten = lmsCall('LMSGetValue', 'cmi.suspend_data');
  if (at >= 0) locationWritten = String(at + 1);
  scoreWritten = lmsCall('LMSGetValue', 'cmi.core.score.raw');
  return at;
}

// Returns the page to open at (-1: the first).
function scormInit() {
  if (!scorm.enabled) return -1;
  scormAPI = findSCORMAPI(window);
  if (!scormAPI) return -1;
  if (lmsCall('LMSInitialize', '') !== 'true') {
    scormAPI = null;
    return -1;
  }
  lessonStatus = lmsCall('LMSGetValue', 'cmi.core.lesson_status');
  lmsEntry = lmsCall('LMSGetValue', 'cmi.core.entry');
  const count = lmsCall('LMSGetValue', 'cmi.interactions._count');
  interactionCount = /^\d+$/.test(count) && lmsCall('LMSGetLastError', '') === '0' ? Number(count) : -1;
  const at = readResumeData();
  if (lessonStatus === '' || lessonStatus === 'not attempted') {
    lmsSet('cmi.core.lesson_status', 'incomplete');
    lessonStatus = 'incomplete';
    lmsCommit();
  }
  return at;
}

function writeInteraction(key, correct, response) {
  if (interactionCount < 0) return;
  const h = quizInfo[key];
  const n = 'cmi.interactions.' + interactionCount + '.';
  if (!lmsSet(n + 'id', key)) {
    interactionCount = -1;
    return;
  }
  interactionCount++;
  lmsSet(n + 'time', cmiTime(new Date()));
  lmsSet(n + 'type', 'choice');
  const right = [];
  (h.options || []).forEach((o, i) => { if (o && o.correct) right.push(choiceId(i)); });
  if (right.length && right.every((c) => c)) lmsSet(n + 'correct_responses.0.pattern', right.join(','));
  const ids = response.map(choiceId);
  if (ids.every((c) => c)) lmsSet(n + 'student_response', ids.join(','));
  lmsSet(n + 'result', correct ? 'correct' : 'wrong');
  lmsSet(n + 'latency', cmiTimespan(quizOpenedAt ? Date.now() - quizOpenedAt : 0));
  needsCommit = true;
}

function exitValue() {
  return resumeOn() && lessonStatus !== 'completed' && lessonStatus !== 'passed' ? 'suspend' : '';
}

// The end of the session: once, on the first of pagehide, unload or beforeunload.
function scormFinish() {
  if (!scormAPI || lmsFinished) return;
  writeResumeData();
  lmsSet('cmi.core.exit', exitValue());
  lmsSet('cmi.core.session_time', cmiTimespan(Date.now() - sessionStart));
  lmsCommit();
  lmsCall('LMSFinish', '');
  lmsFinished = true;
}

// ---- the LRS ---------------------------------------------------------------------------
function lrsSettings() {
  if (!xapi.enabled) return null;
  const launch = launchParams(location.search);
  const endpoint = launch.endpoint || xapi.endpoint;
  if (!endpoint) return null;
  let actor = launch.actor || null;
  if (!actor && scormAPI) {
    let homePage = '';
    try {
      homePage = lmsWindow.location.origin;
    } catch (e) {
      homePage = '';
    }
    actor = lmsAgent(lmsCall('LMSGetValue', 'cmi.core.student_id'), lmsCall('LMSGetValue', 'cmi.core.student_name'), homePage);
  }
  return {
    url: statementsUrl(endpoint),
    auth: launch.auth !== undefined ? launch.auth : xapi.auth,
    actor: actor || XAPI_DEFAULT_ACTOR,
    registration: launch.registration || '',
    activityId: launch.activityId || xapi.activityId || location.href.split(/[?#]/)[0],
  };
}

function newStatementId() {
  if (window.crypto && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const hex = () => Math.floor(Math.random() * 16).toString(16);
  return 'xxxxxxxx-xxxx-4xxx-8xxx-xxxxxxxxxxxx'.replace(/x/g, hex);
}

// The quiz score, with `success` when the assessment decided.
function scoreResult(success) {
  const pct = quizPercent();
  const result = { score: { scaled: pct / 100, raw: pct, min: 0, max: 100 } };
  if (success !== undefined) result.success = success;
  result.completion = true;
  return result;
}

function questionActivity(key) {
  const h = quizInfo[key];
  const options = h.options || [];
  const choices = [];
  const right = [];
  options.forEach((o, i) => {
    const id = choiceId(i);
    if (!id) return;
    choices.push({ id, description: { 'en-US': String((o && o.text) || id) } });
    if (o && o.correct) right.push(id);
  });
  return {
    id: lrs.activityId.replace(/\/+$/, '') + '/' + key,
    objectType: 'Activity',
    definition: {
      name: { 'en-US': String(h.question || h.label || 'Question') },
      type: 'http://adlnet.gov/expapi/activities/cmi.interaction',
      interactionType: 'choice',
      correctResponsesPattern: [right.join('[,]')],
      choices,
    },
  };
}

function statement(verb, object, result, parent) {
  const s = {
    id: newStatementId(),
    actor: lrs.actor,
    verb: { id: XAPI_VERBS + verb, display: { 'en-US': verb } },
    object,
    timestamp: new Date().toISOString(),
  };
  if (result) s.result = result;
  const context = {};
  if (lrs.registration) context.registration = lrs.registration;
  if (parent) context.contextActivities = { parent: [{ id: lrs.activityId, objectType: 'Activity' }] };
  if (Object.keys(context).length) s.context = context;
  return s;
}

function courseActivity() {
  return {
    id: lrs.activityId,
    objectType: 'Activity',
    definition: { name: { 'en-US': document.title }, type: 'http://adlnet.gov/expapi/activities/course' },
  };
}

// One POST; a send that fails for the network or the server's sake goes once more with
// the next statement (or as the page goes). Nothing waits for an answer.
function post(body, retried) {
  const headers = { 'Content-Type': 'application/json', 'X-Experience-API-Version': '1.0.3' };
  if (lrs.auth) headers.Authorization = lrs.auth;
  const again = () => { if (!retried) retryQueue.push(body); };
  try {
    fetch(lrs.url, { method: 'POST', headers, body, keepalive: body.length < KEEPALIVE_MAX })
      .then((res) => { if (res.status >= 500 || res.status === 408 || res.status === 429) again(); })
      .catch(again);
  } catch (e) {
    again();
  }
}

function sendStatement(s) {
  const waiting = retryQueue;
  retryQueue = [];
  for (const body of waiting) post(body, true);
  post(JSON.stringify(s), false);
}

function flushRetries() {
  if (!lrs || !retryQueue.length) return;
  const waiting = retryQueue;
  retryQueue = [];
  for (const body of waiting) post(body, true);
}

// verbId: launched, progressed, completed, passed or failed (course statements).
function xapiSend(verbId) {
  if (!lrs) return;
  if (verbId === 'completed') {
    if (xapiCompleted) return;
    xapiCompleted = true;
  }
  const verb = ['launched', 'completed', 'passed', 'failed'].includes(verbId) ? verbId : 'progressed';
  let result = null;
  if (verb === 'progressed') result = { extensions: { [XAPI_PAGE_EXTENSION]: cur + 1 } };
  else if (verb === 'passed' || verb === 'failed') result = scoreResult(verb === 'passed');
  else if (verb === 'completed') result = totalQuizCount > 0 ? scoreResult(undefined) : { completion: true };
  sendStatement(statement(verb, courseActivity(), result, false));
}

function xapiAnswered(key, correct, response) {
  if (!lrs) return;
  const ids = response.map(choiceId).filter((c) => c);
  sendStatement(statement('answered', questionActivity(key), { response: ids.join('[,]'), success: correct }, true));
}

// ---- what the runtime calls ------------------------------------------------------------
function checkCompletion() {
  if (!scorm.enabled && !xapi.enabled) return;
  if (!navigationComplete()) return;
  if (assessed()) {
    if (Object.keys(quizResults).length < totalQuizCount) return;
    const outcome = quizPercent() >= passMark() ? 'passed' : 'failed';
    if (scorm.enabled) setStatus(outcome);
    if (xapi.enabled && outcome !== xapiOutcome) {
      xapiOutcome = outcome;
      xapiSend(outcome);
    }
    if (outcome !== 'passed') return;
  } else if (scorm.enabled) {
    setStatus('completed');
  }
  if (xapi.enabled) xapiSend('completed');
}

function commitIfNeeded() {
  if (needsCommit) lmsCommit();
  else if (unsavedPageTurn && Date.now() - lastCommitAt >= PAGE_TURN_COMMIT_MS) lmsCommit();
}

// After every drawing of a page (visitedPages already holds it).
function pageShown() {
  if (xapi.enabled) xapiSend('progressed');
  checkCompletion();
  if (writeResumeData()) unsavedPageTurn = true;
  commitIfNeeded();
}

function quizOpened() {
  quizOpenedAt = Date.now();
}

// `response`: the chosen option indices.
function quizAnswered(key, correct, response) {
  if (!quizInfo[key]) return;
  quizResults[key] = correct;
  if (scorm.enabled && scormAPI) {
    writeInteraction(key, correct, response);
    writeScore();
  }
  xapiAnswered(key, correct, response);
  checkCompletion();
  writeResumeData();
  commitIfNeeded();
}

function onLeave() {
  flushRetries();
  scormFinish();
}

// Returns the page index to open at.
function trackingStart() {
  registerQuizzes();
  const at = scormInit();
  lrs = lrsSettings();
  if (xapi.enabled) xapiSend('launched');
  for (const ev of ['pagehide', 'unload', 'beforeunload']) window.addEventListener(ev, onLeave);
  return at >= 0 ? at : 0;
}
