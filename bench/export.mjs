// Export of a 100-slide course (1920x1080 PNGs) in the Builder against `zip -0` of the
// same files, alternated in one run; and peak memory growth of the browser's processes
// during the export against the archive's size. Prints min/median/max and ratios
// (targets: export <= 1.5x zip -0, memory <= 3.5x archive). Never fails. The player's
// first page and memory are measured by bench/player-load.mjs.
// Two courses are measured: the PNG files imported through the file input, as an author
// does (the target is for this one), and the same images read from data URLs by script,
// as a project opened from a desktop project file has them. Either way the page holds
// each image as a Blob with its CRC, which the export puts into the archive as it is. For
// reference, each run also times the images read into new buffers and handed to the
// download as one Blob, with no archive around them: what an export that copies the
// images out of the page pays at the least.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { slidePng } from './lib/slide-png.mjs';
import { launch, openBuilder, tempDir } from '../tests/e2e/browser.mjs';
import { stats, fmt } from './lib/import-stats.mjs';

const SLIDES = Number(process.env.BENCH_SLIDES || 100);
const RUNS = Number(process.env.BENCH_RUNS || 3);
const MB = 1024 * 1024;

// ---- memory of every process of the browser started here --------------------------------
function descendants() {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone */ }
  }
  const mine = new Set([process.pid]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, ppid] of parent) if (mine.has(ppid) && !mine.has(pid)) { mine.add(pid); grew = true; }
  }
  mine.delete(process.pid);
  return [...mine];
}
function browserRss(pids) {
  let sum = 0;
  for (const pid of pids) {
    try {
      const m = readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+) kB/);
      if (m) sum += Number(m[1]) * 1024;
    } catch { /* gone */ }
  }
  return sum;
}

// CPU time (user + system, ms) of the given processes, and of this process's waited-for
// children (zip): on a machine shared with other work, these show the work done apart
// from the waiting for a core.
const TICK_MS = 10;
function cpuMs(pid, fields) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return fields.reduce((n, i) => n + Number(f[i]), 0) * TICK_MS;
  } catch {
    return 0; // gone
  }
}
const browserCpu = (pids) => pids.reduce((n, pid) => n + cpuMs(pid, [11, 12]), 0);
const childrenCpu = () => cpuMs('self', [13, 14]);

// ---- set-up ------------------------------------------------------------------------------
console.log(`Export benchmark: ${SLIDES} slides of 1920x1080 PNG, ${RUNS} runs`);
const work = tempDir('bench-export-');
const t0 = Date.now();
const pngs = Array.from({ length: SLIDES }, (_, i) => slidePng(i + 1));
const imageBytes = pngs.reduce((n, b) => n + b.length, 0);
console.log(`  images: ${(imageBytes / MB).toFixed(1)} MB made in ${((Date.now() - t0) / 1000).toFixed(1)} s`);

const files = pngs.map((png, i) => {
  const path = join(work, `slide_${String(i + 1).padStart(3, '0')}.png`);
  writeFileSync(path, png);
  return path;
});

