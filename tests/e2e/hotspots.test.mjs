// The hotspot editor of step 3 in the real Builder page: placing hotspots on a slide image,
// the markers and list rows, and the "Edit Hotspot" dialog.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBuilder } from './browser.mjs';
import { fixture, asFile, newCourse, addSlides } from './authoring-helpers.mjs';
import { translations } from '../../page/src/i18n/translations.js';
import { project, storageWith } from './store-fixtures.mjs';

const en = translations.en;

let env;

before(async () => {
  env = await launch();
});

after(async () => {
  await env?.close();
});

// A course of two 600 x 300 slides, step 3 shown with the first selected.
async function onStep3(page) {
  await newCourse(page);
  await addSlides(page, [asFile(fixture('slide-600x300.png'), 'one.png', 'image/png')], 1);
  await addSlides(page, [asFile(fixture('slide-600x300.png'), 'two.png', 'image/png')], 2);
  await page.click('.step-tab[data-step="3"]');
  await page.click('.hotspot-slide-btn >> text="1"');
  await page.waitForSelector('#hotspotCanvasWrap', { state: 'visible' });
}

// Clicks the slide image at a fraction of its width and height.
async function clickImage(page, fx, fy) {
  const box = await page.locator('#hotspotImg').boundingBox();
  await page.mouse.click(box.x + box.width * fx, box.y + box.height * fy);
}

// A video address the dialog takes.
const VIDEO = 'https://youtu.be/aqz-KE-bpKQ';

// Places a video hotspot and saves it under a label (a label and an address are needed to
// save).
async function placeSaved(page, fx, fy, label) {
  await clickImage(page, fx, fy);
  await page.fill('#modalLabel', label);
  await page.fill('#modalVideoSrc', VIDEO);
  await page.click('#hotspotModal >> text=Save');
}

const spots = (page) => page.evaluate(() => window.velmora.course().hotspots[window.velmora.state.activeHotspotSlide]);
const modalOpen = (page) => page.evaluate(() => document.getElementById('hotspotModal').classList.contains('open'));
const rows = (page) => page.$$eval('#hotspotList .hotspot-list-item', (els) => els.map((el) => ({
  title: el.querySelector('.hl-info strong').textContent,
  detail: el.querySelector('.hl-detail').textContent,
  dot: el.querySelector('.hl-color').className,
})));

