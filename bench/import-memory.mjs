// Peak memory growth of the Builder page while it imports a real document of about 400
// pages (a manual installed on the machine, repeated with qpdf), against the total size
// of the PNG images the course keeps. Two measures: the page's JS heap (CDP, sampled;
// large strings that V8 keeps outside its heap do not show there) and the peak resident
// size of the page's renderer process (/proc VmHWM after a reset), which holds
// everything: strings, Blobs, canvases, DOM and decoded images. Prints; never fails.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openBuilder, tempDir } from '../tests/e2e/browser.mjs';
import { stats, fmt, pdfIntoPage, rssPeakWindow } from './lib/import-stats.mjs';

const SOURCE = process.env.BENCH_PDF || '/usr/share/doc/libtasn1-doc/libtasn1.pdf';
const TARGET_PAGES = 400;
const RUNS = Number(process.env.BENCH_RUNS || 3);
const MB = 1024 * 1024;

// The source repeated as often as fits in TARGET_PAGES, by qpdf; null (with the reason
// printed) where the source or qpdf is missing.
function longDocument() {
  if (!existsSync(SOURCE)) {
    console.log(`import memory benchmark skipped: ${SOURCE} is not on this machine (set BENCH_PDF to a PDF)`);
    return null;
  }
  try {
    const pages = Number(execFileSync('qpdf', ['--show-npages', SOURCE], { encoding: 'utf8' }).trim());
    const copies = Math.max(1, Math.floor(TARGET_PAGES / pages));
    const out = join(tempDir('bench-memory-'), 'long.pdf');
    execFileSync('qpdf', ['--empty', '--pages', ...Array(copies).fill(SOURCE), '--', out]);
    return { bytes: readFileSync(out), pages: pages * copies, copies };
  } catch (err) {
    console.log(`import memory benchmark skipped: qpdf could not build the document (${err.message})`);
    return null;
  }
}

// The bytes of every slide image the open course keeps.
const keptImageBytes = (page) => page.evaluate(() => window.velmora.course().slides
  .reduce((sum, s) => sum + (s.image ? s.image.blob.size : 0), 0));

const doc = longDocument();
if (doc) {
  const env = await launch();
  try {
    const page = await openBuilder(env);
    const cdp = await env.context.newCDPSession(page);
    await pdfIntoPage(page, doc.bytes, 'memory.pdf');

    const heapUsed = async () => (await cdp.send('Runtime.getHeapUsage')).usedSize;
    const growth = [];
    const rssGrowth = [];
    const kept = [];
    for (let r = 0; r < RUNS; r++) {
      await page.evaluate(() => window.velmora.newProject());
      await cdp.send('HeapProfiler.collectGarbage');
      const base = await heapUsed();
      const rssPeak = rssPeakWindow();
      let peak = base;
      let done = false;
      const sampler = (async () => {
        while (!done) {
          peak = Math.max(peak, await heapUsed().catch(() => peak));
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
      })();
      const imported = page.evaluate((n) => new Promise((resolve) => {
        const grid = document.getElementById('slideGrid');
        const obs = new MutationObserver(() => {
          if (window.velmora.course().slides.length < n) return;
          obs.disconnect();
          resolve();
        });
        obs.observe(grid, { childList: true });
        window.velmora.handleFiles([window.__benchPdf]);
      }), doc.pages);
      await imported.finally(() => { done = true; });
      peak = Math.max(peak, await heapUsed());
      await sampler;
      growth.push((peak - base) / MB);
      const rss = rssPeak();
      if (rss !== null) rssGrowth.push(rss / MB);
      kept.push(await keptImageBytes(page) / MB);
    }
    console.log(`PDF import: ${SOURCE} (${doc.pages / doc.copies} pages) ${doc.copies} times, ${doc.pages} pages, ${RUNS} runs`);
    console.log(`  PNG bytes kept MB:              ${fmt(stats(kept), 1)}`);
    console.log(`  peak JS heap growth MB:         ${fmt(stats(growth), 1)}`);
    console.log(`  heap growth / PNG bytes:        ${fmt(stats(growth.map((g, i) => g / kept[i])), 3)}`);
    if (rssGrowth.length) {
      console.log(`  peak renderer RSS growth MB:    ${fmt(stats(rssGrowth), 1)}`);
      console.log(`  RSS growth / PNG bytes:         ${fmt(stats(rssGrowth.map((g, i) => g / kept[i])), 3)}   (target <= 2)`);
      console.log(`  (RSS growth - 64 MB) / PNG bytes: ${fmt(stats(rssGrowth.map((g, i) => (g - 64) / kept[i])), 3)}`);
    }
    await page.close();
  } catch (err) {
    console.log('import memory benchmark could not run:', err.message);
  } finally {
    await env.close();
  }
}
