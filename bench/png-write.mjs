// The PNG writer of the page-drawing workers (page/src/import/png-write.js) alone, in
// Chromium and in the desktop window (the test executable under Xvfb): slide pages of a
// PDF are drawn at scale 2 as the import draws them, and each page's pixels are written
// several times. Prints ms per page (min/median/max over pages of each page's fastest
// write) and the file sizes, beside the size of the engine's own PNG of the same canvas,
// then the same for one page covered by a picture (smooth colours and fine noise, where
// nearly every byte is a literal: the writer's slowest case).
// PNG_WRITER_OTHER=path[:path...] names other copies of png-write.js that hold all they
// use (as earlier ones did), measured in turns with this one (e.g. another branch's: git
// show <rev>:page/src/import/png-write.js).
// Never fails.
import { existsSync, readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { launch, openBuilder } from '../tests/e2e/browser.mjs';
import { runHost, TESTHOST } from '../tests/window/host.mjs';
import { PDFDocument } from 'pdf-lib';
import { makePdf } from '../tests/fixtures/make-pdf.mjs';
import { encodeRgbPng } from '../tests/fixtures/png.mjs';
import { benchPages, pdfIntoPage, stats, fmt } from './lib/import-stats.mjs';
import { build } from 'esbuild';

const PAGES = Number(process.env.BENCH_PAGES || 6);
const REPEATS = Number(process.env.BENCH_REPEATS || 7);

// The writer's source as the workers get it: bundled with what it imports, made.
const writerSource = (text) => `(${text})()`;
const bundled = (await build({
  stdin: { contents: "export { makePngWriter } from './png-write.js';", resolveDir: new URL('../page/src/import/', import.meta.url).pathname },
  bundle: true, format: 'iife', globalName: 'pngWriterModule', write: false,
})).outputFiles[0].text;
const writers = { 'this writer': `(() => { ${bundled}; return pngWriterModule.makePngWriter(); })()` };
for (const path of (process.env.PNG_WRITER_OTHER || '').split(':').filter(Boolean)) {
  const other = readFileSync(path, 'utf8');
  writers[basename(path)] = writerSource(other.slice(other.indexOf('function makePngWriter')));
}

const PAGE_BENCH = `
window.__pngBench = async (writers, repeats) => {
  const encoders = Object.fromEntries(Object.entries(writers).map(([name, source]) => [name, (0, eval)(source)]));
  const data = new Uint8Array(await window.__benchPdf.arrayBuffer());
  const doc = await window.pdfjsLib.getDocument({ data, isEvalSupported: false }).promise;
  const out = { engine: [] };
  for (const name of Object.keys(encoders)) out[name] = { ms: [], bytes: [] };
  for (let i = 1; i <= doc.numPages; i++) {
    const page = await doc.getPage(i);
    const viewport = page.getViewport({ scale: 2 });
    const canvas = document.createElement('canvas');
    canvas.width = Math.floor(viewport.width);
    canvas.height = Math.floor(viewport.height);
    const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
    await page.render({ canvasContext: ctx, viewport, intent: 'print' }).promise;
    const pixels = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    const best = {};
    for (let r = 0; r < repeats; r++) {
      for (const [name, encode] of Object.entries(encoders)) {
        const t = performance.now();
        const file = encode(pixels, canvas.width, canvas.height);
        const ms = performance.now() - t;
        best[name] = Math.min(best[name] ?? Infinity, ms);
        if (r === 0) out[name].bytes.push(file.length);
      }
    }
    for (const name of Object.keys(encoders)) out[name].ms.push(best[name]);
    out.engine.push((await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'))).size);
    canvas.width = 0;
    canvas.height = 0;
    page.cleanup();
  }
  await doc.destroy();
  return out;
};
`;

function report(where, result) {
  console.log(`  ${where}: the engine's own PNG  kB: ${fmt(stats(result.engine.map((b) => b / 1000)), 1)}`);
  for (const name of Object.keys(writers)) {
    const { ms, bytes } = result[name];
    console.log(`  ${where}: ${name.padEnd(14)} ms/page: ${fmt(stats(ms), 1)}   kB: ${fmt(stats(bytes.map((b) => b / 1000)), 1)}`);
  }
}

// A page covered by a 960 x 540 picture, drawn at twice its size.
async function picturePdf() {
  const [w, h] = [960, 540];
  const raw = Buffer.alloc((w * 3 + 1) * h);
  let rnd = 12345;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      rnd = (Math.imul(rnd, 1103515245) + 12345) >>> 0;
      const noise = rnd >>> 28;
      const o = y * (w * 3 + 1) + 1 + x * 3;
      raw[o] = (x / 4 + Math.sin(y / 20) * 60 + noise) & 255;
      raw[o + 1] = (y / 2.5 + noise) & 255;
      raw[o + 2] = (128 + Math.cos((x + y) / 45) * 100 + noise) & 255;
    }
  }
  const doc = await PDFDocument.create();
  const image = await doc.embedPng(new Uint8Array(encodeRgbPng(w, h, raw)));
  doc.addPage([w, h]).drawImage(image, { x: 0, y: 0, width: w, height: h });
  return doc.save();
}

async function measure(page, where, bytes) {
  await pdfIntoPage(page, bytes, 'bench.pdf');
  report(`Chromium${where}`, await page.evaluate(([w, n]) => window.__pngBench(w, n), [writers, REPEATS]));
  if (!existsSync(TESTHOST)) {
    console.log(`  window not measured: ${TESTHOST} is missing (make build)`);
    return;
  }
  const script = `${PAGE_BENCH}
    window.__benchPdf = new File([Uint8Array.from(atob('${Buffer.from(bytes).toString('base64')}'), (c) => c.charCodeAt(0))],
      'bench.pdf', { type: 'application/pdf' });
    return window.__pngBench(${JSON.stringify(writers)}, ${REPEATS});`;
  const run = await runHost({ script, args: ['--timeout-ms', '300000'], timeoutMs: 330_000 });
  if (run.json && run.json.ok) report(`window${where}`, run.json.result);
  else console.log(`  window${where}:`, run.json ? run.json.error : run.stderr.slice(-400));
}

const env = await launch();
try {
  console.log(`PNG writer on ${PAGES} slide pages at scale 2 (1920 x 1080), fastest of ${REPEATS} writes each`);
  const page = await openBuilder(env);
  await page.evaluate(PAGE_BENCH);
  await measure(page, '', await makePdf(benchPages(PAGES)));
  await measure(page, ' (picture)', await picturePdf());
  await page.close();
} catch (err) {
  console.log('PNG writer benchmark could not run:', err.message);
} finally {
  await env.close();
}