test('a click on the image places a hotspot there in percent and opens its dialog', async () => {
  const page = await openBuilder(env);
  await onStep3(page);
  assert.equal(await page.textContent('#hotspotList'), 'No hotspots on this slide. Click on the image to add one.');
  const box = await page.locator('#hotspotImg').boundingBox();
  assert.deepEqual([box.width, box.height], [600, 300]);

  await clickImage(page, 0.5, 0.5);
  assert.equal(await modalOpen(page), true);
  assert.equal(await page.evaluate(() => window.velmora.state.editingHotspotIndex), 0);
  await page.fill('#modalLabel', 'centre');
  await page.fill('#modalVideoSrc', VIDEO);
  await page.click('#hotspotModal >> text=Save');
  await placeSaved(page, 1 / 3, 1 / 3, 'third');
  const [centre, third] = await spots(page);
  assert.deepEqual([centre.x, centre.y, third.x, third.y], [50, 50, 33.33, 33.33]);
  assert.match(centre.id, /^h[0-9a-z]{8}$/);
  assert.notEqual(centre.id, third.id);
  assert.deepEqual(Object.keys(centre), ['id', 'x', 'y', 'label', 'type', 'videoType', 'videoSrc', 'videoTitle', 'textContent',
    'question', 'answerType', 'options', 'feedbackCorrect', 'feedbackIncorrect']);

  // the marker's centre lies on the point
  const marker = await page.locator('.hotspot-beacon').first().boundingBox();
  await page.waitForTimeout(400);
  const settled = await page.locator('.hotspot-beacon').first().boundingBox();
  assert.ok(Math.abs(settled.x + settled.width / 2 - (box.x + 300)) < 1.5, JSON.stringify({ marker, settled, box }));
  assert.ok(Math.abs(settled.y + settled.height / 2 - (box.y + 150)) < 1.5);

  // drawn again on entering the step, the selector marks the slide with hotspots
  await page.click('.step-tab[data-step="2"]');
  await page.click('.step-tab[data-step="3"]');
  assert.equal(await page.evaluate(() => window.velmora.state.activeHotspotSlide), 's1');
  assert.equal(await page.locator('.hotspot-beacon').count(), 2);
  assert.deepEqual(await page.$$eval('.hotspot-slide-btn', (b) => b.map((x) => x.className)), [
    'hotspot-slide-btn active has-hotspots', 'hotspot-slide-btn']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a marker click opens its dialog and places nothing; Escape closes it and keeps a saved hotspot', async () => {
  const page = await openBuilder(env);
  await onStep3(page);
  await placeSaved(page, 0.25, 0.5, 'first');
  assert.equal(await modalOpen(page), false);
  assert.equal(await page.evaluate(() => window.velmora.state.editingHotspotIndex), null);
  assert.deepEqual(await rows(page), [{ title: 'first', detail: `YOUTUBE - ${VIDEO}`, dot: 'hl-color' }]);
  assert.equal(await page.textContent('.hotspot-label-tip'), 'first');

  await placeSaved(page, 0.75, 0.5, 'second');
  // markers drop in from nothing when drawn: click once they have landed
  await page.waitForFunction(() => !document.getAnimations().some((a) => a.animationName === 'beaconDrop'));
  await page.click('.hotspot-beacon >> nth=0');
  assert.equal(await modalOpen(page), true);
  assert.equal(await page.evaluate(() => window.velmora.state.editingHotspotIndex), 0);
  assert.equal(await page.inputValue('#modalLabel'), 'first');
  assert.equal((await spots(page)).length, 2);

  // a click beside the dialog leaves it open; Escape closes it, as Cancel, keeping the hotspot
  await page.mouse.click(5, 5);
  assert.equal(await modalOpen(page), true);
  await page.keyboard.press('Escape');
  assert.equal(await modalOpen(page), false);
  assert.equal((await spots(page)).length, 2);
  await page.click('.hotspot-beacon >> nth=0');
  await page.click('#hotspotModal >> text=Delete');
  assert.equal(await modalOpen(page), false);
  assert.deepEqual((await rows(page)).map((r) => r.title), ['second']);
  await page.click('.hotspot-list-item >> text=✕');
  assert.deepEqual(await spots(page), []);
  assert.equal(await page.locator('.hotspot-beacon').count(), 0);
  await page.close();
});

test('quiz switched to text keeps question and options; the list and marker show a text hotspot', async () => {
  const page = await openBuilder(env);
  await onStep3(page);
  await clickImage(page, 0.5, 0.5);
  await page.click('#typeQuizBtn');
  assert.equal(await page.isVisible('#quizFields'), true);
  assert.equal(await page.isVisible('#videoFields'), false);
  await page.fill('#modalQuestion', 'What is the capital of France, the country in western Europe?');
  await page.fill('#quizOpt0', 'Paris');
  await page.fill('#quizOpt1', 'Lyon');
  await page.check('#quizOptionsList input[value="0"]');
  await page.fill('#modalFeedbackCorrect', 'Yes');
  await page.fill('#modalLabel', 'Capital');
  await page.click('#hotspotModal >> text=Save');
  assert.deepEqual(await rows(page), [{
    title: 'Capital', detail: 'Quiz (One correct answer) - What is the capital of France, the count...', dot: 'hl-color quiz',
  }]);
  assert.equal(await page.locator('.hotspot-beacon.quiz-beacon').count(), 1);

  await page.click('.hotspot-list-item >> text=Edit');
  assert.deepEqual(await page.$$eval('#quizOptionsList input[type="text"]', (i) => i.map((x) => x.value)), ['Paris', 'Lyon']);
  await page.click('#typeTextBtn');
  assert.deepEqual(await page.$$eval('.hotspot-type-btn', (b) => b.map((x) => x.className)), [
    'hotspot-type-btn', 'hotspot-type-btn active text-type', 'hotspot-type-btn']);
  assert.equal(await page.isVisible('#textFields'), true);
  await page.fill('#modalTextContent', 'Line one\nline two');
  await page.click('#hotspotModal >> text=Save');
  const [h] = await spots(page);
  assert.equal(h.type, 'text');
  assert.equal(h.textContent, 'Line one\nline two');
  assert.equal(h.question, 'What is the capital of France, the country in western Europe?');
  assert.deepEqual(h.options, [{ text: 'Paris', correct: true }, { text: 'Lyon', correct: false }]);
  assert.equal(h.feedbackCorrect, 'Yes');
  assert.deepEqual(await rows(page), [{ title: 'Capital', detail: 'Text - Line one\nline two', dot: 'hl-color text' }]);
  assert.equal(await page.locator('.hotspot-beacon.text-beacon').count(), 1);
  await page.close();
});

test('video: the address must be a video of the chosen service, the MP4 a chosen file; files of one name share the last', async () => {
  const page = await openBuilder(env);
  await onStep3(page);
  const url = 'https://www.youtube.com/watch?v=abcdefghijk&list=PL0123456789';
  await clickImage(page, 0.2, 0.2);
  assert.equal(await page.textContent('#modalVideoLabel'), 'YouTube URL');
  await page.selectOption('#modalVideoType', 'vimeo');
  assert.equal(await page.textContent('#modalVideoLabel'), 'Vimeo URL');
  await page.fill('#modalLabel', 'Clip');
  // refused with the reason, at the field, and the dialog stays open
  const refusal = async () => ({
    error: await page.textContent('#hotspotModalError'),
    focus: await page.evaluate(() => document.activeElement?.id),
    open: await page.isVisible('#hotspotModal.open'),
  });
  for (const [type, address, error] of [
    ['youtube', 'youtube intro video', en.videoNeedsYoutube],
    ['vimeo', url, en.videoNeedsVimeo],
    ['youtube', '', en.videoNeedsYoutube],
  ]) {
    await page.selectOption('#modalVideoType', type);
    await page.fill('#modalVideoSrc', address);
    await page.click('#hotspotModal >> text=Save');
    assert.deepEqual(await refusal(), { error, focus: 'modalVideoSrc', open: true }, `${type} "${address}"`);
  }
  await page.selectOption('#modalVideoType', 'youtube');
  await page.fill('#modalVideoSrc', url);
  await page.click('#hotspotModal >> text=Save');
  assert.equal((await rows(page))[0].detail, 'YOUTUBE - ' + url.slice(0, 40) + '...');

  // MP4 without a file of the course's, or with a file that is no MP4, is refused
  await page.click('.hotspot-list-item >> text=Edit');
  await page.selectOption('#modalVideoType', 'mp4');
  assert.equal(await page.isVisible('#modalVideoUrlGroup'), false);
  assert.equal(await page.isVisible('#modalVideoFileGroup'), true);
  await page.click('#hotspotModal >> text=Save');
  assert.deepEqual(await refusal(), { error: en.videoNeedsFile, focus: 'modalVideoFile', open: true });
  await page.setInputFiles('#modalVideoFile', { name: 'clip.mov', mimeType: 'video/quicktime', buffer: Buffer.from('mov') });
  await page.click('#hotspotModal >> text=Save');
  assert.deepEqual(await refusal(), { error: en.videoNotMp4.replace('{file}', 'clip.mov'), focus: 'modalVideoFile', open: true });
  assert.deepEqual([(await spots(page))[0].videoType, (await spots(page))[0].videoSrc], ['youtube', url], 'nothing saved');

  // two hotspots choose two different files named clip.mp4
  await page.setInputFiles('#modalVideoFile', { name: 'clip.mp4', mimeType: 'video/mp4', buffer: Buffer.from('first') });
  await page.click('#hotspotModal >> text=Save');
  await clickImage(page, 0.6, 0.6);
  await page.fill('#modalLabel', 'Clip two');
  await page.selectOption('#modalVideoType', 'mp4');
  await page.setInputFiles('#modalVideoFile', { name: 'clip.mp4', mimeType: 'video/mp4', buffer: Buffer.from('second') });
  await page.click('#hotspotModal >> text=Save');
  const files = await page.evaluate(async () => {
    const map = window.velmora.course().videoFiles;
    return Promise.all(Object.keys(map).map(async (k) => [k, await map[k].text()]));
  });
  assert.deepEqual(files, [['clip.mp4', 'second']]);
  assert.deepEqual((await spots(page)).map((h) => h.videoSrc), ['clip.mp4', 'clip.mp4']);

  // reopened: the file line names the chosen file; deleting the hotspot keeps the map entry
  await page.click('.hotspot-list-item >> nth=0 >> text=Edit');
  assert.equal(await page.textContent('#modalVideoFileName'), 'Selected: clip.mp4');
  assert.equal(await page.inputValue('#modalVideoFile'), '');
  await page.click('#hotspotModal >> text=Delete');
  assert.deepEqual(await page.evaluate(() => Object.keys(window.velmora.course().videoFiles)), ['clip.mp4']);
  await page.close();
});

test('MP4 captions: a WebVTT file is chosen beside the video, refused when it is not one, shown again and taken off', async () => {
  const page = await openBuilder(env);
  await onStep3(page);
  await clickImage(page, 0.3, 0.3);
  await page.fill('#modalLabel', 'Clip');
  await page.selectOption('#modalVideoType', 'mp4');
  await page.setInputFiles('#modalVideoFile', { name: 'clip.mp4', mimeType: 'video/mp4', buffer: Buffer.from('mp4') });
  await page.setInputFiles('#modalCaptionsFile', { name: 'clip.srt', mimeType: 'application/x-subrip', buffer: Buffer.from('1') });
  await page.click('#hotspotModal >> text=Save');
  assert.equal(await page.textContent('#hotspotModalError'), en.captionsNotVtt.replace('{file}', 'clip.srt'));
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'modalCaptionsFile');
  assert.deepEqual(await page.evaluate(() => Object.keys(window.velmora.course().videoFiles)), [], 'nothing kept of a refused save');
  const vtt = 'WEBVTT\n\n00:00.000 --> 00:02.000\nHello\n';
  await page.setInputFiles('#modalCaptionsFile', { name: 'clip.vtt', mimeType: 'text/vtt', buffer: Buffer.from(vtt) });
  await page.click('#hotspotModal >> text=Save');
  assert.equal((await spots(page))[0].captionsSrc, 'clip.vtt');
  const files = await page.evaluate(async () => {
    const map = window.velmora.course().videoFiles;
    return Promise.all(Object.keys(map).map(async (k) => [k, await map[k].text()]));
  });
  assert.deepEqual(files, [['clip.mp4', 'mp4'], ['clip.vtt', vtt]]);

  // reopened: the captions line names the file; saved untouched it stays, taken off it goes
  await page.click('.hotspot-list-item >> text=Edit');
  assert.equal(await page.textContent('#modalCaptionsName'), 'Selected: clip.vtt');
  await page.click('#hotspotModal >> text=Save');
  assert.equal((await spots(page))[0].captionsSrc, 'clip.vtt');
  await page.click('.hotspot-list-item >> text=Edit');
  await page.click('#modalCaptionsRemove');
  assert.equal(await page.textContent('#modalCaptionsName'), '');
  assert.equal(await page.isHidden('#modalCaptionsRemove'), true);
  await page.click('#hotspotModal >> text=Save');
  assert.equal((await spots(page))[0].captionsSrc, undefined);
  assert.equal((await spots(page))[0].videoSrc, 'clip.mp4');
  await page.close();
});

