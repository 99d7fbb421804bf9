// The project store in Chromium (IndexedDB back end): saving, reopening, damaged
// projects and the delete dialog's three paths. Seeded through the local-storage list of
// earlier versions, which the page moves into its database at start.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBuilder } from './browser.mjs';
import { project, storageWith, stored, pngDataUrl, hotspot } from './store-fixtures.mjs';

let env;
before(async () => { env = await launch(); });
after(async () => { await env?.close(); });

const MEMBERS = ['id', 'title', 'subtitle', 'slides', 'hotspots', 'transcripts', 'selectedAnimation',
  'createdAt', 'updatedAt', 'thumbnail', 'hasMp4Warning', 'exportSettings'];

const saveExit = (page) => page.click('.steps-actions >> text=Save & Exit');
const cards = (page) => page.locator('#dashboard .project-card');
const card = (page, id) => page.locator(`#dashboard .project-card[data-id="${id}"]`);
// Opens a card and waits until the editor shows its project (the record is read first).
const openCard = async (page, id) => {
  await card(page, id).locator('.project-title').click();
  await page.waitForFunction((pid) => !window.velmora.state.showingDashboard
    && window.velmora.state.currentProjectId === pid, id);
};
const dashboardShown = (page) => page.locator('#dashboard').isVisible();

async function waitDashboard(page) {
  await page.waitForFunction(() => window.velmora.state.showingDashboard && !window.velmora.state.savingInProgress);
}

