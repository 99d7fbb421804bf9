// The Course player for keyboard and screen-reader learners: axe-core finds no critical
// or serious fault on the cover, an inner page and an open quiz at desktop and phone
// sizes; a keyboard alone reaches every marker, answers every quiz, passes an assessed
// course in an LMS and reaches the last page; the lightbox holds focus like a modal.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { playerBrowser, coursePackage, quizHotspot, axeFaults } from './package-kit.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

const suite = playerBrowser();
const servedCourse = (options, prefix = 'access-') => suite.serve(coursePackage(generateViewerHtml, options), prefix);

async function openPage(url, viewport) {
  const page = await suite.env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  if (viewport) await page.setViewportSize(viewport);
  await page.goto(url);
  return page;
}

const TRANSCRIPTS = { 0: 'Welcome to the course about safe lifting.', 1: 'Bend your knees.', 2: '', 3: 'The end.' };
const ACCESS_COURSE = {
  hotspots: [
    [{ x: 20, y: 30, label: 'About', type: 'text', textContent: 'Some text' }],
    [quizHotspot(30, 50, { label: 'Knees?' }), { x: 70, y: 50, label: 'Clip', type: 'video', videoType: 'youtube', videoSrc: 'https://youtu.be/abc' }],
    [quizHotspot(40, 40, { answerType: 'multiple', correct: [true, true, false] })],
    [],
  ],
  transcripts: TRANSCRIPTS,
};

