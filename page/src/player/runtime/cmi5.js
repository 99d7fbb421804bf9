// Course player: the cmi5 session. The LMS launches the course with endpoint, fetch,
// actor, registration and activityId in the query; the player takes its token from the
// fetch URL once, reads LMS.LaunchData (launch mode, mastery score, moveOn, return URL,
// context template) from the State API, and sends initialized first, then completed,
// passed or failed (Normal mode only, each at most once per registration, never failed
// after passed) and terminated last, in order through the session's statement queue
// (delivery.js). The learner's record of the registration is the AU's own State API
// document (xapi.js): read at the start, so that no verdict or score goes lower and
// the course reopens at the page, pages seen and answers it holds; written in Normal mode
// as it changes. A reload of
// the tab continues the session it began (no second initialized) or, once terminated was
// sent, only says the session has ended: a launch is good for one session. A launch
// without these parameters is not a cmi5 launch: the course runs untracked. tracking.js
// uses the adapter (cmi5Adapter) for a cmi5 package.
import { say } from './course-data.js';
import {
  normaliseAgent, returnAddress, isoDuration, lrsReport, recordOfSentVerdicts, mergeRecords,
} from './learner.js';
import { statementQueue } from './delivery.js';
import { player } from './state.js';
import { noteInPlaceOfCourse } from './ui.js';
import {
  newStatementId, verbOf, courseActivity, questionActivity, answeredResult, quizScore, lrsHeaders,
  XAPI_PAGE_EXTENSION, lrsSessionRecord, readLrsRecord, keepLrsRecord, recordAddress, resumeAt,
} from './xapi.js';

const CMI5 = 'https://w3id.org/xapi/cmi5/context/';
const CMI5_CATEGORY = CMI5 + 'categories/cmi5';
const CMI5_MOVEON = CMI5 + 'categories/moveon';
const CMI5_MASTERY = CMI5 + 'extensions/masteryscore';
const CMI5_AU_TYPE = 'http://adlnet.gov/expapi/activities/lesson';
// What earlier players kept of a registration in the State API: which verdicts were sent.
const CMI5_OWN_STATE = 'https://velmora.app/cmi5/state';

let cmi5 = null; // the launch: endpoint, fetch, actor, registration, activityId
let cmi5Ready = false;
let cmi5Ended = false;
let cmi5Token = '';
let cmi5Mode = 'Normal';
let cmi5Mastery = null;
let cmi5MoveOn = '';
let cmi5ReturnUrl = '';
let cmi5Template = {};
let cmi5Started = 0;
let cmi5Early = []; // statements of the time before the launch data arrived
let cmi5Queue = null;
// this tab's record of the launch: { token, started, ended }, kept across reloads
let cmi5Session = null;

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

