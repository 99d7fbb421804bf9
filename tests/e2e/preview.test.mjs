// Step 4 in Chromium: the inline preview with its six transitions and locks, and the
// full-screen preview opened from its Fullscreen button.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { launch, openBuilder, tempDir } from './browser.mjs';
import { project, storageWith, stored, hotspot } from './store-fixtures.mjs';

const require = createRequire(import.meta.url);
const JSZip = require('jszip');

let env;
before(async () => { env = await launch(); });
after(async () => { await env?.close(); });

const info = (page) => page.locator('#inlinePageInfo').textContent();
const inlinePage = (page) => page.evaluate(() => window.velmora.state.inlinePage);

// Opens a stored course of `slideCount` slides and shows step 4 with `anim` chosen.
async function previewOf(slideCount, { anim = 'curl', hotspots = {}, title = 'Course' } = {}) {
  const rec = project({ id: 'proj_1', title, slideCount, hotspots });
  const page = await openBuilder(env, { storage: storageWith(rec) });
  await page.locator('#dashboard .project-card').first().click();
  await page.click('.step-tab[data-step="4"]');
  await page.selectOption('#animSelect', anim);
  return page;
}

test('a course without slides shows the placeholder and nothing to turn', async () => {
  const page = await openBuilder(env);
  await page.click('.new-project-btn');
  await page.click('.step-tab[data-step="4"]');
  assert.equal(await page.locator('#inlineStage').textContent(), 'Add slides to preview');
  assert.equal(await page.isDisabled('#inlinePrev'), true);
  assert.equal(await page.isDisabled('#inlineNext'), true);
  assert.equal(await page.locator('#inlineDots .ild').count(), 0);
  // the Fullscreen button opens nothing without pages
  await page.click('#fsOpenBtn');
  assert.equal(await page.locator('#fsPreview.open').count(), 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('one page: 1 / 1, one active dot, both buttons disabled', async () => {
  const page = await previewOf(1);
  assert.equal(await info(page), '1 / 1');
  assert.equal(await page.locator('#inlineDots .ild').count(), 1);
  assert.equal(await page.locator('#inlineDots .ild.active').count(), 1);
  assert.equal(await page.isDisabled('#inlinePrev'), true);
  assert.equal(await page.isDisabled('#inlineNext'), true);
  await page.evaluate(() => { window.velmora.inlineGo(1); window.velmora.inlineGo(-1); });
  assert.equal(await inlinePage(page), 0);
  await page.close();
});

test('the ends disable their button and turning beyond them does nothing', async () => {
  const page = await previewOf(3, { anim: 'none' });
  assert.equal(await page.isDisabled('#inlinePrev'), true);
  assert.equal(await page.isDisabled('#inlineNext'), false);
  await page.click('#inlineNext');
  await page.click('#inlineNext');
  assert.equal(await info(page), '3 / 3');
  assert.equal(await page.isDisabled('#inlineNext'), true);
  assert.equal(await page.isDisabled('#inlinePrev'), false);
  await page.evaluate(() => window.velmora.inlineGo(1));
  assert.equal(await inlinePage(page), 2);
  await page.close();
});

test('a quick double turn: curl and flip turn one page, fade, slide and zoom two', async () => {
  for (const [anim, want] of [['curl', '2 / 4'], ['flip', '2 / 4'], ['fade', '3 / 4'], ['slide', '3 / 4'], ['zoom', '3 / 4']]) {
    const page = await previewOf(4, { anim });
    await page.evaluate(() => {
      document.getElementById('inlineNext').click();
      document.getElementById('inlineNext').click();
    });
    await page.waitForTimeout(800);
    assert.equal(await info(page), want, anim);
    assert.equal(await page.evaluate(() => window.velmora.state.inlineAnimating), false);
    await page.close();
  }
});

test('curl builds the turning stack, going back turns the other way, markers come after', async () => {
  const page = await previewOf(3, { hotspots: { s2: [hotspot({ x: 25, y: 75 })] } });
  await page.click('#inlineNext');
  const stack = await page.evaluate(() => {
    const s = document.querySelector('#inlineStage .curl-stack');
    return {
      children: [...s.children].map((c) => c.className),
      back: s.classList.contains('going-back'),
      newHasMarkers: s.querySelectorAll('.curl-next .fs-beacon').length,
      ids: [...s.querySelectorAll('[id]')].map((e) => e.id),
      busy: window.velmora.state.inlineAnimating,
    };
  });
  assert.deepEqual(stack.children, ['curl-next', 'curl-shadow', 'curl-old']);
  assert.equal(stack.back, false);
  assert.equal(stack.newHasMarkers, 0);
  assert.deepEqual(stack.ids, ['inlinePW'], 'only the new page carries the block id');
  assert.equal(stack.busy, true);
  // dots do nothing while the curl runs
  await page.evaluate(() => window.velmora.inlineGoTo(2));
  await page.waitForTimeout(750);
  assert.equal(await info(page), '2 / 3');
  const beacon = await page.evaluate(() => {
    const b = document.querySelector('#inlinePW .fs-beacon');
    return b && [b.style.left, b.style.top, b.textContent];
  });
  assert.deepEqual(beacon, ['25%', '75%', '']);
  await page.click('#inlinePrev');
  assert.equal(await page.locator('#inlineStage .curl-stack.going-back').count(), 1);
  await page.waitForTimeout(750);
  assert.equal(await info(page), '1 / 3');
  await page.close();
});

test('entry classes: slide by direction, zoom, fade, and the flip turning edge-on first', async () => {
  const page = await previewOf(3, { anim: 'slide' });
  const cls = () => page.locator('#inlinePW').getAttribute('class');
  await page.click('#inlineNext');
  assert.equal(await cls(), 'fs-page-wrap anim-slide-left');
  await page.click('#inlinePrev');
  assert.equal(await cls(), 'fs-page-wrap anim-slide-right');
  await page.selectOption('#animSelect', 'zoom');
  assert.equal(await cls(), 'fs-page-wrap', 'changing the transition redraws without animation');
  await page.click('#inlineNext');
  assert.equal(await cls(), 'fs-page-wrap anim-zoom-enter');
  await page.selectOption('#animSelect', 'fade');
  await page.click('#inlineNext');
  assert.equal(await cls(), 'fs-page-wrap anim-fade-enter');
  await page.selectOption('#animSelect', 'flip');
  await page.click('#inlinePrev');
  const half = await page.evaluate(() => {
    const b = document.getElementById('inlinePW');
    return [b.style.transform, b.style.opacity, window.velmora.state.inlineAnimating];
  });
  assert.deepEqual(half, ['rotateY(90deg)', '0', true]);
  await page.waitForTimeout(400);
  assert.equal(await cls(), 'fs-page-wrap anim-flip-enter');
  assert.equal(await info(page), '2 / 3');
  await page.selectOption('#animSelect', 'none');
  await page.click('#inlineNext');
  assert.equal(await cls(), 'fs-page-wrap');
  await page.close();
});

test('dot jumps never animate and the dot of the page shown does nothing', async () => {
  const page = await previewOf(5, { anim: 'curl' });
  await page.locator('#inlineDots .ild').nth(3).click();
  assert.equal(await info(page), '4 / 5');
  assert.equal(await page.locator('#inlineStage .curl-stack').count(), 0);
  assert.equal(await page.locator('#inlinePW').getAttribute('class'), 'fs-page-wrap');
  assert.equal(await page.evaluate(() => window.velmora.state.inlineAnimating), false);
  assert.equal(await page.locator('#inlineDots .ild.active').count(), 1);
  assert.equal(await page.locator('#inlineDots .ild').nth(3).getAttribute('class'), 'ild active');
  await page.evaluate(() => { document.getElementById('inlinePW').dataset.mark = 'drawn before'; });
  await page.locator('#inlineDots .ild').nth(3).click();
  assert.equal(await page.locator('#inlinePW').getAttribute('data-mark'), 'drawn before', 'not redrawn');
  await page.close();
});

test('markers are inert and the last page viewed is pulled back when slides go', async () => {
  const page = await previewOf(5, { anim: 'none', hotspots: { s5: [hotspot({ type: 'quiz', label: 'Quiz' })] } });
  await page.locator('#inlineDots .ild').nth(4).click();
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  await page.locator('#inlinePW .fs-beacon').click();
  assert.equal(await page.locator('.modal-overlay.open').count(), 0);
  assert.deepEqual(dialogs, []);
  assert.equal(await info(page), '5 / 5');

  await page.click('.step-tab[data-step="1"]');
  await page.evaluate(() => { window.velmora.removeSlide(4); window.velmora.removeSlide(3); });
  await page.click('.step-tab[data-step="4"]');
  assert.equal(await info(page), '3 / 3');
  assert.equal(await inlinePage(page), 2);
  assert.equal(await page.inputValue('#animSelect'), 'none');
  await page.close();
});

const QUIZ = hotspot({
  x: 30, y: 40, label: 'Check', type: 'quiz', question: 'Two plus two?',
  options: [{ text: 'Three', correct: false }, { text: 'Four', correct: true }],
  feedbackCorrect: 'Right!', feedbackIncorrect: 'Not quite.',
});

test('the full-screen preview is the course player: it opens at the page shown, quizzes answer, nothing is recorded', async () => {
  const page = await previewOf(4, {
    anim: 'slide', title: '  Safety <b>  ',
    hotspots: { s3: [QUIZ, hotspot({ x: 70, y: 60, label: 'Note', type: 'text', textContent: 'Read me' })] },
  });
  const requests = [];
  page.on('request', (r) => { if (!/^(blob|data):/.test(r.url())) requests.push(r.url()); });
  await page.locator('#inlineDots .ild').nth(2).click();
  await page.click('#fsOpenBtn');
  assert.equal(await page.locator('#fsPreview').isVisible(), true);
  assert.equal(await page.locator('#fsTitle').textContent(), 'Safety <b>');
  assert.equal(await page.inputValue('#fsAnimSelect'), 'slide');
  // the whole screen, not the window
  await page.waitForFunction(() => document.fullscreenElement === document.getElementById('fsPreview'));
  const player = page.frameLocator('#fsStage iframe');
  await player.locator('#pageInfo').waitFor();
  assert.match(await player.locator('#pageInfo').textContent(), /^3 \/ 4/, 'opens at the page the step showed');

  // a marker opens its lightbox; the quiz answers as the player's does, with no LMS call
  await player.locator('.beacon').first().click();
  await player.locator('#lightbox.open').waitFor();
  await player.locator('.quiz-opt-btn', { hasText: 'Four' }).click();
  assert.match(await player.locator('#lbContent').textContent(), /Right!/);
  await page.keyboard.press('Escape');
  await player.locator('#lightbox.open').waitFor({ state: 'detached' }).catch(() => {});
  assert.equal(await player.locator('#lightbox').getAttribute('class'), 'lightbox');
  await player.locator('.beacon').nth(1).click();
  assert.match(await player.locator('#lbContent').textContent(), /Read me/);
  assert.equal(await page.frames()[1].evaluate(() => typeof window.API + typeof window.API_1484_11), 'undefinedundefined');

  // its selector changes the course's transition and the step's menu; the player keeps its page
  await page.selectOption('#fsAnimSelect', 'curl');
  assert.equal(await page.evaluate(() => window.velmora.course().transition), 'curl');
  assert.equal(await page.inputValue('#animSelect'), 'curl');
  await player.locator('#pageInfo').waitFor();
  await page.waitForFunction(() => /^3 \/ 4/.test(document.querySelector('#fsStage iframe').contentDocument?.getElementById('pageInfo')?.textContent ?? ''));

  // leaving full screen closes the preview and gives the editor back
  await page.evaluate(() => document.exitFullscreen());
  await page.waitForFunction(() => !document.getElementById('fsPreview').classList.contains('open'));
  assert.equal(await page.locator('#mainPanel').isVisible(), true);
  assert.equal(await page.locator('#fsStage iframe').count(), 0);
  await page.click('#fsOpenBtn');
  await page.click('.fs-close');
  assert.equal(await page.locator('#fsPreview').isVisible(), false);
  assert.equal(await page.evaluate(() => document.fullscreenElement), null);
  assert.deepEqual(requests.filter((u) => !u.includes('/builder') && !u.includes('/vendor/')), [], 'nothing sent anywhere');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the transition choice reaches the saved project and the export', async () => {
  const page = await previewOf(2, { anim: 'zoom' });
  await page.click('.steps-actions >> text=Save & Exit');
  await page.waitForFunction(() => window.velmora.state.showingDashboard && !window.velmora.state.savingInProgress);
  assert.equal((await stored(page))[0].selectedAnimation, 'zoom');

  await page.locator('#dashboard .project-card').first().click();
  await page.click('.step-tab[data-step="4"]');
  assert.equal(await page.inputValue('#animSelect'), 'zoom');
  await page.selectOption('#animSelect', 'flip');
  await page.click('.step-tab[data-step="5"]');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#exportBtn')]);
  const file = join(tempDir('preview-export-'), 'course.zip');
  await download.saveAs(file);
  const zip = await JSZip.loadAsync(readFileSync(file));
  const manifest = JSON.parse(await zip.file('manifest.json').async('string'));
  assert.equal(manifest.animation, 'flip');
  await page.close();
});
