// PDF import throughput in the real Builder page against a bare pdf.js loop (render at
// scale 2, PNG data URL, text content) in the same browser and run. Prints ratios;
// never fails.
import { launch, openBuilder } from '../tests/e2e/browser.mjs';
import { makePdf } from '../tests/fixtures/make-pdf.mjs';
import { stats, fmt, benchPages, pdfIntoPage } from './lib/import-stats.mjs';

const PAGES = 50;
const RUNS = Number(process.env.BENCH_RUNS || 6);

const env = await launch();
try {
  const page = await openBuilder(env);
  await pdfIntoPage(page, await makePdf(benchPages(PAGES)), 'bench.pdf');
  await page.evaluate(() => window.newProject());

  // The page's own import, from handleFiles to the grid drawn with the new slides.
  const builderRun = () => page.evaluate(() => new Promise((resolve) => {
    window.newProject();
    const grid = document.getElementById('slideGrid');
    const t0 = performance.now();
    const obs = new MutationObserver(() => {
      if (grid.children.length === 0) return;
      obs.disconnect();
      resolve({ ms: performance.now() - t0, slides: window.velmora.state.slides.length });
    });
    obs.observe(grid, { childList: true });
    window.handleFiles([window.__benchPdf]);
  }));

  // The same work done directly with pdf.js, one page at a time, on a worker of its own.
  const bareRun = () => page.evaluate(async () => {
    window.__bareWorker ||= new window.pdfjsLib.PDFWorker();
    const t0 = performance.now();
    const data = new Uint8Array(await window.__benchPdf.arrayBuffer());
    const task = window.pdfjsLib.getDocument({ data, worker: window.__bareWorker, isEvalSupported: false });
    const doc = await task.promise;
    const out = [];
    for (let i = 1; i <= doc.numPages; i++) {
      const p = await doc.getPage(i);
      const viewport = p.getViewport({ scale: 2 });
      const canvas = document.createElement('canvas');
      canvas.width = Math.floor(viewport.width);
      canvas.height = Math.floor(viewport.height);
      await p.render({ canvasContext: canvas.getContext('2d'), viewport }).promise;
      const text = (await p.getTextContent()).items.map((it) => it.str).join(' ');
      out.push([canvas.toDataURL('image/png'), text]);
      canvas.width = 0;
      canvas.height = 0;
      p.cleanup();
    }
    await task.destroy();
    return { ms: performance.now() - t0, slides: out.length };
  });

  // warm-up: both workers started, fonts and code paths compiled
  await builderRun();
  await bareRun();

  const builder = [];
  const bare = [];
  const ratios = [];
  for (let r = 0; r < RUNS; r++) {
    // alternate which goes first, so neither always inherits the other's garbage
    let b;
    let v;
    if (r % 2) {
      v = await builderRun();
      b = await bareRun();
    } else {
      b = await bareRun();
      v = await builderRun();
    }
    if (v.slides !== PAGES || b.slides !== PAGES) throw new Error(`run ${r}: ${v.slides} / ${b.slides} pages`);
    builder.push(PAGES / (v.ms / 1000));
    bare.push(PAGES / (b.ms / 1000));
    ratios.push(b.ms / v.ms);
  }
  console.log(`PDF import, ${PAGES} pages at scale 2, ${RUNS} runs`);
  console.log(`  Builder page  pages/s: ${fmt(stats(builder), 1)}`);
  console.log(`  bare pdf.js   pages/s: ${fmt(stats(bare), 1)}`);
  console.log(`  throughput ratio Builder / bare: ${fmt(stats(ratios), 3)}   (target >= 0.95)`);
  await page.close();
} catch (err) {
  console.log('import throughput benchmark could not run:', err.message);
} finally {
  await env.close();
}
