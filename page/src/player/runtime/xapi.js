// Course player: xAPI statements to an LRS of the author's own (endpoint and key in the
// export, or both from the launch): launched, progressed, answered, passed/failed, completed,
// delivered in order through the session's statement queue (delivery.js). The
// learner is the launch's actor, the LMS's learner, or the name and e-mail address the
// course asks for once (ui.js askLearner); nothing is sent before the learner is
// known. The learner's record (statuses, score, pages seen, answers) is kept in the LRS's
// State API, read at the start so that nothing reported goes lower and the course
// reopens where the learner left it; beside an LMS (SCORM), the LMS's record drives and
// the State API is not used. The statement pieces and the record keeping here serve cmi5
// as well. tracking.js makes the adapter (lrsAdapter) when the author's LRS is switched on.
import { lrsOptions, activityId as courseActivityId, pages, courseLanguage } from './course-data.js';
import {
  choiceId, statementsUrl, launchParams, lmsAgent, mergeRecords, recordDocument, readRecordDocument,
  lrsReport, typedAgent, PAGE_TURN_SAVE_MS,
} from './learner.js';
import { statementQueue, stateDocument } from './delivery.js';
import { player, hooks, visitedPages, quizResults } from './state.js';
import { quizOrder, quizInfo, quizPercent, currentAnswers, currentResponses, restoreAnswers, resumeOn } from './quizzes.js';
import { askLearner } from './forms.js';

const XAPI_VERBS = 'http://adlnet.gov/expapi/verbs/';
export const XAPI_PAGE_EXTENSION = 'http://id.tincanapi.com/extension/page';
// The learner's record in the State API (plain xAPI and cmi5).
const RECORD_STATE_ID = 'https://velmora.app/xapi/state/record';
// An LMS session that names no learner (no student id): statements go under this one.
const XAPI_LMS_LEARNER = { mbox: 'mailto:learner@example.com', name: 'Learner' };
// The learner the course asked for, kept in this browser for every course of this site.
const LEARNER_KEY = 'velmora.xapi.learner';

let lrs = null;
// the LMS adapter beside which the LRS runs (scorm.js), or null
let lms = null;
let xapiQueue = null;
let xapiReady = false;
let xapiEarly = []; // statements made before the learner and their record were known

