// The Course player inside an LMS (scorm-again's SCORM 1.2 API, strict values): call
// sequences, completion modes, assessment and score, the search for the API.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './browser.mjs';
import { servePackage, coursePlayer, quizHotspot, startLrs, withLrs } from './package-kit.mjs';
import { launchInLms, assertClean, scormOn } from './lms-kit.mjs';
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

// the record-changing calls, suspend data (cmi.suspend_data: not a member of cmi.core)
// shortened to its page part
const writes = async (lms) => (await lms.writes()).map((c) => c.replace(/^cmi\.suspend_data=v[23]\|(\d+)\|([^|]*)\|.*$/, 'suspend_data=$2'));

test('last page with three pages, SCORM and xAPI on: the typical sequence', async () => {
  const lms = await launchInLms(env, {
    hotspots: [[], [], []], options: withLrs(scormOn('lastpage'), { endpoint: lrs.endpoint, auth: '' }),
  });
  // the record the LMS holds is read before anything is written
  const start = await lms.calls();
  assert.deepEqual(start.slice(0, start.indexOf('lesson_status=incomplete')).sort(), [
    'LMSInitialize', 'get cmi.interactions._count', 'get cmi.suspend_data', 'get entry', 'get lesson_status', 'get score.raw',
  ]);
  await lms.next(2);
  await lms.next(3);
  await lms.leave();
  const calls = await writes(lms);
  const finish = calls.slice(-4);
  // statements leave in order, one request at a time, so they no longer interleave with
  // the LMS calls at fixed places
  assert.deepEqual(calls.slice(0, -4).filter((c) => !c.startsWith('xapi ')), [
    'LMSInitialize', 'lesson_status=incomplete', 'LMSCommit',
    'lesson_location=1', 'suspend_data=B',
    'lesson_location=2', 'suspend_data=D',
    'lesson_status=completed', 'lesson_location=3', 'suspend_data=H', 'LMSCommit',
  ]);
  assert.deepEqual(calls.filter((c) => c.startsWith('xapi ')), [
    'xapi launched', 'xapi progressed:1', 'xapi progressed:2', 'xapi progressed:3', 'xapi completed',
  ]);
  assert.equal(finish[0], 'exit=');
  assert.match(finish[1], /^session_time=00:00:\d\d\.\d\d$/);
  assert.deepEqual(finish.slice(2), ['LMSCommit', 'LMSFinish']);
  const cmi = await lms.cmi();
  assert.equal(cmi['cmi.core.lesson_status'], 'completed');
  assert.equal(cmi['cmi.core.lesson_location'], '3');
  await assertClean(lms);
  await lms.close();
});

test('open mode completes at the first page; all-pages mode at the last page not yet seen, reached by dots', async () => {
  let lms = await launchInLms(env, { hotspots: [[], []], options: scormOn('open') });
  assert.deepEqual((await writes(lms)).filter((c) => c.startsWith('lesson_status') || c === 'LMSCommit'),
    ['lesson_status=incomplete', 'LMSCommit', 'lesson_status=completed', 'LMSCommit']);
  await lms.leave();
  await assertClean(lms);
  await lms.close();

  lms = await launchInLms(env, { hotspots: [[], [], []], options: scormOn('allpages') });
  await lms.frame.click('.dot >> nth=2');
  await lms.frame.waitForFunction(() => document.getElementById('pageInfo').textContent === '3 / 3');
  assert.ok(!(await lms.calls()).includes('lesson_status=completed'));
  await lms.frame.click('.dot >> nth=1');
  await lms.frame.waitForFunction(() => document.getElementById('pageInfo').textContent === '2 / 3');
  assert.ok((await lms.calls()).includes('lesson_status=completed'));
  // a one-page course in last-page mode completes at start
  await lms.close();
  lms = await launchInLms(env, { hotspots: [[]], options: scormOn('lastpage') });
  assert.equal((await lms.cmi())['cmi.core.lesson_status'], 'completed');
  await lms.leave();
  await assertClean(lms);
  await lms.close();
});

const statuses = async (lms) => (await lms.calls()).filter((c) => c.startsWith('lesson_status=')).map((c) => c.slice(14));

test('assessment at 80: 3 of 4 fails; with one commit for the answer that decides', async () => {
  const quizzes = [10, 30, 50, 70].map((x) => quizHotspot(x, 50));
  const lms = await launchInLms(env, { hotspots: [quizzes], options: scormOn('lastpage', { assessment: true }) });
  assert.deepEqual(await statuses(lms), ['incomplete']);
  await lms.answer(0, 0);
  await lms.answer(1, 0);
  await lms.answer(2, 0);
  assert.deepEqual(await statuses(lms), ['incomplete']);
  await lms.answer(3, 1);
  assert.deepEqual(await statuses(lms), ['incomplete', 'failed']);
  const cmi = await lms.cmi();
  assert.equal(cmi['cmi.core.lesson_status'], 'failed');
  assert.equal(cmi['cmi.core.score.raw'], '75');
  const last = (await writes(lms)).slice((await writes(lms)).lastIndexOf('LMSCommit', -2) + 1);
  assert.deepEqual(last.filter((c) => !c.startsWith('cmi.interactions.')), ['lesson_status=failed', 'suspend_data=B', 'LMSCommit'], 'the score stayed 75: not written again');
  await lms.leave();
  assert.equal((await lms.cmi())['cmi.core.exit'], 'suspend', 'failed: the learner may come back');
  await assertClean(lms);
  await lms.close();
});

