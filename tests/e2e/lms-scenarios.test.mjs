// One table of LMS scenarios run against both SCORM run times (scorm-again's Scorm12API
// and Scorm2004API, strict, records carried from launch to launch): every completion
// mode, assessment pass/fail/retake, resume, relaunch never lowering, one finish on every
// teardown and nothing after it. Statuses are stated in SCORM 1.2 terms; under SCORM 2004
// a verdict stands for the status, else the completion does (lms-kit RUNTIMES).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { playerBrowser, coursePlayer, quizHotspot } from './package-kit.mjs';
import { openLaunch, assertClean, scormOn, lmsFiles, nextStart, RUNTIMES, TEARDOWNS } from './lms-kit.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

const suite = playerBrowser();

function served(runtime, { hotspots, scorm }) {
  const options = { hotspots, scorm: { ...scorm, version: RUNTIMES[runtime].version } };
  return suite.serve({ 'index.html': coursePlayer(generateViewerHtml, options), ...lmsFiles(runtime) }, `lms-${runtime}-`);
}

const info = (lms) => lms.frame.textContent('#pageInfo');
const quizzes = (n) => Array.from({ length: n }, (_, i) => quizHotspot(10 + i * 15, 50));

// Each scenario: a course, the steps of one launch and what the LMS holds after it.
const SCENARIOS = [
  {
    name: 'last page: completed on reaching page 3',
    course: { hotspots: [[], [], []], scorm: scormOn('lastpage') },
    async run(lms) {
      assert.equal(await lms.status(), 'incomplete');
      await lms.next(2);
      assert.equal(await lms.status(), 'incomplete');
      await lms.next(3);
    },
    status: 'completed', exit: 'normal',
  },
  {
    name: 'all pages: completed at the last page not yet seen, reached by dots',
    course: { hotspots: [[], [], []], scorm: scormOn('allpages') },
    async run(lms) {
      await lms.frame.click('.dot >> nth=2');
      await lms.frame.waitForFunction(() => document.getElementById('pageInfo').textContent === '3 / 3');
      assert.equal(await lms.status(), 'incomplete');
      await lms.frame.click('.dot >> nth=1');
      await lms.frame.waitForFunction(() => document.getElementById('pageInfo').textContent === '2 / 3');
    },
    status: 'completed', exit: 'normal',
  },
  {
    name: 'open: completed at the first page',
    course: { hotspots: [[], []], scorm: scormOn('open') },
    async run() {},
    status: 'completed', exit: 'normal',
  },
  {
    name: 'assessment at 80: 3 of 4 fails, the learner may come back',
    course: { hotspots: [quizzes(4)], scorm: scormOn('lastpage', { assessment: true }) },
    async run(lms) {
      for (let i = 0; i < 3; i++) await lms.answer(i, 0);
      assert.equal(await lms.status(), 'incomplete', 'no verdict before every quiz is answered');
      await lms.answer(3, 1);
    },
    status: 'failed', score: '75', exit: 'suspend',
  },
  {
    name: 'assessment at 80: 4 of 5 passes and stays passed after a later wrong answer',
    course: { hotspots: [[], quizzes(5)], scorm: scormOn('lastpage', { assessment: true }) },
    async run(lms) {
      await lms.next(2);
      for (let i = 0; i < 4; i++) await lms.answer(i, 0);
      await lms.answer(4, 1);
      assert.equal(await lms.status(), 'passed');
      await lms.answer(0, 1);
    },
    status: 'passed', score: '60', exit: 'normal',
  },
  {
    name: 'retake: failed becomes passed',
    course: { hotspots: [quizzes(2)], scorm: scormOn('lastpage', { assessment: true, passPercent: 100 }) },
    async run(lms) {
      await lms.answer(0, 0);
      await lms.answer(1, 1);
      assert.equal(await lms.status(), 'failed');
      await lms.answer(1, 0);
    },
    status: 'passed', score: '100', exit: 'normal',
  },
  ...['completed', 'passed', 'failed'].flatMap((start) => ['lastpage', 'allpages', 'open'].map((mode) => ({
    name: `relaunch after ${start} in ${mode} mode: never lowered by a wrong answer`,
    course: { hotspots: [[], [quizHotspot(50, 50)]], scorm: scormOn(mode, { assessment: start !== 'completed' }) },
    start,
    async run(lms) {
      await lms.next(2);
      await lms.answer(0, 1);
      assert.deepEqual(await lms.statusWrites(), [], 'no status written');
    },
    status: start, score: '0',
  }))),
];

