// The Course player across several launches of one learner in an LMS that carries the
// record over (scorm-again, strict values): statuses never lowered, resume, total time,
// the size of the resume record, every way a session ends, and the commit policy (in the
// strict run time of strict-lms.js, which keeps what was committed apart).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './browser.mjs';
import { servePackage, coursePlayer, quizHotspot } from './package-kit.mjs';
import { LMS_HTML, LMS_KINDS, launchInLms, openLaunch, assertClean, carryOver, scormOn, centiseconds, lmsFiles, TEARDOWNS } from './lms-kit.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

let env;
const servers = [];

before(async () => {
  env = await launch();
});

after(async () => {
  for (const s of servers) await s.close();
  await env?.close();
});

async function servedCourse(options) {
  const pkg = await servePackage({ 'index.html': coursePlayer(generateViewerHtml, options), 'lms.html': LMS_HTML }, 'sessions-');
  servers.push(pkg);
  return pkg;
}

const info = (lms) => lms.frame.textContent('#pageInfo');
const statusWrites = async (lms) => (await lms.calls()).filter((c) => c.startsWith('lesson_status='));

test('a relaunch after completed, passed or failed keeps the status, in every mode', async () => {
  for (const mode of ['lastpage', 'allpages', 'open']) {
    for (const status of ['completed', 'passed', 'failed']) {
      const lms = await launchInLms(env, {
        hotspots: [[], [quizHotspot(50, 50)]],
        options: scormOn(mode, { assessment: status !== 'completed' }),
        start: { 'cmi.core.lesson_status': status, 'cmi.core.score.raw': status === 'failed' ? '0' : '100' },
      });
      await lms.next(2);
      await lms.answer(0, 1); // wrong
      await lms.leave();
      const what = `${mode}/${status}`;
      assert.deepEqual(await statusWrites(lms), [], what);
      const cmi = await lms.cmi();
      assert.equal(cmi['cmi.core.lesson_status'], status, what);
      assert.equal(cmi['cmi.core.score.raw'], status === 'failed' ? '0' : '100', `${what}: the score is never lowered`);
      await assertClean(lms);
      await lms.close();
    }
  }
});

test('resume restores page, visited pages and answers in every mode, and time adds up', async () => {
  for (const mode of ['lastpage', 'allpages', 'open']) {
    const pkg = await servedCourse({
      hotspots: [[], [quizHotspot(30, 30)], [quizHotspot(60, 60)], []],
      options: scormOn(mode, { assessment: true }),
    });
    const learner = { id: 'u-77', name: 'Doe, Jane' };
    let lms = await openLaunch(env, pkg, { start: { 'cmi.core.student_id': learner.id, 'cmi.core.student_name': learner.name } });
    await lms.next(2);
    await lms.answer(0, 0); // right
    await lms.next(3);
    await lms.leave();
    let cmi = await lms.cmi();
    assert.equal(cmi['cmi.core.exit'], 'suspend', mode);
    assert.equal(cmi['cmi.core.lesson_status'], 'incomplete', mode);
    assert.ok(cmi['cmi.suspend_data'].length > 0);
    await assertClean(lms);
    await lms.close();

    const second = carryOver(cmi, learner);
    assert.equal(second['cmi.core.entry'], 'resume');
    lms = await openLaunch(env, pkg, { start: second });
    assert.equal(await info(lms), '3 / 4', `${mode}: opens at the stored page`);
    assert.deepEqual(Object.keys(await lms.frame.evaluate('visitedPages')).sort(), ['0', '1', '2'], mode);
    assert.deepEqual(await lms.frame.evaluate('quizResults'), { slide2_hotspot1: true }, mode);
    await lms.answer(0, 0); // the second quiz, right: 100 only with the first one restored
    if (mode !== 'open') assert.deepEqual(await statusWrites(lms), [], `${mode}: not before the last page`);
    await lms.next(4);
    await lms.leave();
    cmi = await lms.cmi();
    assert.equal(cmi['cmi.core.score.raw'], '100', mode);
    assert.equal(cmi['cmi.core.lesson_status'], 'passed', mode);
    assert.equal(cmi['cmi.core.exit'], '', mode);
    // the LMS started this launch from the first one's time
    const seconds = (t) => Math.floor(centiseconds(t) / 100);
    assert.equal(seconds(await lms.page.evaluate(() => window.API.cmi.core.total_time)), seconds(second['cmi.core.total_time']));
    assert.match(cmi['cmi.core.session_time'], /^\d{2,4}:\d\d:\d\d(\.\d{1,2})?$/); // as the LMS keeps it, which may be with fewer decimals than written
    await assertClean(lms);
    await lms.close();

    // a finished attempt (no entry "resume") reopens where it ended, its status kept
    const third = carryOver(cmi, learner);
    assert.equal(third['cmi.core.entry'], undefined);
    assert.ok(centiseconds(third['cmi.core.total_time']) > centiseconds(second['cmi.core.total_time']), 'the session time was added');
    lms = await openLaunch(env, pkg, { start: third });
    assert.equal(await info(lms), '4 / 4');
    assert.deepEqual(await statusWrites(lms), []);
    await lms.close();
  }
});

