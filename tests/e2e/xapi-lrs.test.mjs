// The Course player against a real LRS (xapi-statements run offline on 127.0.0.1):
// learners kept apart by their actor, one activity id across launches, answers and the
// assessment with their results, a trailing "/" in the endpoint, the last statement of a
// closing page, a send that fails once, and an outage across a reload of the tab.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { launch } from './browser.mjs';
import { servePackage, coursePlayer, quizHotspot, axeFaults, webOptions, withLrs } from './package-kit.mjs';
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
    // the trailing "/" is what an author types as often as not
    options: webOptions({ endpoint: `${lrs.endpoint}/`, auth: LRS_AUTH, activityId: ACTIVITY }),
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
  // no label: the question names it, in the course's language
  assert.deepEqual([q.definition.name, q.definition.description], [{ en: 'Exit?' }, { en: 'Exit?' }]);
  assert.deepEqual(answered[0].context.contextActivities.parent.map((p) => p.id), [ACTIVITY]);

  const completed = all.filter((s) => verbOf(s) === 'completed');
  assert.ok(completed.every((s) => s.result.completion === true));
  const withRegistration = annStatements.filter((s) => s.context && s.context.registration === registration);
  assert.equal(withRegistration.length, 6, 'the registration of the first launch');

  for (const s of all) assert.deepEqual(validateStatement(s), [], JSON.stringify(s));
});