// Plain xAPI (not cmi5): where statements go and for whom.
function lrsSettings() {
  const launch = launchParams(location.search);
  // A key goes only to the LRS it was made for: the launch's LRS with the launch's own
  // key (the launch convention names both), else the exported LRS with the exported key.
  const launched = !!(launch.endpoint && launch.auth);
  if (launch.endpoint && !launched) {
    console.warn('xAPI: the launch names an LRS without its own auth; statements go to the exported LRS');
  }
  const endpoint = launched ? launch.endpoint : lrsOptions.endpoint;
  if (!endpoint) return null;
  let actor = launch.actor || null;
  const learner = actor || !lms ? null : lms.learner();
  // in an LMS session the learner is never asked for
  if (learner) actor = lmsAgent(learner.id, learner.name, learner.homePage) || XAPI_LMS_LEARNER;
  return {
    url: statementsUrl(endpoint),
    state: String(endpoint).trim().replace(/\/+$/, '') + '/activities/state',
    auth: launched ? launch.auth : lrsOptions.auth,
    // null: the course asks the learner
    actor,
    registration: launch.registration || '',
    activityId: launch.activityId || courseActivityId || location.href.split(/[?#]/)[0],
  };
}

export function newStatementId() {
  if (window.crypto && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const hex = () => Math.floor(Math.random() * 16).toString(16);
  return 'xxxxxxxx-xxxx-4xxx-8xxx-xxxxxxxxxxxx'.replace(/x/g, hex);
}

// `pct`: the score to report (the record's, never below what the LRS holds), else this
// session's.
export function quizScore(pct = quizPercent()) {
  return { scaled: pct / 100, raw: pct, min: 0, max: 100 };
}

// The quiz score, with `success` when the assessment decided.
function scoreResult(success, pct) {
  const result = { score: quizScore(typeof pct === 'number' ? pct : undefined) };
  if (success !== undefined) result.success = success;
  result.completion = true;
  return result;
}

// A language map of one text in the course's language (names and descriptions the
// author wrote). Verb displays stay in English: they are the verbs' own English names.
const inCourseLanguage = (text) => ({ [courseLanguage]: String(text) });

// The question as an activity: its id from the quiz's stable name (quizRef), its name the
// label (or the question's first words), its description the whole question.
export function questionActivity(key, activityId) {
  const h = quizInfo[key];
  const options = h.options || [];
  const choices = [];
  const right = [];
  options.forEach((o, i) => {
    const id = choiceId(i);
    if (!id) return;
    choices.push({ id, description: inCourseLanguage((o && o.text) || id) });
    if (o && o.correct) right.push(id);
  });
  const question = String(h.question || '').trim();
  const label = String(h.label || '').trim();
  const definition = {
    name: inCourseLanguage(label || (question.length > 80 ? Array.from(question).slice(0, 80).join('') + '\u2026' : question) || 'Question'),
  };
  if (question) definition.description = inCourseLanguage(question);
  return {
    id: activityId.replace(/\/+$/, '') + '/' + (h.ref || key),
    objectType: 'Activity',
    definition: {
      ...definition,
      type: 'http://adlnet.gov/expapi/activities/cmi.interaction',
      interactionType: 'choice',
      correctResponsesPattern: [right.join('[,]')],
      choices,
    },
  };
}

export function answeredResult(correct, response) {
  return { response: response.map(choiceId).filter((c) => c).join('[,]'), success: correct };
}

export function courseActivity(activityId, type) {
  return {
    id: activityId,
    objectType: 'Activity',
    definition: { name: inCourseLanguage(document.title), type: type || 'http://adlnet.gov/expapi/activities/course' },
  };
}

export const verbOf = (verb) => ({ id: XAPI_VERBS + verb, display: { 'en-US': verb } });

function statement(verb, object, result, parent) {
  const s = { id: newStatementId(), actor: lrs.actor, verb: verbOf(verb), object, timestamp: new Date().toISOString() };
  if (result) s.result = result;
  const context = {};
  if (lrs.registration) context.registration = lrs.registration;
  if (parent) context.contextActivities = { parent: [{ id: lrs.activityId, objectType: 'Activity' }] };
  if (Object.keys(context).length) s.context = context;
  return s;
}

export const lrsHeaders = (auth) => {
  const headers = { 'Content-Type': 'application/json', 'X-Experience-API-Version': '1.0.3' };
  if (auth) headers.Authorization = auth;
  return headers;
};

function sendStatement(s) {
  if (xapiReady) xapiQueue.push(s);
  else xapiEarly.push(s);
}

// ---- the learner's record in the LRS (plain xAPI and cmi5) ------------------------------------
let recordTimer = 0;
let recordChange = 0;
let recordWrittenAt = 0;

// What this session holds over the LRS's record; the score once a quiz has an answer.
export function lrsSessionRecord() {
  return mergeRecords(player.lrsHeld, {
    score: player.totalQuizCount > 0 && Object.keys(quizResults).length ? quizPercent() : null,
    visited: Object.keys(visitedPages).map(Number),
    answers: currentAnswers(),
    responses: currentResponses(),
  });
}

// Reads the record from `url` (the document's address with its query). With resume on,
// its pages seen and answers become this session's. Returns the page to open at (-1: stay).
// An LRS that does not answer: the course goes on from the start and keeps no record there
// (a record written without the stored one could lower it).
export async function readLrsRecord(url, headers) {
  const doc = stateDocument(url, headers);
  const text = await doc.read();
  if (text === null) {
    console.warn('xAPI: the learner\'s record could not be read from the LRS; the course starts afresh and does not keep it');
    return -1;
  }
  player.recordDoc = doc;
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') keepLrsRecord('leaving');
  });
  const saved = text ? readRecordDocument(text, pages.length, quizOrder.length) : null;
  if (!saved) return -1;
  player.lrsHeld = mergeRecords(player.lrsHeld, saved.record);
  if (!resumeOn()) return -1;
  for (const i of saved.record.visited) visitedPages[i] = true;
  restoreAnswers(saved.record);
  return saved.page;
}

// Opens the stored page, unless the learner has moved on meanwhile.
export function resumeAt(page) {
  if (page > 0 && player.cur === 0) hooks.goTo(page);
}

// Writes the record when it differs from the LRS's: a change of the record at once (the
// changes of one moment together), page turns at most every PAGE_TURN_SAVE_MS, and
// whatever waits as the page is hidden or goes (`how`: 'change', 'page', 'leaving').
export function keepLrsRecord(how) {
  if (!player.recordDoc) return;
  const write = (leaving) => {
    clearTimeout(recordTimer);
    recordTimer = 0;
    recordWrittenAt = Date.now();
    player.recordDoc.write(recordDocument(lrsSessionRecord(), player.cur, pages.length, quizOrder.length), leaving);
  };
  if (how === 'leaving') {
    clearTimeout(recordChange);
    recordChange = 0;
    write(true);
  } else if (how === 'change') {
    if (!recordChange) recordChange = setTimeout(() => { recordChange = 0; write(false); }, 0);
  } else if (!recordTimer) {
    const wait = recordWrittenAt + PAGE_TURN_SAVE_MS - Date.now();
    if (wait <= 0) write(false);
    else recordTimer = setTimeout(() => write(false), wait);
  }
}

// The State API address of the record: `base` the resource, activity, agent, and the
// registration when there is one.
export function recordAddress(base, activityId, agent, registration) {
  const query = { stateId: RECORD_STATE_ID, activityId, agent: JSON.stringify(agent) };
  if (registration) query.registration = registration;
  return base + '?' + new URLSearchParams(query);
}

// ---- the adapter's work -----------------------------------------------------------------------
// The page is going: what waits leaves now.
function xapiLeaving() {
  if (xapiQueue) xapiQueue.flush(true);
  if (lrs) keepLrsRecord('leaving');
}

// verbId: launched, progressed, completed, passed or failed (course statements). A verdict
// or completed goes only where it raises the learner's record.
function xapiSend(verbId) {
  if (!lrs) return;
  const verb = ['launched', 'completed', 'passed', 'failed'].includes(verbId) ? verbId : 'progressed';
  let result = null;
  if (verb === 'progressed') {
    result = { extensions: { [XAPI_PAGE_EXTENSION]: player.cur + 1 } };
    keepLrsRecord('page');
  } else if (verb !== 'launched') {
    // judged only once the record is known
    if (!xapiReady) return;
    const verdict = verb === 'passed' || verb === 'failed';
    const report = lrsReport(player.lrsHeld, { ...lrsSessionRecord(), [verdict ? 'success' : 'completion']: verb });
    if (verdict ? report.verdict !== verb : !report.completed) return;
    player.lrsHeld = report.record;
    const pct = typeof report.score === 'number' ? report.score : undefined;
    if (verdict) result = scoreResult(verb === 'passed', pct);
    else result = player.totalQuizCount > 0 ? scoreResult(undefined, pct) : { completion: true };
    keepLrsRecord('change');
  }
  sendStatement(statement(verb, courseActivity(lrs.activityId), result, false));
}

// The answer of this try, as the learner saw it; the record keeps a right answer right.
function xapiAnswered(key, correct, response) {
  if (!lrs) return;
  sendStatement(statement('answered', questionActivity(key, lrs.activityId), answeredResult(correct, response), true));
  keepLrsRecord('change');
}

// The learner asked for once, then remembered in this browser.
function rememberedLearner() {
  try {
    const kept = JSON.parse(localStorage.getItem(LEARNER_KEY) || 'null');
    return kept ? typedAgent(kept.name, kept.email) : null;
  } catch (e) {
    return null;
  }
}

function rememberLearner(name, email) {
  try {
    localStorage.setItem(LEARNER_KEY, JSON.stringify({ name, email }));
  } catch (e) {
    // remembered for this page only
  }
}

// `decide` runs the completion rules once the learner and their record are known.
function xapiStart(decide) {
  lrs = lrsSettings();
  if (!lrs) return;
  // made now, sent once the learner is known: the first statement of the launch
  xapiSend('launched');
  if (lrs.actor) {
    xapiBegin(decide);
    return;
  }
  const known = rememberedLearner();
  if (known) {
    lrs.actor = known;
    xapiBegin(decide);
    return;
  }
  askLearner((name, email) => {
    rememberLearner(name, email);
    lrs.actor = typedAgent(name, email);
    xapiBegin(decide);
  });
}

async function xapiBegin(decide) {
  // one queue per learner and course in this tab: what an earlier load of it left goes first
  const session = JSON.stringify([lrs.url, lrs.actor, lrs.registration, lrs.activityId]);
  xapiQueue = statementQueue('velmora.xapi.queue:' + session, lrs.url, () => lrsHeaders(lrs.auth));
  xapiQueue.flush(false);
  let at = -1;
  // a SCORM package: the LMS's record drives (the State API is not used)
  if (lms) player.lrsHeld = mergeRecords(lms.record(), null);
  else at = await readLrsRecord(recordAddress(lrs.state, lrs.activityId, lrs.actor, lrs.registration), () => lrsHeaders(lrs.auth));
  xapiReady = true;
  for (const s of xapiEarly) {
    s.actor = lrs.actor;
    xapiQueue.push(s);
  }
  xapiEarly = [];
  resumeAt(at);
  decide();
}

// The adapter tracking.js calls (the interface is described there) for statements to the
// author's LRS; `lmsAdapter`, the SCORM adapter when the package runs in an LMS (its
// learner and record), else null.
export function lrsAdapter(lmsAdapter) {
  lms = lmsAdapter;
  return {
    start(decide) {
      xapiStart(decide);
      return -1;
    },
    addresses: () => (lrs ? [lrs.url] : []),
    pageShown: () => xapiSend('progressed'),
    quizOpened() {},
    answered: xapiAnswered,
    outcome: (verdict) => xapiSend(verdict),
    completed: () => xapiSend('completed'),
    save() {},
    leaving: xapiLeaving,
    passMark: () => null,
    wantsVerdict: () => false,
  };
}
