// Opening a stored 100-slide project in the desktop window (the test executable under
// Xvfb), from the click on its card to its grid painted with every image decoded,
// against parsing the project file's text alone in the same page. The project is
// written here as the store writes it: one file and the index. Prints min/median/max
// over the runs (target: open at most 2x the parse). Never fails.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, makeHome } from '../tests/window/host.mjs';
import { slideDataUrls } from './lib/slide-png.mjs';
import { stats, fmt } from './lib/import-stats.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 5);
const SLIDES = 100;
const MB = 1024 * 1024;

const urls = slideDataUrls(SLIDES);
const slides = urls.map((dataUrl, i) => ({ id: `s${i + 1}`, name: `page_${i + 1}.png`, dataUrl }));
const record = {
  id: 'proj_1700000000000', title: 'Bench', subtitle: '', slides,
  hotspots: Object.fromEntries(slides.map((s) => [s.id, []])),
  transcripts: Object.fromEntries(slides.map((s, i) => [s.id, `text of page ${i + 1}`])),
  selectedAnimation: 'curl', createdAt: '2025-01-01T00:00:00.000Z', updatedAt: '2025-01-01T00:00:00.000Z',
  thumbnail: null, hasMp4Warning: false,
};
const text = JSON.stringify(record);
const home = makeHome('bench-open-');
const dir = join(home.appDataDir, 'Velmora');
mkdirSync(join(dir, 'projects'), { recursive: true });
writeFileSync(join(dir, 'projects', `${record.id}.json`), text);
writeFileSync(join(dir, 'projects.json'), JSON.stringify({ version: 2, projects: [{
  id: record.id, title: record.title, subtitle: '', slideCount: SLIDES, createdAt: record.createdAt,
  updatedAt: record.updatedAt, thumbnail: null, place: 0,
}] }));

// Thumbnails of a record stored without them are made after the grid is shown; the
// first open makes them and Save & Exit stores them, so the measured opens read a
// record as the Builder stores it.
const SCRIPT = `
const v = window.velmora;
await v.storeReady();
const id = ${JSON.stringify(record.id)};
const grid = () => [...document.querySelectorAll('#slideGrid .slide-card img')];
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
await v.loadProject(id);
while (v.course().slides.some((s) => !s.thumbUrl)) await new Promise((r) => setTimeout(r, 50));
if (!await v.saveAndStay()) throw new Error('the project was not stored');
v.discardAndExit();
const out = { open: [], loaded: [], parse: [] };
for (let run = 0; run < ${RUNS}; run++) {
  await new Promise((r) => setTimeout(r, 500));
  const t0 = performance.now();
  await v.loadProject(id);
  out.loaded.push(performance.now() - t0);
  const imgs = grid();
  if (imgs.length !== ${SLIDES}) throw new Error('the project did not open: ' + imgs.length);
  await Promise.all(imgs.map((img) => img.decode().catch(() => {})));
  await frames();
  out.open.push(performance.now() - t0);
  const c = v.course();
  const slides = await Promise.all(c.slides.map(async ({ id: slideId, name, image, thumbUrl }) => ({
    id: slideId, name, dataUrl: await v.imageDataUrl(image), thumbUrl })));
  const text = JSON.stringify({ id, title: c.title, subtitle: c.subtitle, slides,
    hotspots: c.hotspots, transcripts: c.transcripts, selectedAnimation: c.transition });
  v.discardAndExit();
  const t1 = performance.now();
  JSON.parse(text);
  out.parse.push(performance.now() - t1);
}
return out;
`;

const run = await runHost({ home, script: SCRIPT, timeoutMs: 600_000, args: ['--timeout-ms', '590000'] });
if (!run.json?.ok) {
  console.log(`open bench failed: ${JSON.stringify(run.json?.error)} ${run.stderr.slice(-1500)}`);
} else {
  const { open, loaded, parse } = run.json.result;
  console.log(`Opening a ${SLIDES}-slide project in the desktop window (${(urls.join('').length / MB).toFixed(1)} MB of images), ${RUNS} runs`);
  console.log(`  open to painted grid ms:   ${fmt(stats(open), 1)}`);
  console.log(`  of which the record read and the course set up ms: ${fmt(stats(loaded), 1)}`);
  console.log(`  parsing its record ms:     ${fmt(stats(parse), 1)}`);
  console.log(`  open / parse:              ${fmt(stats(open.map((o, i) => o / parse[i])), 2)}   (target <= 2)`);
}
