// Recovery after the page ends without saving (a reload stands for a crash): the edits
// of the open course come back at the next start when the author says so, and go when
// the author discards them, saves, or leaves without saving.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBuilder } from './browser.mjs';
import { newCourse, addSlides, fixture, asFile } from './authoring-helpers.mjs';

let env;
before(async () => { env = await launch(); });
after(async () => { await env?.close(); });

// The title of the course in the recovery journal, or null when there is none.
const journalTitle = (page) => page.evaluate(async () => {
  const db = await new Promise((resolve) => { const r = indexedDB.open('velmora-recovery'); r.onsuccess = () => resolve(r.result); });
  const entry = await new Promise((resolve) => {
    const r = db.transaction('journal').objectStore('journal').get('open');
    r.onsuccess = () => resolve(r.result);
  });
  db.close();
  return entry ? entry.record.title : null;
});
async function journalled(page) {
  for (let i = 0; i < 50 && await journalTitle(page) === null; i++) await new Promise((r) => setTimeout(r, 200));
  return journalTitle(page);
}

const question = (page) => page.waitForSelector('#recoveryDialog[open]', { timeout: 10000 });
const questionShown = (page) => page.evaluate(() => document.getElementById('recoveryDialog').open);
const settle = (page) => page.evaluate(() => new Promise((r) => setTimeout(r, 500)));

test('unsaved edits come back after the page ends, with their slides, text and order', async () => {
  const page = await openBuilder(env);
  await newCourse(page, 'Fire drill');
  await addSlides(page, [asFile(fixture('slide-600x300.png'), 'slide.png', 'image/png'), asFile(fixture('photo.jpg'), 'photo.jpg', 'image/jpeg')], 2);
  await page.focus('#slideGrid .slide-card[data-idx="1"]');
  await page.keyboard.press('Alt+ArrowLeft');
  await page.waitForFunction(() => window.velmora.course().slides[0].name === 'photo.jpg');
  const before = await page.evaluate(() => window.velmora.course().slides.map((s) => [s.name, s.image.crc, s.image.type]));
  assert.equal(await journalled(page), 'Fire drill');

  await page.reload();
  await question(page);
  assert.match(await page.textContent('#recoveryText'), /Fire drill/);
  // Escape does not answer the question
  await page.keyboard.press('Escape');
  assert.equal(await questionShown(page), true);
  await page.click('#recoveryOpenBtn');
  await page.waitForFunction(() => !window.velmora.state.showingDashboard);
  assert.equal(await page.inputValue('#bookTitle'), 'Fire drill');
  assert.deepEqual(await page.evaluate(() => window.velmora.course().slides.map((s) => [s.name, s.image.crc, s.image.type])), before);
  assert.equal(await page.evaluate(() => window.velmora.hasUnsavedChanges()), true, 'the recovered course is not yet saved');

  // saved: the journal goes, and the next start asks nothing
  assert.equal(await page.evaluate(() => window.velmora.saveAndStay()), true);
  await page.reload();
  await page.waitForFunction(() => document.querySelector('#dashboard .project-card') !== null);
  await settle(page);
  assert.equal(await questionShown(page), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('discarded edits do not come back; leaving without saving discards the journal too', async () => {
  const page = await openBuilder(env);
  await newCourse(page, 'Scratch');
  await addSlides(page, [fixture('slide-600x300.png')], 1);
  await journalled(page);
  await page.reload();
  await question(page);
  await page.click('#recoveryDiscardBtn');
  await page.waitForFunction(() => !document.getElementById('recoveryDialog').open);
  assert.equal(await page.evaluate(() => window.velmora.state.showingDashboard), true);
  await page.reload();
  await page.waitForFunction(() => document.querySelector('#dashboard .dash-loading') === null);
  await settle(page);
  assert.equal(await questionShown(page), false);

  // edited, then left through Discard: nothing to recover
  await newCourse(page, 'Left behind');
  await journalled(page);
  await page.evaluate(() => window.velmora.discardAndExit());
  await settle(page);
  await page.reload();
  await page.waitForFunction(() => document.querySelector('#dashboard .dash-loading') === null);
  await settle(page);
  assert.equal(await questionShown(page), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});
