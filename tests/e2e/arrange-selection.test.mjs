// Arranging a long course in the real Builder page with the mouse and the keyboard:
// selecting slides (click, Ctrl+click, Shift+click, Ctrl+A, Escape), removing a selection
// as one edit and taking it back, moving it to a typed position, dragging it with the
// line that shows where it lands, the page scrolling near the window's edge during a
// drag, and the names slides are shown under.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBuilder } from './browser.mjs';
import { project, storageWith } from './store-fixtures.mjs';
import { makePdf } from '../fixtures/make-pdf.mjs';
import { fixture, asFile, newCourse, addSlides } from './authoring-helpers.mjs';

let env;

before(async () => {
  env = await launch();
});

after(async () => {
  await env?.close();
});

// The Builder with a stored course of `count` slides s1..sN open at step 1.
async function openCourse(count, { viewport } = {}) {
  const page = await openBuilder(env, { storage: storageWith(project({ slideCount: count, size: [32, 18] })) });
  if (viewport) await page.setViewportSize(viewport);
  await page.locator('#dashboard .project-card').first().click();
  await page.waitForFunction((n) => document.querySelectorAll('#slideGrid .slide-card').length === n, count);
  return page;
}

const ids = (page) => page.evaluate(() => window.velmora.course().slides.map((s) => s.id).join(' '));
const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => `s${from + i}`);
const selectedIn = (page, list) => page.$$eval(`${list} [aria-selected="true"]`, (els) => els.map((e) => e.dataset.id).join(' '));
const card = (id) => `#slideGrid .slide-card[data-id="${id}"]`;
const status = (page, step) => page.textContent(`#step${step} .selection-status`);