test('question activities: id from the hotspot, the same after a slide reorder; texts in the course language', async () => {
  const long = 'Quelle sortie prendre si le couloir est enfumé ? '.repeat(3).trim();
  const quiz = quizHotspot(50, 50, { id: 'hq7x2k9m0', label: 'Sortie', question: long, correct: [false, true] });
  const other = quizHotspot(50, 50, { question: 'Alarme ?' });
  // resume off: the second launch starts at the first page again, as the first did
  const options = webOptions({ endpoint: lrs.endpoint, auth: LRS_AUTH, activityId: `${ACTIVITY}-fr` }, { resume: false });
  const actor = { mbox: 'mailto:chloe@example.com', name: 'Chloé' };
  for (const hotspots of [[[], [quiz], [other]], [[], [other], [quiz]]]) {
    const pkg = await served({ title: 'Sécurité incendie', hotspots, options, language: 'fr' });
    const page = await openPlayer(pkg, `?actor=${encodeURIComponent(JSON.stringify(actor))}`);
    await next(page, 2);
    if (hotspots[2][0] === quiz) await next(page, 3);
    await answer(page, 1);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
  const answered = await until(() => byAgent({ mbox: actor.mbox }, { verb: `${VERB}answered` }), (l) => l.length >= 2, 'answers');
  assert.deepEqual(answered.map((s) => s.object.id), [`${ACTIVITY}-fr/quiz-hq7x2k9m0`, `${ACTIVITY}-fr/quiz-hq7x2k9m0`]);
  const { definition } = answered[0].object;
  assert.deepEqual(definition, {
    name: { fr: 'Sortie' },
    description: { fr: long },
    type: 'http://adlnet.gov/expapi/activities/cmi.interaction',
    interactionType: 'choice',
    correctResponsesPattern: ['b'],
    choices: [{ id: 'a', description: { fr: 'opt0' } }, { id: 'b', description: { fr: 'opt1' } }],
  });
  const launched = await byAgent({ mbox: actor.mbox }, { verb: `${VERB}launched` });
  assert.deepEqual(launched[0].object.definition.name, { fr: 'Sécurité incendie' });
  // verbs keep their English display
  assert.deepEqual(answered[0].verb.display, { 'en-US': 'answered' });
  for (const s of [...answered, ...launched]) assert.deepEqual(validateStatement(s), [], JSON.stringify(s));
});

test('in an LMS: the actor is the LMS learner; failed then passed carry score, success and completion', async () => {
  const pkg = await served({
    hotspots: [[quizHotspot(20, 20)], [quizHotspot(60, 60)]],
    options: withLrs(scormOn('lastpage', { assessment: true, passPercent: 100 }), { endpoint: lrs.endpoint, auth: LRS_AUTH, activityId: `${ACTIVITY}-2` }),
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
    options: webOptions({ endpoint: lrs.endpoint, auth: LRS_AUTH, activityId: `${ACTIVITY}-3` }),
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
    options: webOptions({ endpoint: 'http://127.0.0.1:9/nowhere', auth: 'Basic d3Jvbmc6d3Jvbmc=', activityId: 'urn:velmora:course:exported' }),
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
      options: webOptions({ endpoint: proxy.endpoint, auth: LRS_AUTH, activityId: `${ACTIVITY}-5` }),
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

// ---- the learner's record and who the learner is ----------------------------------------------
const RECORD = 'https://velmora.app/xapi/state/record';
const record = (activityId, agent, registration) => lrs.stateDocument({ stateId: RECORD, activityId, agent, registration });
const pageOf = (s) => (s.result && s.result.extensions ? `:${s.result.extensions['http://id.tincanapi.com/extension/page']}` : '');

test('without a learner in the launch the course asks once: labelled, keyboard-bound, checked; statements carry that learner', async () => {
  const proxy = await startFaultyProxy(lrs.endpoint, () => null);
  try {
    const options = (activityId) => ({
      hotspots: [[], []],
      options: webOptions({ endpoint: proxy.endpoint, auth: LRS_AUTH, activityId }),
    });
    const pkg = await served(options(`${ACTIVITY}-who`));
    let page = await openPlayer(pkg, '');
    await page.waitForSelector('#whoDialog');
    assert.deepEqual(await axeFaults(page), []);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'whoNameInput');
    assert.equal(await page.getAttribute('#whoDialog', 'aria-modal'), 'true');
    assert.equal(await page.textContent('label[for="whoEmailInput"]'), 'E-mail address');
    // keys stay in the form: arrows turn no page, Tab goes round
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.textContent('#pageInfo'), '1 / 2');
    await page.focus('#whoStart');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'whoNameInput');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'whoStart');
    // what is missing or wrong is said at the field, and focus goes there
    await page.keyboard.press('Enter');
    assert.equal(await page.textContent('#whoNameError'), 'Enter your name.');
    assert.equal(await page.getAttribute('#whoNameInput', 'aria-invalid'), 'true');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'whoNameInput');
    await page.keyboard.type('Dana Kim');
    await page.fill('#whoEmailInput', 'dana@example');
    await page.keyboard.press('Enter');
    assert.equal(await page.isVisible('#whoNameError'), false);
    assert.equal(await page.textContent('#whoEmailError'), 'Enter an e-mail address such as name@example.com.');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'whoEmailInput');
    assert.deepEqual(await axeFaults(page), [], 'with the messages');
    await page.waitForTimeout(300);
    assert.deepEqual(proxy.posts, [], 'nothing is sent before the learner is known');
    await page.fill('#whoEmailInput', 'dana@example.com');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#whoDialog', { state: 'detached' });
    await next(page, 2);
    await page.close();

    // the next launch in this browser: not asked again, and back at page 2
    page = await openPlayer(pkg, '');
    assert.equal(await page.isVisible('#whoDialog'), false);
    await page.waitForFunction(() => document.getElementById('pageInfo').textContent === '2 / 2');
    const dana = { mbox: 'mailto:dana@example.com' };
    const list = await until(() => byAgent(dana, { ascending: 'true' }), (l) => l.length >= 7, 'both launches');
    assert.deepEqual(list.map((s) => verbOf(s) + pageOf(s)),
      ['launched', 'progressed:1', 'progressed:2', 'completed', 'launched', 'progressed:1', 'progressed:2']);
    assert.ok(list.every((s) => s.actor.name === 'Dana Kim'));
    assert.deepEqual(page.errors, []);
    await page.close();

    // a learner named by the launch is never asked for (another site: nothing remembered)
    const other = await served(options(`${ACTIVITY}-who-2`));
    page = await openPlayer(other, `?actor=${encodeURIComponent(JSON.stringify({ mbox: 'mailto:eli@example.com', name: 'Eli' }))}`);
    await until(() => byAgent({ mbox: 'mailto:eli@example.com' }), (l) => l.length >= 2, 'Eli\'s statements');
    assert.equal(await page.$('#whoDialog'), null);
    await page.close();
  } finally {
    await proxy.close();
  }
});

