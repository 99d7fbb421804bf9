// The Course player inside an LMS: scorm-again's SCORM 1.2 API in a harness page, the
// player in a same-origin frame, every call recorded (with xAPI sends interleaved).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './browser.mjs';
import { servePackage, coursePlayer, quizHotspot, startLrs } from './package-kit.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

let env;
let lrs;

before(async () => {
  env = await launch();
  lrs = await startLrs();
});

after(async () => {
  await env?.close();
  await lrs?.close();
});

const scormOn = (completion, extra = {}) => ({ enabled: true, completion, assessment: false, passPercent: 80, ...extra });

// Opens the player in the harness; xAPI sends from the frame are written into the same trace.
async function launchInLms(options) {
  const pkg = await servePackage({ 'index.html': coursePlayer(generateViewerHtml, options) }, 'scorm-');
  const page = await env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.addInitScript(() => {
    if (window === window.top) return;
    const send = window.fetch.bind(window);
    window.fetch = (url, init) => {
      const s = JSON.parse(init.body);
      const n = s.result ? s.result.extensions['http://id.tincanapi.com/extension/page'] : '';
      window.top.trace.push({ m: 'xapi', a: [s.verb.display['en-US'] + (n ? ':' + n : '')], err: '0' });
      return send(url, init);
    };
  });
  await page.goto(`${pkg.url}/harness.html?src=index.html`);
  const frame = await (await page.waitForSelector('#course')).contentFrame();
  await frame.waitForSelector('#pc');
  const lms = {
    page,
    frame,
    trace: () => page.evaluate(() => window.trace),
    // compact form: "LMSInitialize", "cmi.core.lesson_status=incomplete", "xapi launched"
    calls: async () => (await lms.trace()).map(({ m, a }) => (m === 'LMSSetValue' ? `${a[0].replace('cmi.core.', '')}=${a[1]}` : m === 'xapi' ? `xapi ${a[0]}` : m)),
    cmi: () => page.evaluate(() => window.API.getFlattenedCMI()),
    async leave() {
      await page.evaluate(() => { document.getElementById('course').src = 'about:blank'; });
      await page.waitForFunction(() => window.trace.some((c) => c.m === 'LMSFinish'));
    },
    async close() {
      await page.close();
      await pkg.close();
    },
  };
  return lms;
}

// No call reported an error, nothing came after LMSFinish, no script error in the page.
async function assertClean(lms) {
  const trace = await lms.trace();
  assert.deepEqual(trace.filter((c) => String(c.err) !== '0'), [], 'API errors');
  const finish = trace.findIndex((c) => c.m === 'LMSFinish');
  if (finish >= 0) assert.equal(finish, trace.length - 1, 'calls after LMSFinish');
  assert.deepEqual(lms.page.errors, []);
}

async function next(lms, pageNo) {
  await lms.frame.click('#nextBtn');
  await lms.frame.waitForFunction((n) => document.getElementById('pageInfo').textContent.startsWith(n + ' /'), pageNo);
}

async function answer(lms, beaconIndex, optionIndex) {
  await lms.frame.click(`.beacon >> nth=${beaconIndex}`);
  await lms.frame.click(`.quiz-opt-btn >> nth=${optionIndex}`);
  await lms.frame.click('#quizContinue');
}

test('last page with three pages, SCORM and xAPI on: the typical sequence', async () => {
  const lms = await launchInLms({
    hotspots: [[], [], []], scorm: scormOn('lastpage'),
    xapi: { enabled: true, endpoint: lrs.endpoint, auth: '' },
  });
  assert.deepEqual(await lms.calls(), ['LMSInitialize', 'lesson_status=incomplete', 'LMSCommit', 'xapi launched', 'xapi progressed:1']);
  await next(lms, 2);
  await next(lms, 3);
  await lms.leave();
  assert.deepEqual(await lms.calls(), [
    'LMSInitialize', 'lesson_status=incomplete', 'LMSCommit', 'xapi launched', 'xapi progressed:1',
    'xapi progressed:2',
    'xapi progressed:3', 'lesson_status=completed', 'LMSCommit', 'xapi completed',
    'LMSFinish',
  ]);
  assert.equal((await lms.cmi())['cmi.core.lesson_status'], 'completed');
  await assertClean(lms);
  await lms.close();
});

test('open mode completes at start, and again at the first page', async () => {
  const lms = await launchInLms({
    hotspots: [[], []], scorm: scormOn('open'),
    xapi: { enabled: true, endpoint: lrs.endpoint, auth: '' },
  });
  assert.deepEqual(await lms.calls(), [
    'LMSInitialize', 'lesson_status=incomplete', 'LMSCommit', 'lesson_status=completed', 'LMSCommit',
    'xapi launched', 'xapi completed', 'xapi progressed:1', 'lesson_status=completed', 'LMSCommit',
  ]);
  await assertClean(lms);
  await lms.close();
});

test('all pages: completes when the last unseen page is drawn, reached by dots', async () => {
  const lms = await launchInLms({ hotspots: [[], [], []], scorm: scormOn('allpages') });
  await lms.frame.click('.dot >> nth=2');
  await lms.frame.waitForFunction(() => document.getElementById('pageInfo').textContent === '3 / 3');
  assert.ok(!(await lms.calls()).includes('lesson_status=completed'));
  await lms.frame.click('.dot >> nth=1');
  await lms.frame.waitForFunction(() => document.getElementById('pageInfo').textContent === '2 / 3');
  assert.deepEqual(await lms.calls(), ['LMSInitialize', 'lesson_status=incomplete', 'LMSCommit', 'lesson_status=completed', 'LMSCommit']);
  await lms.leave();
  await assertClean(lms);
  await lms.close();
});

