// One table of LMS scenarios run against both SCORM run times in three LMSs (scorm-again's
// Scorm12API and Scorm2004API, the strict run time of strict-lms.js, and that one answering
// "" for entry and status), records carried from launch to launch: every completion mode,
// assessment pass/fail/retake, first-answer scoring, resume with or without entry, relaunch never lowering the
// record, one finish on every teardown and nothing after it. Statuses are stated in SCORM 1.2 terms; under SCORM 2004
// a verdict stands for the status, else the completion does (lms-kit RUNTIMES).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { playerBrowser, coursePlayer, quizHotspot, pngDataUrl } from './package-kit.mjs';
import { openLaunch, assertClean, scormOn, lmsFiles, nextStart, RUNTIMES, TEARDOWNS, LMS_KINDS } from './lms-kit.mjs';
import { generateViewerHtml, learnerHelpers, playerSay } from '../page/player-assets.mjs';
import { emptyCourse, addSlides, placeHotspot, updateHotspot, moveSlide, pageEntries } from '../../page/src/model/course.js';
import { courseManifest } from '../../page/src/export/records.js';

const suite = playerBrowser();

// `options`: a SCORM package's option record (scormOn), for the run time given.
function served(runtime, { hotspots, options }) {
  const course = { hotspots, options: { ...options, packageFor: RUNTIMES[runtime].packageFor } };
  return suite.serve({ 'index.html': coursePlayer(generateViewerHtml, course), ...lmsFiles(runtime) }, `lms-${runtime}-`);
}

const info = (lms) => lms.frame.textContent('#pageInfo');
const quizzes = (n) => Array.from({ length: n }, (_, i) => quizHotspot(10 + i * 15, 50));

const { decodeSuspend } = learnerHelpers();
const BLANK = 'strict, "" for entry and status';
const ANSWERED_RIGHT_ON_PAGE_3 = async (lms) => {
  await lms.next(2);
  await lms.next(3);
  await lms.answer(0, 0);
};

