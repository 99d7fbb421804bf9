// Host services in the real window: the project store's file calls through
// __HOST_BRIDGE__, calls that must be refused, the order of overlapping
// writes, and malformed messages that must not hurt the host.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { runHost } from './host.mjs';

const APP_DATA = 14;
const DOCUMENTS = 6;

let store;
before(async () => {
  const text = '[{"id":"p1","name":"Kurs für Anfänger — 日本語 😀","slides":[]}]';
  store = await runHost({
    script: `
      const B = window.__HOST_BRIDGE__;
      const text = ${JSON.stringify(text)};
      const file = (path, baseDir = ${APP_DATA}, extra = {}) => ({ path, options: { baseDir, ...extra } });
      const steps = [
        ['readMissing', 'fs', 'readTextFile', file('Velmora/projects.json')],
        ['mkdir1', 'fs', 'mkdir', file('Velmora', ${APP_DATA}, { recursive: true })],
        ['mkdir2', 'fs', 'mkdir', file('Velmora', ${APP_DATA}, { recursive: true })],
        ['write', 'fs', 'writeTextFile', { ...file('Velmora/projects.json'), contents: text }],
        ['read', 'fs', 'readTextFile', file('Velmora/projects.json')],
        ['mkdirDocuments', 'fs', 'mkdir', file('Course', ${DOCUMENTS}, { recursive: true })],
        ['writeDocuments', 'fs', 'writeTextFile', { ...file('notes.txt', ${DOCUMENTS}), contents: 'ok' }],
        ['unknownCode', 'fs', 'readTextFile', file('Velmora/projects.json', 99)],
        ['climb', 'fs', 'readTextFile', file('../../../etc/passwd')],
        ['absolute', 'fs', 'readTextFile', file('/etc/passwd')],
        ['listing', 'fs', 'readDir', file('Velmora')],
        ['bytes', 'fs', 'writeFile', { ...file('Velmora/b.bin'), contents: new Uint8Array([0, 128, 255, 10]) }],
        ['readBytes', 'fs', 'readFile', file('Velmora/b.bin')],
        ['exists', 'fs', 'exists', file('Velmora/projects.json')],
        ['javascriptUrl', 'opener', 'openUrl', { url: 'javascript:alert(1)' }],
        ['unknownService', 'shell', 'execute', {}],
      ];
      const out = {};
      for (const [name, service, op, args] of steps) {
        try { out[name] = { value: await B.invoke(service, op, args) }; }
        catch (e) { out[name] = { error: e, type: typeof e }; }
      }
      const bytes = out.readBytes.value;
      if (bytes) out.readBytes.value = [bytes.constructor.name, ...bytes];
      out.matches = out.read.value === text;
      return out;`,
  });
});

test('the project store\'s calls: missing file rejects, folder twice, exact text back', () => {
  assert.equal(store.code, 0, store.stderr);
  assert.equal(store.json?.ok, true, JSON.stringify(store.json));
  const r = store.json.result;
  const projects = join(store.home.appDataDir, 'Velmora', 'projects.json');
  assert.equal(r.readMissing.type, 'string');
  assert.equal(r.readMissing.error, `fs.readTextFile failed for ${projects}: No such file or directory [ENOENT]`);
  assert.deepEqual(r.mkdir1, { value: null });
  assert.deepEqual(r.mkdir2, { value: null });
  assert.deepEqual(r.write, { value: null });
  assert.equal(r.matches, true, JSON.stringify(r.read));
  assert.equal(readFileSync(projects, 'utf8'), '[{"id":"p1","name":"Kurs für Anfänger — 日本語 😀","slides":[]}]');
  assert.deepEqual(r.exists, { value: true });
  assert.deepEqual(r.readBytes.value, ['Uint8Array', 0, 128, 255, 10]);
  assert.deepEqual([...readFileSync(join(store.home.appDataDir, 'Velmora', 'b.bin'))], [0, 128, 255, 10]);
});

test('calls outside the permission set are refused with their cause', () => {
  const r = store.json.result;
  assert.match(r.mkdirDocuments.error, /^fs\.mkdir refused: .*\/Documents\/Course is outside the folders allowed for this operation \(application data\)$/);
  assert.deepEqual(r.writeDocuments, { value: null }, 'whole-file writes in documents are allowed');
  assert.equal(r.unknownCode.error, 'fs.readTextFile: unknown base-directory code 99');
  assert.match(r.climb.error, /climbs out of its base folder with a "\.\." component/);
  assert.match(r.absolute.error, /absolute path "\/etc\/passwd" refused/);
  assert.match(r.listing.error, /outside the folders allowed for this operation \(none\)/);
  assert.equal(r.javascriptUrl.error, 'opener.openUrl: the scheme "javascript" may not be opened');
  assert.equal(r.unknownService.error, 'call refused: unknown service "shell"');
  assert.doesNotMatch(store.stderr, /open-address/);
});