test('axe: no critical or serious fault on the cover, an inner page and an open quiz, desktop and phone', async () => {
  for (const viewport of [{ width: 1366, height: 768 }, { width: 390, height: 844 }]) {
    // a package of its own: the same one would offer to continue where the first left off
    const pkg = await servedCourse(ACCESS_COURSE);
    const page = await openPage(`${pkg.url}/index.html`, viewport);
    await page.waitForFunction(() => document.querySelector('#pc img').complete);
    const where = `${viewport.width}x${viewport.height}`;
    assert.deepEqual(await axeFaults(page), [], `cover ${where}`);
    await page.click('#nextBtn');
    await page.waitForFunction(() => document.getElementById('pageInfo').textContent === '2 / 4');
    assert.deepEqual(await axeFaults(page), [], `inner page ${where}`);
    await page.click('.beacon.quiz-beacon');
    await page.waitForSelector('#lightbox.open');
    assert.deepEqual(await axeFaults(page), [], `quiz ${where}`);
    await page.click('.quiz-opt-btn >> nth=1');
    assert.deepEqual(await axeFaults(page), [], `answered quiz ${where}`);
    await page.keyboard.press('Escape');
    await page.click('#transcriptBtn');
    assert.deepEqual(await axeFaults(page), [], `transcript ${where}`);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('names for screen readers: markers, images, dots and the page change announced', async () => {
  const pkg = await servedCourse(ACCESS_COURSE);
  const page = await openPage(`${pkg.url}/index.html`);
  await page.waitForSelector('#pc img');
  assert.equal(await page.getAttribute('#pc img', 'alt'), TRANSCRIPTS[0]);
  assert.deepEqual(await page.$$eval('#dots .dot', (els) => els.map((e) => [e.tagName, e.getAttribute('aria-label'), e.getAttribute('aria-current')])), [
    ['BUTTON', 'Page 1', 'page'], ['BUTTON', 'Page 2', null], ['BUTTON', 'Page 3', null], ['BUTTON', 'Page 4', null],
  ]);
  await page.click('.dot >> nth=1');
  // markers in reading order, each a button named by label and kind
  assert.deepEqual(await page.$$eval('.beacon', (els) => els.map((e) => [e.tagName, e.getAttribute('aria-label')])), [
    ['BUTTON', 'Knees? (quiz)'], ['BUTTON', 'Clip (video)'],
  ]);
  await page.waitForFunction(() => document.getElementById('announcer').textContent === 'Page 2 of 4');
  await page.click('.dot >> nth=2');
  // a slide without transcript is named by its place; its Transcript button is off
  assert.equal(await page.getAttribute('#pc img', 'alt'), 'Page 3 of 4');
  assert.equal(await page.isDisabled('#transcriptBtn'), true);
  await page.click('.dot >> nth=1');
  await page.click('#transcriptBtn');
  assert.equal(await page.textContent('#lbTitle'), 'Transcript, page 2');
  assert.equal(await page.textContent('#lbContent'), TRANSCRIPTS[1]);
  assert.equal(await page.getAttribute('#lightbox', 'aria-label'), 'Transcript, page 2');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'transcriptBtn');
  assert.deepEqual(page.errors, []);
  await page.close();

  // a course with no transcript at all shows no Transcript button
  const bare = await servedCourse({ hotspots: [[], []] });
  const plain = await openPage(`${bare.url}/index.html`);
  await plain.waitForSelector('#pc img');
  assert.equal(await plain.isVisible('#transcriptBtn'), false);
  assert.equal(await plain.getAttribute('#pc img', 'alt'), 'Page 1 of 2');
  await plain.close();
});

// The element that has focus, inside the course frame, as a short text.
const focused = (frame) => frame.evaluate(() => {
  const el = document.activeElement;
  if (!el || el === document.body) return 'body';
  if (el.type === 'checkbox') return `checkbox:${el.parentElement.textContent}`;
  return el.id ? `#${el.id}` : `.${el.className.split(' ')[0]}${el.getAttribute('aria-label') ? ':' + el.getAttribute('aria-label') : ''}`;
});

test('keyboard only, in an LMS: every marker by Tab, every quiz answered, the course passed, the last page reached', async () => {
  const quiz = (x, y, opts) => quizHotspot(x, y, opts);
  const pkg = await servedCourse({
    hotspots: [
      [quiz(20, 20, { label: 'First', correct: [false, true] }), { x: 60, y: 20, label: 'Note', type: 'text', textContent: 'Read me' }],
      [],
      [quiz(70, 60, { label: 'Right', correct: [true, false, false] }), quiz(10, 60, { label: 'Left', answerType: 'multiple', correct: [true, false, true] })],
      [],
    ],
    options: { packageFor: 'scorm12', activityId: '', rules: { completion: 'lastpage', assessment: true, passPercent: 80 }, lrs: null },
  }, 'access-lms-');
  const page = await openPage(`${pkg.url}/harness.html?src=index.html`);
  const frame = await (await page.waitForSelector('#course')).contentFrame();
  await frame.waitForSelector('#pc');
  // the book has focus at load: arrows work in the frame without a click
  assert.equal(await focused(frame), '#bookWrap');
  await page.keyboard.press('ArrowRight');
  await frame.waitForFunction(() => document.getElementById('pageInfo').textContent === '2 / 4');
  await page.keyboard.press('ArrowLeft');
  await frame.waitForFunction(() => document.getElementById('pageInfo').textContent === '1 / 4');

  // Tab goes to the next marker; returns the markers reached, in order
  async function tabTo(name) {
    const seen = [];
    for (let n = 0; n < 20; n++) {
      await page.keyboard.press('Tab');
      const now = await focused(frame);
      seen.push(now);
      if (now === `.beacon:${name}`) return seen;
    }
    assert.fail(`marker ${name} not reached by Tab: ${seen.join(' ')}`);
  }
  // answers the open quiz by keys alone: Tab to the option(s), Enter or Space
  async function answerSingle(optionIndex) {
    assert.equal(await focused(frame), '.quiz-opt-btn', 'focus moves into the quiz');
    for (let i = 0; i < optionIndex; i++) await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    assert.equal(await focused(frame), '#quizContinue', 'focus goes on to Continue');
  }

  const order = [];
  const trail = await tabTo('First (quiz)');
  order.push(...trail.filter((f) => f.startsWith('.beacon')));
  await page.keyboard.press('Enter');
  await answerSingle(1);
  await page.keyboard.press('Enter');
  assert.equal(await frame.isVisible('#lightbox'), false);
  assert.equal(await focused(frame), '.beacon:First (quiz)', 'focus returns to the marker');

  order.push(...(await tabTo('Note (text)')).filter((f) => f.startsWith('.beacon')));
  await page.keyboard.press('Enter');
  assert.equal(await frame.textContent('#lbContent'), 'Read me');
  // focus stays inside the open dialog
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('Tab');
    assert.equal(await frame.evaluate(() => document.getElementById('lightbox').contains(document.activeElement)), true);
  }
  await page.keyboard.press('Escape');
  assert.equal(await focused(frame), '.beacon:Note (text)');

  await page.keyboard.press('ArrowRight');
  await frame.waitForFunction(() => document.getElementById('pageInfo').textContent === '2 / 4');
  await page.keyboard.press('ArrowRight');
  await frame.waitForFunction(() => document.getElementById('pageInfo').textContent === '3 / 4');

  // reading order: the left marker comes first although the manifest lists it second
  order.push(...(await tabTo('Left (quiz)')).filter((f) => f.startsWith('.beacon')));
  await page.keyboard.press('Enter');
  assert.equal(await focused(frame), 'checkbox:opt0', 'focus on the first checkbox');
  await page.keyboard.press('Space');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.equal(await focused(frame), 'checkbox:opt2');
  await page.keyboard.press('Space');
  await page.keyboard.press('Tab');
  assert.equal(await focused(frame), '.quiz-check-btn');
  await page.keyboard.press('Enter');
  assert.equal(await focused(frame), '#quizContinue');
  assert.equal(await frame.textContent('#quizFeedback'), 'Correct!');
  await page.keyboard.press('Enter');

  order.push(...(await tabTo('Right (quiz)')).filter((f) => f.startsWith('.beacon')));
  await page.keyboard.press('Enter');
  await answerSingle(0);
  await page.keyboard.press('Enter');
  assert.deepEqual(order, ['.beacon:First (quiz)', '.beacon:Note (text)', '.beacon:Left (quiz)', '.beacon:Right (quiz)']);

  // the last page by the Next button: its focus passes to Previous as it is disabled
  await page.keyboard.press('Shift+Tab');
  for (let n = 0; n < 10 && (await focused(frame)) !== '#nextBtn'; n++) await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await frame.waitForFunction(() => document.getElementById('pageInfo').textContent === '4 / 4');
  assert.equal(await frame.isDisabled('#nextBtn'), true);
  assert.equal(await focused(frame), '#prevBtn');
  const cmi = await page.evaluate(() => window.API.getFlattenedCMI());
  assert.equal(cmi['cmi.core.score.raw'], '100');
  const statuses = (await page.evaluate(() => window.trace))
    .filter((c) => c.m === 'LMSSetValue' && c.a[0] === 'cmi.core.lesson_status').map((c) => c.a[1]);
  assert.ok(statuses.includes('passed'), statuses.join(' '));
  assert.ok(!statuses.includes('failed'), statuses.join(' '));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the dialog names itself, Tab and Shift+Tab wrap inside it, and background controls are inert', async () => {
  const pkg = await servedCourse(ACCESS_COURSE);
  const page = await openPage(`${pkg.url}/index.html`);
  await page.click('.dot >> nth=1');
  await page.focus('.beacon.quiz-beacon');
  await page.keyboard.press('Enter');
  assert.equal(await page.getAttribute('#lightbox', 'role'), 'dialog');
  assert.equal(await page.getAttribute('#lightbox', 'aria-modal'), 'true');
  assert.equal(await page.getAttribute('#lightbox', 'aria-label'), 'Q?');
  assert.equal(await page.evaluate(() => document.getElementById('navBar').inert), true);
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(page), '#lbClose', 'from the first option back to Close');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'opt1', 'from Close round to the last option');
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), '#lbClose');
  await page.keyboard.press('Enter');
  assert.equal(await page.isVisible('#lightbox'), false);
  assert.equal(await page.evaluate(() => document.getElementById('navBar').inert), false);
  assert.equal(await focused(page), '.beacon:Knees? (quiz)');
  // a visible focus ring on every control
  for (const sel of ['.beacon', '#prevBtn', '.dot.active', '#fsBtn']) {
    await page.focus(sel);
    await page.keyboard.press('Shift');
    const ring = await page.$eval(sel, (el) => getComputedStyle(el).outlineStyle + ' ' + getComputedStyle(el).outlineWidth);
    assert.equal(ring, 'solid 3px', sel);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});
