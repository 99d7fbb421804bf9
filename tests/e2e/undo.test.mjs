// Undo and redo of the author's edits in the Builder, with the keyboard: every kind of
// edit goes back step by step to the record it started from and forward again to the
// same record, and the fields that hold their own values show the record's.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBuilder } from './browser.mjs';
import { fixture, asFile, newCourse, addSlides } from './authoring-helpers.mjs';

let env;
before(async () => { env = await launch(); });
after(async () => { await env?.close(); });

const png = (name) => asFile(fixture('slide-600x300.png'), name, 'image/png');

// The record as it can be compared: every member, the slides by id and name (their
// images never change here; the small images arrive by themselves), but the slide
// counter, which undo never lowers so that no slide id is handed out twice.
const record = (page) => page.evaluate(() => {
  const { slideIdCounter, ...c } = window.velmora.course();
  return JSON.stringify({ ...c, slides: c.slides.map((s) => `${s.id}:${s.name}`), videoFiles: Object.keys(c.videoFiles) }, null, 1);
});
const shown = (page) => page.evaluate(() => ({
  title: document.getElementById('bookTitle').value,
  subtitle: document.getElementById('bookSubtitle').value,
  transition: document.getElementById('animSelect').value,
  packageFor: document.getElementById('packageFor').value,
  grid: [...document.querySelectorAll('#slideGrid .slide-card')].map((c) => c.dataset.id).join(' '),
}));
const fromRecord = (page) => page.evaluate(() => {
  const c = window.velmora.course();
  return {
    title: c.title, subtitle: c.subtitle, transition: c.transition, packageFor: c.exportSettings.packageFor,
    grid: c.slides.map((s) => s.id).join(' '),
  };
});

test('twenty mixed edits are undone one by one to the first record and redone to the last', async () => {
  const page = await openBuilder(env);
  await newCourse(page, 'Start');
  await addSlides(page, [png('a.png'), png('b.png'), png('c.png')], 3);
  const first = await record(page);
  const undos = await page.evaluate(() => {
    let n = 0;
    while (window.velmora.canUndo()) { window.velmora.undo(); n++; }
    for (let i = 0; i < n; i++) window.velmora.redo();
    return n;
  });
  assert.equal(await record(page), first, 'undo and redo of the set-up lead back to it');

  const edits = [
    // typing, a pause, more typing in another field
    async () => { await page.fill('#bookTitle', 'Safety first'); },
    async () => { await page.fill('#bookSubtitle', 'For new staff'); },
    async () => { await page.focus('#slideGrid .slide-card[data-idx="0"]'); await page.keyboard.press('Alt+ArrowRight'); },
    async () => { await page.keyboard.press('Alt+ArrowRight'); },
    async () => { await page.click('.step-tab[data-step="4"]'); await page.selectOption('#animSelect', 'fade'); await page.click('.step-tab[data-step="1"]'); },
    async () => { await addSlides(page, [png('d.png')], 4); },
    async () => { await page.hover('.slide-card[data-idx="1"]'); await page.click('.slide-card[data-idx="1"] .slide-remove'); },
    async () => { await page.click('.step-tab[data-step="3"]'); await page.click('.hotspot-slide-btn >> nth=0'); },
    async () => {
      const box = await page.locator('#hotspotImg').boundingBox();
      await page.mouse.click(box.x + box.width / 3, box.y + box.height / 3);
      await page.fill('#modalLabel', 'Watch');
      await page.fill('#modalVideoSrc', 'https://youtu.be/aqz-KE-bpKQ');
      await page.click('#hotspotModal >> text=Save');
    },
    async () => {
      const box = await page.locator('#hotspotImg').boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await page.fill('#modalLabel', 'Read');
      await page.click('#typeTextBtn');
      await page.fill('#modalTextContent', 'Hello');
      await page.click('#hotspotModal >> text=Save');
    },
    // placed and cancelled: no edit
    async () => {
      const box = await page.locator('#hotspotImg').boundingBox();
      await page.mouse.click(box.x + box.width * 0.8, box.y + box.height * 0.8);
      await page.click('#hotspotModal >> text=Cancel');
    },
    async () => { await page.click('.hotspot-list-item >> nth=0 >> text=Edit'); await page.fill('#modalLabel', 'Watch this'); await page.click('#hotspotModal >> text=Save'); },
    async () => { await page.click('.hotspot-list-item >> nth=1 >> [data-action="delete-hotspot"]'); },
    async () => { await page.click('.step-tab[data-step="5"]'); await page.selectOption('#packageFor', 'cmi5'); },
    async () => { await page.selectOption('#packageFor', 'scorm2004'); },
    async () => { await page.click('.step-tab[data-step="1"]'); await page.fill('#bookTitle', 'Safety first, always'); },
    async () => { await page.focus('#slideGrid .slide-card[data-idx="2"]'); await page.keyboard.press('Alt+ArrowLeft'); },
    async () => { await page.hover('.slide-card[data-idx="0"]'); await page.click('.slide-card[data-idx="0"] .slide-remove'); },
    async () => { await page.click('#undoNotice >> text=Undo'); },
    async () => { await page.click('.step-tab[data-step="4"]'); await page.selectOption('#animSelect', 'zoom'); },
  ];
  const records = [await record(page)];
  const depths = [await page.evaluate(() => window.velmora.undoDepth())];
  for (const run of edits) {
    await run();
    // a pause longer than typing's, so that each edit is a step of its own
    await page.waitForTimeout(1600);
    records.push(await record(page));
    depths.push(await page.evaluate(() => window.velmora.undoDepth()));
  }
  await page.click('.step-tab[data-step="1"]');
  await page.locator('body').click({ position: { x: 5, y: 5 } });
  const last = records[records.length - 1];
  const distinct = records.filter((r, i) => i === 0 || r !== records[i - 1]);
  assert.equal(distinct.length, records.length - 2, 'two steps change nothing: the step 3 visit and the cancelled hotspot');
  // one undo step per edit that changed something
  assert.deepEqual(depths.map((d) => d - depths[0]).filter((d, i) => i === 0 || d !== depths[i - 1] - depths[0]),
    distinct.map((_, i) => i));
  for (let i = distinct.length - 2; i >= 0; i--) {
    await page.keyboard.press('Control+z');
    assert.equal(await record(page), distinct[i], `undo back to record ${i}`);
    assert.deepEqual(await shown(page), await fromRecord(page), `the fields show record ${i}`);
  }
  for (let i = 1; i < distinct.length; i++) {
    await page.keyboard.press('Control+Shift+z');
    assert.equal(await record(page), distinct[i], `redo to record ${i}`);
  }
  assert.equal(await record(page), last);
  assert.deepEqual(await shown(page), await fromRecord(page));
  assert.equal(await page.evaluate(() => window.velmora.hasUnsavedChanges()), true);
  assert.ok(undos > 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a save keeps the history; another course starts a new one', async () => {
  const page = await openBuilder(env);
  await newCourse(page, 'Kept');
  await addSlides(page, [png('a.png'), png('b.png')], 2);
  await page.waitForTimeout(1600);
  await page.fill('#bookTitle', 'Kept and saved');
  assert.equal(await page.evaluate(() => window.velmora.saveAndStay()), true);
  await page.locator('body').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('Control+z');
  assert.equal(await page.inputValue('#bookTitle'), 'Kept');
  assert.equal(await page.evaluate(() => window.velmora.hasUnsavedChanges()), true);
  await page.evaluate(() => window.velmora.newProject());
  assert.equal(await page.evaluate(() => window.velmora.canUndo()), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});
