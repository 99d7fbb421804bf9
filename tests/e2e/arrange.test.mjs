// Slide arrangement in the real Builder page: the grid of step 1 and the slide-order
// list of step 2, reordered by dragging, and the removal of slides.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBuilder } from './browser.mjs';
import { fixture, asFile, newCourse, addSlides, courseSummary } from './authoring-helpers.mjs';

let env;

before(async () => {
  env = await launch();
});

after(async () => {
  await env?.close();
});

// A course of slides named by letters, one import at a time so the order is known; each
// slide gets a hotspot and a transcript that name it.
async function lettered(page, letters) {
  await newCourse(page);
  for (let i = 0; i < letters.length; i++) {
    await addSlides(page, [asFile(fixture(i % 2 ? 'slide-b.png' : 'photo.jpg'), `${letters[i]}.png`, 'image/png')], i + 1);
  }
  await page.evaluate(() => window.velmora.edit((course, ops) => course.slides.reduce((c, s) => ({
    ...ops.updateHotspot(ops.placeHotspot(c, s.id, 10, 20), s.id, 0, { label: 'spot ' + s.name[0] }),
    transcripts: { ...c.transcripts, [s.id]: 'text ' + s.name[0] },
  }), course)));
}

function order(page) {
  return page.evaluate(() => {
    const { slides, hotspots, transcripts } = window.velmora.course();
    const pages = window.velmora.pages();
    return {
      letters: slides.map((s) => s.name[0]).join(''),
      follow: slides.every((s) => hotspots[s.id][0].label === 'spot ' + s.name[0] && transcripts[s.id] === 'text ' + s.name[0]),
      pages: pages.map((p) => p.type).join(','),
    };
  });
}

const cardLetters = (page) => page.$$eval('#slideGrid .slide-card', (cards) =>
  cards.map((c) => `${c.dataset.idx}:${c.querySelector('.slide-num').textContent}:${c.querySelector('img').src.slice(5, 15)}`));

