// PDF import in the real window (WebKitGTK), where pages are drawn by workers: a page
// lands as a PNG holding exactly the pixels drawn for it, with its small image made on
// the way; pages land in order with their text and stop on Cancel; a page the workers
// cannot draw is drawn on the page's thread; the export takes the pages the workers made.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runHost } from './host.mjs';
import {
  PDFDocument, PDFName, StandardFonts, rgb, pushGraphicsState, popGraphicsState, setGraphicsState,
} from 'pdf-lib';
import { makePdf } from '../fixtures/make-pdf.mjs';
import { COMPARE_PDF_PAGE, WATCH_CARD_IMAGES } from '../fixtures/page-pixels.mjs';
import { readArchive } from '../e2e/package-kit.mjs';

test('a PDF page lands as a PNG of exactly the pixels drawn for it, its card with its small image', async () => {
  const b64 = Buffer.from(await makePdf([['Pixels', 'as drawn']], { width: 300, height: 200 })).toString('base64');
  const script = `${COMPARE_PDF_PAGE}
    window.velmora.newProject();
    ${WATCH_CARD_IMAGES}
    const file = new File([Uint8Array.from(atob('${b64}'), (c) => c.charCodeAt(0))], 'Small.pdf', { type: 'application/pdf' });
    window.velmora.handleFiles([file]);
    const line = document.getElementById('pdfProgressText');
    while (!/^(Done|Stopped)/.test(line.textContent)) await new Promise((r) => setTimeout(r, 50));
    const { slides } = window.velmora.course();
    return { line: line.textContent, slides: slides.length, type: slides[0].image.type,
      cardImages: window.__cardImages.map((src) => src === slides[0].thumbUrl && src.slice(0, 23)),
      thumbSize: await window.__imageSize(slides[0].thumbUrl),
      ...await window.__comparePdfPage('${b64}', slides[0].image) };`;
  const run = await runHost({ script, timeoutMs: 120_000, args: ['--timeout-ms', '110000'] });
  assert.ok(run.json && run.json.ok, run.json ? run.json.error : run.stderr.slice(-400));
  const seen = run.json.result;
  assert.deepEqual(seen, {
    line: 'Done — 1 pages added, 1 with extracted text', slides: 1, type: 'image/png',
    cardImages: ['data:image/jpeg;base64,'], thumbSize: [320, 213],
    size: [600, 400], drawnSize: [600, 400], differing: 0, inked: seen.inked,
  });
  assert.ok(seen.inked > 1000, 'the page has text and shapes on it');
});

// Page script: which workers the page starts (their addresses, in window.__workers), and
// __waitLine() -> the progress line once a document is done or stopped.
const WATCH_RUN = `
window.__workers = [];
const PageWorker = window.Worker;
window.Worker = class extends PageWorker {
  constructor(url, ...rest) { super(url, ...rest); window.__workers.push(String(url)); }
};
window.__waitLine = async () => {
  const line = document.getElementById('pdfProgressText');
  while (!/^(Done|Stopped)/.test(line.textContent)) await new Promise((r) => setTimeout(r, 20));
  return line.textContent;
};
window.__slides = () => {
  const { slides, transcripts } = window.velmora.course();
  return slides.map((s) => [s.name, transcripts[s.id]]);
};
const fileOf = (b64, name) => new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name, { type: 'application/pdf' });
`;

