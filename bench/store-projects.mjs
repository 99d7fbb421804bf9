// The project store in the real host, one run: (1) Save & Exit of a 100-slide project
// with no other project stored against 20 other 100-slide projects stored (target: at
// most 1.2x); (2) start to the dashboard listing its projects with 50 stored 100-slide
// projects against an empty store (target: at most 1.5x); (3) peak memory of the page's
// web process at that dashboard, 50 projects against none (reported); (4) the first
// start after an update, moving 50 projects from the earlier single-file list (reported).
// The stored projects are written here directly as files, with real PNG slides. Prints
// min/median/max. Never fails.
import { mkdirSync, writeFileSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { PAGE_SLIDES } from './lib/page-slides.mjs';
import { runHost, makeHome, testhostPid } from '../tests/window/host.mjs';
import { slidePng } from './lib/slide-png.mjs';

const RUNS = Number(process.env.RUNS ?? 4);
const SLIDES = 100;

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};
const fmt = ({ min, median, max }, unit = 'ms') => `min ${min.toFixed(0)} / median ${median.toFixed(0)} / max ${max.toFixed(0)} ${unit}`;

// --- fixtures: 100 real slides shared by every stored project ---
const slides = Array.from({ length: SLIDES }, (_, i) => ({
  id: `s${i + 1}`, name: `page_${i + 1}.png`, dataUrl: `data:image/png;base64,${slidePng(i + 1, 640, 360).toString('base64')}`,
}));
const thumbnail = `data:image/jpeg;base64,${readFileSync(new URL('../tests/fixtures/photo.jpg', import.meta.url)).toString('base64')}`;

function record(n) {
  const id = `proj_${1700000000000 + n}`;
  return {
    id, title: `Stored course ${n}`, subtitle: '', slides,
    hotspots: Object.fromEntries(slides.map((s) => [s.id, []])),
    transcripts: Object.fromEntries(slides.map((s, i) => [s.id, `text of page ${i + 1}`])),
    selectedAnimation: 'curl', createdAt: '2025-01-01T00:00:00.000Z', updatedAt: new Date(Date.UTC(2025, 0, 1, 0, n)).toISOString(),
    thumbnail, hasMp4Warning: false,
  };
}

const summaryOf = (rec, place) => ({
  id: rec.id, title: rec.title, subtitle: rec.subtitle, slideCount: rec.slides.length, createdAt: rec.createdAt,
  updatedAt: rec.updatedAt, thumbnail: rec.thumbnail, place,
});

// `count` stored projects in the current layout: one file each and the index.
function storeWith(count, prefix) {
  const home = makeHome(prefix);
  const dir = join(home.appDataDir, 'Velmora');
  mkdirSync(join(dir, 'projects'), { recursive: true });
  const summaries = [];
  let bytes = 0;
  for (let n = 0; n < count; n++) {
    const rec = record(n);
    const text = JSON.stringify(rec);
    bytes += text.length;
    writeFileSync(join(dir, 'projects', `${rec.id}.json`), text);
    summaries.push(summaryOf(rec, n));
  }
  const index = JSON.stringify({ version: 2, projects: summaries });
  if (count > 0) writeFileSync(join(dir, 'projects.json'), index);
  return { home, bytes, index: count > 0 ? index : null, files: new Set(summaries.map((x) => `${x.id}.json`)) };
}

// Back to the fixture: what a run saved is taken out again.
function resetStore({ home, index, files }) {
  const dir = join(home.appDataDir, 'Velmora');
  for (const f of readdirSync(join(dir, 'projects'))) if (!files.has(f)) rmSync(join(dir, 'projects', f));
  if (index) writeFileSync(join(dir, 'projects.json'), index);
  else rmSync(join(dir, 'projects.json'), { force: true });
}