test('the record reopens the course at its page with the pages seen; a 500 on its first write is retried; an unreadable record starts afresh', async () => {
  let puts = 0;
  const proxy = await startFaultyProxy(lrs.endpoint, () => null, (n, method) => (method === 'PUT' && ++puts === 1 ? { status: 500 } : null));
  const putStatuses = () => proxy.stateCalls.filter((c) => c.method === 'PUT').map((c) => c.status);
  try {
    const activityId = `${ACTIVITY}-resume`;
    const pkg = await served({
      hotspots: [[], [], [], []],
      options: webOptions({ endpoint: proxy.endpoint, auth: LRS_AUTH, activityId }, { completion: 'allpages' }),
    });
    const actor = { mbox: 'mailto:fay@example.com', name: 'Fay' };
    const query = `?actor=${encodeURIComponent(JSON.stringify(actor))}`;
    let page = await openPlayer(pkg, query);
    await until(async () => proxy.stateCalls.length, (n) => n >= 1, 'the record read');
    await next(page, 2);
    await until(async () => record(activityId, actor), (d) => d && d.page === 2, 'the record at page 2, written again after the 500');
    assert.deepEqual(putStatuses(), [500, 204]);
    // the next page turn within 10 s waits; leaving writes it
    await next(page, 3);
    await page.close({ runBeforeUnload: true });
    const kept = await until(async () => record(activityId, actor), (d) => d && d.page === 3, 'the record at page 3');
    assert.deepEqual(kept, { record: 'v2|4|H|0|--|', page: 3 });
    assert.deepEqual(putStatuses(), [500, 204, 204]);

    // the next launch opens at page 3; with pages 1-3 seen, page 4 completes the course
    page = await openPlayer(pkg, query);
    await page.waitForFunction(() => document.getElementById('pageInfo').textContent === '3 / 4');
    await next(page, 4);
    const list = await until(() => byAgent({ mbox: actor.mbox }, { ascending: 'true' }), (l) => l.some((s) => verbOf(s) === 'completed'), 'completed');
    assert.deepEqual(list.map((s) => verbOf(s) + pageOf(s)),
      ['launched', 'progressed:1', 'progressed:2', 'progressed:3', 'launched', 'progressed:1', 'progressed:3', 'progressed:4', 'completed']);
    assert.deepEqual(page.errors, []);
    await page.close({ runBeforeUnload: true });
    await until(async () => record(activityId, actor), (d) => d && d.record === 'v2|4|P|0|c-|', 'the record completed');
  } finally {
    await proxy.close();
  }

  // a record the LRS will not give: asked a few times, then the course starts afresh and
  // keeps no record (it could lower the one it could not read)
  const refusing = await startFaultyProxy(lrs.endpoint, () => null, (n, method) => (method === 'GET' ? { status: 500 } : null));
  try {
    const pkg = await served({
      hotspots: [[], []],
      options: webOptions({ endpoint: refusing.endpoint, auth: LRS_AUTH, activityId: `${ACTIVITY}-unread` }),
    });
    const page = await env.context.newPage();
    const warnings = [];
    page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
    await page.goto(`${pkg.url}/index.html?actor=${encodeURIComponent(JSON.stringify({ mbox: 'mailto:gus@example.com' }))}`);
    await page.waitForSelector('#pc');
    await until(async () => warnings, (w) => w.some((t) => /record could not be read/.test(t)), 'the warning');
    await page.click('#nextBtn');
    await until(() => byAgent({ mbox: 'mailto:gus@example.com' }), (l) => l.some((s) => verbOf(s) === 'completed'), 'statements go on');
    await page.close({ runBeforeUnload: true });
    assert.deepEqual(refusing.stateCalls.map((c) => `${c.method} ${c.status}`), ['GET 500', 'GET 500', 'GET 500']);
  } finally {
    await refusing.close();
  }
});

test('a relaunch after passing, resume off, answering wrong: the answer is reported, no failed, the record keeps its score', async () => {
  const activityId = `${ACTIVITY}-kept`;
  const pkg = await served({
    hotspots: [[quizHotspot(50, 50)], []],
    options: webOptions({ endpoint: lrs.endpoint, auth: LRS_AUTH, activityId }, { assessment: true, passPercent: 100, resume: false }),
  });
  const actor = { mbox: 'mailto:hal@example.com', name: 'Hal' };
  const query = `?actor=${encodeURIComponent(JSON.stringify(actor))}`;
  for (const option of [0, 1]) {
    const page = await openPlayer(pkg, query);
    // resume off: always the first page
    assert.equal(await page.textContent('#pageInfo'), '1 / 2');
    await page.waitForTimeout(300);
    await answer(page, option);
    await next(page, 2);
    await page.close({ runBeforeUnload: true });
    await until(() => byAgent({ mbox: actor.mbox }), (l) => l.filter((s) => verbOf(s) === 'progressed').length === 2 * (option + 1), 'the launch');
  }
  const list = await until(() => byAgent({ mbox: actor.mbox }, { ascending: 'true' }), (l) => l.length >= 10, 'both launches');
  assert.deepEqual(list.map((s) => verbOf(s) + (s.result && s.result.score ? `:${s.result.score.raw}` : '')
    + (s.result && 'success' in s.result ? `:${s.result.success}` : '')),
  ['launched', 'progressed', 'answered:true', 'progressed', 'passed:100:true', 'completed:100',
    'launched', 'progressed', 'answered:false', 'progressed']);
  // the right answer stays, with the option chosen in it
  const kept = await until(async () => record(activityId, actor), (d) => d && d.record.endsWith('|1|B'), 'the record');
  assert.deepEqual([kept.record, kept.score], ['v3|2|D|1|cp|1|B', 100]);
});
