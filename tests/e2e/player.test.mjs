// The Course player in Chromium: navigation, transitions and their locks (on a fake
// clock), keys with the lightbox open, the lightbox contents and quizzes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './browser.mjs';
import { servePackage, coursePlayer, quizHotspot } from './package-kit.mjs';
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


async function openPlayer(options, { clock = false } = {}) {
  const pkg = await servePackage({ 'index.html': coursePlayer(generateViewerHtml, options) }, 'player-');
  servers.push(pkg);
  const page = await env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  if (clock) await page.clock.install();
  await page.goto(`${pkg.url}/index.html`);
  await page.waitForSelector('#pc');
  // from here on, timers fire only when the test moves the clock
  if (clock) await page.clock.pauseAt(Date.now() + 60000);
  return page;
}

const info = (page) => page.textContent('#pageInfo');

test('a one-page course: one dot, both arrows disabled, page 1 of 1', async () => {
  const page = await openPlayer({ hotspots: [[]] });
  assert.equal(await page.locator('.dot').count(), 1);
  assert.equal(await page.isDisabled('#prevBtn'), true);
  assert.equal(await page.isDisabled('#nextBtn'), true);
  assert.equal(await info(page), '1 / 1');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('curl locks navigation for 650 ms, turns back about the right edge, and jumps by dot without turning', async () => {
  const page = await openPlayer({ hotspots: [[], [], []], anim: 'curl' }, { clock: true });
  await page.click('#nextBtn');
  assert.equal(await page.locator('.curl-stack:not(.going-back) .curl-old').count(), 1);
  assert.equal(await page.locator('.curl-old #pc').count(), 0, 'the old page has no id');
  await page.click('#nextBtn');
  await page.keyboard.press('ArrowRight');
  await page.click('.dot >> nth=0');
  await page.clock.runFor(649);
  assert.equal(await page.evaluate('animating'), true);
  assert.equal(await info(page), '1 / 3', 'dots and counter still show the old page');
  await page.clock.runFor(1);
  assert.equal(await page.evaluate('animating'), false);
  assert.equal(await info(page), '2 / 3');
  assert.equal(await page.locator('.curl-stack').count(), 0);
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.locator('.curl-stack.going-back').count(), 1);
  await page.clock.runFor(650);
  assert.equal(await info(page), '1 / 3');
  await page.click('.dot >> nth=2');
  assert.equal(await page.locator('.curl-stack').count(), 0);
  assert.equal(await page.getAttribute('#pc', 'class'), 'page-container');
  assert.equal(await info(page), '3 / 3');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('flip locks for 260 ms and enters with its class; slide, zoom and fade never lock', async () => {
  const flip = await openPlayer({ hotspots: [[], [], []], anim: 'flip' }, { clock: true });
  await flip.click('#nextBtn');
  assert.equal(await flip.evaluate(() => document.getElementById('pc').style.transform), 'rotateY(90deg)');
  await flip.click('#nextBtn');
  await flip.clock.runFor(259);
  assert.equal(await info(flip), '1 / 3');
  await flip.click('#nextBtn');
  await flip.clock.runFor(1);
  assert.equal(await info(flip), '2 / 3');
  assert.equal(await flip.getAttribute('#pc', 'class'), 'page-container anim-flip-enter');
  assert.equal(await flip.evaluate('animating'), false);
  await flip.close();

  for (const [anim, fwd, back] of [['slide', 'anim-slide-left', 'anim-slide-right'], ['zoom', 'anim-zoom-enter', 'anim-zoom-enter'], ['fade', 'anim-fade-enter', 'anim-fade-enter']]) {
    const page = await openPlayer({ hotspots: [[], [], []], anim }, { clock: true });
    await page.click('#nextBtn');
    await page.click('#nextBtn');
    assert.equal(await info(page), '3 / 3', `${anim}: a second step at once`);
    assert.equal(await page.getAttribute('#pc', 'class'), `page-container ${fwd}`);
    await page.keyboard.press('ArrowLeft');
    assert.equal(await page.getAttribute('#pc', 'class'), `page-container ${back}`);
    assert.equal(await info(page), '2 / 3');
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('keys: arrows ignored while the lightbox is open, Escape closes it; overlay closes, content does not', async () => {
  const text = { x: 30, y: 30, label: '', type: 'text', textContent: 'Some <b>text</b>' };
  const page = await openPlayer({ hotspots: [[text], []] });
  await page.click('.beacon');
  assert.equal(await page.isVisible('#lightbox'), true);
  await page.keyboard.press('ArrowRight');
  assert.equal(await info(page), '1 / 2');
  await page.click('#lbContent');
  assert.equal(await page.isVisible('#lightbox'), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#lightbox'), false);
  assert.equal(await page.innerHTML('#lbContent'), '');
  await page.click('.beacon');
  await page.mouse.click(5, 5);
  assert.equal(await page.isVisible('#lightbox'), false);
  await page.keyboard.press('ArrowRight');
  assert.equal(await info(page), '2 / 2');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('lightbox contents: fallbacks, video sources, single and multiple quizzes, retaking', async () => {
  const page = await openPlayer({
    hotspots: [[
      quizHotspot(10, 10, { correct: [false, true, false], question: '' }),
      quizHotspot(30, 10, { answerType: 'multiple', correct: [true, false, true], label: 'Many' }),
      { x: 50, y: 10, label: '', type: 'video', videoType: 'vimeo', videoSrc: 'https://vimeo.com/channels/staff' },
      { x: 70, y: 10, label: 'L', type: 'video', videoType: 'mp4', videoSrc: 'a b?.mp4', videoTitle: '' },
    ]],
  });
  const labels = await page.$$eval('.b-label', (els) => els.map((e) => e.textContent));
  assert.deepEqual(labels, ['Quiz', 'Many', 'Video', 'L']);

  // single answer, no texts: "Question", default feedback, everything locked after the choice
  await page.click('.beacon >> nth=0');
  assert.equal(await page.textContent('.quiz-question'), 'Question');
  assert.equal(await page.textContent('#lbTitle'), '');
  await page.click('.quiz-opt-btn >> nth=0');
  assert.deepEqual(await page.$$eval('.quiz-opt-btn', (els) => els.map((e) => [e.disabled, e.className])), [
    [true, 'quiz-opt-btn incorrect'], [true, 'quiz-opt-btn reveal-correct'], [true, 'quiz-opt-btn'],
  ]);
  assert.equal(await page.textContent('#quizFeedback'), 'Incorrect.');
  assert.equal(await page.getAttribute('#quizFeedback', 'class'), 'quiz-feedback incorrect');
  assert.equal(await page.isVisible('#quizContinue'), true);
  await page.click('#quizContinue');
  assert.equal(await page.isVisible('#lightbox'), false);
  assert.deepEqual(await page.evaluate('quizResults'), { slide1_hotspot1: false });
  // retaking draws it afresh; the last answer counts
  await page.click('.beacon >> nth=0');
  assert.equal(await page.locator('.quiz-opt-btn:disabled').count(), 0);
  await page.click('.quiz-opt-btn >> nth=1');
  assert.equal(await page.textContent('#quizFeedback'), 'Correct!');
  assert.deepEqual(await page.evaluate('quizResults'), { slide1_hotspot1: true });
  await page.click('#quizContinue');

  // many answers: ticking by the label, checking marks every option
  await page.click('.beacon >> nth=1');
  assert.equal(await page.textContent('.quiz-question'), 'Q?');
  await page.click('.quiz-check-label >> nth=0');
  await page.click('.quiz-check-label >> nth=1');
  await page.click('.quiz-check-btn');
  assert.deepEqual(await page.$$eval('.quiz-check-label', (els) => els.map((e) => [e.className, e.querySelector('input').disabled])), [
    ['quiz-opt-btn quiz-check-label reveal-correct correct', true],
    ['quiz-opt-btn quiz-check-label incorrect', true],
    ['quiz-opt-btn quiz-check-label reveal-correct', true],
  ]);
  assert.equal(await page.isDisabled('.quiz-check-btn'), true);
  assert.deepEqual(await page.evaluate('quizResults'), { slide1_hotspot1: true, slide1_hotspot2: false });
  await page.click('#quizContinue');

  // a Vimeo channel is not a video: an empty frame in an open lightbox
  await page.click('.beacon >> nth=2');
  assert.equal(await page.getAttribute('#lbContent iframe', 'src'), 'about:blank');
  await page.keyboard.press('Escape');
  // MP4 from videos/, the name percent-encoded; the package lacks the file: the player
  // gives way to a message and a link to it
  await page.click('.beacon >> nth=3');
  assert.equal(await page.textContent('#lbTitle'), 'L');
  await page.waitForSelector('#lbContent .video-failed');
  assert.equal(await page.getAttribute('#lbContent .video-failed a', 'href'), 'videos/a%20b%3F.mp4');
  assert.equal(await page.locator('#lbContent video').count(), 0, 'no empty player at 00:00');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#lbContent > *').count(), 0, 'closing removes the message');
  assert.deepEqual(page.errors, []);
  await page.close();
});