test('quiz option rows: remove down to two, typed texts kept through adding, answer type and Cancel', async () => {
  const page = await openBuilder(env);
  await onStep3(page);
  await placeSaved(page, 0.5, 0.5, 'Ask');
  await page.click('.hotspot-list-item >> text=Edit');
  await page.click('#typeQuizBtn');
  const optionTexts = () => page.$$eval('#quizOptionsList input[type="text"]', (i) => i.map((x) => x.value));
  const removeButtons = () => page.locator('.quiz-opt-remove').count();
  assert.equal(await removeButtons(), 0);
  await page.fill('#quizOpt0', 'A');
  await page.fill('#quizOpt1', 'B');
  await page.click('text=+ Add option');
  await page.fill('#quizOpt2', 'C');
  assert.deepEqual(await optionTexts(), ['A', 'B', 'C']);
  assert.equal(await removeButtons(), 3);
  assert.equal(await page.getAttribute('#quizOpt2', 'placeholder'), 'Option 3');

  // multiple answers: two marked, then back to one answer keeps the last mark
  await page.selectOption('#modalAnswerType', 'multiple');
  assert.deepEqual(await optionTexts(), ['A', 'B', 'C']);
  await page.check('#quizOptionsList input[value="0"]');
  await page.check('#quizOptionsList input[value="2"]');
  await page.selectOption('#modalAnswerType', 'single');
  assert.deepEqual(await page.$$eval('input[name="quizCorrect"]', (i) => i.map((x) => `${x.type}:${x.checked}`)),
    ['radio:false', 'radio:false', 'radio:true']);

  await page.click('.quiz-option-row >> nth=1 >> .quiz-opt-remove');
  assert.deepEqual(await optionTexts(), ['A', 'C']);
  assert.equal(await removeButtons(), 0);
  await page.evaluate(() => window.velmora.removeQuizOption(0));
  assert.deepEqual(await optionTexts(), ['A', 'C'], 'removal stops at two');

  // adding, then Cancel: the typed texts and the new empty option stay in the hotspot
  await page.fill('#quizOpt1', 'C2');
  await page.click('text=+ Add option');
  await page.click('#hotspotModal >> text=Cancel');
  assert.deepEqual((await spots(page))[0].options.map((o) => o.text), ['A', 'C2', '']);
  assert.equal((await spots(page))[0].type, 'video', 'the kind changes only on Save');

  // Save of a quiz without its question is refused and changes nothing
  await page.click('.hotspot-list-item >> text=Edit');
  await page.click('#typeQuizBtn');
  await page.click('#hotspotModal >> text=Save');
  assert.equal(await modalOpen(page), true);
  assert.equal(await page.textContent('#hotspotModalError'), 'Enter the question.');
  const [h] = await spots(page);
  assert.deepEqual([h.type, h.question, h.label, h.options.length], ['video', '', 'Ask', 3]);
  await page.close();
});