test('with resume switched off: no location or suspend data, a normal exit, a fresh start', async () => {
  const lms = await launchInLms(env, {
    hotspots: [[], [quizHotspot(30, 30)], []], options: scormOn('lastpage', { resume: false }),
    start: { 'cmi.core.entry': 'resume', 'cmi.core.lesson_status': 'incomplete', 'cmi.core.lesson_location': '2' },
  });
  assert.equal(await info(lms), '1 / 3');
  await lms.next(2);
  await lms.leave();
  const calls = await lms.calls();
  assert.ok(!calls.some((c) => /^(get )?(lesson_location|cmi\.suspend_data|suspend_data)/.test(c)), calls.join(' '));
  assert.equal((await lms.cmi())['cmi.core.exit'], '');
  await assertClean(lms);
  await lms.close();
});

test('damaged resume data is ignored: the course opens at page 1 and runs', async () => {
  for (const data of ['v1|9|zzz|1|1', '%%%', 'v1|4|B|2|1']) {
    const lms = await launchInLms(env, {
      hotspots: [[], [quizHotspot(30, 30)], [], []], options: scormOn('lastpage'),
      start: { 'cmi.core.entry': 'resume', 'cmi.core.lesson_status': 'incomplete', 'cmi.suspend_data': data, 'cmi.core.lesson_location': '99' },
    });
    assert.equal(await info(lms), '1 / 4', data);
    assert.deepEqual(await lms.frame.evaluate('quizResults'), {});
    await lms.next(2);
    await lms.leave();
    await assertClean(lms);
    await lms.close();
  }
});

test('500 pages and 100 quizzes: the resume record stays within 4096 characters and restores all', async () => {
  const hotspots = Array.from({ length: 500 }, (_, i) => (i < 100 ? [quizHotspot(50, 50)] : []));
  const pkg = await servedCourse({ hotspots, options: scormOn('allpages') });
  let lms = await openLaunch(env, pkg);
  await lms.frame.evaluate(() => {
    for (let i = 499; i >= 0; i--) {
      goTo(i);
      const beacon = document.querySelector('.beacon');
      if (beacon) {
        beacon.click();
        document.querySelectorAll('.quiz-opt-btn')[i % 3 === 0 ? 1 : 0].click();
        document.getElementById('quizContinue').click();
      }
    }
    goTo(250);
  });
  await lms.leave();
  const cmi = await lms.cmi();
  assert.ok(cmi['cmi.suspend_data'].length <= 4096, `${cmi['cmi.suspend_data'].length} characters`);
  assert.equal(cmi['cmi.core.lesson_status'], 'completed');
  await assertClean(lms);
  await lms.close();

  lms = await openLaunch(env, pkg, { start: { ...carryOver(cmi), 'cmi.core.entry': 'resume' } });
  assert.equal(await info(lms), '251 / 500');
  assert.equal(Object.keys(await lms.frame.evaluate('visitedPages')).length, 500);
  const results = await lms.frame.evaluate('quizResults');
  assert.equal(Object.keys(results).length, 100);
  assert.equal(Object.values(results).filter((r) => r === false).length, 34);
  await lms.close();
});

test('LMSFinish runs exactly once, last, however the session ends', async () => {
  const pkg = await servedCourse({ hotspots: [[], [quizHotspot(40, 40)]], options: scormOn('lastpage') });
  for (const [name, end] of Object.entries(TEARDOWNS)) {
    const lms = await openLaunch(env, pkg);
    await lms.next(2);
    await lms.page.evaluate(end);
    await lms.page.waitForFunction(() => window.trace.some((c) => c.m === 'LMSFinish'));
    await lms.page.waitForTimeout(200);
    const writes = await lms.writes();
    assert.deepEqual(writes.slice(-2), ['LMSCommit', 'LMSFinish'], name);
    assert.ok(writes.some((c) => /^session_time=\d\d:\d\d:\d\d\.\d\d$/.test(c)), name);
    await assertClean(lms);
    await lms.close();
  }

  // the learner closes the course's own tab (opened by the LMS window)
  const lmsPage = await env.context.newPage();
  await lmsPage.goto(`${pkg.url}/lms.html`);
  const [popup] = await Promise.all([lmsPage.waitForEvent('popup'), lmsPage.evaluate(() => { window.open('index.html'); })]);
  await popup.waitForSelector('#pc');
  await popup.click('#nextBtn');
  await popup.waitForFunction(() => document.getElementById('pageInfo').textContent === '2 / 2');
  await popup.close({ runBeforeUnload: true });
  await lmsPage.waitForFunction(() => window.trace.some((c) => c.m === 'LMSFinish'));
  const trace = await lmsPage.evaluate(() => window.trace);
  assert.equal(trace.filter((c) => c.m === 'LMSFinish').length, 1);
  assert.equal(trace.at(-1).m, 'LMSFinish');
  assert.equal((await lmsPage.evaluate(() => window.API.getFlattenedCMI()))['cmi.core.lesson_status'], 'completed');
  await lmsPage.close();
});

