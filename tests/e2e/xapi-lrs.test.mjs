// The Course player against a real LRS (xapi-statements run offline on 127.0.0.1):
// learners kept apart by their actor, one activity id across launches, answers and the
// assessment with their results, a trailing "/" in the endpoint, the last statement of a
// closing page, a send that fails once, and an outage across a reload of the tab.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { launch } from './browser.mjs';
import { servePackage, coursePlayer, quizHotspot } from './package-kit.mjs';
import { LMS_HTML, openLaunch, scormOn } from './lms-kit.mjs';
import { startRealLrs, startFaultyProxy, LRS_AUTH, until } from './real-lrs.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

const validateStatement = createRequire(import.meta.url)('xapi-validation').default;

const ACTIVITY = 'https://courses.example.com/velmora/fire-safety';
const VERB = 'http://adlnet.gov/expapi/verbs/';
let env;
let lrs;
const servers = [];

before(async () => {
  env = await launch();
  lrs = await startRealLrs();
});

after(async () => {
  for (const s of servers) await s.close();
  await env?.close();
  await lrs?.stop();
});

async function served(options, extra = {}) {
  const pkg = await servePackage({ 'index.html': coursePlayer(generateViewerHtml, options), ...extra }, 'lrs-');
  servers.push(pkg);
  return pkg;
}

const verbOf = (s) => s.verb.id.slice(VERB.length);
const byAgent = (agent, query = {}) => lrs.statements({ agent: JSON.stringify(agent), ...query });


async function openPlayer(pkg, query) {
  const page = await env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.goto(`${pkg.url}/index.html${query}`);
  await page.waitForSelector('#pc');
  return page;
}

async function answer(page, option) {
  await page.click('.beacon');
  await page.click(`.quiz-opt-btn >> nth=${option}`);
  await page.click('#quizContinue');
}

async function next(page, n) {
  await page.click('#nextBtn');
  await page.waitForFunction((k) => document.getElementById('pageInfo').textContent.startsWith(`${k} /`), n);
}