test('pages drawn by the workers land in order with their text; Cancel keeps those before and adds none after', async () => {
  const long = Buffer.from(await makePdf(Array.from({ length: 40 }, (_, i) => [`page ${i + 1}`]))).toString('base64');
  const short = Buffer.from(await makePdf(Array.from({ length: 6 }, (_, i) => [`short ${i + 1}`]))).toString('base64');
  const script = `${WATCH_RUN}
    window.velmora.newProject();
    window.velmora.handleFiles([fileOf('${long}', 'Long.pdf')]);
    while (window.velmora.course().slides.length < 3) await new Promise((r) => setTimeout(r, 5));
    document.getElementById('pdfCancelBtn').click();
    const stopped = await window.__waitLine();
    await new Promise((r) => setTimeout(r, 1000));
    const afterStop = window.__slides();
    window.velmora.handleFiles([fileOf('${short}', 'Short.pdf')]);
    await new Promise((r) => setTimeout(r, 50));
    const done = await window.__waitLine();
    return { stopped, afterStop, done, all: window.__slides(),
      cards: document.querySelectorAll('#slideGrid .slide-card').length, workers: window.__workers };`;
  const run = await runHost({ script, timeoutMs: 120_000, args: ['--timeout-ms', '110000'] });
  assert.ok(run.json && run.json.ok, run.json ? run.json.error : run.stderr.slice(-400));
  const { stopped, afterStop, done, all, cards, workers } = run.json.result;
  const kept = afterStop.length;
  assert.ok(kept >= 3 && kept < 40, `${kept} pages kept`);
  assert.equal(stopped, `Stopped — ${kept} pages added, ${kept} with extracted text`);
  const pages = (base, word, n) => Array.from({ length: n }, (_, i) => [`${base}_page_${String(i + 1).padStart(3, '0')}.png`, `${word} ${i + 1}`]);
  assert.deepEqual(afterStop, pages('Long', 'page', kept));
  assert.equal(done, 'Done — 6 pages added, 6 with extracted text');
  assert.deepEqual(all, [...pages('Long', 'page', kept), ...pages('Short', 'short', 6)]);
  assert.equal(cards, kept + 6);
  // drawn by the page-drawing workers: pdf.js's own worker, which the page's thread
  // would draw with, was never started
  assert.deepEqual(workers.filter((url) => url.includes('pdf.worker')), []);
});

// A page whose drawing needs a transfer function (here: one that inverts), which pdf.js
// draws through an SVG filter of the document.
async function transferFunctionPdf() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const page = doc.addPage([300, 200]);
  const invert = doc.context.obj({ FunctionType: 2, Domain: [0, 1], C0: [1], C1: [0], N: 1 });
  page.node.setExtGState(PDFName.of('GSInvert'), doc.context.obj({ Type: 'ExtGState', TR: invert }));
  page.drawText('Filtered', { x: 20, y: 150, size: 28, font });
  page.pushOperators(pushGraphicsState(), setGraphicsState('GSInvert'));
  page.drawRectangle({ x: 20, y: 20, width: 200, height: 80, color: rgb(0.9, 0.3, 0.1) });
  page.pushOperators(popGraphicsState());
  return doc.save();
}

test('a page the workers cannot draw is drawn on the page\'s thread, exactly as there', async () => {
  const b64 = Buffer.from(await transferFunctionPdf()).toString('base64');
  const script = `${COMPARE_PDF_PAGE}${WATCH_RUN}
    window.velmora.newProject();
    window.velmora.handleFiles([fileOf('${b64}', 'Filtered.pdf')]);
    const line = await window.__waitLine();
    const { slides } = window.velmora.course();
    // before the comparison below starts a pdf.js worker of its own
    const workers = [...window.__workers];
    return { line, transcript: window.__slides()[0][1], workers,
      ...await window.__comparePdfPage('${b64}', slides[0].image) };`;
  const run = await runHost({ script, timeoutMs: 120_000, args: ['--timeout-ms', '110000'] });
  assert.ok(run.json && run.json.ok, run.json ? run.json.error : run.stderr.slice(-400));
  const { workers, ...seen } = run.json.result;
  assert.deepEqual(seen, {
    line: 'Done — 1 pages added, 1 with extracted text', transcript: 'Filtered',
    size: [600, 400], drawnSize: [600, 400], differing: 0, inked: seen.inked,
  });
  assert.equal(workers.filter((url) => url.includes('pdf.worker')).length, 1, 'drawn again on the page\'s thread');
});