// Each scenario: a course, the steps of a first launch (when there is one), the steps of
// the launch after it (or of the only one) and what the LMS holds at the end: status,
// score, exit, location, pages seen and answers (as the resume record holds them).
const SCENARIOS = [
  ...[true, false].map((assessment) => ({
    name: `relaunch after ${assessment ? 'passing' : 'completing'}: a wrong answer keeps score 100, location and pages seen`,
    course: { hotspots: [[], [], [quizHotspot(50, 50)]], options: scormOn('lastpage', { assessment }) },
    first: ANSWERED_RIGHT_ON_PAGE_3,
    async run(lms) {
      assert.equal(await info(lms), '3 / 3', 'resumed at the stored page');
      await lms.answer(0, 1);
      assert.deepEqual(await lms.statusWrites(), [], 'no status written');
    },
    status: assessment ? 'passed' : 'completed', score: '100', exit: 'normal', location: '3', seen: [0, 1, 2], answers: [true],
  })),
  {
    name: 'relaunch after failing: a second wrong answer lowers nothing, a right one passes',
    course: { hotspots: [[], [], quizzes(2)], options: scormOn('lastpage', { assessment: true }) },
    async first(lms) {
      await ANSWERED_RIGHT_ON_PAGE_3(lms);
      await lms.answer(1, 1);
    },
    async run(lms) {
      assert.equal(await info(lms), '3 / 3');
      await lms.answer(0, 1);
      assert.equal(await lms.status(), 'failed');
      await lms.answer(1, 0);
    },
    status: 'passed', score: '100', exit: 'normal', location: '3', seen: [0, 1, 2], answers: [true, true],
  },
  {
    name: 'resume mid-course: page, pages seen and answers back, whatever entry says',
    course: { hotspots: [[], [quizHotspot(50, 50)], [], []], options: scormOn('lastpage', { assessment: true }) },
    async first(lms) {
      await lms.next(2);
      await lms.answer(0, 0);
      await lms.next(3);
    },
    async run(lms) {
      assert.equal(await info(lms), '3 / 4');
      assert.deepEqual(await lms.frame.evaluate('quizResults'), { slide2_hotspot1: true });
      assert.equal(await lms.status(), 'incomplete');
    },
    status: 'incomplete', score: '100', exit: 'suspend', location: '3', seen: [0, 1, 2], answers: [true],
  },
  {
    name: 'one session: a quiz answered right, then wrong, stays right for the record',
    course: { hotspots: [[], [quizHotspot(50, 50)]], options: scormOn('open') },
    async run(lms) {
      await lms.next(2);
      await lms.answer(0, 0);
      await lms.answer(0, 1);
    },
    status: 'completed', score: '100', exit: 'normal', location: '2', seen: [0, 1], answers: [true],
  },
  {
    name: 'last page: completed on reaching page 3',
    course: { hotspots: [[], [], []], options: scormOn('lastpage') },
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
    course: { hotspots: [[], [], []], options: scormOn('allpages') },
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
    course: { hotspots: [[], []], options: scormOn('open') },
    async run() {},
    status: 'completed', exit: 'normal',
  },
  {
    name: 'assessment at 80: 3 of 4 fails, the learner may come back',
    course: { hotspots: [quizzes(4)], options: scormOn('lastpage', { assessment: true }) },
    async run(lms) {
      for (let i = 0; i < 3; i++) await lms.answer(i, 0);
      assert.equal(await lms.status(), 'incomplete', 'no verdict before every quiz is answered');
      await lms.answer(3, 1);
    },
    status: 'failed', score: '75', exit: 'suspend',
  },
  {
    name: 'assessment at 80: 4 of 5 passes and stays passed after a later wrong answer',
    course: { hotspots: [[], quizzes(5)], options: scormOn('lastpage', { assessment: true }) },
    async run(lms) {
      await lms.next(2);
      for (let i = 0; i < 4; i++) await lms.answer(i, 0);
      await lms.answer(4, 1);
      assert.equal(await lms.status(), 'passed');
      await lms.answer(0, 1);
    },
    status: 'passed', score: '80', exit: 'normal',
  },
  {
    name: 'retake: failed becomes passed',
    course: { hotspots: [quizzes(2)], options: scormOn('lastpage', { assessment: true, passPercent: 100 }) },
    async run(lms) {
      await lms.answer(0, 0);
      await lms.answer(1, 1);
      assert.equal(await lms.status(), 'failed');
      await lms.answer(1, 0);
    },
    status: 'passed', score: '100', exit: 'normal',
  },
  {
    name: 'a share of pages at 60: 2 of 4 seen is not complete, 3 of 4 is; SCORM 2004 holds the progress',
    course: { hotspots: [[], [], [], []], options: scormOn('percent', { completionPercent: 60 }) },
    async run(lms) {
      await lms.next(2);
      assert.equal(await lms.status(), 'incomplete', '50% seen');
      await lms.next(3);
    },
    status: 'completed', exit: 'normal', progress: '0.75',
  },
  {
    name: 'a share of pages at 80: 3 of 4 seen stays incomplete',
    course: { hotspots: [[], [], [], []], options: scormOn('percent', { completionPercent: 80 }) },
    async run(lms) {
      await lms.next(2);
      await lms.next(3);
    },
    status: 'incomplete', exit: 'suspend', progress: '0.75',
  },
  {
    name: 'a share of pages at 60 over two launches: the pages seen before count',
    course: { hotspots: [[], [], [], [], []], options: scormOn('percent', { completionPercent: 60 }) },
    async first(lms) {
      await lms.next(2);
    },
    async run(lms) {
      assert.equal(await info(lms), '2 / 5');
      assert.equal(await lms.status(), 'incomplete');
      await lms.next(3);
    },
    status: 'completed', exit: 'normal', location: '3', seen: [0, 1, 2], answers: [], progress: '0.6',
  },
  {
    name: 'first answer only: a wrong first answer stays for the score after a right retry',
    course: { hotspots: [quizzes(2)], options: scormOn('open', { assessment: true, firstAnswerOnly: true }) },
    async run(lms) {
      await lms.answer(0, 1);
      await lms.answer(0, 0);
      await lms.answer(1, 0);
    },
    status: 'failed', score: '50', exit: 'suspend', location: '1', seen: [0], answers: [false, true],
  },
  {
    name: 'first answer only: a wrong first answer is the record; a right one later, in the same or the next launch, is not',
    course: { hotspots: [[], [quizHotspot(50, 50)]], options: scormOn('open', { assessment: true, firstAnswerOnly: true }) },
    async first(lms) {
      await lms.next(2);
      await lms.answer(0, 1);
      await lms.answer(0, 0);
    },
    async run(lms) {
      assert.equal(await info(lms), '2 / 2');
      // the answer restored from the LMS counts as the first: this try shows its feedback
      // (answer() goes on through it) and is neither scored nor reported
      await lms.answer(0, 0);
      const sets = (await lms.trace()).filter((c) => c.m === lms.rt.set).map((c) => c.a[0]);
      assert.deepEqual(sets.filter((el) => el.startsWith('cmi.interactions.') || el === lms.rt.score), []);
    },
    status: 'failed', score: '0', exit: 'suspend', location: '2', seen: [0, 1], answers: [false],
  },
  // an LMS that holds a status and a score but no resume record (from another player, or
  // with resume off): neither is lowered; an LMS that answers "" for the status has
  // nothing to go by here
  ...['completed', 'passed', 'failed'].flatMap((start) => ['lastpage', 'allpages', 'open'].map((mode) => ({
    name: `relaunch after ${start} in ${mode} mode, status and score only: never lowered by a wrong answer`,
    course: { hotspots: [[], [quizHotspot(50, 50)]], options: scormOn(mode, { assessment: start !== 'completed' }) },
    start,
    score: start === 'failed' ? '0' : '100',
    skip: BLANK,
    async run(lms) {
      await lms.next(2);
      await lms.answer(0, 1);
      assert.deepEqual(await lms.statusWrites(), [], 'no status written');
      assert.ok(!(await lms.trace()).some((c) => c.m === lms.rt.set && c.a[0] === lms.rt.score), 'no score written');
    },
    status: start,
  }))),
];

