// Files that cannot become slides: bytes that are not a JPEG or PNG image, images and
// pages beyond what the browser can decode or draw, documents without pages. Each adds
// nothing and names the file in an error that stays readable for its 5000 ms.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, basename } from 'node:path';
import { PDFDocument } from 'pdf-lib';
import { launch, openBuilder, tempDir } from './browser.mjs';
import { writePdf, encryptPdf } from '../fixtures/make-pdf.mjs';
import { pngHeaderOnly } from '../fixtures/png.mjs';
import {
  fixture, asFile, newCourse, chooseFiles, conversionResult, courseSummary, slideCount,
  importNotices, noticesSeen, watchNotices, noticeLifetimes,
} from './authoring-helpers.mjs';

let env;
let dir;
const pdf = {};

before(async () => {
  dir = tempDir('refusals-');
  pdf.one = await writePdf(join(dir, 'one.pdf'), [['one']]);
  pdf.locked = encryptPdf(pdf.one, join(dir, 'locked.pdf'));
  pdf.huge = await writePdf(join(dir, 'poster.pdf'), [['A page of 200 inches']], { width: 14400, height: 14400 });
  pdf.empty = join(dir, 'no-pages.pdf');
  writeFileSync(pdf.empty, await (await PDFDocument.create()).save({ addDefaultPage: false }));
  env = await launch();
});

after(async () => {
  await env?.close();
});

const png = readFileSync(fixture('slide-b.png'));
// a PDF as a buffer, so that it can be chosen together with files made in memory
const asPdf = (path) => asFile(path, basename(path), 'application/pdf');
const unreadable = (name) => `Error: “${name}” is not a JPEG or PNG image that can be opened. Nothing was added.`;