const env = await launch();
try {
  // A tab with a new course of the slides, in step 5: the PNG files imported as an author
  // does, or (`dataUrls`) the images read from data URLs by script.
  async function courseTab({ dataUrls }) {
    const page = await openBuilder(env);
    await page.click('.new-project-btn');
    await page.fill('#bookTitle', 'Benchmark course');
    if (dataUrls) {
      for (let i = 0; i < SLIDES; i++) {
        await page.evaluate(([n, b64]) => window.velmora.appendSlide({
          name: `slide_${String(n + 1).padStart(3, '0')}.png`, image: window.velmora.imageOf('data:image/png;base64,' + b64),
        }), [i, pngs[i].toString('base64')]);
      }
    } else {
      await page.setInputFiles('#fileInput', files);
      await page.waitForFunction((n) => window.velmora.course().slides.length === n, SLIDES, { timeout: 120_000 });
    }
    await page.click('.step-tab[data-step="5"]');
    return page;
  }

  let archive = null;
  let archiveSize = 0;
  const samples = () => ({ exportMs: [], floorMs: [], zipMs: [], buildMs: [], memRatio: [], memMb: [], exportCpu: [], zipCpu: [] });
  // One export in `page`, then the reference Blob, then zip -0 of the same files.
  async function measure(page, m) {
    // the Builder's export, click to download
    // the browser's processes are listed once; reading only their status keeps the
    // sampling light
    const pids = descendants();
    const base = browserRss(pids);
    let peak = base;
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        peak = Math.max(peak, browserRss(pids));
        await new Promise((res) => setTimeout(res, 20));
      }
    })();
    // the export the button runs, timed by the page itself beside the wall time
    const cpu0 = browserCpu(pids);
    const start = performance.now();
    const [download, built] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => {
      const t = performance.now();
      return window.velmora.exportZip().then(() => performance.now() - t);
    })]);
    const path = await download.path();
    m.exportMs.push(performance.now() - start);
    m.exportCpu.push(browserCpu(pids) - cpu0);
    m.buildMs.push(built);
    sampling = false;
    await sampler;
    archiveSize = statSync(path).size;
    m.memMb.push((peak - base) / MB);
    m.memRatio.push((peak - base) / archiveSize);
    await page.waitForFunction(() => !document.getElementById('exportBtn').disabled);
    if (!archive) {
      archive = join(work, 'pkg');
      execFileSync('unzip', ['-q', path, '-d', archive]);
    }
    // the images alone, read into new buffers and handed to the download as one Blob
    const fstart = performance.now();
    const [plain] = await Promise.all([page.waitForEvent('download'), page.evaluate(async () => {
      const parts = await Promise.all(window.velmora.course().slides.map(async ({ image }) => new Uint8Array(await image.blob.arrayBuffer())));
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob(parts, { type: 'application/zip' }));
      a.download = 'images.zip';
      a.click();
      URL.revokeObjectURL(a.href);
    })]);
    await plain.path();
    m.floorMs.push(performance.now() - fstart);
    // the same files stored by zip -0
    const out = join(work, `zip0-${m.zipMs.length}-${Math.random().toString(36).slice(2)}.zip`);
    const zcpu0 = childrenCpu();
    const zstart = performance.now();
    execFileSync('zip', ['-0', '-q', '-r', out, '.'], { cwd: archive });
    m.zipMs.push(performance.now() - zstart);
    m.zipCpu.push(childrenCpu() - zcpu0);
  }

  function report(heading, m) {
    const e = stats(m.exportMs);
    const z = stats(m.zipMs);
    const f = stats(m.floorMs);
    console.log(heading);
    console.log(`    export (click to download) ms: ${fmt(e, 0)}`);
    console.log(`    of which the archive built in the page ms: ${fmt(stats(m.buildMs), 0)}`);
    console.log(`    zip -0 of the same files ms:   ${fmt(z, 0)}`);
    console.log(`    ratio of medians: ${(e.median / z.median).toFixed(2)}x (target <= 1.5); archive built in the page alone: ${(stats(m.buildMs).median / z.median).toFixed(2)}x`);
    console.log(`    for reference, the images read and handed to the download as one Blob ms: ${fmt(f, 0)} (${(f.median / z.median).toFixed(2)}x zip -0)`);
    console.log(`    CPU time ms, export (every browser process): ${fmt(stats(m.exportCpu), 0)}; zip -0: ${fmt(stats(m.zipCpu), 0)}`);
    console.log(`    peak memory growth of the browser's processes MB: ${fmt(stats(m.memMb), 1)}`);
    console.log(`    peak growth / archive size: ${fmt(stats(m.memRatio), 2, 'x')} (target <= 3.5)`);
  }

  // The PNG files imported: the page holds each image as a Blob of its bytes with their
  // CRC, which the export puts into the archive as it is. So are PDF pages imported, and
  // every image of a project opened.
  let page = await courseTab({ dataUrls: false });
  const imported = samples();
  for (let r = 0; r < RUNS; r++) await measure(page, imported);
  await page.close();
  // The images read from data URLs by script, as a project opened from a desktop project
  // file has them.
  page = await courseTab({ dataUrls: true });
  const plain = samples();
  for (let r = 0; r < RUNS; r++) await measure(page, plain);
  console.log(`  archive: ${(archiveSize / MB).toFixed(1)} MB`);
  report('  the PNG files imported, as an author does (the measure the target is for):', imported);
  report('  the images read from data URLs:', plain);
} finally {
  await env.close();
}