test('dragging in the grid: K on M gives L,M,K,N; N on L gives K,N,L,M; hotspots and transcripts follow', async () => {
  const page = await openBuilder(env);
  await lettered(page, 'KLMN');
  await page.dragAndDrop('.slide-card[data-idx="0"]', '.slide-card[data-idx="2"]');
  assert.deepEqual(await order(page), { letters: 'LMKN', follow: true, pages: 'cover,single,single,back' });
  assert.equal(await page.locator('.slide-card.dragging').count(), 0);
  assert.equal(await page.evaluate(() => window.velmora.state.dragSlideIds), null);
  const cards = await cardLetters(page);
  assert.deepEqual(cards.map((c) => c.slice(0, 3)), ['0:1', '1:2', '2:3', '3:4']);

  await page.evaluate(() => window.velmora.newProject());
  await lettered(page, 'KLMN');
  await page.dragAndDrop('.slide-card[data-idx="3"]', '.slide-card[data-idx="1"]');
  assert.deepEqual(await order(page), { letters: 'KNLM', follow: true, pages: 'cover,single,single,back' });
  // onto itself: nothing changes
  await page.dragAndDrop('.slide-card[data-idx="1"]', '.slide-card[data-idx="1"]');
  assert.equal((await order(page)).letters, 'KNLM');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('dragging in the slide-order list reorders the course and the grid of step 1', async () => {
  const page = await openBuilder(env);
  await lettered(page, 'KLMN');
  await page.evaluate(() => window.velmora.switchStep(2));
  const labels = () => page.$$eval('#slideOrderList .slide-order-item', (rows) =>
    rows.map((r) => `${r.querySelector('.order-num').textContent}|${r.querySelector('.order-label').textContent}`));
  assert.deepEqual(await labels(), ['K.png|Cover', 'L.png|slide 2', 'M.png|slide 3', 'N.png|Back Cover']);

  await page.dragAndDrop('.slide-order-item[data-idx="0"]', '.slide-order-item[data-idx="2"]');
  assert.deepEqual(await order(page), { letters: 'LMKN', follow: true, pages: 'cover,single,single,back' });
  assert.deepEqual(await labels(), ['L.png|Cover', 'M.png|slide 2', 'K.png|slide 3', 'N.png|Back Cover']);
  await page.dragAndDrop('.slide-order-item[data-idx="3"]', '.slide-order-item[data-idx="1"]');
  assert.equal((await order(page)).letters, 'LNMK');

  // the grid of step 1 follows, showing each slide's small image: its remove button
  // removes the slide the card shows
  await page.evaluate(() => window.velmora.switchStep(1));
  await page.waitForFunction(() => window.velmora.course().slides.every((s) => s.thumbUrl));
  const imgs = await page.$$eval('#slideGrid .slide-card img', (els) => els.map((e) => e.getAttribute('src')));
  const urls = await page.evaluate(() => window.velmora.course().slides.map((s) => s.thumbUrl));
  assert.deepEqual(imgs, urls);
  await page.hover('.slide-card[data-idx="1"]');
  await page.click('.slide-card[data-idx="1"] .slide-remove');
  assert.equal((await order(page)).letters, 'LMK');
  await page.close();
});

test('each view acts only on its own drags; outside files dropped on a card or row do nothing', async () => {
  const page = await openBuilder(env);
  await lettered(page, 'KLM');
  await page.evaluate(() => window.velmora.renderSlideOrder());
  const fire = (selector, type) => page.evaluate(([sel, kind]) => {
    const dt = new DataTransfer();
    if (kind === 'drop' && sel.includes('outside')) dt.items.add(new File(['x'], 'x.png', { type: 'image/png' }));
    const ev = new DragEvent(kind, { dataTransfer: dt, bubbles: true, cancelable: true });
    document.querySelector(sel.replace(' outside', '')).dispatchEvent(ev);
    return ev.defaultPrevented;
  }, [selector, type]);

  // a drag begun in the grid, dropped on a row of the list
  await fire('.slide-card[data-idx="0"]', 'dragstart');
  assert.equal(await fire('.slide-order-item[data-idx="2"]', 'drop'), true);
  assert.equal((await order(page)).letters, 'KLM');
  await fire('.slide-card[data-idx="0"]', 'dragend');
  // and the other way round
  await fire('.slide-order-item[data-idx="0"]', 'dragstart');
  await fire('.slide-card[data-idx="2"]', 'drop');
  assert.equal((await order(page)).letters, 'KLM');
  await fire('.slide-order-item[data-idx="0"]', 'dragend');
  // files from outside
  for (const target of ['.slide-card[data-idx="1"] outside', '.slide-order-item[data-idx="1"] outside']) {
    assert.equal(await fire(target, 'dragover'), true, 'a drop is allowed, so the web view does not open the file');
    assert.equal(await fire(target, 'drop'), true);
  }
  await page.waitForTimeout(200);
  assert.deepEqual(await order(page), { letters: 'KLM', follow: true, pages: 'cover,single,back' });
  await page.close();
});

test('removing the first of three: the second becomes the cover with its hotspots and transcript', async () => {
  const page = await openBuilder(env);
  await lettered(page, 'ABC');
  const before = await courseSummary(page);
  await page.hover('.slide-card[data-idx="0"]');
  await page.click('.slide-card[data-idx="0"] .slide-remove');
  const after = await courseSummary(page);
  assert.deepEqual(after.names, ['B.png', 'C.png']);
  assert.deepEqual(after.pages, ['cover', 'back']);
  assert.deepEqual(after.hotspots, before.hotspots.slice(1));
  assert.deepEqual(after.transcripts, ['text B', 'text C']);
  const maps = await page.evaluate(() => [Object.keys(window.velmora.course().hotspots), Object.keys(window.velmora.course().transcripts)]);
  assert.deepEqual(maps, [['s2', 's3'], ['s2', 's3']]);
  assert.deepEqual(await cardLetters(page).then((c) => c.map((x) => x.slice(0, 3))), ['0:1', '1:2']);

  // down to one slide, then none; the counter keeps running
  await page.evaluate(() => window.velmora.switchStep(2));
  await page.evaluate(() => window.velmora.removeSlide(1));
  await page.evaluate(() => window.velmora.switchStep(2));
  assert.deepEqual(await page.$$eval('.order-label', (els) => els.map((e) => e.textContent)), ['Cover']);
  await page.evaluate(() => window.velmora.removeSlide(0));
  await page.evaluate(() => window.velmora.switchStep(2));
  assert.equal(await page.textContent('#slideOrderList'), 'Add slides in Step 1 first.');
  assert.deepEqual(await courseSummary(page), { ids: [], names: [], transcripts: [], hotspots: [], pages: [] });
  assert.equal(await page.isEnabled('#exportBtn'), false);
  await page.evaluate(() => window.velmora.switchStep(1));
  assert.equal(await page.locator('#slideGrid .slide-card').count(), 0);
  await addSlides(page, [asFile(fixture('photo.jpg'), 'D.png', 'image/png')], 1);
  assert.deepEqual((await courseSummary(page)).ids, ['s4']);
  await page.close();
});

test('names are shown literally in the slide-order list', async () => {
  const page = await openBuilder(env);
  await newCourse(page);
  await addSlides(page, [asFile(fixture('photo.jpg'), '<b>bold</b> & "q".jpg', 'image/jpeg')], 1);
  await page.evaluate(() => window.velmora.switchStep(2));
  assert.equal(await page.textContent('.order-num'), '<b>bold</b> & "q".jpg');
  assert.equal(await page.locator('#slideOrderList b').count(), 0);
  assert.equal(await page.getAttribute('.order-thumb', 'alt'), 'Slide 1');
  await page.close();
});

test('a slide list whose step is not shown catches up with the course and the language when its step is shown', async () => {
  const page = await openBuilder(env);
  await lettered(page, 'KLMN');
  const show = (step) => page.evaluate((n) => {
    window.velmora.switchStep(n);
    const [items, label] = {
      1: ['#slideGrid .slide-card', (el) => el.querySelector('.slide-num').textContent],
      2: ['#slideOrderList .slide-order-item', (el) => el.querySelector('.order-label').textContent],
      3: ['#hotspotSlideSelect .hotspot-slide-btn', (el) => el.textContent],
    }[n];
    return [...document.querySelectorAll(items)].map((el) => `${el.dataset.id}:${label(el)}`).join(' ');
  }, step);
  // each list drawn once before the changes
  for (const step of [2, 3, 1]) await show(step);
  const cases = [
    { on: 1, change: () => window.velmora.removeSlide(1), lists: {
      2: 's1:Cover s3:slide 2 s4:Back Cover', 3: 's1:1 s3:2 s4:3' } },
    { on: 2, change: () => window.velmora.edit((c, ops) => ops.moveSlide(c, 0, 2)), lists: {
      1: 's3:1 s4:2 s1:3', 3: 's3:1 s4:2 s1:3' } },
    { on: 3, change: () => window.velmora.setLanguage('de'), lists: {
      2: 's3:Titelseite s4:Folie 2 s1:Rückseite' } },
    { on: 1, change: () => window.velmora.undoRemoval(), lists: {
      2: 's3:Titelseite s2:Folie 2 s4:Folie 3 s1:Rückseite', 3: 's3:1 s2:2 s4:3 s1:4' } },
  ];
  for (const { on, change, lists } of cases) {
    await show(on);
    await page.evaluate(change);
    for (const [step, want] of Object.entries(lists)) assert.equal(await show(Number(step)), want, `step ${step} after a change on step ${on}`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});