test('bytes that do not decode as JPEG or PNG add nothing and name the file; a JPEG named .png is taken', async () => {
  const page = await openBuilder(env);
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  await newCourse(page);
  await watchNotices(page);
  await chooseFiles(page, [
    { name: 'fake.png', mimeType: 'image/png', buffer: Buffer.from('not an image\n') },
    { name: 'empty.png', mimeType: 'image/png', buffer: Buffer.alloc(0) },
    // a real PNG header (signature and IHDR) followed by garbage
    { name: 'garbage body.png', mimeType: 'image/png', buffer: Buffer.concat([png.subarray(0, 33), Buffer.alloc(400, 0x5a)]) },
    { name: 'gif inside.jpg', mimeType: 'image/jpeg', buffer: readFileSync(fixture('dot.gif')) },
    { name: '<b>tag</b>.png', mimeType: 'image/png', buffer: Buffer.from('<b>') },
    asFile(fixture('photo.jpg'), 'photo.png', 'image/png'),
  ]);
  const notices = await noticesSeen(page, 5);
  assert.deepEqual(notices.sort(), ['fake.png', 'empty.png', 'garbage body.png', 'gif inside.jpg', '<b>tag</b>.png'].map(unreadable).sort());
  await page.waitForFunction(() => window.velmora.course().slides.length === 1);
  await page.waitForTimeout(300);
  const slides = await page.evaluate(() => Promise.all(window.velmora.course().slides.map(async (s) => [s.name, await window.velmora.imageDataUrl(s.image)])));
  // the JPEG keeps its bytes and is labelled as what it is
  assert.deepEqual(slides, [['photo.png', 'data:image/jpeg;base64,' + readFileSync(fixture('photo.jpg')).toString('base64')]]);
  assert.equal(await page.locator('#slideGrid .slide-card').count(), 1);
  assert.deepEqual(dialogs, []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('an error stays on screen for 5000 ms while another import finishes', async () => {
  const cases = [
    [{ name: 'fake.png', mimeType: 'image/png', buffer: Buffer.from('not an image\n') }, unreadable('fake.png')],
    [asPdf(pdf.locked), 'Error: Could not process “locked.pdf”. It may be corrupted or password-protected.'],
  ];
  for (const [bad, text] of cases) {
    const page = await openBuilder(env);
    await newCourse(page);
    await watchNotices(page);
    // when the other import's result line appears
    await page.evaluate(() => {
      const line = document.getElementById('pdfProgressText');
      new MutationObserver(() => {
        if (/^Done/.test(line.textContent)) window.__doneAt ??= performance.now();
      }).observe(line, { childList: true, characterData: true, subtree: true });
    });
    await chooseFiles(page, [bad, asPdf(pdf.one)]);
    assert.equal(await conversionResult(page), 'Done — 1 pages added, 1 with extracted text');
    const [[shown, shownFor]] = await noticeLifetimes(page);
    assert.equal(shown, text);
    assert.ok(shownFor >= 4950 && shownFor < 5600, `${text}: shown for ${shownFor} ms`);
    const [notice] = await page.evaluate(() => window.__notices.map((n) => ({ ...n, doneAt: window.__doneAt })));
    assert.ok(notice.shown < notice.doneAt && notice.doneAt < notice.gone, 'the other import finished while the error was shown');
    assert.equal(await slideCount(page), 1);
    await page.close();
  }
});

test('a 14400 pt page is drawn at a scale whose canvas fits: a real slide, long side 8192 px', async () => {
  const page = await openBuilder(env);
  await newCourse(page);
  await chooseFiles(page, pdf.huge);
  assert.equal(await conversionResult(page), 'Done — 1 pages added, 1 with extracted text');
  const [size] = await page.evaluate(() => Promise.all(window.velmora.course().slides.map((s) => new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve([s.image.type, img.naturalWidth, img.naturalHeight, s.image.width, s.image.height]);
    img.onerror = () => resolve([s.image.type, 0, 0, s.image.width, s.image.height]);
    img.src = URL.createObjectURL(s.image.blob);
  }))));
  assert.deepEqual(size, ['image/png', 8192, 8192, 8192, 8192]);
  assert.deepEqual((await courseSummary(page)).transcripts, ['A page of 200 inches']);
  assert.deepEqual(await importNotices(page), []);
  await page.close();
});

test('a 30000 × 30000 PNG and a PDF without pages add nothing and say why, naming the file', async () => {
  const page = await openBuilder(env);
  await newCourse(page);
  await watchNotices(page);
  await chooseFiles(page, [{ name: 'huge.png', mimeType: 'image/png', buffer: pngHeaderOnly(30000, 30000) }, asPdf(pdf.empty)]);
  assert.deepEqual((await noticesSeen(page, 2)).sort(), [
    'Error: “huge.png” (30000 × 30000 px) is too large to open. Nothing was added.',
    'Error: “no-pages.pdf” has no pages. Nothing was added.',
  ]);
  await page.waitForTimeout(300);
  assert.equal(await slideCount(page), 0);
  assert.equal(await page.isVisible('#pdfProgress'), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('files chosen together become slides in their order; other kinds are named and skipped; the result line stays', async () => {
  const page = await openBuilder(env);
  await newCourse(page);
  await watchNotices(page);
  const two = await writePdf(join(dir, 'two.pdf'), [['first'], ['second']]);
  await chooseFiles(page, [
    // a large image, read longest, comes first all the same
    asFile(fixture('photo.jpg'), 'photo.jpg', 'image/jpeg'),
    { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('notes') },
    asPdf(two),
    { name: 'b.png', mimeType: '', buffer: png },
    { name: 'README', mimeType: '', buffer: Buffer.from('x') },
  ]);
  await page.waitForFunction(() => window.velmora.course().slides.length === 4);
  assert.deepEqual((await courseSummary(page)).names, ['photo.jpg', 'two_page_001.png', 'two_page_002.png', 'b.png']);
  assert.deepEqual(await noticesSeen(page, 2), [
    'Error: “notes.txt” is a TXT file; only PDF, JPEG and PNG files can be imported. Nothing was added.',
    'Error: “README” is not a PDF, JPEG or PNG file, the only kinds that can be imported. Nothing was added.',
  ]);
  // the line of what the import added is still there after the notices' time
  assert.equal(await conversionResult(page), 'Done — 2 pages added, 2 with extracted text');
  await page.waitForTimeout(5500);
  assert.equal(await page.isVisible('#pdfProgress'), true);
  assert.equal(await page.textContent('#pdfProgressText'), 'Done — 2 pages added, 2 with extracted text');
  // until the next import
  await chooseFiles(page, [{ name: 'c.png', mimeType: 'image/png', buffer: png }]);
  await page.waitForFunction(() => window.velmora.course().slides.length === 5);
  assert.equal(await page.isVisible('#pdfProgress'), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});
