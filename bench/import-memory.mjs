// Peak memory growth of the Builder page while it imports a 200-page PDF, against the
// total size of the PNG data URLs it keeps plus 64 MB. Two measures: the page's JS heap
// (CDP, sampled; large strings that V8 keeps outside its heap do not show there) and the
// peak resident size of the page's renderer process (/proc VmHWM after a reset), which
// holds everything: strings, canvases, DOM and decoded images. Prints; never fails.
import { launch, openBuilder } from '../tests/e2e/browser.mjs';
import { makePdf } from '../tests/fixtures/make-pdf.mjs';
import { stats, fmt, benchPages, pdfIntoPage, rssPeakWindow } from './lib/import-stats.mjs';

const PAGES = 200;
const RUNS = Number(process.env.BENCH_RUNS || 3);
const MB = 1024 * 1024;

const env = await launch();
try {
  const page = await openBuilder(env);
  const cdp = await env.context.newCDPSession(page);
  await pdfIntoPage(page, await makePdf(benchPages(PAGES)), 'memory.pdf');

  const heapUsed = async () => (await cdp.send('Runtime.getHeapUsage')).usedSize;
  const growth = [];
  const rssGrowth = [];
  const allowance = [];
  const ratios = [];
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
    }), PAGES);
    await imported.finally(() => { done = true; });
    peak = Math.max(peak, await heapUsed());
    done = true;
    await sampler;
    const urls = await page.evaluate(() => window.velmora.course().slides.reduce((sum, s) => sum + s.dataUrl.length, 0));
    growth.push((peak - base) / MB);
    const rss = rssPeak();
    if (rss !== null) rssGrowth.push(rss / MB);
    allowance.push(urls / MB + 64);
    ratios.push((peak - base) / (urls + 64 * MB));
  }
  console.log(`PDF import, ${PAGES} pages at scale 2, ${RUNS} runs`);
  console.log(`  peak JS heap growth MB:         ${fmt(stats(growth), 1)}`);
  if (rssGrowth.length) console.log(`  peak renderer RSS growth MB:     ${fmt(stats(rssGrowth), 1)}`);
  console.log(`  data URLs + 64 MB:              ${fmt(stats(allowance), 1)}`);
  console.log(`  heap growth / (data URLs + 64 MB):  ${fmt(stats(ratios), 3)}   (target <= 1)`);
  if (rssGrowth.length) {
    const rssRatios = rssGrowth.map((g, i) => g / allowance[i]);
    console.log(`  RSS growth / (data URLs + 64 MB):   ${fmt(stats(rssRatios), 3)}`);
  }
  await page.close();
} catch (err) {
  console.log('import memory benchmark could not run:', err.message);
} finally {
  await env.close();
}
