// The export's archive assembly with JSZip: deferred entries read one at a time into
// reused buffers, and the archive gathered into a Blob from JSZip's stream.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { streamedZip } from '../../page/src/export/zip-stream.js';

function bytesOf(seed, length) {
  const out = new Uint8Array(length);
  let x = seed;
  for (let i = 0; i < length; i++) {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    out[i] = x >>> 24;
  }
  return out;
}

async function entriesOf(blob) {
  const zip = await JSZip.loadAsync(await blob.arrayBuffer(), { checkCRC32: true });
  const out = {};
  for (const name of Object.keys(zip.files)) out[name] = zip.files[name].dir ? null : await zip.files[name].async('uint8array');
  return out;
}

for (const stream of [true, false]) {
test(`deferred entries are read one at a time, in order, into reused buffers, and stored exactly (parts ${stream ? 'streamed' : 'kept'})`, async () => {
  // sizes across the 16 KB blocks of JSZip and the megabyte parts of the Blob; the
  // largest first, so that its buffer serves every later one
  const sizes = [(1 << 20) + 3, 5, 16384, 70000, 1, 300000, 1 << 20, 123457, 0, 40000];
  const contents = sizes.map((n, i) => bytesOf(i + 1, n));
  const zip = streamedZip(new JSZip());
  const events = [];
  const buffers = new Set();
  let loading = 0;
  zip.file('index.html', '<!doctype html><title>é</title>');
  contents.forEach((bytes, i) => {
    zip.deferred(`slides/${i}.bin`, async (take) => {
      loading += 1;
      events.push(`load ${i} (${loading} loading)`);
      await new Promise((resolve) => setTimeout(resolve, 1));
      const buffer = take(bytes.length);
      buffers.add(buffer.buffer);
      buffer.set(bytes);
      loading -= 1;
      return buffer.subarray(0, bytes.length);
    });
  });
  zip.file('videos/README.txt', 'text');
  const blob = await zip.toBlob('application/zip', { stream });
  assert.equal(blob.type, 'application/zip');
  assert.deepEqual(events, contents.map((_, i) => `load ${i} (1 loading)`));
  assert.equal(buffers.size, 1);

  const entries = await entriesOf(blob);
  assert.deepEqual(Object.keys(entries), [
    'index.html', 'slides/', ...contents.map((_, i) => `slides/${i}.bin`), 'videos/', 'videos/README.txt',
  ]);
  assert.equal(new TextDecoder().decode(entries['index.html']), '<!doctype html><title>é</title>');
  contents.forEach((bytes, i) => assert.ok(Buffer.from(entries[`slides/${i}.bin`]).equals(Buffer.from(bytes)), `entry ${i}`));
});
}

test('a deferred entry that cannot be read fails the archive and reads nothing after it', async () => {
  for (const failing of [0, 2]) {
    const zip = streamedZip(new JSZip());
    const loaded = [];
    for (let i = 0; i < 4; i++) {
      zip.deferred(`slides/${i}.bin`, (take) => {
        loaded.push(i);
        if (i === failing) throw new Error(`entry ${i} is unreadable`);
        const buffer = take(10);
        buffer.fill(i);
        return buffer.subarray(0, 10);
      });
    }
    await assert.rejects(zip.toBlob('application/zip'), { message: `entry ${failing} is unreadable` });
    assert.deepEqual(loaded, Array.from({ length: failing + 1 }, (_, i) => i));
  }
});
