// Where a PDF import spends its time, page by page, in Chromium and in the desktop
// window (the test executable under Xvfb): opening the document, getPage, page.render
// (on a canvas read back once drawn, as the import draws), getTextContent, reading the
// pixels and each way the page could encode (canvas toDataURL and toBlob on the page's
// thread, an ImageBitmap taken from the canvas), then the Builder page's own import of
// the same PDF. Prints median ms per page of
// each phase in each place; never fails.
import { existsSync } from 'node:fs';
import { launch, openBuilder } from '../tests/e2e/browser.mjs';
import { runHost, TESTHOST } from '../tests/window/host.mjs';
import { makePdf } from '../tests/fixtures/make-pdf.mjs';
import { benchPages, pdfIntoPage } from './lib/import-stats.mjs';

const PAGES = Number(process.env.BENCH_PAGES || 12);

const PAGE_PHASES = `
window.__phases = async () => {
  const now = () => performance.now();
  const phases = {};
  const add = (name, ms) => (phases[name] ||= []).push(ms);
  const worker = new window.pdfjsLib.PDFWorker();
  let t = now();
  const data = new Uint8Array(await window.__benchPdf.arrayBuffer());
  const task = window.pdfjsLib.getDocument({ data, worker, isEvalSupported: false });
  const doc = await task.promise;
  add('open document', now() - t);
  for (let i = 1; i <= doc.numPages; i++) {
    t = now();
    const p = await doc.getPage(i);
    add('getPage', now() - t);
    const viewport = p.getViewport({ scale: 2 });
    const canvas = document.createElement('canvas');
    canvas.width = Math.floor(viewport.width);
    canvas.height = Math.floor(viewport.height);
    t = now();
    const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
    await p.render({ canvasContext: ctx, viewport, intent: 'print' }).promise;
    add('render', now() - t);
    t = now();
    ctx.getImageData(0, 0, canvas.width, canvas.height);
    add('getImageData', now() - t);
    t = now();
    await p.getTextContent();
    add('getTextContent', now() - t);
    t = now();
    const url = canvas.toDataURL('image/png');
    add('toDataURL', now() - t);
    t = now();
    await new Promise((r) => canvas.toBlob(r, 'image/png'));
    add('toBlob', now() - t);
    t = now();
    const bitmap = await createImageBitmap(canvas);
    add('createImageBitmap', now() - t);
    bitmap.close();
    add('PNG kB', url.length / 1024 * 0.75);
    canvas.width = 0;
    canvas.height = 0;
    p.cleanup();
  }
  const realWorker = Boolean(worker._webWorker);
  await task.destroy();
  worker.destroy();
  // the Builder page's import, end to end
  const builder = [];
  for (let r = 0; r < 2; r++) {
    window.velmora.newProject();
    const grid = document.getElementById('slideGrid');
    t = now();
    await new Promise((resolve) => {
      const obs = new MutationObserver(() => {
        if (grid.children.length < doc.numPages) return;
        obs.disconnect();
        resolve();
      });
      obs.observe(grid, { childList: true });
      window.velmora.handleFiles([window.__benchPdf]);
    });
    builder.push((now() - t) / doc.numPages);
  }
  phases['Builder import, per page'] = builder;
  const med = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const out = {};
  for (const [k, v] of Object.entries(phases)) out[k] = Math.round(med(v) * 10) / 10;
  out['real pdf.js worker'] = realWorker;
  out.hardwareConcurrency = navigator.hardwareConcurrency;
  out.OffscreenCanvas = typeof OffscreenCanvas;
  return out;
};
`;

const bytes = await makePdf(benchPages(PAGES));
const env = await launch();
try {
  const page = await openBuilder(env);
  await pdfIntoPage(page, bytes, 'bench.pdf');
  await page.evaluate(PAGE_PHASES);
  const chromium = await page.evaluate('window.__phases()');
  let desk = null;
  if (existsSync(TESTHOST)) {
    const script = `${PAGE_PHASES}
      window.__benchPdf = new File([Uint8Array.from(atob('${Buffer.from(bytes).toString('base64')}'), (c) => c.charCodeAt(0))],
        'bench.pdf', { type: 'application/pdf' });
      return window.__phases();`;
    const run = await runHost({ script, args: ['--timeout-ms', '300000'], timeoutMs: 330_000 });
    desk = run.json && run.json.ok ? run.json.result : { error: run.json ? run.json.error : run.stderr.slice(-400) };
  }
  console.log(`PDF import phases, ${PAGES} pages at scale 2, median ms per page`);
  for (const key of Object.keys(chromium)) {
    console.log(`  ${key.padEnd(28)} Chromium ${String(chromium[key]).padStart(8)}   window ${String(desk ? desk[key] : '-').padStart(8)}`);
  }
  if (desk && desk.error) console.log('  window:', desk.error);
  await page.close();
} catch (err) {
  console.log('import phases could not be measured:', err.message);
} finally {
  await env.close();
}
