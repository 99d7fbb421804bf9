// Course player: xAPI statements to an LRS of the author's own (endpoint and key in the
// export, or both from the launch): launched, progressed, answered, passed/failed, completed,
// delivered in order through the session's statement queue (delivery.player.js). The
// statement pieces here serve cmi5 as well.
/* global xapi, cur, totalQuizCount, quizInfo, quizPercent, choiceId, statementsUrl, launchParams, lmsAgent,
   scormLearner, statementQueue, courseLanguage */

const XAPI_VERBS = 'http://adlnet.gov/expapi/verbs/';
const XAPI_PAGE_EXTENSION = 'http://id.tincanapi.com/extension/page';
const XAPI_DEFAULT_ACTOR = { mbox: 'mailto:learner@example.com', name: 'Learner' };

let xapiCompleted = false;
let xapiOutcome = '';
let lrs = null;
let xapiQueue = null;

// Plain xAPI (not cmi5): where statements go and for whom.
function lrsSettings() {
  if (!xapi.enabled || xapi.cmi5) return null;
  const launch = launchParams(location.search);
  // A key goes only to the LRS it was made for: the launch's LRS with the launch's own
  // key (the launch convention names both), else the exported LRS with the exported key.
  const launched = !!(launch.endpoint && launch.auth);
  if (launch.endpoint && !launched) {
    console.warn('xAPI: the launch names an LRS without its own auth; statements go to the exported LRS');
  }
  const endpoint = launched ? launch.endpoint : xapi.endpoint;
  if (!endpoint) return null;
  let actor = launch.actor || null;
  const learner = actor ? null : scormLearner();
  if (learner) actor = lmsAgent(learner.id, learner.name, learner.homePage);
  return {
    url: statementsUrl(endpoint),
    auth: launched ? launch.auth : xapi.auth,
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

function quizScore() {
  const pct = quizPercent();
  return { scaled: pct / 100, raw: pct, min: 0, max: 100 };
}

// The quiz score, with `success` when the assessment decided.
function scoreResult(success) {
  const result = { score: quizScore() };
  if (success !== undefined) result.success = success;
  result.completion = true;
  return result;
}

// A language map of one text in the course's language (names and descriptions the
// author wrote). Verb displays stay in English: they are the verbs' own English names.
const inCourseLanguage = (text) => ({ [courseLanguage]: String(text) });

// The question as an activity: its id from the quiz's stable name (quizRef), its name the
// label (or the question's first words), its description the whole question.
function questionActivity(key, activityId) {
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

function answeredResult(correct, response) {
  return { response: response.map(choiceId).filter((c) => c).join('[,]'), success: correct };
}

function courseActivity(activityId, type) {
  return {
    id: activityId,
    objectType: 'Activity',
    definition: { name: inCourseLanguage(document.title), type: type || 'http://adlnet.gov/expapi/activities/course' },
  };
}

const verbOf = (verb) => ({ id: XAPI_VERBS + verb, display: { 'en-US': verb } });

function statement(verb, object, result, parent) {
  const s = { id: newStatementId(), actor: lrs.actor, verb: verbOf(verb), object, timestamp: new Date().toISOString() };
  if (result) s.result = result;
  const context = {};
  if (lrs.registration) context.registration = lrs.registration;
  if (parent) context.contextActivities = { parent: [{ id: lrs.activityId, objectType: 'Activity' }] };
  if (Object.keys(context).length) s.context = context;
  return s;
}

const lrsHeaders = (auth) => {
  const headers = { 'Content-Type': 'application/json', 'X-Experience-API-Version': '1.0.3' };
  if (auth) headers.Authorization = auth;
  return headers;
};

function sendStatement(s) {
  xapiQueue.push(s);
}

// The page is going: what waits leaves now.
function xapiLeaving() {
  if (xapiQueue) xapiQueue.flush(true);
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
  sendStatement(statement(verb, courseActivity(lrs.activityId), result, false));
}

function xapiOutcomeReached(outcome) {
  if (!lrs || outcome === xapiOutcome) return;
  xapiOutcome = outcome;
  xapiSend(outcome);
}

function xapiAnswered(key, correct, response) {
  if (!lrs) return;
  sendStatement(statement('answered', questionActivity(key, lrs.activityId), answeredResult(correct, response), true));
}

function xapiStart() {
  lrs = lrsSettings();
  if (!lrs) return;
  // one queue per learner and course in this tab: what an earlier load of it left goes first
  const session = JSON.stringify([lrs.url, lrs.actor, lrs.registration, lrs.activityId]);
  xapiQueue = statementQueue('velmora.xapi.queue:' + session, lrs.url, () => lrsHeaders(lrs.auth));
  xapiQueue.flush(false);
  xapiSend('launched');
}
