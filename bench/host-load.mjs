// Host start to page loaded: the test executable showing the Builder page
// from the built-in origin (decompressed per request) against the same
// executable showing dist/builder.html from file://, alternated in one run
// on one Xvfb. Prints min/median/max and the ratio of the medians (target:
// at most 1.05). Never fails.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { ROOT, DIST, TESTHOST, BUILD } from '../tests/window/host.mjs';

const RUNS = Number(process.env.RUNS ?? 7);
const TMP = join(BUILD, 'tmp', 'bench');

function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve({ display: ':' + text.trim(), stop: () => xvfb.kill() });
    });
    xvfb.on('error', reject);
    xvfb.on('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
}

function runOnce(display, args) {
  const home = mkdtempSync(join(TMP, 'run-'));
  const env = {
    PATH: process.env.PATH, LANG: 'C.UTF-8', DISPLAY: display, HOME: home,
    XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'), TMPDIR: home,
  };
  return new Promise((resolve, reject) => {
    const start = process.hrtime.bigint();
    let loadedAt = null;
    let out = '';
    const child = spawn(TESTHOST, args, { cwd: ROOT, env, stdio: ['ignore', 'pipe', 'ignore'] });
    child.stdout.on('data', (d) => {
      out += d;
      if (loadedAt === null && out.includes('\n')) loadedAt = process.hrtime.bigint();
    });
    child.on('error', reject);
    child.on('close', (code) => {
      try {
        const json = JSON.parse(out.split('\n')[0]);
        const wanted = args[0] === '--url' ? args[1] : 'velmora://localhost/builder.html';
        if (code !== 0 || !json.ok || json.report.uri !== wanted) throw new Error(out || `exit ${code}`);
        resolve({ wallMs: Number(loadedAt - start) / 1e6, inProcessMs: json.report.loadFinishedMs,
          pageMs: json.result });
      } catch (e) {
        reject(e);
      }
    });
  });
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const median = s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
  return { min: s[0], median, max: s[s.length - 1] };
};
const fmt = ({ min, median, max }) =>
  `min ${min.toFixed(0)}  median ${median.toFixed(0)}  max ${max.toFixed(0)} ms`;

async function main() {
  if (!existsSync(TESTHOST)) throw new Error(`${TESTHOST} is missing: run make host`);
  mkdirSync(TMP, { recursive: true });
  const fileUrl = pathToFileURL(join(DIST, 'builder.html')).href;
  // Navigation start to the end of the load event, as the page measured it.
  const script = join(TMP, 'navigation-timing.js');
  writeFileSync(script, "return performance.getEntriesByType('navigation')[0].loadEventEnd;");
  const variants = {
    'velmora://localhost/builder.html': ['--script', script],
    [fileUrl]: ['--url', fileUrl, '--script', script],
  };
  const results = Object.fromEntries(Object.keys(variants).map((k) => [k, []]));
  const xvfb = await startXvfb();
  try {
    await runOnce(xvfb.display, []);  // warm the file cache; not counted
    for (let i = 0; i < RUNS; i++) {
      for (const [name, args] of Object.entries(variants)) results[name].push(await runOnce(xvfb.display, args));
    }
  } finally {
    xvfb.stop();
  }
  const [builtin, file] = Object.keys(variants);
  console.log(`host start -> page loaded, ${RUNS} runs each (wall clock from exec)`);
  const wall = {};
  const inProcess = {};
  const page = {};
  for (const name of [builtin, file]) {
    wall[name] = stats(results[name].map((r) => r.wallMs));
    inProcess[name] = stats(results[name].map((r) => r.inProcessMs));
    page[name] = stats(results[name].map((r) => r.pageMs));
    console.log(`  ${name.startsWith('file:') ? 'file://dist/builder.html' : name}`);
    console.log(`    exec -> loaded       ${fmt(wall[name])}`);
    console.log(`    main() -> loaded     ${fmt(inProcess[name])}`);
    console.log(`    navigation -> load   ${fmt(page[name])}`);
  }
  // Runs alternate, so each pair shares the machine's load of the moment.
  const pairRatios = results[builtin].map((r, i) => r.wallMs / results[file][i].wallMs);
  const pairs = stats(pairRatios);
  console.log(`  ratio built-in / file:// (target <= 1.05):`);
  console.log(`    medians ${(wall[builtin].median / wall[file].median).toFixed(3)}, ` +
    `minima ${(wall[builtin].min / wall[file].min).toFixed(3)}, ` +
    `in-process medians ${(inProcess[builtin].median / inProcess[file].median).toFixed(3)}, ` +
    `navigation medians ${(page[builtin].median / page[file].median).toFixed(3)}`);
  console.log(`    per pair: min ${pairs.min.toFixed(3)}  median ${pairs.median.toFixed(3)}  max ${pairs.max.toFixed(3)}`);
}

main().catch((e) => {
  console.log(`host-load: not measured: ${e.message}`);
});