test('a label with markup is shown literally in the tip and the list', async () => {
  const page = await openBuilder(env);
  await onStep3(page);
  await clickImage(page, 0.5, 0.5);
  await page.fill('#modalLabel', '<b>Bold</b> & "quoted"');
  await page.click('#typeTextBtn');
  await page.fill('#modalTextContent', '<img src=x onerror="window.__pwned=1">');
  await page.click('#hotspotModal >> text=Save');
  assert.equal(await page.textContent('.hotspot-label-tip'), '<b>Bold</b> & "quoted"');
  assert.deepEqual(await rows(page), [{
    title: '<b>Bold</b> & "quoted"', detail: 'Text - <img src=x onerror="window.__pwned=1">', dot: 'hl-color text',
  }]);
  assert.equal(await page.locator('#hotspotCanvasWrap b, #hotspotList b, #hotspotList img').count(), 0);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await page.close();
});

test('removing the selected slide in step 1 leaves step 3 without a selection', async () => {
  const page = await openBuilder(env);
  await onStep3(page);
  await page.click('.hotspot-slide-btn >> text="2"');
  await page.click('.step-tab[data-step="1"]');
  await page.evaluate(() => window.velmora.removeSlide(1));
  await page.click('.step-tab[data-step="3"]');
  assert.equal(await page.isVisible('#hotspotCanvasWrap'), false);
  assert.equal(await page.textContent('#hotspotList'), 'Select a slide above.');
  assert.equal(await page.evaluate(() => window.velmora.state.activeHotspotSlide), null);
  assert.deepEqual(await page.$$eval('.hotspot-slide-btn', (b) => b.map((x) => x.className)), ['hotspot-slide-btn']);
  await page.close();
});

