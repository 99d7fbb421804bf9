// Export of a 100-slide course (1920x1080 PNGs) in the Builder against `zip -0` of the
// same files, alternated in one run; and peak memory growth of the browser's processes
// during the export against the archive's size. Prints min/median/max and ratios
// (targets: export <= 3x zip -0, memory <= 3.5x archive). Never fails. The player's first
// page and memory are measured by bench/player-load.mjs.
// For reference, each run also times the least an export in the page can do: the same
// images decoded from their data URLs into new buffers and handed to the download as one
// Blob, with no archive around them and no checksum. What the browser takes for that is
// out of the export's hands, and it bounds how close the export can come to zip -0.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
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

const env = await launch();
try {
  const page = await openBuilder(env);
  await page.click('.new-project-btn');
  await page.fill('#bookTitle', 'Benchmark course');
  for (let i = 0; i < SLIDES; i++) {
    await page.evaluate(([n, b64]) => window.velmora.appendSlide({
      name: `slide_${String(n + 1).padStart(3, '0')}.png`, dataUrl: 'data:image/png;base64,' + b64,
    }), [i, pngs[i].toString('base64')]);
  }
  // the course as the author's browser keeps it: saved, its images in the browser's store
  await page.evaluate(async () => {
    await window.velmora.saveAndStay();
    await window.velmora.whenProjectsWritten();
  });
  await page.click('.step-tab[data-step="5"]');

  const exportMs = [];
  const floorMs = [];
  const zipMs = [];
  const buildMs = [];
  const memRatio = [];
  const memMb = [];
  const exportCpu = [];
  const zipCpu = [];
  let archive = null;
  let archiveSize = 0;
  for (let r = 0; r < RUNS; r++) {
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
    exportMs.push(performance.now() - start);
    exportCpu.push(browserCpu(pids) - cpu0);
    buildMs.push(built);
    sampling = false;
    await sampler;
    archiveSize = statSync(path).size;
    memMb.push((peak - base) / MB);
    memRatio.push((peak - base) / archiveSize);
    await page.waitForFunction(() => !document.getElementById('exportBtn').disabled);
    if (!archive) {
      archive = join(work, 'pkg');
      execFileSync('unzip', ['-q', path, '-d', archive]);
    }
    // the images alone, decoded and handed to the download as one Blob
    const fstart = performance.now();
    const [plain] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => {
      const parts = window.velmora.course().slides.map(({ dataUrl }) => {
        const b64 = dataUrl.slice(dataUrl.indexOf(',') + 1);
        if (Uint8Array.fromBase64) return Uint8Array.fromBase64(b64);
        const bin = atob(b64);
        const bytes = new Uint8Array(bin.length);
        for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
        return bytes;
      });
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob(parts, { type: 'application/zip' }));
      a.download = 'images.zip';
      a.click();
      URL.revokeObjectURL(a.href);
    })]);
    await plain.path();
    floorMs.push(performance.now() - fstart);
    // the same files stored by zip -0
    const out = join(work, `zip0-${r}.zip`);
    const zcpu0 = childrenCpu();
    const zstart = performance.now();
    execFileSync('zip', ['-0', '-q', '-r', out, '.'], { cwd: archive });
    zipMs.push(performance.now() - zstart);
    zipCpu.push(childrenCpu() - zcpu0);
  }
  const e = stats(exportMs);
  const z = stats(zipMs);
  console.log(`  archive: ${(archiveSize / MB).toFixed(1)} MB`);
  console.log(`  export (click to download) ms: ${fmt(e, 0)}`);
  console.log(`  of which the archive built in the page ms: ${fmt(stats(buildMs), 0)}`);
  console.log(`  zip -0 of the same files ms:   ${fmt(z, 0)}`);
  console.log(`  ratio of medians: ${(e.median / z.median).toFixed(2)}x (target <= 3); archive built in the page alone: ${(stats(buildMs).median / z.median).toFixed(2)}x`);
  const f = stats(floorMs);
  console.log(`  for reference, the images alone handed to the download as one Blob ms: ${fmt(f, 0)}`);
  console.log(`    (${(f.median / z.median).toFixed(2)}x zip -0; the export is ${(e.median / f.median).toFixed(2)}x that)`);
  console.log(`  CPU time ms, export (every browser process): ${fmt(stats(exportCpu), 0)}; zip -0: ${fmt(stats(zipCpu), 0)}`);
  console.log(`  peak memory growth of the browser's processes MB: ${fmt(stats(memMb), 1)}`);
  console.log(`  peak growth / archive size: ${fmt(stats(memRatio), 2, 'x')} (target <= 3.5)`);

} finally {
  await env.close();
}