test('two learners are apart by agent, one activity across launches, every statement valid', async () => {
  const pkg = await served({
    title: 'Fire safety', hotspots: [[], [quizHotspot(50, 50, { question: 'Exit?' })], []],
    scorm: { enabled: false, completion: 'lastpage', assessment: false, passPercent: 80 },
    // the trailing "/" is what an author types as often as not
    xapi: { enabled: true, endpoint: `${lrs.endpoint}/`, auth: LRS_AUTH, activityId: ACTIVITY },
  });
  const ann = { mbox: 'mailto:ann@example.com', name: 'Ann' };
  const bob = { account: { homePage: 'https://lms.example.com', name: 'bob-7' }, name: 'Bob' };
  const registration = '760e3480-ba55-4991-94b0-01820dbd23a2';
  const runs = [[ann, 0, `&registration=${registration}`], [ann, 0, ''], [bob, 1, '']];
  for (const [actor, option, extra] of runs) {
    const page = await openPlayer(pkg, `?actor=${encodeURIComponent(JSON.stringify(actor))}${extra}`);
    await next(page, 2);
    await answer(page, option);
    await next(page, 3);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
  // per launch: launched, progressed ×3, answered, completed
  const annStatements = await until(() => byAgent({ mbox: ann.mbox }), (l) => l.length >= 12, 'Ann\'s statements');
  const bobStatements = await until(() => byAgent({ account: bob.account }), (l) => l.length >= 6, 'Bob\'s statements');
  assert.equal(annStatements.length, 12);
  assert.equal(bobStatements.length, 6);
  assert.ok(annStatements.every((s) => s.actor.mbox === ann.mbox));
  assert.ok(bobStatements.every((s) => s.actor.account && s.actor.account.name === 'bob-7'));
  assert.deepEqual(annStatements.map(verbOf).sort(), ['answered', 'answered', 'completed', 'completed', 'launched', 'launched',
    'progressed', 'progressed', 'progressed', 'progressed', 'progressed', 'progressed']);

  // one course activity for every launch and learner; the question hangs below it
  const all = [...annStatements, ...bobStatements];
  const courseIds = new Set(all.filter((s) => verbOf(s) !== 'answered').map((s) => s.object.id));
  assert.deepEqual([...courseIds], [ACTIVITY]);
  const forActivity = await lrs.statements({ activity: ACTIVITY });
  assert.equal(forActivity.length, 15, 'course statements of both learners, 5 per launch');

  const answered = all.filter((s) => verbOf(s) === 'answered');
  assert.deepEqual(answered.map((s) => [s.actor.name, s.result.response, s.result.success]).sort(),
    [['Ann', 'a', true], ['Ann', 'a', true], ['Bob', 'b', false]]);
  const q = answered[0].object;
  assert.equal(q.id, `${ACTIVITY}/slide2_hotspot1`);
  assert.equal(q.definition.interactionType, 'choice');
  assert.deepEqual(q.definition.correctResponsesPattern, ['a']);
  assert.equal(q.definition.name['en-US'], 'Exit?');
  assert.deepEqual(answered[0].context.contextActivities.parent.map((p) => p.id), [ACTIVITY]);

  const completed = all.filter((s) => verbOf(s) === 'completed');
  assert.ok(completed.every((s) => s.result.completion === true));
  const withRegistration = annStatements.filter((s) => s.context && s.context.registration === registration);
  assert.equal(withRegistration.length, 6, 'the registration of the first launch');

  for (const s of all) assert.deepEqual(validateStatement(s), [], JSON.stringify(s));
});

test('in an LMS: the actor is the LMS learner; failed then passed carry score, success and completion', async () => {
  const pkg = await served({
    hotspots: [[quizHotspot(20, 20)], [quizHotspot(60, 60)]],
    scorm: scormOn('lastpage', { assessment: true, passPercent: 100 }),
    xapi: { enabled: true, endpoint: lrs.endpoint, auth: LRS_AUTH, activityId: `${ACTIVITY}-2` },
  }, { 'lms.html': LMS_HTML });
  const lms = await openLaunch(env, pkg, { start: { 'cmi.core.student_id': 'u-1', 'cmi.core.student_name': 'One, Learner' } });
  await lms.answer(0, 0);
  await lms.next(2);
  await lms.answer(0, 1); // 1 of 2: failed
  await lms.answer(0, 0); // retake: 2 of 2, passed
  await lms.leave();
  await lms.close();
  const agent = { account: { homePage: new URL(pkg.url).origin, name: 'u-1' } };
  const list = await until(() => byAgent(agent, { activity: `${ACTIVITY}-2` }),
    (l) => l.some((s) => verbOf(s) === 'completed'), 'the LMS learner\'s statements');
  const [failed] = list.filter((s) => verbOf(s) === 'failed');
  const [passed] = list.filter((s) => verbOf(s) === 'passed');
  assert.equal(list[0].actor.name, 'One, Learner');
  assert.deepEqual(failed.result, { score: { scaled: 0.5, raw: 50, min: 0, max: 100 }, success: false, completion: true });
  assert.deepEqual(passed.result, { score: { scaled: 1, raw: 100, min: 0, max: 100 }, success: true, completion: true });
  for (const s of list) assert.deepEqual(validateStatement(s), [], JSON.stringify(s));
});

test('the last statement arrives when the page closes right after it', async () => {
  const pkg = await served({
    hotspots: [[], []],
    scorm: { enabled: false, completion: 'lastpage', assessment: false, passPercent: 80 },
    xapi: { enabled: true, endpoint: lrs.endpoint, auth: LRS_AUTH, activityId: `${ACTIVITY}-3` },
  });
  const actor = { mbox: 'mailto:closer@example.com', name: 'Closer' };
  const page = await openPlayer(pkg, `?actor=${encodeURIComponent(JSON.stringify(actor))}`);
  await until(() => byAgent({ mbox: actor.mbox }), (l) => l.length === 2, 'launched and progressed');
  // the last page and the tab closed in the same breath
  await page.evaluate(() => document.getElementById('nextBtn').click());
  await page.close();
  const list = await until(() => byAgent({ mbox: actor.mbox }), (l) => l.some((s) => verbOf(s) === 'completed'), 'completed');
  assert.deepEqual(list.map(verbOf).sort(), ['completed', 'launched', 'progressed', 'progressed']);
});

test('launch parameters win over the exported ones; a failed send goes again once', async () => {
  const pkg = await served({
    hotspots: [[], [], []],
    scorm: { enabled: false, completion: 'lastpage', assessment: false, passPercent: 80 },
    xapi: { enabled: true, endpoint: 'http://127.0.0.1:9/nowhere', auth: 'Basic d3Jvbmc6d3Jvbmc=', activityId: 'urn:velmora:course:exported' },
  });
  const actor = { mbox: 'mailto:retry@example.com' };
  const page = await env.context.newPage();
  let refused = 0;
  await page.route(/\/xAPI\/statements$/, (route) => {
    if (route.request().method() === 'POST' && refused === 0) {
      refused++;
      return route.fulfill({ status: 503, headers: { 'Access-Control-Allow-Origin': '*' }, body: 'busy' });
    }
    return route.continue();
  });
  const query = new URLSearchParams({
    endpoint: lrs.endpoint, auth: LRS_AUTH, actor: JSON.stringify(actor), activity_id: `${ACTIVITY}-4`,
  });
  await page.goto(`${pkg.url}/index.html?${query}`);
  await page.waitForSelector('#pc');
  await page.waitForTimeout(300);
  await page.click('#nextBtn');
  const list = await until(() => byAgent({ mbox: actor.mbox }), (l) => l.length >= 3, 'statements');
  await page.waitForTimeout(300);
  assert.equal(refused, 1);
  const again = await byAgent({ mbox: actor.mbox });
  assert.deepEqual(again.map(verbOf).sort(), ['launched', 'progressed', 'progressed'], 'the refused one once more, no doubles');
  assert.ok(list.every((s) => s.object.id === `${ACTIVITY}-4`));
  await page.close();
});

test('an LRS away for a while, across a reload of the tab: launched and the rest arrive once each, in order', async () => {
  let down = true;
  const proxy = await startFaultyProxy(lrs.endpoint, (n) => (down ? (n % 2 ? { status: 503 } : 'drop') : null));
  try {
    const pkg = await served({
      hotspots: [[], [], []],
      scorm: { enabled: false, completion: 'lastpage', assessment: false, passPercent: 80 },
      xapi: { enabled: true, endpoint: proxy.endpoint, auth: LRS_AUTH, activityId: `${ACTIVITY}-5` },
    });
    const actor = { mbox: 'mailto:outage@example.com', name: 'Outage' };
    const page = await openPlayer(pkg, `?actor=${encodeURIComponent(JSON.stringify(actor))}`);
    await next(page, 2);
    await until(async () => proxy.posts.length, (n) => n >= 2, 'refused sends');
    // the reload while the LRS is still away: the page's last try fails too
    await page.reload();
    await page.waitForSelector('#pc');
    await until(async () => proxy.posts.filter((p) => p.ids.length >= 4).length, (n) => n >= 1, 'both loads\' statements tried together');
    down = false;
    const list = await until(() => byAgent({ mbox: actor.mbox }, { ascending: 'true' }), (l) => l.length >= 6, 'every statement');
    // the reload reopens at page 2, where the learner's record (kept beside the statements) left them
    assert.deepEqual(list.map((s) => verbOf(s) + (s.result ? ':' + s.result.extensions['http://id.tincanapi.com/extension/page'] : '')),
      ['launched', 'progressed:1', 'progressed:2', 'launched', 'progressed:1', 'progressed:2']);
    assert.equal(new Set(list.map((s) => s.id)).size, 6, 'each once');
    const times = list.map((s) => s.timestamp);
    assert.deepEqual(times, [...times].sort());
    assert.ok(proxy.posts.slice(0, 2).every((p) => p.status !== 200), 'the first tries failed');
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    await proxy.close();
  }
});
