// The Course player as a cmi5 AU against a real LRS (xapi-statements run offline, which
// keeps statements only); the test plays the LMS: a fetch URL that hands out the token
// once, the State API with LMS.LaunchData (served beside the LRS's statements, under its
// endpoint), and the launch URL with its parameters. Statements in order, each with the
// registration, the session id and the right categories; Browse mode judges nothing; the
// LMS's masteryScore decides passed or failed; a launch without the parameters is untracked.
// Behind a proxy that fails requests, every statement still arrives once and in order; a
// reload of the tab continues its session, or after terminated only says it has ended.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { randomUUID } from 'node:crypto';
import { playerBrowser, coursePlayer, quizHotspot, cmi5Options } from './package-kit.mjs';
import { startRealLrs, startFaultyProxy, LRS_AUTH, until } from './real-lrs.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

const validateStatement = createRequire(import.meta.url)('xapi-validation').default;

const VERB = 'http://adlnet.gov/expapi/verbs/';
const CMI5 = 'https://w3id.org/xapi/cmi5/context/';
const SESSION = `${CMI5}extensions/sessionid`;
const PUBLISHER_ID = 'urn:velmora:course:proj_cmi5';
const FETCH = 'http://lms.test/fetch';
const RETURN = 'http://lms.test/back';
const suite = playerBrowser();
let lrs;
// the LMS's State API: documents by state id, activity, agent and registration
const states = new Map();
const stateKey = (q) => {
  const agent = JSON.parse(q.get('agent'));
  return [q.get('stateId'), q.get('activityId'), agent.account.homePage, agent.account.name, q.get('registration')].join('|');
};

before(async () => {
  lrs = await startRealLrs();
});

after(async () => {
  await lrs?.stop();
});

const verbOf = (s) => s.verb.id.replace(VERB, '');
const categories = (s) => ((s.context.contextActivities || {}).category || []).map((c) => c.id.replace(`${CMI5}categories/`, ''));


const served = (options) => suite.serve({ 'index.html': coursePlayer(generateViewerHtml, options) }, 'cmi5-');

const cmi5Course = (hotspots, assessment = true) => ({
  hotspots,
  options: cmi5Options(PUBLISHER_ID, { assessment }),
});

// What the LMS does before a launch: the registration's launch data in the State API.
async function prepareLaunch({ mode = 'Normal', masteryScore, moveOn = 'CompletedOrPassed', returnURL, endpoint = lrs.endpoint } = {}) {
  const registration = randomUUID();
  const activityId = `https://lms.example.com/au/${registration}`;
  const actor = { objectType: 'Agent', account: { homePage: 'https://lms.example.com', name: `learner-${registration.slice(0, 8)}` }, name: 'Cmi Five' };
  const session = `session-${registration}`;
  const data = {
    contextTemplate: { contextActivities: { grouping: [{ objectType: 'Activity', id: PUBLISHER_ID }] }, extensions: { [SESSION]: session } },
    launchMode: mode, moveOn,
  };
  if (masteryScore !== undefined) data.masteryScore = masteryScore;
  if (returnURL) data.returnURL = returnURL;
  states.set(stateKey(new URLSearchParams({ stateId: 'LMS.LaunchData', activityId, agent: JSON.stringify(actor), registration })), JSON.stringify(data));
  const launchQuery = new URLSearchParams({
    endpoint: `${endpoint}/`, fetch: `${FETCH}?k=${registration}`, actor: JSON.stringify(actor), registration, activityId,
  });
  return { registration, activityId, session, actor, query: `?${launchQuery}` };
}

// Opens the launch URL with the LMS's fetch URL answered by the test (once with a token);
// `init` runs in the page before its own script at every load.
async function openAu(pkg, run, init = null) {
  const page = await suite.env.context.newPage();
  if (init) await page.addInitScript(init);
  page.errors = [];
  page.fetches = 0;
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.stateCalls = [];
  await page.route((url) => url.pathname.endsWith('/xAPI/activities/state'), (route) => {
    const req = route.request();
    const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*', 'Access-Control-Allow-Methods': 'GET, PUT, OPTIONS' };
    if (req.method() === 'OPTIONS') return route.fulfill({ status: 204, headers: cors });
    const q = new URL(req.url()).searchParams;
    page.stateCalls.push(`${req.method()} ${q.get('stateId')}`);
    if (req.headers().authorization !== LRS_AUTH) return route.fulfill({ status: 401, headers: cors, body: 'no token' });
    if (req.method() === 'PUT') {
      states.set(stateKey(q), req.postData());
      return route.fulfill({ status: 204, headers: cors });
    }
    const doc = states.get(stateKey(q));
    if (doc === undefined) return route.fulfill({ status: 404, headers: cors, body: 'none' });
    return route.fulfill({ status: 200, headers: cors, contentType: 'application/json', body: doc });
  });
  await page.route(/^http:\/\/lms\.test\//, (route) => {
    const req = route.request();
    const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*' };
    if (req.url().startsWith(RETURN)) return route.fulfill({ status: 200, contentType: 'text/html', body: '<p id="back">LMS</p>' });
    if (req.method() === 'OPTIONS') return route.fulfill({ status: 204, headers: cors });
    page.fetches++;
    const body = page.fetches === 1 ? { 'auth-token': LRS_AUTH.slice('Basic '.length) } : { 'error-code': '1', 'error-text': 'already used' };
    return route.fulfill({ status: 200, headers: cors, contentType: 'application/json', body: JSON.stringify(body) });
  });
  await page.goto(`${pkg.url}/index.html${run.query}`);
  await page.waitForSelector('#pc');
  return page;
}

