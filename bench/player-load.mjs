// The exported Course player in Chromium on a slow network (3 Mbit/s, 300 ms round trip,
// cache off), a 300-slide course with a long transcript on every slide, each figure
// alternated with its baseline in one run:
// - the first placeholder (thumbs/1) shown by the player against a plain page that shows
//   only that placeholder;
// - the sharp first slide, decoded, against a plain page that shows only that image;
// - index.html's size against the size of the transcripts it carries (each written once);
// and the player's script memory (JS heap after a collection) once every page of a
// 300-slide course has been shown, against the same for a 54-slide course (it should not
// grow with the course beyond the pages shown). Prints min/median/max and ratios. Never fails.
import { writeFileSync, mkdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { launch, tempDir } from '../tests/e2e/browser.mjs';
import { serve } from '../tests/e2e/server.mjs';
import { coursePackage } from '../tests/e2e/package-kit.mjs';
import { generateViewerHtml } from '../tests/page/player-assets.mjs';
import { slidePng } from './lib/slide-png.mjs';
import { stats, fmt } from './lib/import-stats.mjs';

const LOADS = Number(process.env.BENCH_LOADS || 5);
const DISTINCT = 24; // distinct images, repeated under distinct names
const MBIT = 3;
const RTT_MS = 300;
// about what a PDF page of slide text gives
const TRANSCRIPT = (i) => `Slide ${i + 1}. `
  + 'Revenue grew in every region while costs stayed flat; customers, partners and product lines all moved ahead. '.repeat(22);

console.log(`Player load benchmark: 1920x1080 PNG slides, 320 px placeholders, ${MBIT} Mbit/s, ${RTT_MS} ms RTT, ${LOADS} loads each`);
const pngs = Array.from({ length: DISTINCT }, (_, i) => slidePng(i + 1));
const thumbPngs = Array.from({ length: DISTINCT }, (_, i) => slidePng(i + 1, 320, 180));
const kb = (list) => (list.reduce((n, b) => n + b.length, 0) / list.length / 1024).toFixed(0);
console.log(`  slide images: ${kb(pngs)} KB on average, placeholders: ${kb(thumbPngs)} KB`);

// A package folder of `count` slides as the export lays it out, placeholders included.
function writeCourse(count, extra = {}) {
  const dir = tempDir(`bench-player-${count}-`);
  const files = coursePackage(generateViewerHtml, {
    hotspots: Array.from({ length: count }, () => []),
    size: () => [1920, 1080],
    thumbs: true,
    ...extra,
  });
  mkdirSync(join(dir, 'slides'));
  mkdirSync(join(dir, 'thumbs'));
  for (const [name, body] of Object.entries(files)) {
    const slide = /^slides\/p(\d+)\.png$/.exec(name);
    const thumb = /^thumbs\/(\d+)\.png$/.exec(name);
    let bytes = body;
    if (slide) bytes = pngs[Number(slide[1]) % DISTINCT];
    else if (thumb) bytes = thumbPngs[(Number(thumb[1]) - 1) % DISTINCT];
    writeFileSync(join(dir, name), bytes);
  }
  return dir;
}

const env = await launch();
try {
  // ---- the first page on a slow network ------------------------------------------------------
  const transcripts = Object.fromEntries(Array.from({ length: 300 }, (_, i) => [i, TRANSCRIPT(i)]));
  const big = writeCourse(300, { transcripts });
  const plain = (src) => '<!DOCTYPE html><html><head><meta charset="UTF-8"></head><body style="margin:0;background:#111">'
    + `<img style="width:90vw;max-height:80vh" src="${src}"></body></html>`;
  writeFileSync(join(big, 'plain.html'), plain('slides/p0.png'));
  writeFileSync(join(big, 'plain-thumb.html'), plain('thumbs/1.png'));
  const server = await serve(big);
  // functions, not text: the player's policy allows no evaluation of text
  // the player shows the first slide's placeholder, and its image, from the top of the page
  // on (before its data and script arrive), then draws its page over them
  const placeholderShown = () => {
    const wrap = document.getElementById('bookWrap');
    const thumb = wrap ? wrap.querySelector('.slide-thumb') : document.querySelector('img');
    const sharp = wrap && wrap.querySelector('.page-slide');
    return [thumb, sharp].some((img) => img && img.complete && img.naturalWidth > 0) ? performance.now() : false;
  };
  const sharpShown = () => {
    const wrap = document.getElementById('bookWrap');
    const img = wrap ? wrap.querySelector('.page-slide') : document.querySelector('img');
    return img && img.complete && img.naturalWidth > 0 ? performance.now() : false;
  };
  async function timeTo(file, shown) {
    const p = await env.context.newPage();
    const cdp = await p.context().newCDPSession(p);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: RTT_MS, downloadThroughput: (MBIT * 1e6) / 8, uploadThroughput: (MBIT * 1e6) / 8,
    });
    await p.goto(`${server.url}/${file}`, { waitUntil: 'commit' });
    const handle = await p.waitForFunction(shown, null, { polling: 'raf', timeout: 120000 });
    const ms = await handle.jsonValue();
    await p.close();
    return ms;
  }
  const runs = { placeholder: [], plainThumb: [], sharp: [], plainSharp: [] };
  for (let i = 0; i < LOADS; i++) {
    runs.placeholder.push(await timeTo('index.html', placeholderShown));
    runs.plainThumb.push(await timeTo('plain-thumb.html', placeholderShown));
    runs.sharp.push(await timeTo('index.html', sharpShown));
    runs.plainSharp.push(await timeTo('plain.html', sharpShown));
  }
  await server.close();
  const s = Object.fromEntries(Object.entries(runs).map(([k, v]) => [k, stats(v)]));
  console.log('The first page of a 300-slide course');
  console.log(`  player, placeholder shown ms:          ${fmt(s.placeholder, 0)}`);
  console.log(`  plain page, that placeholder only ms:  ${fmt(s.plainThumb, 0)}`);
  console.log(`  ratio of medians: ${(s.placeholder.median / s.plainThumb.median).toFixed(2)}x`);
  console.log(`  player, sharp slide decoded ms:        ${fmt(s.sharp, 0)}`);
  console.log(`  plain page, that image only ms:        ${fmt(s.plainSharp, 0)}`);
  console.log(`  ratio of medians: ${(s.sharp.median / s.plainSharp.median).toFixed(2)}x`);
  const pageBytes = statSync(join(big, 'index.html')).size;
  const transcriptBytes = Object.values(transcripts).reduce((n, t) => n + Buffer.byteLength(JSON.stringify(t)), 0);
  console.log(`  index.html ${(pageBytes / 1024).toFixed(0)} KB, its transcripts ${(transcriptBytes / 1024).toFixed(0)} KB:`
    + ` ${(pageBytes / transcriptBytes).toFixed(2)}x (1.0 plus the player itself; twice the transcripts would be above 2)`);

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
  // the same course without transcripts, so that only the pages shown could make a difference
  const large = writeCourse(300);
  const small = writeCourse(54);
  const heap300 = [];
  const heap54 = [];
  for (let i = 0; i < Math.min(LOADS, 3); i++) {
    heap300.push(await heapAfterAllPages(300, large));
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