test('nothing after LMSFinish, and nothing after an LMSInitialize that says "false"', async () => {
  const lms = await launchInLms(env, { hotspots: [[], [quizHotspot(40, 40)], []], options: scormOn('lastpage') });
  await lms.next(2);
  await lms.leave();
  const before = (await lms.trace()).length;
  // Back into the course with the session over: the LMS refuses a second start
  await lms.page.evaluate(() => { document.getElementById('course').src = 'index.html'; });
  await lms.frame.waitForSelector('#pc');
  await lms.next(2);
  await lms.answer(0, 0);
  await lms.next(3);
  await lms.page.evaluate(() => document.getElementById('course').remove());
  await lms.page.waitForTimeout(300);
  const after = (await lms.trace()).slice(before);
  assert.deepEqual(after.map((c) => `${c.m}=${c.ret}`), ['LMSInitialize=false']);
  assert.deepEqual(lms.page.errors, []);
  await lms.close();
});

test('page turns reach the LMS within 10 s and at once when the page is hidden; status and score at once', async () => {
  const hotspots = Array.from({ length: 20 }, (_, i) => (i === 5 ? [quizHotspot(40, 40)] : []));
  const pkg = await servePackage({ 'index.html': coursePlayer(generateViewerHtml, { hotspots, options: scormOn('lastpage') }), ...lmsFiles('1.2') }, 'sessions-');
  servers.push(pkg);
  const page = await env.context.newPage();
  const t0 = new Date('2026-01-05T10:00:00Z');
  await page.clock.install({ time: t0 });
  // the strict LMS keeps what was committed apart: what a crash would leave
  await page.goto(`${pkg.url}/${LMS_KINDS.strict.page}?src=index.html`);
  const frame = await (await page.waitForSelector('#course')).contentFrame();
  await frame.waitForSelector('#pc');
  const commits = () => page.evaluate(() => window.trace.filter((c) => c.m === 'LMSCommit').length);
  const stored = () => page.evaluate(() => window.API.getCommittedCMI()['cmi.core.lesson_location']);
  assert.equal(await commits(), 1, 'the first status, at once');
  // the clock stops a minute on: the first page's location and resume record went 10 s
  // after the start
  await page.clock.pauseAt(new Date(t0.getTime() + 60000));
  assert.equal(await commits(), 2);
  assert.equal(await stored(), '1');
  // 101 page turns at one moment: none committed before 10 s are up, then once
  await frame.evaluate(() => {
    for (let n = 0; n < 100; n++) go(n % 20 < 10 ? 1 : -1);
    go(1);
  });
  assert.equal(await commits(), 2);
  await page.clock.fastForward(10000);
  assert.equal(await commits(), 3);
  assert.equal(await stored(), '2');
  // an answer changes the score: committed at once, with the turns before it
  await frame.evaluate(() => goTo(5));
  await frame.click('.beacon');
  await frame.click('.quiz-opt-btn >> nth=0');
  assert.equal(await commits(), 4);
  assert.equal(await stored(), '6');
  // turns after it reach the store 10 s after that commit, once
  await frame.evaluate(() => { go(1); go(1); });
  await page.clock.fastForward(9000);
  assert.equal(await commits(), 4);
  await page.clock.fastForward(1500);
  assert.equal(await commits(), 5);
  assert.equal(await stored(), '8');
  await page.clock.fastForward(30000);
  assert.equal(await commits(), 5, 'nothing more to commit');
  // a turn, then the page is hidden (another tab, a minimised window, a closing browser):
  // committed at once; hidden again with nothing new: no commit
  await frame.evaluate(() => go(1));
  const hide = () => frame.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await hide();
  assert.equal(await commits(), 6);
  assert.equal(await stored(), '9');
  await hide();
  assert.equal(await commits(), 6);
  // completing: one commit for the status
  await frame.evaluate(() => goTo(19));
  assert.equal(await commits(), 7);
  await page.evaluate(() => document.getElementById('course').remove());
  await page.waitForFunction(() => window.trace.some((c) => c.m === 'LMSFinish'));
  assert.equal(await commits(), 8, 'and one at finish');
  assert.deepEqual((await page.evaluate(() => window.trace)).filter((c) => c.err !== '0'), []);
  await page.close();
});
