// The Course player's answers as the learner sees them again, in Chromium: options that say
// in words what they were (also in forced colours, where colour is gone), a quiz reopened
// after a resume from the LMS showing the answer kept, a web course that offers to continue
// where the learner left off, and the results of an assessed course on its last page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { playerBrowser, coursePackage, quizHotspot, axeFaults, webOptions } from './package-kit.mjs';
import { openLaunch, carryOver, scormOn, LMS_HTML } from './lms-kit.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

const suite = playerBrowser();

async function openCourse(options, prefix = 'answers-') {
  const pkg = await suite.serve(coursePackage(generateViewerHtml, options), prefix);
  const page = await suite.env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.goto(`${pkg.url}/index.html`);
  await page.waitForSelector('#pc img');
  return { page, pkg };
}

const waitInfo = (where, text) => where.waitForFunction((t) => document.getElementById('pageInfo').textContent === t, text);
// each option's text and what it says it was
const optionWords = (where) => where.$$eval('.quiz-opt-btn', (list) => list.map((el) => el.textContent.trim()));

const SINGLE = quizHotspot(30, 50, { correct: [false, true, false], question: 'Which one?' });
const MULTIPLE = quizHotspot(70, 50, { correct: [true, true, false], answerType: 'multiple', question: 'Which two?' });