test('an empty course stores nothing; a title-only course stores an empty record', async () => {
  const page = await openBuilder(env);
  await page.click('.new-project-btn');
  await saveExit(page);
  await waitDashboard(page);
  assert.deepEqual(await stored(page), []);
  assert.equal(await page.evaluate(() => window.velmora.state.currentProjectId), null);

  await page.click('.new-project-btn');
  await page.fill('#bookTitle', '  Fire drill  ');
  await page.fill('#bookSubtitle', ' Level 1 ');
  await saveExit(page);
  await waitDashboard(page);
  const [rec] = await stored(page);
  assert.deepEqual(Object.keys(rec), MEMBERS);
  assert.match(rec.id, /^proj_\d{13}$/);
  assert.equal(rec.title, 'Fire drill');
  assert.equal(rec.subtitle, 'Level 1');
  assert.deepEqual(rec.slides, []);
  assert.equal(rec.thumbnail, null);
  assert.equal(rec.hasMp4Warning, false);
  assert.equal(rec.selectedAnimation, 'curl');
  assert.match(rec.createdAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.equal(await cards(page).count(), 1);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('saving twice keeps id, createdAt and place and changes updatedAt', async () => {
  const a = project({ id: 'proj_1', title: 'A' });
  const b = project({ id: 'proj_2', title: 'B', createdAt: '2024-05-05T05:05:05.005Z' });
  const c = project({ id: 'proj_3', title: 'C' });
  const page = await openBuilder(env, { storage: storageWith(a, b, c) });
  await openCard(page, 'proj_2');
  await page.fill('#bookTitle', 'B edited');
  await saveExit(page);
  await waitDashboard(page);
  const first = await stored(page);
  assert.deepEqual(first.map((p) => p.id), ['proj_1', 'proj_2', 'proj_3']);
  assert.equal(first[1].title, 'B edited');
  assert.equal(first[1].createdAt, '2024-05-05T05:05:05.005Z');
  assert.notEqual(first[1].updatedAt, b.updatedAt);
  await page.waitForTimeout(5);
  await openCard(page, 'proj_2');
  await saveExit(page);
  await waitDashboard(page);
  const second = await stored(page);
  assert.deepEqual(second.map((p) => p.id), ['proj_1', 'proj_2', 'proj_3']);
  assert.equal(second[1].createdAt, '2024-05-05T05:05:05.005Z');
  assert.ok(second[1].updatedAt > first[1].updatedAt);
  assert.deepEqual(second[0], a);
  assert.deepEqual(second[2], c);

  // a new course gets an id on its first save and keeps it on the second
  await page.click('.new-project-btn');
  await page.fill('#bookTitle', 'D');
  await saveExit(page);
  await waitDashboard(page);
  const afterFirst = (await stored(page))[3];
  await openCard(page, afterFirst.id);
  await saveExit(page);
  await waitDashboard(page);
  const afterSecond = await stored(page);
  assert.equal(afterSecond.length, 4);
  assert.equal(afterSecond[3].id, afterFirst.id);
  assert.equal(afterSecond[3].createdAt, afterFirst.createdAt);
  await page.close();
});

test('the thumbnail is the first slide at 300 px width, JPEG', async () => {
  const tall = project({ id: 'proj_1', slideCount: 2, size: [100, 400] });
  const page = await openBuilder(env, { storage: storageWith(tall) });
  await openCard(page, 'proj_1');
  await saveExit(page);
  await waitDashboard(page);
  const [rec] = await stored(page);
  assert.match(rec.thumbnail, /^data:image\/jpeg;base64,/);
  const size = await page.evaluate((src) => new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve([img.naturalWidth, img.naturalHeight]);
    img.src = src;
  }), rec.thumbnail);
  assert.deepEqual(size, [300, 1200]);
  assert.equal(await page.locator('.project-card .project-thumb img').getAttribute('src'), rec.thumbnail);

  // a first slide that cannot be decoded gives no thumbnail, the save still happens
  const broken = project({ id: 'proj_2', title: 'Broken' });
  broken.slides[0].dataUrl = 'data:image/png;base64,AAAA';
  const page2 = await openBuilder(env, { storage: storageWith(broken) });
  await openCard(page2, 'proj_2');
  await saveExit(page2);
  await waitDashboard(page2);
  const [rec2] = await stored(page2);
  assert.equal(rec2.thumbnail, null);
  assert.notEqual(rec2.updatedAt, broken.updatedAt);
  await page.close();
  await page2.close();
});

test('opening restores the course at step 1 and raises the slide-id counter', async () => {
  const rec = project({
    id: 'proj_7', title: '', subtitle: 'Sub', slideIds: ['s2', 's7', 'x9'], selectedAnimation: 'zoom',
    hotspots: { s7: [hotspot({ x: 12.5, y: 80, type: 'quiz', question: 'Q?' })] },
  });
  delete rec.title;
  const page = await openBuilder(env, { storage: storageWith(rec) });
  await page.evaluate(() => { window.velmora.edit((c) => ({ ...c, slideIdCounter: 3 })); });
  await openCard(page, 'proj_7');
  const st = await page.evaluate(() => {
    const s = window.velmora.state;
    const c = window.velmora.course();
    return {
      slides: c.slides.map((x) => [x.id, x.file, x.image.blob.size > 30]), hotspots: c.hotspots,
      transcripts: c.transcripts, anim: c.transition, counter: c.slideIdCounter,
      step: s.currentStep, visited: [...s.visitedSteps], id: s.currentProjectId, pages: window.velmora.pages().length,
      videoFiles: c.videoFiles,
    };
  });
  assert.deepEqual(st.slides, [['s2', null, true], ['s7', null, true], ['x9', null, true]]);
  // the hotspot of a record made before hotspots had ids gets one from its slide and place
  assert.deepEqual(st.hotspots, { ...rec.hotspots, s7: [{ ...rec.hotspots.s7[0], id: 's7-1' }] });
  assert.deepEqual(st.transcripts, rec.transcripts);
  assert.equal(st.anim, 'zoom');
  assert.equal(st.counter, 7);
  assert.equal(st.step, 1);
  assert.deepEqual(st.visited, [1]);
  assert.equal(st.id, 'proj_7');
  assert.equal(st.pages, 3);
  assert.deepEqual(st.videoFiles, {});
  assert.equal(await page.inputValue('#bookTitle'), '');
  assert.equal(await page.inputValue('#bookSubtitle'), 'Sub');
  assert.equal(await page.inputValue('#animSelect'), 'zoom');
  assert.equal(await page.locator('#step1').isVisible(), true);
  assert.equal(await page.locator('.step-tab.completed').count(), 0);
  assert.equal(await page.locator('.step-tab.active').getAttribute('data-step'), '1');
  assert.equal(await page.isDisabled('#exportBtn'), true, 'no title: export stays disabled');
  assert.equal(await dashboardShown(page), false);

  // a project opened after visiting step 4 of another starts again at step 1
  await page.click('.step-tab[data-step="4"]');
  await saveExit(page);
  await waitDashboard(page);
  const saved = (await stored(page)).find((r) => r.id === 'proj_7');
  assert.deepEqual(saved.hotspots.s7.map((h) => h.id), ['s7-1'], 'the save stores the id');
  await openCard(page, 'proj_7');
  assert.equal(await page.locator('.step-tab.active').getAttribute('data-step'), '1');
  assert.equal(await page.locator('.step-tab.completed').count(), 0);
  assert.equal(await page.inputValue('#bookTitle'), 'Untitled');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The images of a saved project come back with its record: a removal, its undo and a save
// made at once neither lose one nor store a slide without it.
test('a reopened project gets every image back, also through a removal, its undo and a save made at once', async () => {
  const page = await openBuilder(env);
  const urls = [[200, 80, 40], [20, 160, 90], [60, 60, 220]].map((rgb) => pngDataUrl(64, 48, rgb));
  await page.click('.new-project-btn');
  const id = await page.evaluate(async (list) => {
    list.forEach((dataUrl, i) => window.velmora.appendSlide({ name: `p${i + 1}.png`, image: window.velmora.imageOf(dataUrl) }));
    window.velmora.edit((c, ops) => ops.setFields(c, { title: 'Blobs' }));
    if (!await window.velmora.saveAndStay()) throw new Error('not saved');
    const pid = window.velmora.state.currentProjectId;
    window.velmora.discardAndExit();
    return pid;
  }, urls);
  const after = await page.evaluate(async (pid) => {
    await window.velmora.loadProject(pid);
    const shown = window.velmora.course().slides.length;
    window.velmora.removeSlide(1);
    const saved = await window.velmora.saveAndStay();
    window.velmora.undoRemoval();
    return { shown, saved, images: await Promise.all(window.velmora.course().slides.map((s) => window.velmora.imageDataUrl(s.image))) };
  }, id);
  assert.equal(after.shown, 3);
  assert.equal(after.saved, true);
  assert.deepEqual(after.images, urls);
  const [rec] = await stored(page);
  assert.deepEqual(rec.slides.map((s) => s.dataUrl), [urls[0], urls[2]]);
  // and the full-size places show them
  await page.evaluate(() => window.velmora.switchStep(3));
  await page.click('#hotspotSlideSelect .hotspot-slide-btn >> nth=1');
  const shown = await page.evaluate(async () => {
    const src = document.getElementById('hotspotImg').getAttribute('src');
    const blob = await (await fetch(src)).blob();
    return [src.slice(0, 5), await window.velmora.imageDataUrl({ blob })];
  });
  assert.deepEqual(shown, ['blob:', urls[1]]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a project with MP4 hotspots reminds the author half a second after opening', async () => {
  const rec = project({
    id: 'proj_1', hasMp4Warning: true,
    hotspots: { s1: [hotspot({ videoType: 'mp4', videoSrc: 'intro.mp4' })] },
  });
  const page = await openBuilder(env, { storage: storageWith(rec) });
  let shownAt = 0;
  let message = '';
  page.on('dialog', (d) => { shownAt = Date.now(); message = d.message(); d.accept(); });
  const clickedAt = Date.now();
  await openCard(page, 'proj_1');
  assert.equal(await page.locator('#step1').isVisible(), true, 'the editor shows before the reminder');
  await page.waitForTimeout(900);
  assert.equal(message, 'Note: This project has MP4 video hotspots. The video files could not be saved locally — you will need to re-select them in the hotspot editor.');
  assert.ok(shownAt - clickedAt >= 450, `reminder after ${shownAt - clickedAt} ms`);
  assert.deepEqual(await page.evaluate(() => window.velmora.course().videoFiles), {});

  // the flag is stored again from the hotspots, not carried over
  await saveExit(page);
  await waitDashboard(page);
  assert.equal((await stored(page))[0].hasMp4Warning, true);
  await page.close();
});

test('a project not listed is not found; one whose record is gone is marked damaged and not opened', async () => {
  const page = await openBuilder(env, { storage: storageWith(project({ id: 'proj_1', title: 'Gone' }), project({ id: 'proj_2' })) });
  const messages = [];
  page.on('dialog', (d) => { messages.push(d.message()); d.accept(); });
  await page.evaluate(() => window.velmora.loadProject('proj_404'));
  assert.deepEqual(messages, ['Project not found.']);

  // the record leaves the database behind the page's back; its summary stays listed
  await page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open('velmora');
    request.onsuccess = () => {
      const tx = request.result.transaction('records', 'readwrite');
      tx.objectStore('records').delete('proj_1');
      tx.oncomplete = () => { request.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  }));
  await card(page, 'proj_1').locator('.project-title').click();
  await page.waitForFunction(() => document.querySelector('#dashboard .project-card.damaged'));
  assert.deepEqual(messages.slice(1), ['This project is damaged and cannot be opened. (the project is missing from the browser storage)']);
  assert.equal(await dashboardShown(page), true);
  assert.equal(await page.evaluate(() => window.velmora.state.currentProjectId), null);
  assert.equal(await card(page, 'proj_1').locator('.project-damaged').textContent(), 'Damaged — cannot be opened');
  assert.equal(await card(page, 'proj_2').locator('.project-damaged').count(), 0);

  // after a reload the damage is found without opening; the others still open and it can be deleted
  await page.reload();
  await page.waitForFunction(() => document.querySelector('#dashboard .project-card.damaged'));
  assert.deepEqual(await page.locator('#dashboard .project-card.damaged').evaluateAll((els) => els.map((e) => e.dataset.id)), ['proj_1']);
  await card(page, 'proj_1').hover();
  await card(page, 'proj_1').locator('.project-delete').click();
  await page.click('#deleteProjectModal .btn-danger');
  assert.deepEqual((await stored(page)).map((p) => p.id), ['proj_2']);
  await openCard(page, 'proj_2');
  await page.waitForSelector('#step1', { state: 'visible' });
  assert.equal(await page.evaluate(() => window.velmora.course().slides.length), 3);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Discard after editing leaves the stored project as it was', async () => {
  const rec = project({ id: 'proj_1', hotspots: { s1: [hotspot({ label: 'keep' })] } });
  const page = await openBuilder(env, { storage: storageWith(rec) });
  await openCard(page, 'proj_1');
  await page.fill('#bookTitle', 'Changed');
  await page.evaluate(() => window.velmora.edit((c, ops) => ({
    ...ops.placeHotspot(ops.updateHotspot(c, 's1', 0, { label: 'edited' }), 's1', 1, 1),
    transcripts: { ...c.transcripts, s2: 'edited' },
  })));
  await page.click('#backToDashBtn');
  await page.click('#backModal >> text=Discard');
  await waitDashboard(page);
  assert.deepEqual(await stored(page), [rec]);
  assert.equal(await page.evaluate(() => window.velmora.state.currentProjectId), null);
  await page.close();
});

test('trash, cancel, open another, Delete in the steps bar: only the open project goes', async () => {
  const a = project({ id: 'proj_1', title: 'A' });
  const b = project({ id: 'proj_2', title: 'B' });
  const page = await openBuilder(env, { storage: storageWith(a, b) });
  await card(page, 'proj_1').hover();
  await card(page, 'proj_1').locator('.project-delete').click();
  assert.equal(await page.locator('#deleteProjectModal').getAttribute('class'), 'modal-overlay open');
  await page.click('#deleteProjectModal >> text=Cancel');
  assert.equal(await page.evaluate(() => window.velmora.state.pendingDeleteProjectId), null);
  await openCard(page, 'proj_2');
  await page.click('.steps-actions >> text=Delete');
  await page.click('#deleteProjectModal .btn-danger');
  await waitDashboard(page);
  assert.deepEqual((await stored(page)).map((p) => p.id), ['proj_1']);
  const st = await page.evaluate(() => ({
    id: window.velmora.state.currentProjectId, slides: window.velmora.course().slides.length,
    title: document.getElementById('bookTitle').value,
  }));
  assert.deepEqual(st, { id: null, slides: 0, title: '' });
  assert.equal(await cards(page).count(), 1);
  assert.equal(await page.locator('#deleteProjectModal.open').count(), 0);
  await page.close();
});

test('deleting on the dashboard the project still loaded also clears the editor', async () => {
  const a = project({ id: 'proj_1', title: 'A' });
  const b = project({ id: 'proj_2', title: 'B' });
  const page = await openBuilder(env, { storage: storageWith(a, b) });
  // deleting another project leaves the loaded one alone
  await openCard(page, 'proj_1');
  await saveExit(page);
  await waitDashboard(page);
  await card(page, 'proj_2').hover();
  await card(page, 'proj_2').locator('.project-delete').click();
  await page.click('#deleteProjectModal .btn-danger');
  assert.equal(await page.evaluate(() => window.velmora.state.currentProjectId), 'proj_1');
  assert.equal(await page.evaluate(() => window.velmora.course().slides.length), 3);

  await card(page, 'proj_1').hover();
  await card(page, 'proj_1').locator('.project-delete').click();
  await page.click('#deleteProjectModal .btn-danger');
  assert.deepEqual(await stored(page), []);
  const st = await page.evaluate(() => ({
    id: window.velmora.state.currentProjectId, slides: window.velmora.course().slides.length,
    title: document.getElementById('bookTitle').value, pending: window.velmora.state.pendingDeleteProjectId,
  }));
  assert.deepEqual(st, { id: null, slides: 0, title: '', pending: null });
  assert.equal(await page.locator('#dashboard .empty-state').isVisible(), true);
  await page.close();
});

test('Delete in the steps bar for a never-saved course changes nothing', async () => {
  const a = project({ id: 'proj_1', title: 'A' });
  const page = await openBuilder(env, { storage: storageWith(a) });
  await page.click('.new-project-btn');
  await page.fill('#bookTitle', 'Draft');
  await page.click('.steps-actions >> text=Delete');
  assert.equal(await page.locator('#deleteProjectText').textContent(),
    'Are you sure you want to delete “Draft”? This action cannot be undone.');
  await page.click('#deleteProjectModal .btn-danger');
  assert.equal(await page.locator('#deleteProjectModal.open').count(), 0);
  assert.equal(await page.inputValue('#bookTitle'), 'Draft');
  assert.equal(await dashboardShown(page), false);
  assert.deepEqual(await stored(page), [a]);
  await page.close();
});

test('a double Save & Exit saves once; an unparsable local-storage list reads as empty and is kept', async () => {
  const page = await openBuilder(env, { storage: { velmora_projects: 'not json' } });
  assert.equal(await page.locator('#dashboard .empty-state').isVisible(), true);
  await page.click('.new-project-btn');
  await page.fill('#bookTitle', 'Once');
  await page.evaluate((src) => {
    window.velmora.appendSlide({ name: 'a.png', image: window.velmora.imageOf(src) });
    window.projectWrites = 0;
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      if (this.name === 'records') window.projectWrites += 1;
      return put.apply(this, args);
    };
    window.velmora.saveAndExit();
    window.velmora.saveAndExit();
  }, pngDataUrl(320, 180));
  await waitDashboard(page);
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => window.projectWrites), 1);
  const list = await stored(page);
  assert.equal(list.length, 1);
  assert.equal(list[0].title, 'Once');
  assert.equal(await page.evaluate(() => localStorage.getItem('velmora_projects')), 'not json');
  await page.close();
});