test('100 overlapping writes to one path leave the last one\'s text', async () => {
  const run = await runHost({
    script: `
      const B = window.__HOST_BRIDGE__;
      const opts = { baseDir: ${APP_DATA} };
      await B.invoke('fs', 'mkdir', { path: 'Velmora', options: { ...opts, recursive: true } });
      // Early writes are the largest, so an unordered pool would finish them last.
      const writes = [];
      for (let i = 0; i < 100; i++) {
        const contents = JSON.stringify({ version: i, pad: 'x'.repeat((100 - i) * 5000) });
        writes.push(B.invoke('fs', 'writeTextFile', { path: 'Velmora/projects.json', contents, options: opts }));
      }
      const settled = await Promise.allSettled(writes);
      const text = await B.invoke('fs', 'readTextFile', { path: 'Velmora/projects.json', options: opts });
      return { rejected: settled.filter((s) => s.status !== 'fulfilled').length, version: JSON.parse(text).version };`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json) + run.stderr);
  assert.deepEqual(run.json.result, { rejected: 0, version: 99 });
  assert.equal(JSON.parse(readFileSync(join(run.home.appDataDir, 'Velmora', 'projects.json'), 'utf8')).version, 99);
  assert.deepEqual(readdirSync(join(run.home.appDataDir, 'Velmora')), ['projects.json'], 'no temporary file is left');
});

test('a 50 MB text is written and read back exactly', async (t) => {
  const run = await runHost({
    script: `
      const B = window.__HOST_BRIDGE__;
      const opts = { baseDir: ${APP_DATA} };
      await B.invoke('fs', 'mkdir', { path: 'Velmora', options: { ...opts, recursive: true } });
      const unit = 'Folie ü € 日本 😀 ';  // 1, 2, 3 and 4-byte characters
      const unitBytes = new TextEncoder().encode(unit).length;
      const text = unit.repeat(Math.ceil(50 * 2 ** 20 / unitBytes));
      // How long the page's own thread is held up while the call is under way.
      let last = performance.now(), longest = 0;
      const ticker = setInterval(() => { const now = performance.now(); longest = Math.max(longest, now - last); last = now; }, 5);
      const t0 = performance.now();
      await B.invoke('fs', 'writeTextFile', { path: 'Velmora/projects.json', contents: text, options: opts });
      const t1 = performance.now();
      const back = await B.invoke('fs', 'readTextFile', { path: 'Velmora/projects.json', options: opts });
      const t2 = performance.now();
      clearInterval(ticker);
      return { bytes: new TextEncoder().encode(text).length, same: back === text,
               writeMs: Math.round(t1 - t0), readMs: Math.round(t2 - t1), longestTickGapMs: Math.round(longest) };`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json) + run.stderr);
  const r = run.json.result;
  assert.ok(r.bytes >= 50 * 2 ** 20, `${r.bytes} bytes`);
  assert.equal(r.same, true);
  const file = join(run.home.appDataDir, 'Velmora', 'projects.json');
  assert.equal(readFileSync(file).length, r.bytes);
  t.diagnostic(`50 MB write ${r.writeMs} ms, read ${r.readMs} ms, longest page-thread gap ${r.longestTickGapMs} ms`);
});