test('300 slides: Shift+click selects 50, Delete removes them as one edit, Undo and Ctrl+Z bring them back', async () => {
  const page = await openCourse(300);
  const all = await ids(page);
  const depth = await page.evaluate(() => window.velmora.undoDepth());

  await page.click(card('s101'));
  await page.click(card('s150'), { modifiers: ['Shift'] });
  assert.equal(await selectedIn(page, '#slideGrid'), range(101, 150).join(' '));
  assert.equal(await status(page, 1), '50 slides selected');
  // the list of step 2 shows the same selection
  await page.click('.step-tab[data-step="2"]');
  assert.equal(await selectedIn(page, '#slideOrderList'), range(101, 150).join(' '));
  assert.equal(await status(page, 2), '50 slides selected');
  await page.click('.step-tab[data-step="1"]');

  await page.keyboard.press('Delete');
  assert.equal(await ids(page), all.split(' ').filter((id) => !range(101, 150).includes(id)).join(' '));
  assert.equal(await page.evaluate(() => window.velmora.undoDepth()), depth + 1, 'one edit');
  assert.equal(await page.locator('#slideGrid .slide-card').count(), 250);
  assert.equal(await page.textContent('#undoNotice span'), '50 slides removed.');
  assert.equal(await status(page, 1), '');
  await page.click('#undoNotice >> text=Undo');
  assert.equal(await ids(page), all);
  const hotspotsAndTexts = () => page.evaluate(() => {
    const c = window.velmora.course();
    return c.slides.every((s, i) => c.transcripts[s.id] === `text ${i + 1}` && Array.isArray(c.hotspots[s.id]));
  });
  assert.equal(await hotspotsAndTexts(), true);

  // the bar's Remove, then Ctrl+Z; Ctrl+click added one and took one away
  await page.click(card('s3'));
  await page.click(card('s7'), { modifiers: ['Control'] });
  await page.click(card('s9'), { modifiers: ['Control'] });
  await page.click(card('s7'), { modifiers: ['Control'] });
  assert.equal(await selectedIn(page, '#slideGrid'), 's3 s9');
  await page.click('#step1 [data-action="remove-selected"]');
  assert.equal((await ids(page)).split(' ').length, 298);
  assert.equal(await page.textContent('#undoNotice span'), '2 slides removed.');
  await page.keyboard.press('Control+z');
  assert.equal(await ids(page), all);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Ctrl+A and the button select all; Escape clears; in a text field they are the field\'s own', async () => {
  const page = await openCourse(6);
  await page.click(card('s2'));
  await page.keyboard.press('Control+a');
  assert.equal(await selectedIn(page, '#slideGrid'), range(1, 6).join(' '));
  assert.equal(await page.isDisabled('#step1 [data-action="select-all"]'), true);
  await page.keyboard.press('Escape');
  assert.equal(await selectedIn(page, '#slideGrid'), '');
  assert.equal(await status(page, 1), '');
  assert.equal(await page.isDisabled('#step1 [data-action="remove-selected"]'), true);
  await page.click('#step1 [data-action="select-all"]');
  assert.equal(await status(page, 1), '6 slides selected');

  // in the title field Ctrl+A selects its text and Delete deletes a character
  await page.click('[data-action="clear-selection"] >> visible=true');
  await page.fill('#bookTitle', 'Title');
  await page.focus('#bookTitle');
  await page.keyboard.press('Control+a');
  assert.equal(await selectedIn(page, '#slideGrid'), '');
  await page.click(card('s4'));
  await page.focus('#bookTitle');
  await page.keyboard.press('Home');
  await page.keyboard.press('Delete');
  assert.equal(await page.inputValue('#bookTitle'), 'itle');
  assert.equal((await ids(page)).split(' ').length, 6);
  // a Space on a focused card selects it; the other language counts in its own words
  await page.focus(card('s5'));
  await page.keyboard.press('Control+Space');
  await page.evaluate(() => window.velmora.setLanguage('de'));
  assert.equal(await status(page, 1), '2 Folien ausgewählt');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Move to position: the selection keeps its order; bad numbers are refused with the reason and change nothing', async () => {
  const page = await openCourse(8);
  await page.click('.step-tab[data-step="2"]');
  const row = (id) => `#slideOrderList .slide-order-item[data-id="${id}"]`;
  await page.click(row('s7'));
  await page.click(row('s2'), { modifiers: ['Control'] });
  await page.click(row('s5'), { modifiers: ['Control'] });
  await page.click('#step2 [data-action="open-move"]');
  const input = '#step2 .move-position';
  const problem = '#step2 .move-problem';
  const cases = [
    ['0', 'There is no such position: enter a number from 1 to 8.'],
    ['9', 'There is no such position: enter a number from 1 to 8.'],
    ['2.5', 'Enter the position as a whole number from 1 to 8.'],
    ['', 'Enter the position as a whole number from 1 to 8.'],
  ];
  const before = await ids(page);
  for (const [typed, message] of cases) {
    await page.fill(input, typed);
    await page.keyboard.press('Enter');
    assert.equal(await page.textContent(problem), message, JSON.stringify(typed));
    assert.equal(await page.getAttribute(input, 'aria-invalid'), 'true');
    assert.equal(await ids(page), before);
  }
  await page.fill(input, '1');
  await page.keyboard.press('Enter');
  assert.equal(await ids(page), 's2 s5 s7 s1 s3 s4 s6 s8');
  assert.equal(await page.isHidden('#step2 .move-form'), true);
  assert.deepEqual(await page.$$eval('#slideOrderList .order-label', (els) => els.slice(0, 2).map((e) => e.textContent)), ['Cover', 'slide 2']);
  // the selection stays, and moves again as one edit
  await page.click('#step2 [data-action="open-move"]');
  await page.fill(input, '6');
  await page.click('#step2 .move-form [type="submit"]');
  assert.equal(await ids(page), 's1 s3 s4 s6 s8 s2 s5 s7');
  await page.keyboard.press('Control+z');
  assert.equal(await ids(page), 's2 s5 s7 s1 s3 s4 s6 s8');
  await page.keyboard.press('Control+z');
  assert.equal(await ids(page), before);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Presses on the middle of `from` and moves the pointer in small steps to `to` (an
// element or a point), as a hand does.
async function dragTo(page, from, to, { steps = 12 } = {}) {
  await page.$eval(from, (el) => el.scrollIntoView({ block: 'center' }));
  const box = await page.locator(from).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  const point = typeof to === 'string' ? await page.locator(to).boundingBox().then((b) => ({ x: b.x + b.width / 2, y: b.y + b.height / 2 })) : to;
  await page.mouse.move(point.x, point.y, { steps });
}

// The line beside an item while something is dragged over it: which side, and whether it
// is drawn (its pseudo-element has a size).
const dropLine = (page, list) => page.evaluate((sel) => {
  const el = document.querySelector(`${sel} .drop-before, ${sel} .drop-after`);
  if (!el) return null;
  const side = el.classList.contains('drop-before') ? 'before' : 'after';
  const line = getComputedStyle(el, side === 'before' ? '::before' : '::after');
  return { id: el.dataset.id, side, drawn: line.content !== 'none' && parseFloat(line.width) > 0 && parseFloat(line.height) > 0 };
}, list);

test('dragging a selection: a line shows where it lands, and it lands there in its order', async () => {
  const page = await openCourse(8);
  await page.click(card('s2'));
  await page.click(card('s3'), { modifiers: ['Shift'] });
  await dragTo(page, card('s3'), card('s6'));
  assert.deepEqual(await dropLine(page, '#slideGrid'), { id: 's6', side: 'after', drawn: true });
  assert.equal(await page.locator('#slideGrid .slide-card.dragging').count(), 2, 'both dragged cards are dimmed');
  await page.mouse.up();
  assert.equal(await ids(page), 's1 s4 s5 s6 s2 s3 s7 s8');
  assert.equal(await dropLine(page, '#slideGrid'), null);

  // in the list, one row dragged towards the cover: the line is above the target.
  // (Chromium under Playwright delivers no dragover after the first to a drag begun on a
  // row, so here the drag's events are sent to the rows directly.)
  await page.click('.step-tab[data-step="2"]');
  await page.keyboard.press('Escape');
  const fire = (type, id) => page.$eval(`#slideOrderList .slide-order-item[data-id="${id}"]`, (el, kind) => {
    el.dispatchEvent(new DragEvent(kind, { dataTransfer: new DataTransfer(), bubbles: true, cancelable: true }));
  }, type);
  await fire('dragstart', 's8');
  await fire('dragover', 's4');
  assert.deepEqual(await dropLine(page, '#slideOrderList'), { id: 's4', side: 'before', drawn: true });
  await fire('dragover', 's8');
  assert.equal(await dropLine(page, '#slideOrderList'), null, 'over itself it lands nowhere');
  await fire('dragover', 's4');
  await fire('drop', 's4');
  assert.equal(await ids(page), 's1 s8 s4 s5 s6 s2 s3 s7');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The window's scroll position once it has stood still for a few frames.
const settledScroll = (page) => page.evaluate(async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  let y = window.scrollY;
  for (let still = 0; still < 3;) {
    await frame();
    still = window.scrollY === y ? still + 1 : 0;
    y = window.scrollY;
  }
  return y;
});

// Holds a drag's pointer at height y, moving it to and fro by a pixel, until `done` holds
// in the page: Chromium driven from here passes on only some of a drag's moves, and none
// while the pointer rests.
async function hoverUntil(page, y, done, arg) {
  const end = Date.now() + 30_000;
  for (let i = 0; Date.now() < end; i++) {
    await page.mouse.move(500, y + (i % 2));
    if (await page.evaluate(done, arg)) return;
  }
  assert.fail(`the page did not get there with the pointer at ${y}`);
}

// Chromium scrolls a drag by itself within 20 px of the window's edge; the page's own
// scroll starts farther in, where these drags stay.
test('a drag near the bottom or top edge of the window scrolls the page until the pointer leaves the edge', async () => {
  const page = await openCourse(120, { viewport: { width: 1000, height: 600 } });
  const scrollY = () => page.evaluate(() => window.scrollY);
  assert.equal(await scrollY(), 0);
  // where the page last saw the dragged pointer
  await page.evaluate(() => document.addEventListener('dragover', (e) => { window.dragY = e.clientY; }, true));
  await dragTo(page, card('s1'), { x: 500, y: 300 });
  const start = await scrollY();
  await hoverUntil(page, 560, (y) => window.scrollY > y + 300, start);
  // back in the middle: the scroll stops short of the end of the page
  await hoverUntil(page, 300, () => Math.abs(window.dragY - 300) <= 1);
  const stopped = await settledScroll(page);
  assert.equal(await settledScroll(page), stopped, 'away from the edge the page stays');
  assert.ok(stopped < await page.evaluate(() => document.scrollingElement.scrollHeight - window.innerHeight));
  // up by 200 px, or to the top where it stopped nearer than that
  await hoverUntil(page, 40, (y) => window.scrollY <= y - Math.min(200, y), stopped);
  assert.ok(stopped > 0, 'the page had scrolled down');
  await hoverUntil(page, 300, () => Math.abs(window.dragY - 300) <= 1);
  await page.mouse.up();
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('slides are shown by page and document or by the image\'s own name, in the grid, the list, step 3 and the removal notice', async () => {
  const page = await openBuilder(env);
  await newCourse(page);
  await page.setInputFiles('#fileInput', [
    { name: 'two.pdf', mimeType: 'application/pdf', buffer: Buffer.from(await makePdf([['one'], ['two']])) },
  ]);
  await page.waitForFunction(() => window.velmora.course().slides.length === 2);
  await addSlides(page, [asFile(fixture('photo.jpg'), 'Team photo.jpg', 'image/jpeg')], 3);
  const want = ['Page 1 of two', 'Page 2 of two', 'Team photo.jpg'];
  assert.deepEqual(await page.$$eval('#slideGrid .slide-caption', (els) => els.map((e) => e.textContent)), want);
  await page.click('.step-tab[data-step="2"]');
  assert.deepEqual(await page.$$eval('#slideOrderList .order-num', (els) => els.map((e) => e.textContent)), want);
  await page.click('.step-tab[data-step="3"]');
  assert.deepEqual(await page.$$eval('.hotspot-slide-btn', (els) => els.map((e) => e.title)), want);
  // the export's file names stay as they were
  assert.deepEqual(await page.evaluate(() => window.velmora.course().slides.map((s) => s.name)),
    ['two_page_001.png', 'two_page_002.png', 'Team photo.jpg']);
  await page.evaluate(() => window.velmora.setLanguage('fr'));
  await page.click('.step-tab[data-step="2"]');
  assert.deepEqual(await page.$$eval('#slideOrderList .order-num', (els) => els.map((e) => e.textContent)),
    ['Page 1 de two', 'Page 2 de two', 'Team photo.jpg']);
  // the removal notice names the one slide it took out
  await page.click('.step-tab[data-step="1"]');
  await page.hover(card('s2'));
  await page.click(`${card('s2')} .slide-remove`);
  assert.equal(await page.textContent('#undoNotice span'), 'Diapositive «\u00a0Page 2 de two\u00a0» supprimée.');
  assert.deepEqual(page.errors, []);
  await page.close();
});
