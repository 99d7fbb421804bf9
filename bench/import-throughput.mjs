// PDF import throughput, measured on one PDF in one run:
//   - the Builder page in Chromium against a bare pdf.js loop (render at scale 2, PNG data
//     URL, text content) in the same tab;
//   - the Builder page in the desktop window (the test executable under Xvfb) against the
//     same import in Chromium, with the same bare loop in the window for comparison.
// Chromium and the window take turns in blocks, each block warmed up first. Prints
// pages per second and ratios (min/median/max); never fails.
import { existsSync } from 'node:fs';
import { launch, openBuilder } from '../tests/e2e/browser.mjs';
import { runHost, TESTHOST } from '../tests/window/host.mjs';
import { makePdf } from '../tests/fixtures/make-pdf.mjs';
import { stats, fmt, benchPages, pdfIntoPage } from './lib/import-stats.mjs';

const PAGES = Number(process.env.BENCH_PAGES || 50);
const RUNS = Number(process.env.BENCH_RUNS || 6);
const BLOCKS = 2;
const perBlock = Math.max(1, Math.ceil(RUNS / BLOCKS));

// The two measured imports, as page script shared by Chromium and the window. Both
// take the PDF from window.__benchPdf and resolve to { ms, slides }.
const PAGE_BENCH = `
window.__bench = {
  // The page's own import, from handleFiles to the grid drawn with all the new slides
  // (the grid follows the course slide by slide).
  builderRun() {
    return new Promise((resolve) => {
      window.velmora.newProject();
      const grid = document.getElementById('slideGrid');
      const t0 = performance.now();
      const obs = new MutationObserver(() => {
        if (grid.children.length < window.__benchPages) return;
        obs.disconnect();
        resolve({ ms: performance.now() - t0, slides: window.velmora.course().slides.length });
      });
      obs.observe(grid, { childList: true });
      window.velmora.handleFiles([window.__benchPdf]);
    });
  },
  // The same work done directly with pdf.js, one page at a time, on a worker of its own.
  async bareRun() {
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
  },
  // n rounds of both, alternating which goes first so neither always inherits the
  // other's garbage; one warm-up round of each before.
  async rounds(n) {
    await this.builderRun();
    await this.bareRun();
    const out = [];
    for (let r = 0; r < n; r++) {
      const pair = {};
      if (r % 2) {
        pair.builder = await this.builderRun();
        pair.bare = await this.bareRun();
      } else {
        pair.bare = await this.bareRun();
        pair.builder = await this.builderRun();
      }
      out.push(pair);
    }
    return out;
  },
};
`;

function check(rounds, where) {
  for (const { builder, bare } of rounds) {
    if (builder.slides !== PAGES || bare.slides !== PAGES) {
      throw new Error(`${where}: ${builder.slides} / ${bare.slides} pages`);
    }
  }
  return rounds;
}

async function chromiumBlock(page) {
  return check(await page.evaluate(`window.__bench.rounds(${perBlock})`), 'Chromium');
}

async function windowBlock(pdfBase64) {
  const script = `${PAGE_BENCH}
    window.__benchPdf = new File([Uint8Array.from(atob('${pdfBase64}'), (c) => c.charCodeAt(0))],
      'bench.pdf', { type: 'application/pdf' });
    window.__benchPages = ${PAGES};
    return window.__bench.rounds(${perBlock});`;
  const run = await runHost({ script, args: ['--timeout-ms', '600000'], timeoutMs: 660_000 });
  if (!run.json || !run.json.ok) {
    throw new Error(`window: exit ${run.code}, ${run.json ? run.json.error : run.stderr.slice(-400)}`);
  }
  return check(run.json.result, 'window');
}

const pagesPerSecond = (runs) => runs.map((r) => PAGES / (r.ms / 1000));

const bytes = await makePdf(benchPages(PAGES));
const env = await launch();
try {
  const page = await openBuilder(env);
  await pdfIntoPage(page, bytes, 'bench.pdf');
  await page.evaluate(PAGE_BENCH);
  await page.evaluate(`window.__benchPages = ${PAGES}`);
  await page.evaluate(() => window.velmora.newProject());
  const withWindow = existsSync(TESTHOST);

  const chromium = [];
  const desk = [];
  for (let b = 0; b < BLOCKS; b++) {
    chromium.push(...await chromiumBlock(page));
    if (withWindow) desk.push(...await windowBlock(Buffer.from(bytes).toString('base64')));
  }

  const builderC = pagesPerSecond(chromium.map((r) => r.builder));
  const bareC = pagesPerSecond(chromium.map((r) => r.bare));
  console.log(`PDF import, ${PAGES} pages at scale 2, ${chromium.length} runs in each place`);
  console.log(`  Chromium  Builder page  pages/s: ${fmt(stats(builderC), 1)}`);
  console.log(`  Chromium  bare pdf.js   pages/s: ${fmt(stats(bareC), 1)}`);
  console.log(`  throughput ratio Builder / bare (Chromium): ${fmt(stats(chromium.map((r) => r.bare.ms / r.builder.ms)), 3)}   (target >= 0.95)`);
  if (withWindow) {
    const builderW = pagesPerSecond(desk.map((r) => r.builder));
    const bareW = pagesPerSecond(desk.map((r) => r.bare));
    console.log(`  window    Builder page  pages/s: ${fmt(stats(builderW), 1)}`);
    console.log(`  window    bare pdf.js   pages/s: ${fmt(stats(bareW), 1)}`);
    console.log(`  throughput ratio Builder / bare (window): ${fmt(stats(desk.map((r) => r.bare.ms / r.builder.ms)), 3)}`);
    // each window run against the Chromium run of the same place in its block
    const ratios = builderW.map((w, i) => w / builderC[i]);
    console.log(`  throughput ratio window / Chromium (Builder page): ${fmt(stats(ratios), 3)}   (target >= 0.9)`);
  } else {
    console.log(`  window not measured: ${TESTHOST} is missing (make build)`);
  }
  await page.close();
} catch (err) {
  console.log('import throughput benchmark could not run:', err.message);
} finally {
  await env.close();
}
