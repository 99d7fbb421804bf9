// The page end of the host bridge (src/gtk/bridge.js) against a host made
// here: how it packs arguments (texts as they are, bytes as Latin-1 text,
// the rest as JSON, long texts sent ahead in parts), how it unpacks
// answers (bytes as base64, parcels fetched in parts), and what it refuses before
// anything is posted.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const SOURCE = readFileSync(new URL('../../src/gtk/bridge.js', import.meta.url), 'utf8');

// WebKit decodes base64 into a Uint8Array natively; Node 20 cannot yet, so
// the same two calls are made here with Buffer (only where they are missing).
if (typeof Uint8Array.fromBase64 !== 'function') {
  Uint8Array.fromBase64 = (text) => new Uint8Array(Buffer.from(text, 'base64'));
  Uint8Array.prototype.setFromBase64 = function setFromBase64(text) {
    const bytes = Buffer.from(text, 'base64');
    const written = Math.min(bytes.length, this.length);
    this.set(bytes.subarray(0, written));
    return { read: text.length, written };
  };
}
const TOKEN = '0123456789abcdef0123456789abcdef';
const PART = 8;  // UTF-16 units per sent part, small so that parts show

// A window with a host behind its message handler. `answer(message)` gives
// the reply to a call; parts are kept and served as the real host does.
function makeHost({ answer = () => ({ ok: true, value: null }), maxCallUnits = 1000, maxJsonBytes = 200 } = {}) {
  const window = {};
  const posted = [];
  const uploads = new Map();
  const parcels = new Map();
  const receiver = '__receiver';
  window.webkit = { messageHandlers: { velmora: { postMessage: async (message) => {
    posted.push(message);
    if (message.hello) { window[receiver](TOKEN); return { ok: true, value: null }; }
    if (message.token !== TOKEN) return { ok: false, error: 'call refused: the bridge token is wrong' };
    if (message.part === 'put') { uploads.set(message.id, (uploads.get(message.id) ?? '') + message.text); return { ok: true, value: null }; }
    if (message.part === 'drop') { uploads.delete(message.id); return { ok: true, value: null }; }
    if (message.part === 'get') return { ok: true, value: parcels.get(message.id)[message.index] };
    // A call: uploads named by the arguments are taken, as the host does.
    const args = message.args;
    message.taken = {};
    for (const [name, { id }] of Object.entries(args.parts ?? {})) { message.taken[name] = uploads.get(id); uploads.delete(id); }
    return answer(message, { parcels });
  } } } };
  const install = vm.runInThisContext(SOURCE, { filename: 'bridge.js' });
  install(window, { handler: 'velmora', receiver, partUnits: PART, maxCallUnits, maxJsonBytes });
  return { bridge: window.__HOST_BRIDGE__, posted, uploads, calls: () => posted.filter((m) => m.service) };
}

test('arguments are packed by kind: text as it is, bytes as Latin-1 text, the rest as JSON', async () => {
  const host = makeHost();
  const bytes = Uint8Array.from([0, 1, 127, 128, 255]);
  await host.bridge.invoke('fs', 'writeFile', { path: 'a/b.bin', contents: bytes, options: { baseDir: 14 }, skip: undefined });
  const [call] = host.calls();
  assert.equal(call.token, TOKEN);
  assert.deepEqual(call.args.text, { path: 'a/b.bin' });
  assert.deepEqual(call.args.bytes, { contents: '\u0000\u0001\u007f\u0080\u00ff' });
  assert.deepEqual(call.args.json, { options: '{"baseDir":14}' });
  assert.deepEqual(call.args.parts, {});
  // Arguments that are no object travel whole, as JSON.
  await host.bridge.invoke('dialog', 'message', 'hi');
  assert.deepEqual(host.calls()[1].args, { whole: '"hi"' });
});

test('long texts and bytes go ahead in parts that join to the exact original', async () => {
  const host = makeHost();
  // A surrogate pair across the first cut stays whole.
  const text = 'abcdefg\u{1F600}hijklmnopqrstuvwxyz';
  const bytes = Uint8Array.from({ length: 20 }, (_, i) => 250 + i % 6);
  await host.bridge.invoke('fs', 'writeTextFile', { contents: text, data: bytes });
  const [call] = host.calls();
  assert.deepEqual(Object.keys(call.args.parts).sort(), ['contents', 'data']);
  assert.equal(call.args.parts.data.bytes, true);
  assert.equal(call.taken.contents, text);
  assert.equal(call.taken.data, String.fromCharCode(...bytes));
  const puts = host.posted.filter((m) => m.part === 'put');
  assert.ok(puts.every((p) => p.text.length <= PART));
  assert.ok(puts.every((p) => p.text.isWellFormed()), 'no part splits a surrogate pair');
  assert.equal(host.uploads.size, 0);
});