async function runScenario(runtime, lmsKind, sc) {
  const rt = RUNTIMES[runtime];
  const pkg = await served(runtime, sc.course);
  let start = { ...rt.start(sc.start), ...(sc.start && sc.score ? { [rt.score]: sc.score } : {}) };
  if (sc.first) {
    const lms = await openLaunch(suite.env, pkg, { runtime, lms: lmsKind, start });
    await sc.first(lms);
    await lms.leave();
    await assertClean(lms);
    start = nextStart(runtime, await lms.cmi());
    await lms.close();
  }
  const lms = await openLaunch(suite.env, pkg, { runtime, lms: lmsKind, start });
  await sc.run(lms);
  await lms.leave();
  const cmi = await lms.cmi();
  assert.equal(rt.status(cmi), sc.status, sc.name);
  if (sc.score) assert.equal(cmi[rt.score], sc.score, `${sc.name}: score`);
  if (sc.exit) assert.equal(cmi[rt.exit], sc.exit === 'normal' ? rt.normalExit : sc.exit, `${sc.name}: exit`);
  if (sc.location) assert.equal(cmi[rt.location], sc.location, `${sc.name}: location`);
  if (sc.progress && runtime === '2004') assert.equal(cmi['cmi.progress_measure'], sc.progress, `${sc.name}: progress`);
  if (sc.seen) {
    const record = decodeSuspend(cmi[rt.suspend], sc.course.hotspots.length, sc.answers.length);
    assert.ok(record, `${sc.name}: a resume record of this course`);
    assert.deepEqual([...record.visited], sc.seen, `${sc.name}: pages seen`);
    assert.deepEqual([...record.answers], sc.answers, `${sc.name}: answers`);
  }
  await assertClean(lms);
  await lms.close();
}

