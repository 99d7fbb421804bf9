// The exported Course player in Chromium, on a network throttled to 10 Mbit/s with the
// cache off: time to the first slide of a 300-slide course against a plain page that
// shows only the first slide image, alternated in one run (target <= 1.5x); and the
// player's script memory (JS heap after a collection) once every page of a 300-slide
// course has been shown, against the same for a 54-slide course (it should not grow with
// the course beyond the pages shown). Prints min/median/max and ratios. Never fails.
import { writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launch, tempDir } from '../tests/e2e/browser.mjs';
import { serve } from '../tests/e2e/server.mjs';
import { coursePackage } from '../tests/e2e/package-kit.mjs';
import { generateViewerHtml } from '../tests/page/player-assets.mjs';
import { slidePng } from './lib/slide-png.mjs';
import { stats, fmt } from './lib/import-stats.mjs';

const LOADS = Number(process.env.BENCH_LOADS || 5);
const DISTINCT = 24; // distinct images, repeated under distinct names
const MBIT = 10;

console.log(`Player load benchmark: 1920x1080 PNG slides, ${MBIT} Mbit/s, ${LOADS} loads each`);
const pngs = Array.from({ length: DISTINCT }, (_, i) => slidePng(i + 1));
console.log(`  slide images: ${(pngs.reduce((n, b) => n + b.length, 0) / DISTINCT / 1024).toFixed(0)} KB on average`);

// A package folder of `count` slides as the export lays it out.
function writeCourse(count, extra = {}) {
  const dir = tempDir(`bench-player-${count}-`);
  const files = coursePackage(generateViewerHtml, {
    hotspots: Array.from({ length: count }, () => []),
    size: () => [1920, 1080],
    ...extra,
  });
  mkdirSync(join(dir, 'slides'));
  for (const [name, body] of Object.entries(files)) {
    const m = /^slides\/p(\d+)\.png$/.exec(name);
    writeFileSync(join(dir, name), m ? pngs[Number(m[1]) % DISTINCT] : body);
  }
  return dir;
}

const env = await launch();
try {
  // ---- time to the first slide ------------------------------------------------------------
  const big = writeCourse(300);
  writeFileSync(join(big, 'plain.html'), '<!DOCTYPE html><html><head><meta charset="UTF-8"></head>'
    + '<body style="margin:0;background:#111"><img style="max-width:90vw;max-height:80vh" src="slides/p0.png"></body></html>');
  const server = await serve(big);
  // a function, not text: the player's policy allows no evaluation of text
  const shown = () => {
    const img = document.querySelector('#pc img') || document.querySelector('img');
    return img && img.complete && img.naturalWidth > 0 ? performance.now() : false;
  };
  async function timeToFirstSlide(file) {
    const p = await env.context.newPage();
    const cdp = await p.context().newCDPSession(p);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 20, downloadThroughput: (MBIT * 1e6) / 8, uploadThroughput: (MBIT * 1e6) / 8,
    });
    await p.goto(`${server.url}/${file}`, { waitUntil: 'commit' });
    const handle = await p.waitForFunction(shown, null, { polling: 'raf', timeout: 120000 });
    const ms = await handle.jsonValue();
    await p.close();
    return ms;
  }
  const playerMs = [];
  const plainMs = [];
  for (let i = 0; i < LOADS; i++) {
    playerMs.push(await timeToFirstSlide('index.html'));
    plainMs.push(await timeToFirstSlide('plain.html'));
  }
  await server.close();
  const pl = stats(playerMs);
  const pp = stats(plainMs);
  console.log('Time to the first slide, 300-slide course');
  console.log(`  player index.html ms:            ${fmt(pl, 0)}`);
  console.log(`  plain page, first image only ms: ${fmt(pp, 0)}`);
  console.log(`  ratio of medians: ${(pl.median / pp.median).toFixed(2)}x (target <= 1.5)`);

  // ---- script memory after every page -------------------------------------------------------
  async function heapAfterAllPages(count, dir) {
    const srv = await serve(dir);
    const p = await env.context.newPage();
    const cdp = await p.context().newCDPSession(p);
    await p.goto(`${srv.url}/index.html`);
    for (let i = 1; i < count; i++) {
      await p.keyboard.press('ArrowRight');
      await p.waitForFunction((n) => {
        const img = document.querySelector('#pc img');
        return document.getElementById('pageInfo').textContent.startsWith(`${n} /`) && img.complete;
      }, i + 1);
    }
    await cdp.send('HeapProfiler.collectGarbage');
    const { usedSize } = await cdp.send('Runtime.getHeapUsage');
    await p.close();
    await srv.close();
    return usedSize / 1024 / 1024;
  }
  const small = writeCourse(54);
  const heap300 = [];
  const heap54 = [];
  for (let i = 0; i < Math.min(LOADS, 3); i++) {
    heap300.push(await heapAfterAllPages(300, big));
    heap54.push(await heapAfterAllPages(54, small));
  }
  const h3 = stats(heap300);
  const h5 = stats(heap54);
  console.log('Player script memory (JS heap after a collection) once every page was shown');
  console.log(`  300 slides MB: ${fmt(h3, 2)}`);
  console.log(`  54 slides MB:  ${fmt(h5, 2)}`);
  console.log(`  ratio of medians: ${(h3.median / h5.median).toFixed(2)}x (300 / 54 slides; 1.0 means no growth with the course)`);
} finally {
  await env.close();
}