test('answers are unpacked: values, bytes as a Uint8Array, parcels fetched part by part', async () => {
  const replies = [
    { ok: true, value: { a: [1, 'x'] } },
    { ok: true, bytes: 'AP9B' },
    'parcel-text',
    'parcel-bytes',
    'parcel-short',
  ];
  let n = 0;
  const host = makeHost({ answer: (_, { parcels }) => {
    const reply = replies[n++];
    if (reply === 'parcel-text') { parcels.set('r1', ['long ', 'text ', '\u20ac']); return { ok: true, parcel: { id: 'r1', count: 3, bytes: false } }; }
    // Seven bytes in parts of whole base64 groups, each decoded into its place.
    if (reply === 'parcel-bytes') { parcels.set('r2', ['Af4D', 'BAUG', 'Bw==']); return { ok: true, parcel: { id: 'r2', count: 3, bytes: true, size: 7 } }; }
    if (reply === 'parcel-short') { parcels.set('r3', ['Af4D']); return { ok: true, parcel: { id: 'r3', count: 1, bytes: true, size: 7 } }; }
    return reply;
  } });
  assert.deepEqual(await host.bridge.invoke('fs', 'exists', {}), { a: [1, 'x'] });
  const bytes = await host.bridge.invoke('fs', 'readFile', {});
  assert.ok(bytes instanceof Uint8Array);
  assert.deepEqual([...bytes], [0, 255, 65]);
  assert.equal(await host.bridge.invoke('fs', 'readTextFile', {}), 'long text \u20ac');
  const parcel = await host.bridge.invoke('fs', 'readFile', {});
  assert.ok(parcel instanceof Uint8Array);
  assert.deepEqual([...parcel], [1, 254, 3, 4, 5, 6, 7]);
  await assert.rejects(host.bridge.invoke('fs', 'readFile', {}), (e) => e === 'fs.readFile: the host sent 3 of 7 bytes');
  assert.deepEqual(host.posted.filter((m) => m.part === 'get').map((m) => `${m.id}/${m.index}`),
    ['r1/0', 'r1/1', 'r1/2', 'r2/0', 'r2/1', 'r2/2', 'r3/0']);
});

test('refusals: the host\'s text passes unchanged; bad arguments are refused before posting', async () => {
  const host = makeHost({ answer: () => ({ ok: false, error: 'fs.readTextFile failed for /x: No space left on device [ENOSPC]' }) });
  await assert.rejects(host.bridge.invoke('fs', 'readTextFile', { path: 'x' }),
    (e) => e === 'fs.readTextFile failed for /x: No space left on device [ENOSPC]');
  const before = host.calls().length;
  const cases = [
    [{ contents: 'a\uD800b' }, 'fs.writeTextFile: argument "contents" holds a lone surrogate, which cannot be stored as UTF-8 text [EILSEQ]'],
    [{ options: { title: '\uDC00' } }, 'fs.writeTextFile: argument "options" holds a lone surrogate, which cannot be stored as UTF-8 text [EILSEQ]'],
    [{ contents: 'x'.repeat(600), data: new Uint8Array(600) }, /^fs\.writeTextFile: the text and bytes is larger than the host takes in one call .*\[E2BIG\]$/],
    [{ list: Array.from({ length: 100 }, (_, i) => i) }, /^fs\.writeTextFile: argument "list" is larger than the host takes in one call .*send bytes as a Uint8Array\) \[E2BIG\]$/],
  ];
  for (const [args, expected] of cases) {
    await assert.rejects(host.bridge.invoke('fs', 'writeTextFile', args), (e) => {
      if (expected instanceof RegExp) assert.match(e, expected); else assert.equal(e, expected);
      return true;
    });
  }
  assert.equal(host.calls().length, before, 'nothing was posted for them');
});

test('an upload made for a call that cannot go ahead is dropped on the host', async () => {
  const host = makeHost();
  // The long text goes ahead in parts; the JSON member after it is too large.
  await assert.rejects(host.bridge.invoke('fs', 'writeTextFile', { contents: 'y'.repeat(30), extra: 'z'.repeat(10), list: Array(120).fill(1) }));
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.ok(host.posted.some((m) => m.part === 'drop'));
  assert.equal(host.uploads.size, 0);
  assert.equal(host.calls().length, 0);
});

test('calls are posted in the order they were made', async () => {
  const host = makeHost();
  await Promise.all([
    host.bridge.invoke('fs', 'writeTextFile', { path: 'first', contents: 'q'.repeat(40) }),
    host.bridge.invoke('fs', 'exists', { path: 'second' }),
    host.bridge.invoke('fs', 'readTextFile', { path: 'third' }),
  ]);
  assert.deepEqual(host.calls().map((c) => c.args.text.path), ['first', 'second', 'third']);
});
