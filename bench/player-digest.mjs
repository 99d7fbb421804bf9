// The cost of the player page and of the script digest its policy carries: a single-file
// player of 50 slides (every 1920x1080 PNG inline) generated in Node, against the UTF-8
// encoding the export does anyway; and the digest of the page's script (the course data is
// outside it, so it is taken once per generator) against Node's native SHA-256 of the same
// text, alternated in one run. Prints min/median/max and ratios. Never fails.
import { createHash } from 'node:crypto';
import { coursePackage } from '../tests/e2e/package-kit.mjs';
import { generateViewerHtml, viewerHtmlPieces } from '../tests/page/player-assets.mjs';
import { sha256 } from '../page/src/formats/sha256.js';
import { utf8Join } from '../page/src/formats/utf8.js';
import { slidePng } from './lib/slide-png.mjs';
import { stats, fmt } from './lib/import-stats.mjs';

const SLIDES = Number(process.env.BENCH_SLIDES || 50);
const RUNS = Number(process.env.BENCH_RUNS || 5);

// The generator's arguments for a single-file course of SLIDES slides.
const pngs = Array.from({ length: 12 }, (_, i) => slidePng(i + 1));
let args = null;
coursePackage((...a) => {
  args = a;
  return generateViewerHtml(...a);
}, { hotspots: Array.from({ length: SLIDES }, () => []), inline: true });
// real slide images in place of the small ones the kit draws
const images = {};
for (let i = 0; i < SLIDES; i++) images[String(i)] = `data:image/png;base64,${pngs[i % pngs.length].toString('base64')}`;
args[3] = images;

const pieces = viewerHtmlPieces(...args);
// the text of the script element that runs
const script = [/<script>([^]*?)<\/script>/.exec(pieces.join(''))[1]];
const bytes = pieces.reduce((n, p) => n + p.length, 0);
console.log(`Player digest benchmark: ${SLIDES} inline slides, index.html ${(bytes / 1048576).toFixed(1)} MB, ${RUNS} runs`);

const time = (fn) => {
  const t = performance.now();
  fn();
  return performance.now() - t;
};
const runs = { generate: [], digest: [], native: [], encode: [] };
for (let r = 0; r < RUNS; r++) {
  runs.generate.push(time(() => viewerHtmlPieces(...args)));
  runs.digest.push(time(() => sha256(script)));
  runs.native.push(time(() => createHash('sha256').update(script[0], 'utf8').digest()));
  runs.encode.push(time(() => utf8Join(pieces)));
}
for (const [name, list] of Object.entries(runs)) console.log(`  ${name.padEnd(8)} ${fmt(stats(list), 0, ' ms')}`);
const ratio = (a, b) => stats(runs[a].map((v, i) => v / runs[b][i]));
console.log(`  digest / native SHA-256       ${fmt(ratio('digest', 'native'))}`);
console.log(`  generation / UTF-8 encoding   ${fmt(ratio('generate', 'encode'))}`);
console.log(`  digest share of generation    ${fmt(stats(runs.digest.map((v, i) => v / runs.generate[i])))}`);
