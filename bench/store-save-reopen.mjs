// Save & Exit of a 100-slide project in the real host, from the click until the
// project's file and the index are written, against a bare write-text of the project
// file's bytes in the same run; then reopening the project until step 1 is shown.
// Prints min/median/max.
import { PAGE_SLIDES } from './lib/page-slides.mjs';
import { runHost } from '../tests/window/host.mjs';

const SLIDES = 100;
const RUNS = 5;

const script = `
const v = window.velmora;
await v.storeReady();
const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
${PAGE_SLIDES}
newBenchCourse(${SLIDES});
const saveMs = [], callbackMs = [], writeMs = [], reopenMs = [], reopenSyncMs = [], gridMs = [];
let bytes = 0;
const settle = () => new Promise((r) => setTimeout(r, 300));
for (let run = 0; run < ${RUNS}; run++) {
  await settle();
  const t0 = performance.now();
  document.querySelector('.steps-actions .btn-primary').click();
  while (v.state.savingInProgress || !v.state.showingDashboard) await new Promise((r) => setTimeout(r, 1));
  callbackMs.push(performance.now() - t0);
  await v.whenProjectsWritten();
  saveMs.push(performance.now() - t0);

  const contents = await __HOST_BRIDGE__.invoke('fs', 'readTextFile',
    { path: 'Velmora/projects/' + v.state.currentProjectId + '.json', options: { baseDir: 14 } });
  bytes = contents.length;
  await settle();
  const t1 = performance.now();
  await __HOST_BRIDGE__.invoke('fs', 'writeTextFile', { path: 'Velmora/bench-baseline.json', contents, options: { baseDir: 14 } });
  writeMs.push(performance.now() - t1);

  await settle();
  const t2 = performance.now();
  document.querySelector('#dashboard .project-card').click();
  reopenSyncMs.push(performance.now() - t2);
  // the project's file is read first
  while (v.state.showingDashboard) await new Promise((r) => setTimeout(r, 1));
  await frame();
  if (getComputedStyle(document.getElementById('step1')).display === 'none') throw new Error('step 1 not shown');
  reopenMs.push(performance.now() - t2);
  // the step-1 slide grid alone, drawn afresh the same way opening draws it
  const t3 = performance.now();
  document.getElementById('slideGrid').replaceChildren();
  v.renderSlideGrid();
  gridMs.push(performance.now() - t3);
}
return { saveMs, callbackMs, writeMs, reopenMs, reopenSyncMs, gridMs, bytes, slides: v.course().slides.length };
`;

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};
const fmt = ({ min, median, max }) => `min ${min.toFixed(0)} / median ${median.toFixed(0)} / max ${max.toFixed(0)} ms`;

const run = await runHost({ script, timeoutMs: 600_000, args: ['--timeout-ms', '590000'] });
if (!run.json?.ok) {
  console.log('store bench failed:', JSON.stringify(run.json), run.stderr.slice(-2000));
} else {
  const r = run.json.result;
  const ratios = r.saveMs.map((s, i) => s / r.writeMs[i]);
  console.log(`project: ${r.slides} slides, ${(r.bytes / 1e6).toFixed(1)} MB of JSON, ${RUNS} runs`);
  console.log(`Save & Exit, click to file complete: ${fmt(stats(r.saveMs))}`);
  console.log(`  of which until the dashboard shows: ${fmt(stats(r.callbackMs))}`);
  console.log(`bare write-text of the same bytes:   ${fmt(stats(r.writeMs))}`);
  const q = stats(ratios);
  console.log(`ratio save / bare write: min ${q.min.toFixed(2)} / median ${q.median.toFixed(2)} / max ${q.max.toFixed(2)} (target <= 1.2)`);
  console.log(`reopen to step 1 shown:              ${fmt(stats(r.reopenMs))}`);
  console.log(`  of which the click handler itself:  ${fmt(stats(r.reopenSyncMs))}`);
  console.log(`  drawing the slide grid alone:       ${fmt(stats(r.gridMs))}`);
}