test('a slide picked low in a long selector comes into view whole: a portrait page is no taller than the window', async () => {
  const page = await openBuilder(env, { storage: storageWith(project({ slideCount: 60, size: [300, 600] })) });
  await page.setViewportSize({ width: 900, height: 500 });
  await page.locator('#dashboard .project-card').first().click();
  await page.click('.step-tab[data-step="3"]');
  for (const n of ['60', '1', '59']) {
    await page.click(`.hotspot-slide-btn >> text="${n}"`);
    await page.waitForFunction(() => document.getElementById('hotspotImg').complete);
    const seen = await page.evaluate(() => {
      const img = document.getElementById('hotspotImg').getBoundingClientRect();
      return { top: img.top >= 0, bottom: img.bottom <= window.innerHeight, ratio: Math.round((img.height / img.width) * 10) / 10 };
    });
    assert.deepEqual(seen, { top: true, bottom: true, ratio: 2 }, `slide ${n}`);
  }
  // a hotspot placed on the fitted image lands where it was clicked
  await clickImage(page, 0.5, 0.9);
  const [spot] = await page.evaluate(() => window.velmora.course().hotspots[window.velmora.state.activeHotspotSlide]);
  assert.deepEqual([Math.round(spot.x), Math.round(spot.y)], [50, 90]);
  assert.deepEqual(page.errors, []);
  await page.close();
});
