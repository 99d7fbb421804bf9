// Slide import in the real Builder page: images and PDF documents chosen or dropped,
// progress and error texts, and what lands in the course.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openBuilder, tempDir } from './browser.mjs';
import { writePdf, encryptPdf, truncatePdf } from '../fixtures/make-pdf.mjs';
import { COMPARE_PDF_PAGE, WATCH_CARD_IMAGES } from '../fixtures/page-pixels.mjs';
import { crc32 } from '../../page/src/formats/crc32.js';
import { sniffImage } from '../../page/src/formats/image-header.js';
import {
  fixture, asFile, newCourse, addSlides, chooseFiles, conversionResult, courseSummary, slideCount,
  importNotices, waitForNotices, watchNotices, noticeLifetimes,
} from './authoring-helpers.mjs';

let env;
let dir;
const pdf = {};
const sizeOf = (path) => {
  const { width, height } = sniffImage(readFileSync(path));
  return [width, height];
};

// Watches the progress area: when its text turns to a result and when it is hidden.
async function watchProgress(page) {
  await page.evaluate(() => {
    const area = document.getElementById('pdfProgress');
    const line = document.getElementById('pdfProgressText');
    window.__progress = { shown: [], results: [], hidden: [] };
    new MutationObserver(() => {
      const text = line.textContent;
      const last = window.__progress.results.at(-1);
      if (/^(Done|Stopped)/.test(text) && (!last || last.text !== text)) window.__progress.results.push({ text, at: performance.now() });
    }).observe(line, { childList: true, characterData: true, subtree: true });
    new MutationObserver(() => {
      const list = area.style.display === 'none' ? window.__progress.hidden : window.__progress.shown;
      list.push(performance.now());
    }).observe(area, { attributes: true, attributeFilter: ['style'] });
  });
}

before(async () => {
  dir = tempDir('import-');
  pdf.report = await writePdf(join(dir, 'Report.PDF'), [
    ['First  page', 'with\ttwo lines'],
    [],
    ['Third page'],
  ]);
  pdf.five = await writePdf(join(dir, 'five.pdf'), [['one'], ['two'], ['three'], ['four'], ['five']]);
  // a file without ending: the chooser gives it no media type of its own
  pdf.scan = asFile(await writePdf(join(dir, 'scan'), [['scanned']]), 'scan', 'application/pdf');
  pdf.locked = encryptPdf(pdf.five, join(dir, 'locked.pdf'));
  pdf.truncated = truncatePdf(pdf.five, join(dir, 'truncated.pdf'));
  env = await launch();
});

after(async () => {
  await env?.close();
});