// The cmi5 launch parameters, or null when any is missing or unusable.
function cmi5Launch(search) {
  let q;
  try {
    q = new URLSearchParams(String(search || ''));
  } catch (e) {
    return null;
  }
  const get = (k) => (q.get(k) || '').trim();
  const endpoint = get('endpoint');
  const fetchUrl = get('fetch');
  const registration = get('registration');
  const activityId = get('activityId');
  // the actor as the LMS wrote it (statements and State API requests name the learner
  // with it), when it names one
  let actor;
  try {
    actor = JSON.parse(q.get('actor'));
    if (!normaliseAgent(actor)) actor = null;
  } catch (e) {
    actor = null;
  }
  if (!/^https?:\/\//i.test(endpoint) || !/^https?:\/\//i.test(fetchUrl) || !actor) return null;
  if (!UUID.test(registration) || !/^[a-z][a-z0-9+.-]*:\S+$/i.test(activityId)) return null;
  return { endpoint: endpoint.replace(/\/+$/, '') + '/', fetchUrl, actor, registration, activityId };
}

const cmi5Url = (resource, query) => cmi5.endpoint + resource + (query ? '?' + new URLSearchParams(query) : '');
const cmi5Headers = () => lrsHeaders('Basic ' + cmi5Token);

// What this tab holds of a launch (its fetch URL is good for one session): the token,
// when the session began and whether it ended.
const cmi5SessionKey = () => 'velmora.cmi5.session:' + cmi5.fetchUrl;

function cmi5ReadSession() {
  try {
    const kept = JSON.parse(sessionStorage.getItem(cmi5SessionKey()) || 'null');
    return kept && typeof kept.token === 'string' && kept.token ? kept : null;
  } catch (e) {
    return null;
  }
}

function cmi5KeepSession() {
  try {
    sessionStorage.setItem(cmi5SessionKey(), JSON.stringify(cmi5Session));
  } catch (e) {
    // kept for this page only
  }
}

// The token, asked for once per launch.
async function cmi5FetchToken() {
  const res = await fetch(cmi5.fetchUrl, { method: 'POST' });
  const body = await res.json();
  const token = body && body['auth-token'];
  if (!res.ok || typeof token !== 'string' || !token) throw new Error('no token');
  return token;
}

function stateQuery(stateId) {
  return { stateId, activityId: cmi5.activityId, agent: JSON.stringify(cmi5.actor), registration: cmi5.registration };
}

async function cmi5ReadState(stateId) {
  const res = await fetch(cmi5Url('activities/state', stateQuery(stateId)), { headers: cmi5Headers() });
  if (res.status === 404) return null;
  if (!res.ok) throw new Error('state ' + res.status);
  return res.json();
}

// ---- statements ----------------------------------------------------------------------
// The LMS's context template with the registration; cmi5 defined statements carry the
// cmi5 category, those that decide moveOn also the moveOn category.
function cmi5Context(kind, parent) {
  const c = JSON.parse(JSON.stringify(cmi5Template || {}));
  c.registration = cmi5.registration;
  const acts = c.contextActivities && typeof c.contextActivities === 'object' ? c.contextActivities : {};
  if (kind !== 'allowed') {
    const category = Array.isArray(acts.category) ? acts.category : [];
    category.push({ id: CMI5_CATEGORY, objectType: 'Activity' });
    if (kind === 'moveon') category.push({ id: CMI5_MOVEON, objectType: 'Activity' });
    acts.category = category;
  }
  if (parent) acts.parent = [{ id: cmi5.activityId, objectType: 'Activity' }];
  if (Object.keys(acts).length) c.contextActivities = acts;
  return c;
}

function cmi5Statement({ verb, kind, result, object }) {
  const s = {
    id: newStatementId(), actor: cmi5.actor, verb: verbOf(verb),
    object: object || courseActivity(cmi5.activityId, CMI5_AU_TYPE),
    timestamp: new Date().toISOString(),
  };
  if (result) s.result = result;
  s.context = cmi5Context(kind, !!object);
  if ((verb === 'passed' || verb === 'failed') && cmi5Mastery !== null) {
    s.context.extensions = { ...(s.context.extensions || {}), [CMI5_MASTERY]: cmi5Mastery };
  }
  return s;
}

function cmi5Send(wanted, leaving) {
  if (!cmi5 || cmi5Ended) return;
  if (!cmi5Ready) {
    if (wanted.kind === 'allowed') cmi5Early.push(wanted);
    return;
  }
  cmi5Queue.push(cmi5Statement(wanted), leaving);
}

const cmi5Judging = () => cmi5Ready && cmi5Mode === 'Normal';
const cmi5Duration = () => isoDuration(Date.now() - cmi5Started);

// ---- the adapter's work --------------------------------------------------------------------
// moveOn asks for a verdict: the quizzes decide even without the author's assessment.
function cmi5WantsVerdict() {
  return !!cmi5 && /Passed/.test(cmi5MoveOn);
}

// A verdict only where it raises the registration's record, with the record's score.
function cmi5Outcome(outcome) {
  if (!cmi5Judging()) return;
  const report = lrsReport(player.lrsHeld, { ...lrsSessionRecord(), success: outcome });
  if (report.verdict !== outcome) return;
  player.lrsHeld = report.record;
  const result = { score: quizScore(report.score), success: outcome === 'passed', duration: cmi5Duration() };
  cmi5Send({ verb: outcome, kind: 'moveon', result });
  keepLrsRecord('change');
}

function cmi5Completed() {
  if (!cmi5Judging()) return;
  const report = lrsReport(player.lrsHeld, { ...lrsSessionRecord(), completion: 'completed' });
  if (!report.completed) return;
  player.lrsHeld = report.record;
  cmi5Send({ verb: 'completed', kind: 'moveon', result: { completion: true, duration: cmi5Duration() } });
  keepLrsRecord('change');
}

function cmi5Progressed() {
  cmi5Send({ verb: 'progressed', kind: 'allowed', result: { extensions: { [XAPI_PAGE_EXTENSION]: player.cur + 1 } } });
  if (cmi5Ready) keepLrsRecord('page');
}

function cmi5Answered(key, correct, response) {
  if (!cmi5) return;
  cmi5Send({ verb: 'answered', kind: 'allowed', object: questionActivity(key, cmi5.activityId), result: answeredResult(correct, response) });
  if (cmi5Ready) keepLrsRecord('change');
}

// The end of the session: terminated, last, once.
function cmi5Finish() {
  if (!cmi5Ready || cmi5Ended) {
    // what waits goes now
    if (cmi5Queue) cmi5Queue.flush(true);
    return;
  }
  // ended from the moment terminated is queued: no later load of this tab begins the
  // session again, whether or not the LRS has it yet
  cmi5Session.ended = true;
  cmi5KeepSession();
  keepLrsRecord('leaving');
  cmi5Send({ verb: 'terminated', kind: 'cmi5', result: { duration: cmi5Duration() } }, true);
  cmi5Ended = true;
}

// In place of the course, once its session has ended.
function cmi5ShowEnded() {
  noteInPlaceOfCourse('sessionEnded', say('sessionEnded'));
}

function cmi5Exit() {
  cmi5Finish();
  if (cmi5ReturnUrl) location.href = cmi5ReturnUrl;
}

// Starts the session; `decide` runs the completion rules once the launch data is known.
async function cmi5Begin(decide) {
  cmi5 = cmi5Launch(location.search);
  if (!cmi5) return;
  cmi5Session = cmi5ReadSession();
  const queueKey = 'velmora.cmi5.queue:' + cmi5.fetchUrl;
  if (cmi5Session) {
    // statements an earlier load of this session left go out first
    cmi5Token = cmi5Session.token;
    cmi5Queue = statementQueue(queueKey, cmi5Url('statements'), cmi5Headers);
    cmi5Queue.flush(false);
    if (cmi5Session.ended) {
      cmi5Ended = true;
      cmi5ShowEnded();
      return;
    }
  }
  try {
    if (!cmi5Session) {
      cmi5Token = await cmi5FetchToken();
      cmi5Session = { token: cmi5Token, started: 0, ended: false };
      cmi5KeepSession();
    }
    const data = (await cmi5ReadState('LMS.LaunchData')) || {};
    if (['Normal', 'Browse', 'Review'].includes(data.launchMode)) cmi5Mode = data.launchMode;
    const mastery = Number(data.masteryScore);
    if (data.masteryScore !== undefined && data.masteryScore !== null && mastery >= 0 && mastery <= 1) cmi5Mastery = mastery;
    cmi5MoveOn = typeof data.moveOn === 'string' ? data.moveOn : '';
    cmi5ReturnUrl = returnAddress(data.returnURL, location.href);
    if (!cmi5ReturnUrl && data.returnURL) console.warn('cmi5: the return URL is not an http(s) address; Exit is not offered');
    cmi5Template = data.contextTemplate && typeof data.contextTemplate === 'object' ? data.contextTemplate : {};
  } catch (e) {
    cmi5 = null; // no token or no launch data: untracked
    cmi5Early = [];
    return;
  }
  if (!cmi5Queue) cmi5Queue = statementQueue(queueKey, cmi5Url('statements'), cmi5Headers);
  const at = await readLrsRecord(recordAddress(cmi5.endpoint + 'activities/state', cmi5.activityId, cmi5.actor, cmi5.registration), cmi5Headers);
  if (player.recordDoc && !player.lrsHeld.completion && !player.lrsHeld.success) {
    // a registration an earlier player began keeps the verdicts it sent
    player.lrsHeld = mergeRecords(player.lrsHeld, recordOfSentVerdicts(await cmi5ReadState(CMI5_OWN_STATE).catch(() => null)));
  }
  // Browse and Review read the record (to reopen at its page) but do not change it
  if (cmi5Mode !== 'Normal') player.recordDoc = null;
  cmi5Ready = true;
  // a reload within the session goes on with it: initialized was sent (or is queued)
  if (!cmi5Session.started) {
    cmi5Session.started = Date.now();
    cmi5KeepSession();
    cmi5Send({ verb: 'initialized', kind: 'cmi5' });
  }
  cmi5Started = cmi5Session.started;
  for (const wanted of cmi5Early) cmi5Send(wanted);
  cmi5Early = [];
  resumeAt(at);
  const exit = document.getElementById('exitBtn');
  if (exit && cmi5ReturnUrl) {
    exit.textContent = say('exitCourse');
    exit.hidden = false;
    exit.addEventListener('click', cmi5Exit);
  }
  decide();
}

// The adapter tracking.js calls (the interface is described there) for a cmi5 package.
// The LMS's mastery score (scaled) is its pass mark, which wins over the author's.
export const cmi5Adapter = {
  start(decide) {
    cmi5Begin(decide);
    return -1;
  },
  addresses: () => (cmi5 ? [cmi5.endpoint, cmi5.fetchUrl] : []),
  pageShown: cmi5Progressed,
  quizOpened() {},
  answered: cmi5Answered,
  outcome: cmi5Outcome,
  completed: cmi5Completed,
  save() {},
  leaving: cmi5Finish,
  passMark: () => cmi5Mastery,
  wantsVerdict: cmi5WantsVerdict,
};