// The peak resident memory (VmHWM) of the web process below the host (it runs inside
// the sandbox's bwrap processes), in MiB.
function webProcessPeakMiB(hostPid) {
  const procs = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const status = readFileSync(`/proc/${entry}/status`, 'utf8');
      procs.set(Number(entry), {
        name: /^Name:\s+(.*)$/m.exec(status)[1], ppid: Number(/^PPid:\s+(\d+)/m.exec(status)[1]),
        hwm: Number(/^VmHWM:\s+(\d+) kB/m.exec(status)?.[1] ?? NaN) / 1024,
      });
    } catch { /* gone meanwhile */ }
  }
  const below = (pid) => {
    for (let p = procs.get(pid)?.ppid; p; p = procs.get(p)?.ppid) if (p === hostPid) return true;
    return false;
  };
  for (const [pid, p] of procs) if (p.name.startsWith('WebKitWebProces') && below(pid)) return p.hwm;
  return null;
}

// --- (1) saves ---
const SAVE_SCRIPT = (saves) => `
const v = window.velmora;
await v.storeReady();
${PAGE_SLIDES}
newBenchCourse(${SLIDES});
const saveMs = [];
for (let run = 0; run < ${saves}; run++) {
  await new Promise((r) => setTimeout(r, 300));
  const t0 = performance.now();
  document.querySelector('.steps-actions .btn-primary').click();
  while (v.state.savingInProgress || !v.state.showingDashboard) await new Promise((r) => setTimeout(r, 1));
  await v.whenProjectsWritten();
  saveMs.push(performance.now() - t0);
  document.querySelector('#dashboard .project-card[data-id="' + v.state.currentProjectId + '"]').click();
  while (v.state.showingDashboard) await new Promise((r) => setTimeout(r, 1));
}
return { saveMs, listed: v.getSavedProjects().length };
`;

async function saves(home) {
  const run = await runHost({ home, script: SAVE_SCRIPT(3), timeoutMs: 600_000, args: ['--timeout-ms', '590000'] });
  if (!run.json?.ok) throw new Error(`save run failed: ${JSON.stringify(run.json?.error)} ${run.stderr.slice(-1500)}`);
  return run.json.result;
}

// --- (2) and (3): start to dashboard ---
const START_SCRIPT = `
const v = window.velmora;
await v.storeReady();
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const mark = performance.getEntriesByName('velmora-dashboard-listed')[0];
await new Promise((r) => setTimeout(r, 1500));
return { listedAt: performance.timeOrigin + mark.startTime, inPage: mark.startTime,
  cards: document.querySelectorAll('#dashboard .project-card').length };
`;

async function start(home) {
  let child = null;
  let peak = null;
  const poll = setInterval(() => {
    const pid = child && testhostPid(child.pid);
    const now = pid && webProcessPeakMiB(pid);
    if (now) peak = Math.max(peak ?? 0, now);
  }, 200);
  const spawnedAt = Date.now();
  const run = await runHost({ home, script: START_SCRIPT, timeoutMs: 600_000, onStart: (c) => { child = c; } });
  clearInterval(poll);
  if (!run.json?.ok) throw new Error(`start run failed: ${JSON.stringify(run.json?.error)} ${run.stderr.slice(-1500)}`);
  const r = run.json.result;
  return { startMs: r.listedAt - spawnedAt, inPageMs: r.inPage, cards: r.cards, peakMiB: peak };
}

// --- run (PARTS=start runs only the start-up and memory figures) ---
const parts = process.env.PARTS ?? 'save,start,move';
async function benchSaves() {
  const lone = storeWith(0, 'bench-store-0-');
  const twenty = storeWith(20, 'bench-store-20-');
  console.log(`fixtures: 20 stored projects of ${SLIDES} slides, ${(twenty.bytes / 1e6).toFixed(0)} MB of project files`);
  const save0 = [];
  const save20 = [];
  for (let round = 0; round < Math.max(1, Math.ceil(RUNS / 2)); round++) {
    for (const [into, fixture] of [[save0, lone], [save20, twenty]]) {
      const r = await saves(fixture.home);
      into.push(...r.saveMs);
      resetStore(fixture);
    }
  }
  const q0 = stats(save0);
  const q20 = stats(save20);
  console.log(`Save & Exit of a ${SLIDES}-slide project, click to files written (${save0.length} saves each):`);
  console.log(`  with no other project:    ${fmt(q0)}`);
  console.log(`  with 20 other projects:   ${fmt(q20)}`);
  console.log(`  ratio of medians: ${(q20.median / q0.median).toFixed(2)} (target <= 1.2)`);
  for (const h of [lone, twenty]) rmSync(h.home.home, { recursive: true, force: true });
}