test('a three-page Report.PDF becomes three PNG slides at scale 2 with names and transcripts', async () => {
  const page = await openBuilder(env);
  await newCourse(page);
  assert.equal(await page.isEnabled('#exportBtn'), false);
  await watchProgress(page);
  await chooseFiles(page, pdf.report);
  assert.equal(await conversionResult(page), 'Done — 3 pages added, 2 with extracted text');
  const course = await courseSummary(page);
  assert.deepEqual(course.names, ['Report_page_001.png', 'Report_page_002.png', 'Report_page_003.png']);
  assert.deepEqual(course.ids, ['s1', 's2', 's3']);
  assert.deepEqual(course.transcripts, ['First page\nwith two lines', '', 'Third page']);
  assert.deepEqual(course.hotspots, [[], [], []]);
  assert.deepEqual(course.pages, ['cover', 'single', 'back']);
  // 960 x 540 points rendered at scale 2
  const sizes = await page.evaluate(() => Promise.all(window.velmora.course().slides.map((s) => new Promise((resolve) => {
    const img = new Image();
    img.onload = () => {
      // the page as drawn: white paper, the orange band along its foot
      const c = document.createElement('canvas');
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const at = (x, y) => Array.from(g.getImageData(x, y, 1, 1).data);
      resolve([s.image.type, img.naturalWidth, img.naturalHeight, s.file, at(10, 10), at(960, 940), [s.image.width, s.image.height]]);
    };
    img.src = URL.createObjectURL(s.image.blob);
  }))));
  const orange = [250, 115, 23, 255];
  for (const size of sizes) {
    assert.deepEqual(size.slice(0, 4), ['image/png', 1920, 1080, null]);
    assert.deepEqual(size[6], [1920, 1080], 'the image value states the size drawn');
    assert.deepEqual(size[4], [255, 255, 255, 255]);
    assert.ok(size[5].every((v, i) => Math.abs(v - orange[i]) <= 2), `band colour ${size[5]}`);
  }
  assert.equal(await page.locator('#slideGrid .slide-card').count(), 3);
  assert.equal(await page.isEnabled('#exportBtn'), true, 'a titled course with slides can be exported');
  assert.equal(await page.evaluate(() => document.getElementById('pdfProgressBar').style.transform), 'translateX(0%)');
  // the completion line stays (until the next import: import-refusals.test.mjs)
  assert.deepEqual(await page.evaluate(() => window.__progress.hidden), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('conversion shows each page before converting it, keeps one canvas, adds one card per page', async () => {
  const page = await openBuilder(env);
  await newCourse(page);
  await page.evaluate(() => {
    const seen = { texts: [], bars: [], canvases: [], heldAtEachPage: [], cardsIn: 0, cardsOut: 0 };
    window.__seen = seen;
    const line = document.getElementById('pdfProgressText');
    new MutationObserver(() => {
      seen.texts.push(line.textContent);
      seen.bars.push(document.getElementById('pdfProgressBar').style.transform);
      seen.heldAtEachPage.push(seen.canvases.filter((c) => c.width || c.height).length);
    }).observe(line, { childList: true, characterData: true, subtree: true });
    new MutationObserver((records) => {
      for (const r of records) {
        seen.cardsIn += r.addedNodes.length;
        seen.cardsOut += r.removedNodes.length;
      }
    }).observe(document.getElementById('slideGrid'), { childList: true });
    const createElement = document.createElement.bind(document);
    document.createElement = (tag, ...rest) => {
      const el = createElement(tag, ...rest);
      if (String(tag).toLowerCase() === 'canvas') seen.canvases.push(el);
      return el;
    };
  });
  await chooseFiles(page, pdf.five);
  assert.equal(await conversionResult(page), 'Done — 5 pages added, 5 with extracted text');
  const seen = await page.evaluate(() => ({
    ...window.__seen,
    canvases: window.__seen.canvases.map((c) => [c.width, c.height]),
  }));
  assert.deepEqual(seen.texts.slice(0, 6), [
    'Loading PDF...', 'Converting page 1 of 5...', 'Converting page 2 of 5...', 'Converting page 3 of 5...',
    'Converting page 4 of 5...', 'Converting page 5 of 5...',
  ]);
  assert.deepEqual(seen.bars.slice(0, 6), [-100, -80, -60, -40, -20, 0].map((x) => `translateX(${x}%)`));
  assert.deepEqual(seen.heldAtEachPage, [0, 0, 0, 0, 0, 0, 0], 'every page canvas is released before the next page');
  assert.ok(seen.canvases.length >= 5, 'a canvas for each page');
  assert.deepEqual(seen.canvases.filter(([w, h]) => w || h), [], 'every canvas released');
  // the grid is never rebuilt: each landed page adds its card
  assert.deepEqual([seen.cardsIn, seen.cardsOut], [5, 0]);
  await page.close();
});

test('the result line counts this document only; a PDF without ending keeps its name', async () => {
  const page = await openBuilder(env);
  await newCourse(page);
  const images = Array.from({ length: 10 }, (_, i) => asFile(fixture('slide-b.png'), `img${i}.png`, 'image/png'));
  await addSlides(page, images, 10);
  await chooseFiles(page, pdf.five);
  assert.equal(await conversionResult(page), 'Done — 5 pages added, 5 with extracted text');
  await page.evaluate(() => { document.getElementById('pdfProgressText').textContent = ''; });
  await chooseFiles(page, pdf.report);
  assert.equal(await conversionResult(page), 'Done — 3 pages added, 2 with extracted text');
  await page.evaluate(() => { document.getElementById('pdfProgressText').textContent = ''; });
  await chooseFiles(page, pdf.scan);
  assert.equal(await conversionResult(page), 'Done — 1 pages added, 1 with extracted text');
  const { names, pages } = await courseSummary(page);
  assert.deepEqual(names.slice(10), ['five_page_001.png', 'five_page_002.png', 'five_page_003.png',
    'five_page_004.png', 'five_page_005.png', 'Report_page_001.png', 'Report_page_002.png',
    'Report_page_003.png', 'scan_page_001.png']);
  assert.equal(pages.length, 19);
  assert.equal(await page.locator('#slideGrid .slide-card').count(), 19);
  await page.close();
});

test('JPEG and PNG land unchanged; GIF, WebP and typeless files are skipped, each named', async () => {
  const page = await openBuilder(env);
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  await newCourse(page);
  await chooseFiles(page, [
    asFile(fixture('dot.gif'), 'dot.gif', 'image/gif'),
    asFile(fixture('slide-600x300.png'), 'slide-600x300.png', 'image/png'),
    asFile(fixture('slide-b.png'), 'webp.webp', 'image/webp'),
    asFile(fixture('slide-b.png'), 'noext', ''),
    asFile(fixture('slide-b.png'), 'slide-b.png', 'image/png'),
  ]);
  await page.waitForFunction(() => window.velmora.course().slides.length === 2);
  await chooseFiles(page, fixture('photo.jpg'));
  await page.waitForFunction(() => window.velmora.course().slides.length === 3);
  await page.waitForTimeout(300);
  const slides = await page.evaluate(() => Promise.all(window.velmora.course().slides.map(async (s) => ({
    name: s.name, dataUrl: await window.velmora.imageDataUrl(s.image), file: s.file instanceof File,
    transcript: window.velmora.course().transcripts[s.id], facts: [s.image.type, s.image.crc, s.image.width, s.image.height],
  }))));
  assert.equal(slides.length, 3);
  assert.deepEqual(slides.map((s) => s.name).slice(0, 2).sort(), ['slide-600x300.png', 'slide-b.png']);
  const expected = {
    'slide-600x300.png': 'data:image/png;base64,' + readFileSync(fixture('slide-600x300.png')).toString('base64'),
    'slide-b.png': 'data:image/png;base64,' + readFileSync(fixture('slide-b.png')).toString('base64'),
    'photo.jpg': 'data:image/jpeg;base64,' + readFileSync(fixture('photo.jpg')).toString('base64'),
  };
  const facts = {
    'slide-600x300.png': ['image/png', crc32(readFileSync(fixture('slide-600x300.png'))), 600, 300],
    'slide-b.png': ['image/png', crc32(readFileSync(fixture('slide-b.png'))), ...sizeOf(fixture('slide-b.png'))],
    'photo.jpg': ['image/jpeg', crc32(readFileSync(fixture('photo.jpg'))), 320, 180],
  };
  for (const s of slides) {
    assert.equal(s.dataUrl, expected[s.name], s.name);
    assert.deepEqual(s.facts, facts[s.name], s.name);
    assert.equal(s.file, true);
    assert.equal(s.transcript, '');
  }
  assert.deepEqual(dialogs, []);
  assert.deepEqual(await importNotices(page), [
    'Error: “dot.gif” is a GIF file; only PDF, JPEG and PNG files can be imported. Nothing was added.',
    'Error: “webp.webp” is a WEBP file; only PDF, JPEG and PNG files can be imported. Nothing was added.',
    'Error: “noext” is not a PDF, JPEG or PNG file, the only kinds that can be imported. Nothing was added.',
  ]);
  assert.equal(await page.isVisible('#pdfProgress'), false);
  await page.close();
});

test('a password-protected or truncated PDF adds nothing and names the file in an error shown 5000 ms', async () => {
  for (const [file, name] of [[pdf.locked, 'locked.pdf'], [pdf.truncated, 'truncated.pdf']]) {
    const page = await openBuilder(env);
    await newCourse(page);
    await watchNotices(page);
    await chooseFiles(page, file);
    assert.deepEqual(await waitForNotices(page),
      [`Error: Could not process “${name}”. It may be corrupted or password-protected.`]);
    assert.equal(await slideCount(page), 0);
    assert.equal(await page.isVisible('#pdfProgress'), false, 'no progress left behind');
    const [[, shownFor]] = await noticeLifetimes(page);
    assert.ok(shownFor >= 4950 && shownFor < 5600, `${name}: shown for ${shownFor} ms`);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

// The real document, whose page 3 fails in the way `breakPage` sets up in the page.
async function pdfWithBrokenPage(page, breakPage) {
  await page.evaluate((how) => {
    const lib = window.pdfjsLib;
    window.pdfjsLib = {
      PDFWorker: lib.PDFWorker,
      getDocument(src) {
        const task = lib.getDocument(src);
        const promise = task.promise.then((doc) => {
          const getPage = doc.getPage.bind(doc);
          doc.getPage = (i) => {
            if (i !== 3) return getPage(i);
            if (how === 'fetch') return Promise.reject(new Error('page 3 broken'));
            if (how === 'encode') {
              // pixels that cannot be taken from the canvas for encoding
              const take = window.createImageBitmap;
              window.createImageBitmap = () => {
                window.createImageBitmap = take;
                return Promise.reject(new Error('no pixels'));
              };
              return getPage(i);
            }
            // the canvas the browser would not give
            const getContext = HTMLCanvasElement.prototype.getContext;
            HTMLCanvasElement.prototype.getContext = function () {
              HTMLCanvasElement.prototype.getContext = getContext;
              return null;
            };
            return getPage(i);
          };
          return doc;
        });
        return { promise, destroy: () => task.destroy() };
      },
    };
  }, breakPage);
}

test('a page that cannot be fetched or drawn stops the document: pages before it stay, the error names file and page', async () => {
  for (const how of ['fetch', 'canvas', 'encode']) {
    const page = await openBuilder(env);
    await newCourse(page);
    await pdfWithBrokenPage(page, how);
    await chooseFiles(page, pdf.five);
    assert.equal(await conversionResult(page), 'Stopped — 2 pages added, 2 with extracted text', how);
    assert.deepEqual(await importNotices(page), ['Error: Page 3 of “five.pdf” could not be converted and was not added.'], how);
    const course = await courseSummary(page);
    assert.deepEqual(course.names, ['five_page_001.png', 'five_page_002.png'], how);
    assert.deepEqual(course.transcripts, ['one', 'two']);
    assert.deepEqual(course.pages, ['cover', 'back']);
    assert.equal(await page.locator('#slideGrid .slide-card').count(), 2);
    assert.ok(await page.evaluate(() => window.velmora.course().slides.every((s) => s.image.blob.size > 1000)));
    await page.close();
  }
});

test('files chosen together land in their order, on one shared pdf.js worker', async () => {
  const page = await openBuilder(env);
  await newCourse(page);
  await page.evaluate(() => {
    window.__workers = [];
    const W = window.Worker;
    window.Worker = class extends W {
      constructor(url, ...rest) { super(url, ...rest); window.__workers.push(String(url)); }
    };
  });
  await chooseFiles(page, [pdf.five, fixture('slide-b.png'), pdf.report, fixture('photo.jpg')]);
  await page.waitForFunction(() => window.velmora.course().slides.length === 10, null, { timeout: 60000 });
  const { names, ids } = await courseSummary(page);
  assert.deepEqual(names, [
    'five_page_001.png', 'five_page_002.png', 'five_page_003.png', 'five_page_004.png', 'five_page_005.png',
    'slide-b.png', 'Report_page_001.png', 'Report_page_002.png', 'Report_page_003.png', 'photo.jpg',
  ]);
  assert.equal(new Set(ids).size, 10);
  const started = await page.evaluate(() => window.__workers.length);
  await chooseFiles(page, pdf.scan);
  await page.waitForFunction(() => window.velmora.course().slides.length === 11);
  const workers = await page.evaluate(() => window.__workers);
  assert.equal(workers.filter((url) => url.includes('pdf.worker')).length, 1, workers.join(' '));
  // besides it only the PNG encoders, started with the first document and kept
  assert.equal(workers.length, started, workers.join(' '));
  await page.close();
});

test('files dropped on the upload zone are imported; dropped on a slide card they are not', async () => {
  const page = await openBuilder(env);
  await newCourse(page);
  const png = readFileSync(fixture('slide-b.png')).toString('base64');
  const drop = (selector, type) => page.evaluate(([sel, b64, kind]) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const dt = new DataTransfer();
    dt.items.add(new File([bytes], 'dropped.png', { type: 'image/png' }));
    const target = document.querySelector(sel);
    const ev = new DragEvent(kind, { dataTransfer: dt, bubbles: true, cancelable: true });
    target.dispatchEvent(ev);
    return { prevented: ev.defaultPrevented, dragover: document.getElementById('uploadZone').classList.contains('dragover') };
  }, [selector, png, type]);

  assert.deepEqual(await drop('#uploadZone', 'dragover'), { prevented: true, dragover: true });
  assert.deepEqual(await drop('#uploadZone', 'dragleave'), { prevented: false, dragover: false });
  await drop('#uploadZone', 'dragover');
  assert.deepEqual(await drop('#uploadZone', 'drop'), { prevented: true, dragover: false });
  await page.waitForFunction(() => window.velmora.course().slides.length === 1);
  assert.deepEqual((await drop('.slide-card', 'dragover')).prevented, true);
  assert.deepEqual((await drop('.slide-card', 'drop')).prevented, true);
  await page.waitForTimeout(300);
  assert.equal(await slideCount(page), 1);
  await page.close();
});

test('a conversion still running when the course is replaced adds nothing to the new course', async () => {
  const big = await writePdf(join(dir, 'long.pdf'), Array.from({ length: 30 }, (_, i) => [`page ${i + 1}`]));
  const stored = JSON.stringify([{ id: 'proj_1', title: 'Stored', subtitle: '', slides: [], hotspots: {}, transcripts: {} }]);
  const replacements = [() => window.velmora.discardAndExit(), () => window.velmora.newProject(), () => window.velmora.loadProject('proj_1')];
  for (const replace of replacements) {
    const page = await openBuilder(env, { storage: { velmora_projects: stored } });
    await newCourse(page);
    await chooseFiles(page, big);
    await page.waitForFunction(() => window.velmora.course().slides.length >= 2);
    await page.evaluate(replace);
    await page.waitForFunction(() => document.getElementById('pdfProgress').style.display === 'none');
    await page.waitForTimeout(500);
    assert.equal(await slideCount(page), 0, String(replace));
    assert.equal(await page.locator('#slideGrid > *').count(), 0);
    await page.close();
  }
});

test('a PDF page lands as a PNG of exactly the pixels drawn for it, its card with its small image', async () => {
  const page = await openBuilder(env);
  await newCourse(page);
  const small = await writePdf(join(dir, 'Small.pdf'), [['Pixels', 'as drawn']], { width: 300, height: 200 });
  await page.evaluate(WATCH_CARD_IMAGES);
  await chooseFiles(page, small);
  assert.equal(await conversionResult(page), 'Done — 1 pages added, 1 with extracted text');
  const thumb = await page.evaluate(async () => {
    const url = window.velmora.course().slides[0].thumbUrl;
    return { cardImages: window.__cardImages.map((src) => src === url && src.slice(0, 23)), size: await window.__imageSize(url) };
  });
  assert.deepEqual(thumb, { cardImages: ['data:image/jpeg;base64,'], size: [320, 213] });
  await page.evaluate(COMPARE_PDF_PAGE);
  const seen = await page.evaluate((b64) => window.__comparePdfPage(b64, window.velmora.course().slides[0].image),
    readFileSync(small).toString('base64'));
  assert.deepEqual(seen, { size: [600, 400], drawnSize: [600, 400], differing: 0, inked: seen.inked });
  assert.ok(seen.inked > 1000, 'the page has text and shapes on it');
  assert.deepEqual(page.errors, []);
  await page.close();
});