test('long texts and byte arrays cross in parts and arrive intact', async () => {
  const run = await runHost({
    script: `
      const B = window.__HOST_BRIDGE__;
      const opts = { baseDir: ${APP_DATA} };
      await B.invoke('fs', 'mkdir', { path: 'Velmora', options: { ...opts, recursive: true } });
      // One ASCII letter first, so that part boundaries fall inside surrogate pairs.
      const text = 'a' + '😀'.repeat(1.5 * 2 ** 20) + 'ü€';
      const bytes = new Uint8Array(3 * 2 ** 20).map((_, i) => (i * 7) & 255);
      const [w1, w2] = await Promise.all([
        B.invoke('fs', 'writeTextFile', { path: 'Velmora/emoji.json', contents: text, options: opts }),
        B.invoke('fs', 'writeFile', { path: 'Velmora/bytes.bin', contents: bytes, options: opts }),
      ]);
      const back = await B.invoke('fs', 'readTextFile', { path: 'Velmora/emoji.json', options: opts });
      const backBytes = await B.invoke('fs', 'readFile', { path: 'Velmora/bytes.bin', options: opts });
      return {
        written: [w1, w2], sameText: back === text, textLength: back.length,
        bytesType: backBytes.constructor.name, sameBytes: backBytes.length === bytes.length && backBytes.every((b, i) => b === bytes[i]),
      };`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json) + run.stderr);
  assert.deepEqual(run.json.result, {
    written: [null, null], sameText: true, textLength: 1 + 3 * 2 ** 20 + 2, bytesType: 'Uint8Array', sameBytes: true,
  });
  const onDisk = readFileSync(join(run.home.appDataDir, 'Velmora', 'emoji.json'), 'utf8');
  assert.equal(onDisk, 'a' + '😀'.repeat(1.5 * 2 ** 20) + 'ü€');
  const bin = readFileSync(join(run.home.appDataDir, 'Velmora', 'bytes.bin'));
  assert.equal(bin.length, 3 * 2 ** 20);
  assert.equal(bin[12345], (12345 * 7) & 255);
});

test('malformed messages and arguments are answered, and the host keeps serving', async () => {
  const run = await runHost({
    script: `
      const B = window.__HOST_BRIDGE__;
      const handler = window.webkit.messageHandlers.velmora;
      const out = {};
      const attempt = async (name, fn) => {
        try { out[name] = { value: await fn() }; } catch (e) { out[name] = { error: String(e) }; }
      };
      await attempt('notObject', () => handler.postMessage('fs.readTextFile'));
      await attempt('noToken', () => handler.postMessage({ service: 'fs', operation: 'readTextFile', args: {} }));
      await attempt('guessedToken', () => handler.postMessage({ token: '0'.repeat(32), service: 'fs', operation: 'mkdir', args: {} }));
      await attempt('bigint', () => B.invoke('fs', 'readTextFile', { path: 'x', options: { baseDir: 10n } }));
      const cyclic = {}; cyclic.self = cyclic;
      await attempt('cyclic', () => B.invoke('fs', 'readTextFile', { path: 'x', options: cyclic }));
      await attempt('arrayArgs', () => B.invoke('fs', 'readTextFile', ['Velmora/projects.json']));
      await attempt('noArgs', () => B.invoke('fs', 'readTextFile'));
      await attempt('functionPath', () => B.invoke('fs', 'readTextFile', { path: () => 'x', options: { baseDir: 14 } }));
      await attempt('symbolService', () => B.invoke(Symbol('fs'), 'readTextFile', {}));
      // Text the host could not store exactly, and arguments too large to parse.
      const opts = { baseDir: 14 };
      await B.invoke('fs', 'mkdir', { path: 'Velmora', options: { ...opts, recursive: true } });
      await attempt('loneText', () => B.invoke('fs', 'writeTextFile', { path: 'Velmora/lone.txt', contents: 'a\\uD800b', options: opts }));
      await attempt('loneLow', () => B.invoke('fs', 'writeTextFile', { path: 'Velmora/lone.txt', contents: 'x'.repeat(3e6) + '\\uDC00', options: opts }));
      await attempt('lonePath', () => B.invoke('fs', 'writeTextFile', { path: 'Velmora/\\uD83D.txt', contents: 'a', options: opts }));
      await attempt('loneNested', () => B.invoke('dialog', 'open', { filters: [{ name: 'x\\uDFFF', extensions: ['pdf'] }] }));
      await attempt('pairs', () => B.invoke('fs', 'writeTextFile', { path: 'Velmora/pair.txt', contents: '\\uD83D\\uDE00 \\\\ud800', options: opts }));
      const t0 = performance.now();
      await attempt('numberArray', () => B.invoke('fs', 'writeFile', { path: 'Velmora/n.bin', contents: new Array(5e6).fill(7), options: opts }));
      out.numberArrayMs = performance.now() - t0;
      await attempt('bigJson', () => B.invoke('fs', 'readTextFile', { path: 'x', options: { baseDir: 14, pad: 'p'.repeat(2 ** 21) }, list: [1] }));
      await attempt('rawBigJson', () => handler.postMessage({ token: 'x', service: 'fs', operation: 'writeFile', args: { json: { contents: '[' + '1,'.repeat(2 ** 20) + '1]' } } }));
      await attempt('readPair', () => B.invoke('fs', 'readTextFile', { path: 'Velmora/pair.txt', options: opts }));
      await attempt('replaced', () => { try { window.__HOST_BRIDGE__ = null; } catch {} ; return typeof window.__HOST_BRIDGE__.invoke; });
      await attempt('stillServing', () => B.invoke('fs', 'mkdir', { path: 'Velmora', options: { baseDir: 14, recursive: true } }));
      return out;`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json) + run.stderr);
  const r = run.json.result;
  assert.match(r.notObject.value.error, /a bridge message must be an object/);
  assert.equal(r.noToken.value.error, 'call refused: the call carries no bridge token');
  assert.equal(r.guessedToken.value.error, 'call refused: the bridge token is wrong');
  assert.match(r.bigint.error, /^fs\.readTextFile: the arguments cannot be sent to the host/);
  assert.match(r.cyclic.error, /^fs\.readTextFile: the arguments cannot be sent to the host/);
  assert.equal(r.arrayArgs.error, 'fs.readTextFile: the arguments must be an object, not an array');
  assert.equal(r.noArgs.error, 'fs.readTextFile: argument "path" is missing');
  assert.equal(r.functionPath.error, 'fs.readTextFile: argument "path" is missing');
  assert.equal(r.symbolService.error, 'call refused: unknown service "Symbol(fs)"');
  for (const name of ['loneText', 'loneLow', 'lonePath']) {
    assert.equal(r[name].error, `fs.writeTextFile: argument "${name === 'lonePath' ? 'path' : 'contents'}" holds a lone surrogate, which cannot be stored as UTF-8 text [EILSEQ]`, name);
  }
  assert.equal(r.loneNested.error, 'dialog.open: argument "filters" holds a lone surrogate, which cannot be stored as UTF-8 text [EILSEQ]');
  assert.deepEqual(readdirSync(join(run.home.appDataDir, 'Velmora')), ['pair.txt'], 'nothing truncated was written');
  assert.deepEqual(r.pairs, { value: null }, 'surrogate pairs and an escaped backslash are fine');
  assert.deepEqual(r.readPair, { value: '\uD83D\uDE00 \\ud800' });
  assert.match(r.numberArray.error, /^fs\.writeFile: argument "contents" is larger than the host takes in one call \(1 MiB of JSON; send bytes as a Uint8Array\) \[E2BIG\]$/);
  assert.ok(r.numberArrayMs < 5000, `refused in ${r.numberArrayMs} ms`);
  assert.match(r.bigJson.error, /argument "options" is larger than the host takes in one call .*\[E2BIG\]$/);
  assert.match(r.rawBigJson.value.error ?? '', /call refused/, 'a raw message is checked for its token first');
  assert.deepEqual(r.replaced, { value: 'function' });
  assert.deepEqual(r.stillServing, { value: null });
});

