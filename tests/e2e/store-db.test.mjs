// The browser back end in Chromium: a course far larger than local storage holds saves
// and reopens, the local-storage list of earlier versions moves into the database once,
// and only the browser's quota error shows the storage-full banner.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBuilder } from './browser.mjs';
import { project, storageWith, stored, pngDataUrl, hotspot } from './store-fixtures.mjs';
import { crc32 } from '../../page/src/formats/crc32.js';

let env;
before(async () => { env = await launch(); });
after(async () => { await env?.close(); });

const saveExit = (page) => page.click('.steps-actions >> text=Save & Exit');
const card = (page, id) => page.locator(`#dashboard .project-card[data-id="${id}"]`);
const titles = (page) => page.locator('#dashboard .project-title').allTextContents();

async function waitDashboard(page) {
  await page.waitForFunction(() => window.velmora.state.showingDashboard && !window.velmora.state.savingInProgress);
}

// A test double of a refusing database: put throws the error named in the page's
// `__refusal` or local-storage entry `refusal` (a full storage raises QuotaExceededError), as long as one is named. Every
// other call reaches the real IndexedDB.
function refusingPuts() {
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    const name = window.__refusal ?? localStorage.getItem('refusal');
    if (name) throw new DOMException('the test says no', name);
    return put.apply(this, args);
  };
}

test('a 100-slide course of about 20 MB saves and reopens whole', async () => {
  const page = await openBuilder(env);
  await page.click('.new-project-btn');
  await page.fill('#bookTitle', 'Hundred');
  // noise compresses badly: each slide is a PNG of about 200 KB
  const sizes = await page.evaluate(() => {
    const v = window.velmora;
    const c = document.createElement('canvas');
    c.width = 400; c.height = 300;
    const g = c.getContext('2d');
    const pixels = g.createImageData(400, 300);
    let seed = 7;
    for (let i = 0; i < 100; i++) {
      for (let k = 0; k < pixels.data.length; k++) {
        seed = (seed * 1103515245 + 12345) & 0x7fffffff;
        pixels.data[k] = k % 4 === 3 ? 255 : (seed >> 16) & 255;
      }
      g.putImageData(pixels, 0, 0);
      v.appendSlide({ name: `page_${i + 1}.png`, image: v.imageOf(c.toDataURL('image/png')) }, `text ${i + 1}`);
    }
    v.edit((course) => ({ ...course, hotspots: { ...course.hotspots,
      s50: [...course.hotspots.s50, { x: 25, y: 75, label: 'Half way', type: 'text', textContent: 'Fifty' }] } }));
    return v.course().slides.map(({ image: m }) => [m.blob.size, m.crc, m.width, m.height]);
  });
  const total = sizes.reduce((a, [bytes]) => a + bytes, 0);
  assert.ok(total > 11e6, `${total} bytes of images`);
  await saveExit(page);
  await waitDashboard(page);
  assert.equal(await page.locator('#saveFailure').count(), 0);
  assert.equal(await page.locator('#storageWarning').count(), 0);

  await page.reload();
  const id = await page.locator('#dashboard .project-card').getAttribute('data-id');
  assert.equal(await card(page, id).locator('.project-meta').textContent(), '100 slides \u00b7 edited < 1m');
  await card(page, id).locator('.project-title').click();
  await page.waitForSelector('#step1', { state: 'visible' });
  const opened = await page.evaluate(async () => {
    const s = window.velmora.course();
    return { sizes: s.slides.map(({ image: m }) => [m.blob.size, m.crc, m.width, m.height]), ids: s.slides.map((x) => x.id), hotspot: s.hotspots.s50[0],
      transcript: s.transcripts.s100, counter: s.slideIdCounter };
  });
  assert.deepEqual(opened.sizes, sizes);
  assert.deepEqual(opened.ids, Array.from({ length: 100 }, (_, i) => `s${i + 1}`));
  // stored without an id, as earlier records were: it gets one from its slide and place
  assert.deepEqual(opened.hotspot, { x: 25, y: 75, label: 'Half way', type: 'text', textContent: 'Fifty', id: 's50-1' });
  assert.equal(opened.transcript, 'text 100');
  assert.equal(opened.counter, 100);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the local-storage list of earlier versions moves into the database once, and stays until the move succeeded', async () => {
  const a = project({ id: 'proj_1', title: 'A', updatedAt: '2025-01-01T10:00:00.000Z' });
  const b = project({ id: 'proj_2', title: 'B', updatedAt: '2025-01-02T10:00:00.000Z',
    hotspots: { s2: [hotspot({ label: 'kept' })] } });
  const page = await openBuilder(env, { storage: { ...storageWith(a, b), refusal: 'QuotaExceededError' }, before: refusingPuts });
  page.on('dialog', (d) => d.accept());
  // the move is refused: the list stays where it was and the banner tells why
  await page.waitForSelector('#storageWarning');
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('velmora_projects'))).length, 2);
  assert.deepEqual(await stored(page), []);

  await page.evaluate(() => localStorage.removeItem('refusal'));
  await page.reload();
  await page.waitForSelector('#dashboard .project-card');
  assert.deepEqual(await titles(page), ['B', 'A'], 'newest edited first');
  assert.equal(await page.evaluate(() => localStorage.getItem('velmora_projects')), null);
  assert.deepEqual(await stored(page), [a, b]);

  // a later start moves nothing again: a project deleted since stays deleted
  await card(page, 'proj_1').hover();
  await card(page, 'proj_1').locator('.project-delete').click();
  await page.click('#deleteProjectModal .btn-danger');
  await page.reload();
  await page.waitForSelector('#dashboard .project-card');
  assert.deepEqual(await titles(page), ['B']);
  await card(page, 'proj_2').locator('.project-title').click();
  await page.waitForSelector('#step1', { state: 'visible' });
  assert.equal(await page.evaluate(() => window.velmora.course().hotspots.s2[0].label), 'kept');
  assert.deepEqual(await stored(page), [b]);
  await page.close();
});

