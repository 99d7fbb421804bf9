// A 50 MB projects file through the host bridge: write-text and read-text
// in the real window against the bare cost of carrying the same text
// through the web view's script-message channel (one message to the
// handler, answered at once), alternated in one host run. Also the longest
// stall of the page's own thread while each call is under way. Prints
// min/median/max and the ratios of the medians. Never fails.
import { runHost } from '../tests/window/host.mjs';

const RUNS = Number(process.env.RUNS ?? 3);
const MB = Number(process.env.MB ?? 50);

const script = `
  const B = window.__HOST_BRIDGE__;
  const handler = window.webkit.messageHandlers.velmora;
  const opts = { baseDir: 14 };
  await B.invoke('fs', 'mkdir', { path: 'Velmora', options: { ...opts, recursive: true } });
  const unit = '{"title":"Folie ü € 日本 😀","image":"data:image/png;base64,iVBORw0KGgo="},';
  const text = unit.repeat(Math.ceil(${MB} * 2 ** 20 / new TextEncoder().encode(unit).length));
  text.charCodeAt(text.length - 1);  // a flat string, as JSON.stringify makes
  const timed = async (fn) => {
    let last = performance.now(), stall = 0;
    const ticker = setInterval(() => { const now = performance.now(); stall = Math.max(stall, now - last); last = now; }, 5);
    const t0 = performance.now();
    await fn();
    const ms = performance.now() - t0;
    // One more tick, so that work done just before the answer counts too.
    await new Promise((resolve) => setTimeout(resolve, 20));
    clearInterval(ticker);
    return { ms, stall };
  };
  const rows = [];
  for (let i = 0; i < ${RUNS}; i++) {
    // The channel alone: no token, so the host answers without reading the text.
    const channel = await timed(() => handler.postMessage({ service: 'fs', operation: 'writeTextFile', args: { text: { contents: text } } }));
    const write = await timed(() => B.invoke('fs', 'writeTextFile', { path: 'Velmora/projects.json', contents: text, options: opts }));
    let back;
    const read = await timed(async () => { back = await B.invoke('fs', 'readTextFile', { path: 'Velmora/projects.json', options: opts }); });
    rows.push({ channel, write, read, same: back === text });
  }
  return { bytes: new TextEncoder().encode(text).length, rows };`;

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};
const fmt = ({ min, median, max }) => `min ${min.toFixed(0)}  median ${median.toFixed(0)}  max ${max.toFixed(0)} ms`;

const run = await runHost({ script, args: ['--timeout-ms', String(60_000 + RUNS * 120_000)], timeoutMs: 120_000 + RUNS * 120_000 });
if (!run.json?.ok) {
  console.log('bridge-write: the host run failed:', run.json?.error ?? run.stderr.slice(-2000));
} else {
  const { bytes, rows } = run.json.result;
  const pick = (k, f) => stats(rows.map((r) => r[k][f]));
  console.log(`bridge-write: ${(bytes / 2 ** 20).toFixed(1)} MiB of UTF-8, ${rows.length} runs, all read back exactly: ${rows.every((r) => r.same)}`);
  for (const k of ['channel', 'write', 'read']) {
    console.log(`  ${k.padEnd(8)} time  ${fmt(pick(k, 'ms'))}   page-thread stall  ${fmt(pick(k, 'stall'))}`);
  }
  const ratio = (k) => (pick(k, 'ms').median / pick('channel', 'ms').median).toFixed(2);
  console.log(`  ratio of medians: write / channel ${ratio('write')}, read / channel ${ratio('read')}`);
}