for (const runtime of ['1.2', '2004']) {
  test(`SCORM ${runtime}: the scenario table`, async () => {
    for (const sc of SCENARIOS) {
      const pkg = await served(runtime, sc.course);
      const lms = await openLaunch(suite.env, pkg, { runtime, start: RUNTIMES[runtime].start(sc.start) });
      await sc.run(lms);
      await lms.leave();
      const cmi = await lms.cmi();
      const rt = RUNTIMES[runtime];
      assert.equal(rt.status(cmi), sc.status, sc.name);
      if (sc.score) assert.equal(cmi[rt.score], sc.score, `${sc.name}: score`);
      if (sc.exit) assert.equal(cmi[rt.exit], sc.exit === 'normal' ? rt.normalExit : sc.exit, `${sc.name}: exit`);
      await assertClean(lms);
      await lms.close();
    }
  });

  test(`SCORM ${runtime}: resume restores page and answers; the finished attempt relaunches at page 1, its status kept`, async () => {
    const pkg = await served(runtime, { hotspots: [[], [quizHotspot(30, 30)], [quizHotspot(60, 60)], []], scorm: scormOn('lastpage', { assessment: true }) });
    const learner = { id: 'u-77', name: 'Doe, Jane' };
    const rt = RUNTIMES[runtime];
    let lms = await openLaunch(suite.env, pkg, { runtime });
    await lms.next(2);
    await lms.answer(0, 0);
    await lms.next(3);
    await lms.leave();
    let cmi = await lms.cmi();
    assert.equal(cmi[rt.exit], 'suspend');
    await assertClean(lms);
    await lms.close();

    lms = await openLaunch(suite.env, pkg, { runtime, start: nextStart(runtime, cmi, learner) });
    assert.equal(await info(lms), '3 / 4');
    assert.deepEqual(await lms.frame.evaluate('quizResults'), { slide2_hotspot1: true });
    await lms.answer(0, 0);
    await lms.next(4);
    await lms.leave();
    cmi = await lms.cmi();
    assert.equal(rt.status(cmi), 'passed');
    assert.equal(cmi[rt.score], '100');
    assert.equal(cmi[rt.exit], rt.normalExit);
    await assertClean(lms);
    await lms.close();

    lms = await openLaunch(suite.env, pkg, { runtime, start: nextStart(runtime, cmi, learner) });
    assert.equal(await info(lms), '1 / 4');
    assert.deepEqual(await lms.statusWrites(), []);
    await lms.leave();
    assert.equal(await lms.status(), 'passed');
    await assertClean(lms);
    await lms.close();
  });

  test(`SCORM ${runtime}: one finish, last, however the session ends; nothing after it`, async () => {
    const pkg = await served(runtime, { hotspots: [[], [quizHotspot(40, 40)], []], scorm: scormOn('lastpage') });
    const rt = RUNTIMES[runtime];
    for (const [name, end] of Object.entries(TEARDOWNS)) {
      const lms = await openLaunch(suite.env, pkg, { runtime });
      await lms.next(2);
      await lms.page.evaluate(end);
      await lms.page.waitForFunction((fin) => window.trace.some((c) => c.m === fin), rt.finish);
      await lms.page.waitForTimeout(200);
      const trace = await lms.trace();
      assert.deepEqual(trace.slice(-2).map((c) => c.m), [rt.commit, rt.finish], name);
      await assertClean(lms);
      await lms.close();
    }
    // back into the course with the session over: the LMS refuses a second start, and
    // the player calls nothing more
    const lms = await openLaunch(suite.env, pkg, { runtime });
    await lms.leave();
    const before = (await lms.trace()).length;
    await lms.page.evaluate(() => { document.getElementById('course').src = 'index.html'; });
    await lms.frame.waitForSelector('#pc');
    await lms.next(2);
    await lms.answer(0, 0);
    await lms.page.evaluate(() => document.getElementById('course').remove());
    await lms.page.waitForTimeout(300);
    const rest = (await lms.trace()).slice(before);
    assert.deepEqual(rest.map((c) => `${c.m}=${c.ret}`), [`${rt.initialize}=false`]);
    assert.deepEqual(lms.page.errors, []);
    await lms.close();
  });
}