// Records written by the version that kept each image as a bare Blob beside the head of
// its data URL (and its CRC where known) open with every image, and the next save stores
// the image values.
test('a record of the earlier Blob form opens whole and is saved in the current form', async () => {
  const urls = [pngDataUrl(64, 48, [200, 80, 40]), pngDataUrl(32, 24, [20, 160, 90])];
  const bytes = urls.map((u) => Buffer.from(u.split(',')[1], 'base64'));
  const rec = project({ id: 'proj_9', title: 'Blobs', slideCount: 2 });
  const page = await openBuilder(env);
  await page.evaluate(async ([record, list, crc]) => {
    await window.velmora.storeReady();
    const slides = await Promise.all(record.slides.map(async ({ dataUrl, ...slide }, i) => ({
      ...slide, image: await (await fetch(list[i])).blob(), dataUrlHead: 'data:image/png;base64,',
      ...(i === 0 ? { imageCrc: crc } : {}),
    })));
    const db = await new Promise((resolve, reject) => {
      const request = indexedDB.open('velmora');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const tx = db.transaction(['summaries', 'records'], 'readwrite');
    tx.objectStore('records').put({ ...record, slides });
    tx.objectStore('summaries').put({ id: record.id, title: record.title, subtitle: '', slideCount: 2,
      createdAt: record.createdAt, updatedAt: record.updatedAt, thumbnail: null, place: 0 });
    await new Promise((resolve) => { tx.oncomplete = resolve; });
    db.close();
  }, [rec, urls, crc32(bytes[0])]);
  await page.reload();
  await card(page, 'proj_9').locator('.project-title').click();
  await page.waitForSelector('#step1', { state: 'visible' });
  const opened = await page.evaluate(() => Promise.all(window.velmora.course().slides.map(async ({ image }) => [
    await window.velmora.imageDataUrl(image), image.type, image.crc, image.width, image.height])));
  assert.deepEqual(opened, [[urls[0], 'image/png', crc32(bytes[0]), 64, 48], [urls[1], 'image/png', crc32(bytes[1]), 32, 24]]);
  await page.fill('#bookTitle', 'Blobs again');
  await saveExit(page);
  await waitDashboard(page);
  const [again] = await stored(page);
  assert.deepEqual(again.slides.map((sl) => sl.dataUrl), urls);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a refused save keeps the course open; only the quota error shows the storage-full banner', async () => {
  const cases = [
    ['QuotaExceededError', 1, 'the disk is full'],
    ['UnknownError', 0, 'the test says no'],
  ];
  for (const [refusal, banners, told] of cases) {
    const a = project({ id: 'proj_1', title: 'Stored title' });
    const page = await openBuilder(env, { storage: storageWith(a), before: refusingPuts });
    await card(page, 'proj_1').locator('.project-title').click();
    await page.waitForSelector('#step1', { state: 'visible' });
    await page.evaluate((name) => { window.__refusal = name; }, refusal);
    await page.fill('#bookTitle', 'A changed title');
    await saveExit(page);
    await page.waitForSelector('#saveFailure');
    await page.waitForFunction(() => !window.velmora.state.savingInProgress);
    assert.equal(await page.locator('#storageWarning').count(), banners, refusal);
    assert.ok((await page.locator('#saveFailure').textContent()).includes(told), refusal);
    assert.equal(await page.locator('#step1').isVisible(), true, `${refusal}: the editor stays open`);
    assert.equal(await page.inputValue('#bookTitle'), 'A changed title');
    assert.deepEqual(await stored(page), [a]);
    if (banners === 0) {
      await page.close();
      continue;
    }
    // a second refusal while the banner is up adds no second banner
    await saveExit(page);
    await page.waitForFunction(() => !window.velmora.state.savingInProgress);
    assert.equal(await page.locator('#storageWarning').count(), 1);
    // leaving without saving shows the project as last stored; a new project that does not fit is not listed
    await page.click('.storage-warning-close');
    await page.evaluate(() => window.velmora.discardAndExit());
    await waitDashboard(page);
    assert.deepEqual(await titles(page), ['Stored title']);
    await page.click('.new-project-btn');
    await page.evaluate((src) => window.velmora.appendSlide({ name: 'big.png', image: window.velmora.imageOf(src) }, ''), pngDataUrl(64, 64));
    await saveExit(page);
    await page.waitForFunction(() => !window.velmora.state.savingInProgress);
    await page.evaluate(() => window.velmora.discardAndExit());
    await waitDashboard(page);
    assert.deepEqual(await titles(page), ['Stored title']);
    assert.equal(await page.locator('#storageWarning').count(), 1, 'the banner shows again');
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});
