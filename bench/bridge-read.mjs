// A 200 MB file read through the host bridge in the real window, as text
// (readTextFile) and as bytes (readFile): how long the longest stall of the
// page's thread is while each read is under way, against the longest stall
// of the same page doing nothing for as long (the machine's own noise),
// alternated in one host run. A stall is the largest gap between the ticks
// of a 5 ms timer, the gap after the answer included. Also the first use of
// the text read (the engine joins its parts then), apart. Prints
// min/median/max. Never fails.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, makeHome } from '../tests/window/host.mjs';

const RUNS = Number(process.env.RUNS ?? 3);
const MB = Number(process.env.MB ?? 200);

// Text with 1- to 4-byte characters, as a project file holds.
const home = makeHome('bench-read-');
mkdirSync(join(home.appDataDir, 'Velmora'), { recursive: true });
const unit = '{"title":"Folie ü € 日本 😀","image":"data:image/png;base64,iVBORw0KGgo="},';
const file = Buffer.from(unit.repeat(Math.ceil(MB * 2 ** 20 / Buffer.byteLength(unit))));
writeFileSync(join(home.appDataDir, 'Velmora', 'big.json'), file);

const script = `
  const B = window.__HOST_BRIDGE__;
  const file = { path: 'Velmora/big.json', options: { baseDir: 14 } };
  const stallDuring = async (fn) => {
    let last = performance.now(), stall = 0;
    const ticker = setInterval(() => { const now = performance.now(); stall = Math.max(stall, now - last); last = now; }, 5);
    const t0 = performance.now();
    const value = await fn();
    const ms = performance.now() - t0;
    // One more tick, so that work done just before the answer counts too.
    await new Promise((resolve) => setTimeout(resolve, 20));
    clearInterval(ticker);
    return { ms, stall, value };
  };
  const idle = (ms) => stallDuring(() => new Promise((resolve) => setTimeout(resolve, ms)));
  const rows = [];
  for (let i = 0; i < ${RUNS}; i++) {
    // Each value is let go before the next step, as a page would after using it.
    let text = await stallDuring(() => B.invoke('fs', 'readTextFile', file));
    const firstUse = await stallDuring(async () => text.value.charCodeAt(text.value.length >> 1));
    const textRow = { ms: text.ms, stall: text.stall, length: text.value.length };
    text = null;
    const baseline = await idle(textRow.ms);
    let bytes = await stallDuring(() => B.invoke('fs', 'readFile', file));
    const bytesRow = { ms: bytes.ms, stall: bytes.stall, length: bytes.value.length, last: bytes.value[bytes.value.length - 2] };
    bytes = null;
    const baseline2 = await idle(bytesRow.ms);
    rows.push({
      text: textRow,
      firstUse: { ms: firstUse.ms, stall: firstUse.stall },
      bytes: bytesRow,
      idle: { ms: baseline.ms, stall: Math.max(baseline.stall, baseline2.stall) },
    });
  }
  return rows;`;

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};
const fmt = ({ min, median, max }) => `min ${min.toFixed(0)}  median ${median.toFixed(0)}  max ${max.toFixed(0)} ms`;

const run = await runHost({ script, home, args: ['--timeout-ms', String(60_000 + RUNS * 240_000)], timeoutMs: 120_000 + RUNS * 240_000 });
if (!run.json?.ok) {
  console.log('bridge-read: the host run failed:', run.json?.error ?? run.stderr.slice(-2000));
} else {
  const rows = run.json.result;
  const exact = rows.every((r) => r.bytes.length === file.length && r.bytes.last === file[file.length - 2]
    && r.text.length === file.toString('utf8').length);
  console.log(`bridge-read: ${(file.length / 2 ** 20).toFixed(1)} MiB file, ${rows.length} runs, every read whole: ${exact}`);
  const pick = (k, f) => stats(rows.map((r) => r[k][f]));
  for (const [k, label] of [['text', 'readTextFile'], ['bytes', 'readFile'], ['firstUse', 'text, first use'], ['idle', 'idle page']]) {
    console.log(`  ${label.padEnd(16)} time  ${fmt(pick(k, 'ms'))}   longest page stall  ${fmt(pick(k, 'stall'))}`);
  }
  const ratio = (k) => (pick(k, 'stall').median / pick('idle', 'stall').median).toFixed(2);
  console.log(`  longest stall, ratio of medians to the idle page: readTextFile ${ratio('text')}, readFile ${ratio('bytes')}`);
}