test('a one-page course completes at start', async () => {
  const lms = await launchInLms({ hotspots: [[]], scorm: scormOn('lastpage') });
  assert.deepEqual(await lms.calls(), ['LMSInitialize', 'lesson_status=incomplete', 'LMSCommit', 'lesson_status=completed', 'LMSCommit']);
  await assertClean(lms);
  await lms.close();
});

const statuses = async (lms) => (await lms.calls()).filter((c) => c.startsWith('lesson_status=')).map((c) => c.slice(14));

test('assessment at 80: 3 of 4 fails', async () => {
  const quizzes = [10, 30, 50, 70].map((x) => quizHotspot(x, 50));
  const lms = await launchInLms({ hotspots: [quizzes], scorm: scormOn('lastpage', { assessment: true }) });
  // withheld at start: no completion while quizzes are unanswered
  assert.deepEqual(await statuses(lms), ['incomplete']);
  await answer(lms, 0, 0);
  await answer(lms, 1, 0);
  await answer(lms, 2, 0);
  assert.deepEqual(await statuses(lms), ['incomplete']);
  await answer(lms, 3, 1);
  assert.deepEqual(await statuses(lms), ['incomplete', 'failed']);
  const cmi = await lms.cmi();
  assert.equal(cmi['cmi.core.lesson_status'], 'failed');
  assert.equal(cmi['cmi.core.score.raw'], '75');
  assert.deepEqual((await lms.calls()).slice(-6), ['score.raw=75', 'score.min=0', 'score.max=100', 'LMSCommit', 'lesson_status=failed', 'LMSCommit']);
  await lms.leave();
  await assertClean(lms);
  await lms.close();
});

test('assessment at 80: 4 of 5 passes then completes; a later wrong answer fails', async () => {
  const quizzes = [10, 25, 40, 55, 70].map((x) => quizHotspot(x, 50));
  const lms = await launchInLms({ hotspots: [[], quizzes], scorm: scormOn('lastpage', { assessment: true }) });
  await next(lms, 2);
  for (let i = 0; i < 4; i++) await answer(lms, i, 0);
  assert.deepEqual(await statuses(lms), ['incomplete']);
  await answer(lms, 4, 1);
  assert.deepEqual(await statuses(lms), ['incomplete', 'passed', 'completed']);
  let cmi = await lms.cmi();
  assert.equal(cmi['cmi.core.lesson_status'], 'completed');
  assert.equal(cmi['cmi.core.score.raw'], '80');
  // retaking the first quiz with a wrong answer: 3 of 5
  await answer(lms, 0, 1);
  assert.deepEqual(await statuses(lms), ['incomplete', 'passed', 'completed', 'failed']);
  cmi = await lms.cmi();
  assert.equal(cmi['cmi.core.lesson_status'], 'failed');
  assert.equal(cmi['cmi.core.score.raw'], '60');
  await lms.leave();
  await assertClean(lms);
  await lms.close();
});

test('score: 1 of 8 answered right is 13, written after every answer', async () => {
  const quizzes = [5, 15, 25, 35, 45, 55, 65, 75].map((x) => quizHotspot(x, 40));
  const lms = await launchInLms({ hotspots: [quizzes, []], scorm: scormOn('lastpage') });
  await answer(lms, 0, 0);
  assert.equal((await lms.cmi())['cmi.core.score.raw'], '13');
  assert.deepEqual((await lms.calls()).slice(-4), ['score.raw=13', 'score.min=0', 'score.max=100', 'LMSCommit']);
  await answer(lms, 1, 1);
  assert.equal((await lms.cmi())['cmi.core.score.raw'], '13');
  await assertClean(lms);
  await lms.close();
});

test('an LMS window of another origin ends the search quietly; an opener with the API is found', async () => {
  // cross-origin parent: the player runs without an LMS
  const html = coursePlayer(generateViewerHtml, { hotspots: [[], []], scorm: scormOn('lastpage') });
  const pkg = await servePackage({ 'index.html': html }, 'scorm-xo-');
  const page = await env.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const other = pkg.url.replace('127.0.0.1', 'localhost');
  await page.goto(`${pkg.url}/harness.html?src=${encodeURIComponent(other + '/index.html')}`);
  const frame = await (await page.waitForSelector('#course')).contentFrame();
  await frame.waitForSelector('#pc');
  await frame.click('#nextBtn');
  await frame.waitForFunction(() => document.getElementById('pageInfo').textContent === '2 / 2');
  assert.deepEqual(await page.evaluate(() => window.trace), []);
  assert.equal(await frame.evaluate('scormAPI'), null);
  assert.deepEqual(errors, []);

  // opened by the LMS window instead of framed: found through the opener
  const [popup] = await Promise.all([
    page.waitForEvent('popup'),
    page.evaluate(() => { window.open('index.html'); }),
  ]);
  await popup.waitForSelector('#pc');
  const calls = await page.evaluate(() => window.trace.map((c) => c.m + (c.a[1] ? '=' + c.a[1] : '')));
  assert.deepEqual(calls, ['LMSInitialize', 'LMSSetValue=incomplete', 'LMSCommit']);
  await popup.close();
  await page.close();
  await pkg.close();
});