async function answer(page, beacon, option) {
  await page.click(`.beacon >> nth=${beacon}`);
  await page.click(`.quiz-opt-btn >> nth=${option}`);
  await page.click('#quizContinue');
}

async function next(page, n) {
  await page.click('#nextBtn');
  await page.waitForFunction((k) => document.getElementById('pageInfo').textContent.startsWith(`${k} /`), n);
}

const ofRegistration = (run) => lrs.statements({ registration: run.registration, ascending: 'true' });

function assertCmi5Context(list, run) {
  for (const s of list) {
    const what = `${verbOf(s)}: ${JSON.stringify(s.context)}`;
    assert.equal(s.context.registration, run.registration, what);
    assert.equal(s.context.extensions[SESSION], run.session, what);
    assert.deepEqual(s.context.contextActivities.grouping.map((g) => g.id), [PUBLISHER_ID], what);
    assert.equal(s.actor.account.name, run.actor.account.name);
    assert.deepEqual(validateStatement(s), [], JSON.stringify(s));
    const defined = ['initialized', 'completed', 'passed', 'failed', 'terminated'].includes(verbOf(s));
    const moveOn = ['completed', 'passed', 'failed'].includes(verbOf(s));
    assert.deepEqual(categories(s), defined ? (moveOn ? ['cmi5', 'moveon'] : ['cmi5']) : [], what);
    if (defined) assert.equal(s.object.id, run.activityId);
  }
}