test('SCORM 2004: cmi.scaled_passing_score from the LMS decides instead of the pass mark', async () => {
  // 1 of 2 right is 50: failed at the author's 80, passed at the LMS's 0.5; 4 of 5 is 80:
  // passed at 80, failed at the LMS's 0.9
  for (const [count, right, lmsPass, status] of [[2, 1, '0.5', 'passed'], [5, 4, '0.9', 'failed'], [2, 1, null, 'failed']]) {
    const pkg = await served('2004', { hotspots: [quizzes(count)], scorm: scormOn('lastpage', { assessment: true }) });
    const start = lmsPass ? { 'cmi.scaled_passing_score': lmsPass } : null;
    const lms = await openLaunch(suite.env, pkg, { runtime: '2004', start });
    for (let i = 0; i < count; i++) await lms.answer(i, i < right ? 0 : 1);
    await lms.leave();
    const cmi = await lms.cmi();
    assert.equal(cmi['cmi.success_status'], status, `${right}/${count} at ${lmsPass}`);
    assert.equal(cmi['cmi.completion_status'], 'completed');
    assert.equal(cmi['cmi.score.scaled'], String(Math.round((right / count) * 100) / 100));
    await assertClean(lms);
    await lms.close();
  }
});

test('SCORM 2004: progress, location, suspend data, time and interactions in the 2004 forms', async () => {
  const pkg = await served('2004', {
    hotspots: [[quizHotspot(20, 20, { answerType: 'multiple', correct: [true, false, true] })], [], [], []], scorm: scormOn('allpages'),
  });
  const lms = await openLaunch(suite.env, pkg, { runtime: '2004' });
  await lms.frame.click('.beacon');
  await lms.frame.click('.quiz-check-label >> nth=0');
  await lms.frame.click('.quiz-check-label >> nth=2');
  await lms.frame.click('.quiz-check-btn');
  await lms.frame.click('#quizContinue');
  await lms.next(2);
  await lms.leave();
  const cmi = await lms.cmi();
  assert.equal(cmi['cmi.progress_measure'], '0.5');
  assert.equal(cmi['cmi.location'], '2');
  assert.match(cmi['cmi.suspend_data'], /^v1\|4\|/);
  assert.match(cmi['cmi.session_time'], /^PT(\d+H)?(\d+M)?\d+(\.\d+)?S$/);
  assert.equal(cmi['cmi.exit'], 'suspend');
  const pick = (k) => cmi[`cmi.interactions.0.${k}`];
  assert.deepEqual([pick('id'), pick('type'), pick('learner_response'), pick('result'), pick('correct_responses.0.pattern')],
    ['slide1_hotspot1', 'choice', 'a[,]c', 'correct', 'a[,]c']);
  assert.match(pick('timestamp'), /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d/);
  assert.match(pick('latency'), /^PT/);
  assert.equal(cmi['cmi.completion_status'], 'incomplete');
  await assertClean(lms);
  await lms.close();
});