test('assessment at 80: 4 of 5 passes and stays passed; a later wrong answer lowers nothing', async () => {
  const quizzes = [10, 25, 40, 55, 70].map((x) => quizHotspot(x, 50));
  const lms = await launchInLms(env, { hotspots: [[], quizzes], options: scormOn('lastpage', { assessment: true }) });
  await lms.next(2);
  for (let i = 0; i < 4; i++) await lms.answer(i, 0);
  assert.deepEqual(await statuses(lms), ['incomplete']);
  await lms.answer(4, 1);
  assert.deepEqual(await statuses(lms), ['incomplete', 'passed']);
  assert.equal((await lms.cmi())['cmi.core.score.raw'], '80');
  const before = (await lms.writes()).length;
  await lms.answer(0, 1);
  const wrongTry = (await lms.writes()).slice(before);
  assert.ok(wrongTry.some((c) => c.endsWith('.result=wrong')), 'the try itself is an interaction');
  assert.deepEqual(wrongTry.filter((c) => /^(score|lesson_status|cmi\.suspend_data)/.test(c)), [], 'nothing of the record written');
  assert.deepEqual(await statuses(lms), ['incomplete', 'passed']);
  const cmi = await lms.cmi();
  assert.equal(cmi['cmi.core.lesson_status'], 'passed');
  assert.equal(cmi['cmi.core.score.raw'], '80', 'the first quiz was answered right once');
  await lms.leave();
  assert.equal((await lms.cmi())['cmi.core.exit'], '');
  await assertClean(lms);
  await lms.close();
});

test('failed becomes passed when a retake reaches the pass mark', async () => {
  const quizzes = [10, 40].map((x) => quizHotspot(x, 50));
  const lms = await launchInLms(env, { hotspots: [quizzes], options: scormOn('lastpage', { assessment: true, passPercent: 100 }) });
  await lms.answer(0, 0);
  await lms.answer(1, 1);
  assert.deepEqual(await statuses(lms), ['incomplete', 'failed']);
  await lms.answer(1, 0);
  assert.deepEqual(await statuses(lms), ['incomplete', 'failed', 'passed']);
  await lms.leave();
  await assertClean(lms);
  await lms.close();
});

test('quizzes at the same spot of four slides each count: all right gives 100 and passed', async () => {
  const lms = await launchInLms(env, {
    hotspots: [0, 1, 2, 3].map(() => [quizHotspot(50, 50)]), options: scormOn('lastpage', { assessment: true }),
  });
  for (let p = 1; p <= 4; p++) {
    if (p > 1) await lms.next(p);
    await lms.answer(0, 0);
  }
  const cmi = await lms.cmi();
  assert.equal(cmi['cmi.core.score.raw'], '100');
  assert.equal(cmi['cmi.core.lesson_status'], 'passed');
  assert.deepEqual(Object.keys(await lms.frame.evaluate('quizResults')),
    ['slide1_hotspot1', 'slide2_hotspot1', 'slide3_hotspot1', 'slide4_hotspot1']);
  await lms.leave();
  await assertClean(lms);
  await lms.close();
});

test('every answer is an interaction the LMS accepts: id, type, response, result, time, latency', async () => {
  const lms = await launchInLms(env, {
    hotspots: [[quizHotspot(20, 20), quizHotspot(60, 20, { answerType: 'multiple', correct: [true, false, true] })]],
    options: scormOn('lastpage'),
  });
  await lms.answer(0, 1);
  await lms.tick(1, [0, 2]);
  await lms.leave();
  const cmi = await lms.cmi();
  const pick = (n) => Object.fromEntries(Object.entries(cmi).filter(([k]) => k.startsWith(`cmi.interactions.${n}.`))
    .map(([k, v]) => [k.slice(`cmi.interactions.${n}.`.length), v]));
  const first = pick(0);
  assert.equal(first.id, 'slide1_hotspot1');
  assert.equal(first.type, 'choice');
  assert.equal(first.student_response, 'b');
  assert.equal(first.result, 'wrong');
  assert.equal(first['correct_responses.0.pattern'], 'a');
  assert.match(first.time, /^\d\d:\d\d:\d\d$/);
  // a CMITimespan as the LMS keeps it: a trailing zero of the hundredths may go
  assert.match(first.latency, /^\d{2,4}:\d\d:\d\d(\.\d{1,2})?$/);
  const second = pick(1);
  assert.deepEqual([second.id, second.student_response, second.result, second['correct_responses.0.pattern']],
    ['slide1_hotspot2', 'a,c', 'correct', 'a,c']);
  await assertClean(lms);
  await lms.close();
});

test('an LMS window of another origin ends the search quietly; an opener with the API is found', async () => {
  // cross-origin parent: the player runs without an LMS
  const html = coursePlayer(generateViewerHtml, { hotspots: [[], []], options: scormOn('lastpage') });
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
  // no session with an LMS: the nav bar offers no Exit course
  assert.equal(await frame.isHidden('#exitBtn'), true);
  assert.deepEqual(errors, []);

  // opened by the LMS window instead of framed: found through the opener
  const [popup] = await Promise.all([
    page.waitForEvent('popup'),
    page.evaluate(() => { window.open('index.html'); }),
  ]);
  await popup.waitForSelector('#pc');
  assert.equal(await popup.isVisible('#exitBtn'), true, 'a session is open: Exit course is offered');
  const calls = await page.evaluate(() => window.trace.map((c) => c.m + (c.a[1] ? '=' + c.a[1] : '')));
  assert.deepEqual(calls.filter((c) => c !== 'LMSGetValue'), ['LMSInitialize', 'LMSSetValue=incomplete', 'LMSCommit', 'LMSSetValue=1', 'LMSSetValue=v2|2|B|0|i-|']);
  await popup.close();
  await page.close();
  await pkg.close();
});