test('Normal mode: initialized first, the LMS\'s masteryScore passes 1 of 2, completed, terminated last on Exit to the return URL', async () => {
  const pkg = await served(cmi5Course([[], [quizHotspot(30, 50), quizHotspot(70, 50)]]));
  const run = await prepareLaunch({ masteryScore: 0.5, returnURL: RETURN });
  const page = await openAu(pkg, run);
  await until(() => ofRegistration(run), (l) => l.length >= 2, 'initialized and progressed');
  await next(page, 2);
  await answer(page, 0, 0);
  await answer(page, 1, 1); // 50: failed at the author's 80, passed at the LMS's 0.5
  assert.equal(await page.textContent('#exitBtn:visible'), 'Exit course');
  await page.click('#exitBtn');
  await page.waitForSelector('#back');
  const list = await until(() => ofRegistration(run), (l) => l.some((s) => verbOf(s) === 'terminated'), 'terminated');
  assert.deepEqual(list.map(verbOf), ['initialized', 'progressed', 'progressed', 'answered', 'answered', 'passed', 'completed', 'terminated']);
  assertCmi5Context(list, run);
  const passed = list.find((s) => verbOf(s) === 'passed');
  assert.deepEqual(passed.result.score, { scaled: 0.5, raw: 50, min: 0, max: 100 });
  assert.equal(passed.result.success, true);
  assert.equal(passed.context.extensions[`${CMI5}extensions/masteryscore`], 0.5);
  const completed = list.find((s) => verbOf(s) === 'completed');
  assert.deepEqual(Object.keys(completed.result).sort(), ['completion', 'duration']);
  assert.match(list.at(-1).result.duration, /^PT/);
  assert.equal(page.fetches, 1, 'the token is fetched once');
  assert.equal(page.stateCalls[0], 'GET LMS.LaunchData');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('masteryScore from the launch data fails 4 of 5 at 0.9; a relaunch of the registration sends no second verdict', async () => {
  const pkg = await served(cmi5Course([[0, 1, 2, 3, 4].map((i) => quizHotspot(10 + i * 18, 50))]));
  const run = await prepareLaunch({ masteryScore: 0.9 });
  let page = await openAu(pkg, run);
  await until(() => ofRegistration(run), (l) => l.length >= 2, 'initialized');
  for (let i = 0; i < 5; i++) await answer(page, i, i < 4 ? 0 : 1);
  await page.close({ runBeforeUnload: true });
  let list = await until(() => ofRegistration(run), (l) => l.some((s) => verbOf(s) === 'terminated'), 'terminated');
  const failed = list.filter((s) => verbOf(s) === 'failed');
  assert.equal(failed.length, 1);
  assert.deepEqual([failed[0].result.score.scaled, failed[0].result.success], [0.8, false]);
  assert.ok(!list.some((s) => ['passed', 'completed'].includes(verbOf(s))));
  assertCmi5Context(list, run);

  // the next session of this registration: the same answers judge nothing anew
  page = await openAu(pkg, { ...run });
  for (let i = 0; i < 5; i++) await answer(page, i, i < 4 ? 0 : 1);
  await page.close({ runBeforeUnload: true });
  list = await until(() => ofRegistration(run), (l) => l.filter((s) => verbOf(s) === 'terminated').length === 2, 'second terminated');
  assert.equal(list.filter((s) => verbOf(s) === 'failed').length, 1);
});

test('Browse mode sends no completed, passed or failed; still initialized first and terminated last', async () => {
  const pkg = await served(cmi5Course([[quizHotspot(50, 50)], []]));
  const run = await prepareLaunch({ mode: 'Browse' });
  const page = await openAu(pkg, run);
  await until(() => ofRegistration(run), (l) => l.length >= 2, 'initialized');
  await answer(page, 0, 0);
  await next(page, 2);
  assert.equal(await page.isVisible('#exitBtn'), false, 'no return URL: no Exit');
  await page.close({ runBeforeUnload: true });
  const list = await until(() => ofRegistration(run), (l) => l.some((s) => verbOf(s) === 'terminated'), 'terminated');
  assert.deepEqual(list.map(verbOf), ['initialized', 'progressed', 'answered', 'progressed', 'terminated']);
  assertCmi5Context(list, run);
});

test('a launch without cmi5 parameters runs the course untracked', async () => {
  const pkg = await served(cmi5Course([[quizHotspot(50, 50)], []]));
  const page = await suite.env.context.newPage();
  const requests = [];
  page.on('request', (r) => { if (!r.url().startsWith(pkg.url)) requests.push(r.url()); });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${pkg.url}/index.html?endpoint=${encodeURIComponent(lrs.endpoint)}`);
  await page.waitForSelector('#pc');
  await answer(page, 0, 0);
  await next(page, 2);
  await page.close({ runBeforeUnload: true });
  assert.deepEqual(requests.filter((u) => !u.startsWith('data:')), []);
  assert.deepEqual(errors, []);
});

// ---- an LRS that fails, and reloads ------------------------------------------------------
const ids = (list) => list.map((s) => s.id);

function assertOnceInOrder(list) {
  assert.equal(new Set(ids(list)).size, list.length, 'each statement once');
  const times = list.map((s) => s.timestamp);
  assert.deepEqual(times, [...times].sort(), 'stored in the order they were made');
}

test('an LRS that answers 500, 401, cuts a request, answers 2 s late and loses an answer still gets every statement once, in order', async () => {
  const faults = [{ status: 500 }, { status: 401 }, 'drop', { delay: 2000 }, 'lose'];
  const proxy = await startFaultyProxy(lrs.endpoint, (n) => faults[n - 1] || null);
  try {
    const pkg = await served(cmi5Course([[], [quizHotspot(50, 50)], []], false));
    const run = await prepareLaunch({ endpoint: proxy.endpoint, moveOn: 'Completed' });
    const page = await openAu(pkg, run);
    await next(page, 2);
    await answer(page, 0, 0);
    await next(page, 3);
    await until(() => ofRegistration(run), (l) => l.length === 6, 'the statements made before leaving');
    await page.close({ runBeforeUnload: true });
    const list = await until(() => ofRegistration(run), (l) => l.some((s) => verbOf(s) === 'terminated'), 'terminated');
    assert.deepEqual(list.map(verbOf), ['initialized', 'progressed', 'progressed', 'answered', 'progressed', 'completed', 'terminated']);
    assertOnceInOrder(list);
    assertCmi5Context(list, run);
    assert.deepEqual(proxy.posts.slice(0, 5).map((p) => p.status), [500, 401, null, 200, 200], 'every fault was met');
    assert.deepEqual(proxy.posts[0].ids, [list[0].id], 'initialized went first, alone, and again until taken');
    for (const post of proxy.posts) assert.deepEqual(post.ids, ids(list).slice(ids(list).indexOf(post.ids[0]), ids(list).indexOf(post.ids[0]) + post.ids.length), 'each request a run of the queue in order');
    assert.deepEqual(page.errors, []);
  } finally {
    await proxy.close();
  }
});

test('a reload before terminated goes on with the session (no second initialized); after terminated it sends nothing and shows the ended screen', async () => {
  const proxy = await startFaultyProxy(lrs.endpoint, () => null);
  try {
    const pkg = await served(cmi5Course([[], [], []], false));
    const run = await prepareLaunch({ endpoint: proxy.endpoint, moveOn: 'Completed' });
    // the first load never hears that it is leaving, as when the browser is killed
    const page = await openAu(pkg, run, () => {
      if (sessionStorage.getItem('test.loaded')) return;
      sessionStorage.setItem('test.loaded', '1');
      const add = window.addEventListener;
      window.addEventListener = function (type, ...rest) {
        if (!['pagehide', 'beforeunload', 'unload'].includes(type)) add.call(this, type, ...rest);
      };
    });
    await until(() => ofRegistration(run), (l) => l.length === 2, 'initialized and progressed');
    await page.reload();
    await page.waitForSelector('#pc');
    await next(page, 2);
    let list = await until(() => ofRegistration(run), (l) => l.length === 4, 'the session going on');
    assert.deepEqual(list.map(verbOf), ['initialized', 'progressed', 'progressed', 'progressed']);
    assert.deepEqual(list.map((s) => (s.result && s.result.extensions ? Object.values(s.result.extensions)[0] : null)), [null, 1, 1, 2]);

    // an ordinary reload: leaving ends the session, and the launch cannot begin another
    await page.reload();
    await page.waitForSelector('#sessionEnded');
    assert.equal(await page.textContent('#sessionEnded'), 'This session has ended \u2014 return to your LMS to launch it again');
    assert.equal(await page.isVisible('#bookWrap'), false);
    assert.equal(await page.isVisible('#navBar'), false);
    // whatever the leaving page's last request carried is held until the LRS has said so
    await page.waitForFunction(() => !Object.keys(sessionStorage).some((k) => k.startsWith('velmora.cmi5.queue:')));
    list = await ofRegistration(run);
    assert.deepEqual(list.map(verbOf), ['initialized', 'progressed', 'progressed', 'progressed', 'terminated']);
    assertOnceInOrder(list);
    const stored = new Set(ids(list));
    assert.ok(proxy.posts.every((p) => p.ids.every((id) => stored.has(id))), 'nothing new after terminated');
    assert.equal(page.fetches, 1, 'the token is fetched once for the launch');
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    await proxy.close();
  }
});

// ---- the registration's record -------------------------------------------------------------
test('a relaunch after passing reopens at the stored page with the answers; a wrong answer then sends no lower verdict or score', async () => {
  const RECORD = 'https://velmora.app/xapi/state/record';
  const pkg = await served(cmi5Course([[], [quizHotspot(30, 50), quizHotspot(70, 50)], []]));
  const run = await prepareLaunch({ moveOn: 'CompletedOrPassed', returnURL: RETURN });
  const recordKey = stateKey(new URLSearchParams({ stateId: RECORD, activityId: run.activityId, agent: JSON.stringify(run.actor), registration: run.registration }));
  let page = await openAu(pkg, run);
  await next(page, 2);
  await answer(page, 0, 0);
  await answer(page, 1, 0);
  await next(page, 3);
  await page.close({ runBeforeUnload: true });
  const first = await until(() => ofRegistration(run), (l) => l.some((s) => verbOf(s) === 'terminated'), 'the first session');
  assert.deepEqual(JSON.parse(states.get(recordKey)), { record: 'v3|3|H|2|cp|11|B.B', page: 3, score: 100 });

  // the next session of the registration: at page 3, both answers right for the record
  page = await openAu(pkg, run);
  await page.waitForFunction(() => document.getElementById('pageInfo').textContent === '3 / 3');
  await page.click('#prevBtn');
  await page.waitForFunction(() => document.getElementById('pageInfo').textContent === '2 / 3');
  await answer(page, 0, 1);
  await next(page, 3);
  // Exit: the record goes as the page leaves, while the test still answers for the LMS
  await page.click('#exitBtn');
  await page.waitForSelector('#back');
  await page.close();
  const list = await until(() => ofRegistration(run), (l) => l.filter((s) => verbOf(s) === 'terminated').length === 2, 'the second session');
  const second = list.filter((s) => !ids(first).includes(s.id));
  assert.deepEqual(second.map((s) => verbOf(s) + (s.result && 'success' in s.result ? `:${s.result.success}` : '')),
    ['initialized', 'progressed', 'progressed', 'progressed', 'answered:false', 'progressed', 'terminated']);
  assert.deepEqual(list.filter((s) => ['passed', 'failed', 'completed'].includes(verbOf(s))).map(verbOf), ['passed', 'completed']);
  assertCmi5Context(list, run);
  assert.deepEqual(JSON.parse(states.get(recordKey)), { record: 'v3|3|H|2|cp|11|B.B', page: 3, score: 100 });
  assert.deepEqual(page.errors, []);
});