for (const runtime of ['1.2', '2004']) {
  for (const lmsKind of Object.keys(LMS_KINDS)) {
    test(`SCORM ${runtime} in ${lmsKind}: the scenario table`, async () => {
      for (const sc of SCENARIOS) if (sc.skip !== lmsKind) await runScenario(runtime, lmsKind, sc);
    });
  }

  test(`SCORM ${runtime}: resume restores page and answers; the finished attempt reopens where it ended, its record kept`, async () => {
    const pkg = await served(runtime, { hotspots: [[], [quizHotspot(30, 30)], [quizHotspot(60, 60)], []], options: scormOn('lastpage', { assessment: true }) });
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
    assert.equal(await info(lms), '4 / 4');
    assert.deepEqual(await lms.statusWrites(), []);
    await lms.leave();
    assert.equal(await lms.status(), 'passed');
    await assertClean(lms);
    await lms.close();
  });

  test(`SCORM ${runtime}: one finish, last, however the session ends; nothing after it`, async () => {
    const pkg = await served(runtime, { hotspots: [[], [quizHotspot(40, 40)], []], options: scormOn('lastpage') });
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
    const pkg = await served('2004', { hotspots: [quizzes(count)], options: scormOn('lastpage', { assessment: true }) });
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
    hotspots: [[quizHotspot(20, 20, { answerType: 'multiple', correct: [true, false, true] })], [], [], []], options: scormOn('allpages'),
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
  // pages 1 and 2 seen, the quiz right with options 1 and 3 chosen
  assert.match(cmi['cmi.suspend_data'], /^v3\|4\|D\|1\|..\|1\|F$/);
  assert.match(cmi['cmi.session_time'], /^PT(\d+H)?(\d+M)?\d+(\.\d+)?S$/);
  assert.equal(cmi['cmi.exit'], 'suspend');
  const pick = (k) => cmi[`cmi.interactions.0.${k}`];
  // a hotspot without an id is named by its place, inside a URN
  assert.deepEqual([pick('id'), pick('type'), pick('learner_response'), pick('result'), pick('correct_responses.0.pattern')],
    ['urn:velmora:slide1_hotspot1', 'choice', 'a[,]c', 'correct', 'a[,]c']);
  assert.deepEqual([pick('weighting'), pick('description')], ['1', '{lang=en}Q?']);
  assert.match(pick('timestamp'), /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d/);
  assert.match(pick('latency'), /^PT/);
  assert.equal(cmi['cmi.completion_status'], 'incomplete');
  await assertClean(lms);
  await lms.close();
});

// ---- quizzes as LMS reports see them, and Exit course ---------------------------------------
// A course as the author makes it in the Builder: three slides, a one-answer quiz on the
// second and a several-answer quiz on the third; then the same course with its last two
// slides swapped. Both go through the export's manifest into the player.
function authoredCourse() {
  let c = addSlides(emptyCourse(), [0, 1, 2].map((i) => ({ name: `p${i}.png` }))).course;
  c = placeHotspot(c, 's2', 30, 50);
  c = updateHotspot(c, 's2', 0, { ...quizHotspot(30, 50, { question: 'Which sign means stop?', label: 'Stop' }), x: 30 });
  c = placeHotspot(c, 's3', 60, 50);
  c = updateHotspot(c, 's3', 0, quizHotspot(60, 50, { question: 'Which of these are exits?', answerType: 'multiple', correct: [true, false, true] }));
  return c;
}

function exportedPlayer(course, options) {
  const manifest = courseManifest({
    title: 'Course', subtitle: '', animation: 'none', pages: pageEntries(course.slides), slides: course.slides,
    hotspots: course.hotspots, transcripts: course.transcripts,
  });
  const images = Object.fromEntries(course.slides.map((sl, i) => [String(i), pngDataUrl(160, 90, [60, 60, 200], i)]));
  return generateViewerHtml('Course', '', manifest, images, 'none', options, {}, undefined);
}

// Answers the quiz of the page shown right: the first option, or the right ones of a
// several-answer quiz.
async function answerRight(lms) {
  await lms.frame.click('.beacon');
  if (await lms.frame.$('.quiz-check-btn')) {
    await lms.frame.click('.quiz-check-label >> nth=0');
    await lms.frame.click('.quiz-check-label >> nth=2');
    await lms.frame.click('.quiz-check-btn');
  } else {
    await lms.frame.click('.quiz-opt-btn >> nth=0');
  }
  await lms.frame.click('#quizContinue');
}

// The interactions the LMS holds, by id.
function interactionsOf(cmi) {
  const out = {};
  for (let n = 0; `cmi.interactions.${n}.id` in cmi; n++) {
    const at = (k) => cmi[`cmi.interactions.${n}.${k}`];
    out[at('id')] = { pattern: at('correct_responses.0.pattern'), weighting: at('weighting'), description: at('description'), result: at('result') };
  }
  return out;
}

for (const runtime of ['1.2', '2004']) {
  for (const lmsKind of ['scorm-again', 'strict']) {
    test(`SCORM ${runtime} in ${lmsKind}: quiz interactions keep their ids when slides are reordered; pattern, weighting, description`, async () => {
      const course = authoredCourse();
      const [one, many] = [course.hotspots.s2[0].id, course.hotspots.s3[0].id];
      const options = { ...scormOn('lastpage'), packageFor: RUNTIMES[runtime].packageFor };
      const reported = [];
      for (const version of [course, moveSlide(course, 2, 1)]) {
        const pkg = await suite.serve({ 'index.html': exportedPlayer(version, options), ...lmsFiles(runtime) }, `ids-${runtime}-`);
        const lms = await openLaunch(suite.env, pkg, { runtime, lms: lmsKind });
        await lms.next(2);
        await answerRight(lms);
        await lms.next(3);
        await answerRight(lms);
        await lms.leave();
        reported.push(interactionsOf(await lms.cmi()));
        await assertClean(lms);
        await lms.close();
      }
      const id = (h) => (runtime === '2004' ? `urn:velmora:quiz-${h}` : `quiz-${h}`);
      const description = (text) => (runtime === '2004' ? `{lang=en}${text}` : undefined);
      const expected = {
        [id(one)]: { pattern: 'a', weighting: '1', description: description('Which sign means stop?'), result: 'correct' },
        [id(many)]: {
          pattern: runtime === '2004' ? 'a[,]c' : 'a,c', weighting: '1', description: description('Which of these are exits?'), result: 'correct',
        },
      };
      assert.deepEqual(reported[0], expected);
      assert.deepEqual(reported[1], expected, 'the same ids after the reorder');
    });
  }

  test(`SCORM ${runtime}: Exit course ends the session once, suspended mid-course and normally once over, and says the course can be closed`, async () => {
    const rt = RUNTIMES[runtime];
    const en = playerSay('en').say;
    for (const lmsKind of ['scorm-again', 'strict']) {
      for (const [name, options, exit, nav] of [
        ['mid-course', scormOn('lastpage'), 'suspend', 'suspendAll'],
        ['completed', scormOn('open'), rt.normalExit, 'exitAll'],
        ['resume off', scormOn('lastpage', { resume: false }), rt.normalExit, 'exitAll'],
      ]) {
        const pkg = await served(runtime, { hotspots: [[], [], []], options });
        const lms = await openLaunch(suite.env, pkg, { runtime, lms: lmsKind });
        await lms.next(2);
        assert.equal(await lms.frame.textContent('#exitBtn:visible'), en('exitCourse'));
        await lms.frame.click('#exitBtn');
        assert.equal(await lms.frame.textContent('#courseClosed'), en('courseClosed'), name);
        assert.equal(await lms.frame.isVisible('#bookWrap'), false);
        // the LMS takes the frame away afterwards: nothing more is called
        await lms.leave();
        await lms.page.waitForTimeout(200);
        const trace = await lms.trace();
        const sets = Object.fromEntries(trace.filter((c) => c.m === rt.set).map((c) => [c.a[0], c.a[1]]));
        assert.equal(sets[rt.exit], exit, `${lmsKind} ${name}: exit`);
        assert.ok(sets[runtime === '2004' ? 'cmi.session_time' : 'cmi.core.session_time'], 'session time');
        assert.equal(sets['adl.nav.request'], runtime === '2004' ? nav : undefined, `${lmsKind} ${name}: navigation request`);
        assert.deepEqual(trace.filter((c) => c.m !== 'xapi').slice(-2).map((c) => c.m), [rt.commit, rt.finish]);
        if (options.rules.resume !== false) assert.equal(sets[rt.location], '2', 'the resume data written');
        await assertClean(lms);
        await lms.close();
      }
    }
    // without an LMS the button stays hidden
    const pkg = await served(runtime, { hotspots: [[], []], options: scormOn('lastpage') });
    const page = await suite.env.context.newPage();
    await page.goto(`${pkg.url}/index.html`);
    await page.waitForSelector('#pc');
    assert.equal(await page.isHidden('#exitBtn'), true);
    await page.close();
  });
}