test('dialogs stay open until answered; quitting with them open ends cleanly', async () => {
  const run = await runHost({
    script: `
      const B = window.__HOST_BRIDGE__;
      const state = {};
      const watch = (name, p) => { state[name] = 'pending'; p.then((v) => { state[name] = { value: v }; }, (e) => { state[name] = { error: e }; }); };
      watch('message', B.invoke('dialog', 'message', { message: 'Saved.', title: 'Velmora', kind: 'info' }));
      watch('confirm', B.invoke('dialog', 'confirm', { message: 'Delete this project?', okLabel: 'Delete' }));
      watch('open', B.invoke('dialog', 'open', { multiple: true, filters: [{ name: 'Slides', extensions: ['pdf', 'png'] }] }));
      watch('badKind', B.invoke('dialog', 'ask', { message: 'x', kind: 'loud' }));
      watch('badFilters', B.invoke('dialog', 'save', { filters: [{ name: 'Zip', extensions: 'zip' }] }));
      // The refusals come once the page's bridge has its token; the dialogs stay.
      while (state.badKind === 'pending' || state.badFilters === 'pending') await new Promise((r) => setTimeout(r, 50));
      await new Promise((resolve) => setTimeout(resolve, 1000));
      return state;`,
  });
  assert.equal(run.code, 0, run.stderr);
  assert.equal(run.json?.ok, true, JSON.stringify(run.json));
  assert.deepEqual(run.json.result, {
    message: 'pending', confirm: 'pending', open: 'pending',
    badKind: { error: 'dialog.ask: argument "kind" must be "info", "warning" or "error"' },
    badFilters: { error: 'dialog.save: argument "filters[].extensions" must be an array of text' },
  });
});