test('forced colours: dots, markers, buttons, the lightbox and answered options stay visible and say their state', async () => {
  const { page } = await openCourse({ hotspots: [[SINGLE, { x: 50, y: 20, label: 'Note', type: 'text', textContent: 'x' }], [], []] });
  await page.emulateMedia({ forcedColors: 'active' });
  const styles = await page.evaluate(() => {
    const bg = getComputedStyle(document.body).backgroundColor;
    const dot = getComputedStyle(document.querySelector('.dot:not(.active)'), '::before').backgroundColor;
    const active = getComputedStyle(document.querySelector('.dot.active'), '::before').backgroundColor;
    const marker = getComputedStyle(document.querySelector('.beacon.quiz-beacon'));
    const text = getComputedStyle(document.querySelector('.beacon.text-beacon'));
    const button = getComputedStyle(document.getElementById('nextBtn'));
    return {
      bg, dot, active,
      marker: [marker.borderTopStyle, parseFloat(marker.borderTopWidth), marker.borderTopColor],
      text: text.borderTopStyle,
      button: [button.borderTopStyle, parseFloat(button.borderTopWidth)],
    };
  });
  assert.notEqual(styles.dot, styles.bg, 'a dot differs from the page');
  assert.notEqual(styles.active, styles.dot, 'the current page\'s dot differs from the others');
  assert.equal(styles.marker[0], 'double');
  assert.ok(styles.marker[1] >= 3 && styles.marker[2] !== styles.bg, JSON.stringify(styles.marker));
  assert.equal(styles.text, 'dashed', 'a text marker is told from a quiz marker without colour');
  assert.deepEqual(styles.button, ['solid', 1]);

  await page.click('.beacon.quiz-beacon');
  await page.waitForSelector('#lightbox.open');
  const box = await page.$eval('#lbContent', (el) => [getComputedStyle(el).borderTopStyle, getComputedStyle(document.getElementById('lightbox')).backgroundColor]);
  assert.equal(box[0], 'solid', 'the dialog has an edge over the course');
  await page.click('.quiz-opt-btn >> nth=2');
  assert.deepEqual(await optionWords(page), ['opt0', 'opt1 \u2014 Right answer', 'opt2 \u2014 Your answer \u00b7 Wrong']);
  const borders = await page.$$eval('.quiz-opt-btn', (list) => list.map((el) => getComputedStyle(el).borderTopStyle));
  assert.deepEqual(borders, ['solid', 'solid', 'dashed']);
  assert.deepEqual(await page.$$eval('.quiz-opt-btn', (list) => list.map((el) => el.getAttribute('aria-pressed'))), ['false', 'false', 'true']);
  assert.deepEqual(await axeFaults(page), [], 'answered quiz in forced colours');
  await page.emulateMedia({ forcedColors: 'none' });
  assert.deepEqual(await axeFaults(page), [], 'answered quiz');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('an answered quiz reopens with its answer and result, in the session and after a resume from the LMS', async () => {
  const pkg = await suite.serve({
    'index.html': coursePackage(generateViewerHtml, { hotspots: [[], [SINGLE, MULTIPLE], []], options: scormOn('lastpage', { assessment: true }), inline: true })['index.html'],
    'lms.html': LMS_HTML,
  }, 'resume-');
  let lms = await openLaunch(suite.env, pkg);
  await lms.next(2);
  // a wrong single answer, then the multiple one right
  await lms.answer(0, 2);
  await lms.tick(1, [0, 1]);
  // reopened in the same session
  await lms.frame.click('.beacon >> nth=0');
  assert.deepEqual(await optionWords(lms.frame), ['opt0', 'opt1 \u2014 Right answer', 'opt2 \u2014 Your answer \u00b7 Wrong']);
  await lms.frame.click('#lbClose');
  await lms.leave();
  const cmi = await lms.cmi();
  assert.match(cmi['cmi.suspend_data'], /^v3\|/);
  await lms.close();

  lms = await openLaunch(suite.env, pkg, { start: carryOver(cmi) });
  await waitInfo(lms.frame, '2 / 3');
  const cases = [
    [0, ['opt0', 'opt1 \u2014 Right answer', 'opt2 \u2014 Your answer \u00b7 Wrong'], 'wrong', 'Incorrect.'],
    [1, ['opt0 \u2014 Your answer \u00b7 Right', 'opt1 \u2014 Your answer \u00b7 Right', 'opt2'], 'right', 'Correct!'],
  ];
  for (const [beacon, words, answered, feedback] of cases) {
    await lms.frame.click(`.beacon >> nth=${beacon}`);
    assert.deepEqual(await optionWords(lms.frame), words, `quiz ${beacon}`);
    assert.equal(await lms.frame.getAttribute('.quiz-options', 'data-answered'), answered);
    assert.equal(await lms.frame.textContent('#quizFeedback'), feedback);
    assert.equal(await lms.frame.isVisible('#quizContinue'), true);
    await lms.frame.click('#lbClose');
  }
  // another try of the wrong one, now right: its marks follow the new answer
  await lms.answer(0, 1);
  await lms.frame.click('.beacon >> nth=0');
  assert.deepEqual(await optionWords(lms.frame), ['opt0', 'opt1 \u2014 Your answer \u00b7 Right', 'opt2']);
  assert.deepEqual(await axeFaults(lms.frame), []);
  assert.deepEqual(lms.page.errors, []);
  await lms.close();
});

test('a web course offers to continue where the learner left off, or to start over', async () => {
  const { page } = await openCourse({ hotspots: [[], [SINGLE], [], [], []] });
  await page.click('#nextBtn');
  await waitInfo(page, '2 / 5');
  await page.click('.beacon');
  await page.click('.quiz-opt-btn >> nth=0');
  await page.click('#quizContinue');
  await page.click('#nextBtn');
  await waitInfo(page, '3 / 5');

  await page.reload();
  await page.waitForSelector('#resumeDialog');
  assert.equal(await page.textContent('#resumeExplain'), 'You stopped on page 3.');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'resumeContinue');
  assert.equal(await page.getAttribute('#bookWrap', 'inert'), '');
  // the arrows do not turn the page behind the offer, and the offer is kept until answered
  await page.keyboard.press('ArrowRight');
  await page.reload();
  await page.waitForSelector('#resumeDialog');
  await page.keyboard.press('Enter');
  await waitInfo(page, '3 / 5');
  assert.equal(await page.isVisible('#resumeDialog'), false);
  assert.equal(await page.evaluate(() => Object.keys(window.visitedPages).sort().join()), '0,1,2');
  await page.click('#prevBtn');
  await waitInfo(page, '2 / 5');
  await page.click('.beacon');
  assert.deepEqual(await optionWords(page), ['opt0 \u2014 Your answer \u00b7 Wrong', 'opt1 \u2014 Right answer', 'opt2']);
  await page.click('#lbClose');

  // start over: the cover, the quiz unanswered, and no offer at the next opening
  await page.reload();
  await page.click('#resumeRestart');
  assert.equal(await page.textContent('#pageInfo'), '1 / 5');
  await page.click('#nextBtn');
  await waitInfo(page, '2 / 5');
  await page.click('.beacon');
  assert.deepEqual(await optionWords(page), ['opt0', 'opt1', 'opt2']);
  await page.click('#lbClose');
  await page.click('#prevBtn');
  await waitInfo(page, '1 / 5');
  await page.reload();
  await page.waitForSelector('#pc img');
  assert.equal(await page.locator('#resumeDialog').count(), 0);

  // a damaged stored place is no place: the course opens at the cover without an error
  await page.evaluate(() => { for (const k of Object.keys(localStorage)) localStorage.setItem(k, '{"record":"v3|x"'); });
  await page.reload();
  await page.waitForSelector('#pc img');
  assert.equal(await page.locator('#resumeDialog').count(), 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the results of an assessed course on its last page: answered, right, score and verdict', async () => {
  const { page } = await openCourse({ hotspots: [[SINGLE], [MULTIPLE], []], options: webOptions(null, { assessment: true, passPercent: 50 }) });
  assert.equal(await page.isVisible('#resultsPanel'), false, 'not before the last page');
  await page.click('.beacon');
  await page.click('.quiz-opt-btn >> nth=1');
  await page.click('#quizContinue');
  await page.keyboard.press('End');
  await waitInfo(page, '3 / 3');
  const lines = () => page.$$eval('#resultsPanel li', (list) => list.map((li) => li.textContent));
  assert.equal(await page.textContent('#resultsHeading'), 'Your results');
  assert.deepEqual(await lines(), ['Answered: 1 of 2', 'Right: 1 of 2', 'Score: 50%']);
  await page.keyboard.press('PageUp');
  await waitInfo(page, '2 / 3');
  await page.click('.beacon');
  await page.click('.quiz-check-label >> nth=2');
  await page.click('.quiz-check-btn');
  await page.click('#quizContinue');
  await page.keyboard.press('End');
  await waitInfo(page, '3 / 3');
  assert.deepEqual(await lines(), ['Answered: 2 of 2', 'Right: 1 of 2', 'Score: 50%', 'Passed']);
  assert.deepEqual(await axeFaults(page), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});