async function benchStarts() {
  const empty = storeWith(0, 'bench-start-0-');
  const fifty = storeWith(50, 'bench-start-50-');
  console.log(`fixtures: 50 stored projects, ${(fifty.bytes / 1e6).toFixed(0)} MB of project files`);
  const startEmpty = [];
  const startFifty = [];
  for (let i = 0; i < RUNS; i++) {
    startEmpty.push(await start(empty.home));
    startFifty.push(await start(fifty.home));
  }
  if (startFifty.some((r) => r.cards !== 50)) console.log('WARNING: the dashboard did not list 50 projects', startFifty.map((r) => r.cards));
  const s0 = stats(startEmpty.map((r) => r.startMs));
  const s50 = stats(startFifty.map((r) => r.startMs));
  const p0 = stats(startEmpty.map((r) => r.inPageMs));
  const p50 = stats(startFifty.map((r) => r.inPageMs));
  console.log(`start to dashboard listed (${RUNS} starts each), process start to listed:`);
  console.log(`  empty store:       ${fmt(s0)}`);
  console.log(`  50 projects:       ${fmt(s50)}`);
  console.log(`  ratio of medians: ${(s50.median / s0.median).toFixed(2)} (target <= 1.5)`);
  console.log(`  page navigation to listed: empty ${fmt(p0)}; 50 projects ${fmt(p50)}; ratio ${(p50.median / p0.median).toFixed(2)}`);
  const m0 = stats(startEmpty.map((r) => r.peakMiB ?? NaN));
  const m50 = stats(startFifty.map((r) => r.peakMiB ?? NaN));
  console.log(`peak memory of the page's web process at the dashboard (VmHWM):`);
  console.log(`  empty store:       ${fmt(m0, 'MiB')}`);
  console.log(`  50 projects:       ${fmt(m50, 'MiB')} (ratio of medians ${(m50.median / m0.median).toFixed(2)})`);
  for (const h of [empty, fifty]) rmSync(h.home.home, { recursive: true, force: true });
}

// --- (4) the first start after an update: 50 projects in one list, with small slides ---
async function benchMove() {
  const old = makeHome('bench-migrate-');
  const oldDir = join(old.appDataDir, 'Velmora');
  mkdirSync(oldDir, { recursive: true });
  const small = Array.from({ length: SLIDES }, (_, i) => ({
    id: `s${i + 1}`, name: `page_${i + 1}.png`, dataUrl: `data:image/png;base64,${slidePng(i + 1, 320, 180).toString('base64')}`,
  }));
  const list = Array.from({ length: 50 }, (_, n) => ({ ...record(n), slides: small }));
  const listText = JSON.stringify(list);
  writeFileSync(join(oldDir, 'projects.json'), listText);
  const moved = await start(old.home);
  const files = readdirSync(join(oldDir, 'projects')).length;
  console.log(`first start after the update, 50 projects (${(listText.length / 1e6).toFixed(1)} MB) moved from one list into ${files} files: `
    + `start to listed ${moved.startMs.toFixed(0)} ms (page navigation to listed ${moved.inPageMs.toFixed(0)} ms), ${moved.cards} cards`);

  rmSync(old.home, { recursive: true, force: true });
}

if (parts.includes('save')) await benchSaves();
if (parts.includes('start')) await benchStarts();
if (parts.includes('move')) await benchMove();