test('a drawing worker that fails mid-import takes its pool down: the import ends whole on the page\'s thread and the next one starts new workers', async () => {
  const long = Buffer.from(await makePdf(Array.from({ length: 24 }, (_, i) => [`page ${i + 1}`]))).toString('base64');
  const short = Buffer.from(await makePdf(Array.from({ length: 4 }, (_, i) => [`short ${i + 1}`]))).toString('base64');
  const script = `${WATCH_RUN}
    // the page-drawing workers (those asked to draw), and which of them the page stopped
    const drawers = [];
    const stopped = [];
    const Watched = window.Worker;
    window.Worker = class extends Watched {
      postMessage(message, ...rest) {
        if (message && message.drawer && !drawers.includes(this)) drawers.push(this);
        return super.postMessage(message, ...rest);
      }
      terminate() { if (drawers.includes(this)) stopped.push(drawers.indexOf(this)); super.terminate(); }
    };
    const waitLine = () => Promise.race([window.__waitLine(),
      new Promise((r) => setTimeout(() => r('still running: ' + window.velmora.course().slides.length), 60000))]);
    window.velmora.newProject();
    window.velmora.handleFiles([fileOf('${long}', 'Long.pdf')]);
    while (window.velmora.course().slides.length < 3) await new Promise((r) => setTimeout(r, 5));
    // the first worker reports an uncaught error, as on running out of memory
    const first = drawers.length;
    drawers[0].dispatchEvent(new ErrorEvent('error', { message: 'out of memory' }));
    const line = await waitLine();
    const afterFailure = { line, slides: window.__slides(), stopped: [...stopped].sort() };
    window.velmora.handleFiles([fileOf('${short}', 'Short.pdf')]);
    await new Promise((r) => setTimeout(r, 50));
    const done = await waitLine();
    // the export takes the PNGs the workers made, those of the stopped pair included, and
    // a chosen video as the file it is
    const video = new Uint8Array((5 << 20) + 7).map((_, i) => (i * 7) & 0xff);
    window.velmora.edit((c, ops) => ops.addVideoFile(c, 'clip.mp4', new File([video], 'clip.mp4', { type: 'video/mp4' })));
    const saved = new Promise((r) => window.addEventListener('velmora-download', (e) => r(e.detail), { once: true }));
    await window.velmora.exportZip();
    const download = await Promise.race([saved, new Promise((r) => setTimeout(() => r('no download'), 30000))]);
    const images = await Promise.all(window.velmora.course().slides.map(async (s) => {
      const dataUrl = await window.velmora.imageDataUrl(s.image);
      return [s.name, dataUrl.slice(dataUrl.indexOf(',') + 1)];
    }));
    return { first, afterFailure, done, total: window.velmora.course().slides.length, started: drawers.length, download, images };`;
  const run = await runHost({ script, timeoutMs: 150_000, args: ['--timeout-ms', '140000'] });
  assert.ok(run.json && run.json.ok, run.json ? run.json.error : run.stderr.slice(-400));
  const { first, afterFailure, done, total, started, download, images } = run.json.result;
  assert.equal(first, 2, 'two drawing workers were started');
  const pages = Array.from({ length: 24 }, (_, i) => [`Long_page_${String(i + 1).padStart(3, '0')}.png`, `page ${i + 1}`]);
  assert.deepEqual(afterFailure, { line: 'Done — 24 pages added, 24 with extracted text', slides: pages, stopped: [0, 1] });
  assert.equal(done, 'Done — 4 pages added, 4 with extracted text');
  assert.equal(total, 28);
  assert.equal(started, 4, 'the next import started a new pair');
  assert.equal(download.ok, true, JSON.stringify(download));
  const zip = await readArchive(download.path);
  assert.match(zip.test, /No errors detected/);
  assert.equal(images.length, 28);
  for (const [name, b64] of images) assert.ok(zip.entries[`slides/${name}`].equals(Buffer.from(b64, 'base64')), name);
  assert.ok(zip.entries['videos/clip.mp4'].equals(Buffer.from(new Uint8Array((5 << 20) + 7).map((_, i) => (i * 7) & 0xff))));
});
