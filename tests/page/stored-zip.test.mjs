// The export's archive writer: stored entries from text, bytes, Blobs (read for their
// CRC or taken with a known one) and deferred loads, checked by
// Debian's unzip and by JSZip; and the CRC-32 it relies on, against zlib's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { crc32 as zlibCrc32 } from 'node:zlib';
import JSZip from 'jszip';
import { storedZip } from '../../page/src/export/stored-zip.js';
import { crc32 } from '../../page/src/formats/crc32.js';

function bytesOf(seed, length) {
  const out = new Uint8Array(length);
  let x = seed;
  for (let i = 0; i < length; i++) {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    out[i] = x >>> 24;
  }
  return out;
}

test('CRC-32 matches zlib for every length around its eight-byte steps, and goes on from a CRC given', () => {
  for (const n of [0, 1, 7, 8, 9, 15, 16, 17, 1000, 65537]) {
    const bytes = bytesOf(n + 1, n);
    assert.equal(crc32(bytes), zlibCrc32(bytes), `${n} bytes`);
    const half = n >> 1;
    assert.equal(crc32(bytes.subarray(half), crc32(bytes.subarray(0, half))), zlibCrc32(bytes), `${n} bytes in two`);
  }
});

test('every kind of entry is stored exactly, in the order first added, and unzip finds every CRC right', async () => {
  const big = bytesOf(1, (4 << 20) + 3); // read for its CRC in more than one slice
  const text = 'x'.repeat(3 << 20); // with the slides, more bytes than one group holds
  const known = bytesOf(2, 70000);
  const deferred = [bytesOf(3, 300000), bytesOf(4, 5), bytesOf(5, 123457)];
  const zip = storedZip({ date: new Date(2026, 11, 15, 14, 30, 10) });
  zip.file('index.html', '');
  zip.file('manifest.json', '{"title":"Über"}');
  zip.file('transcript.txt', text);
  zip.folder('slides');
  // the loads give their bytes in one buffer they use again
  const reused = new Uint8Array(300000);
  deferred.forEach((bytes, i) => zip.deferred(`slides/${i}.png`, async () => {
    await new Promise((resolve) => setTimeout(resolve, 1));
    reused.set(bytes);
    return reused.subarray(0, bytes.length);
  }));
  zip.file('slides/held.png', { blob: new Blob([known]), crc: zlibCrc32(known) });
  zip.folder('videos/');
  zip.file('videos/clip ü.mp4', new Blob([big]));
  zip.file('videos/README.txt', 'text');
  zip.file('index.html', '<!doctype html><title>é</title>'); // keeps its first place
  assert.deepEqual(zip.fileNames(), ['index.html', 'manifest.json', 'transcript.txt', 'slides/0.png', 'slides/1.png', 'slides/2.png',
    'slides/held.png', 'videos/clip ü.mp4', 'videos/README.txt']);

  const blob = await zip.toBlob('application/zip');
  assert.equal(blob.type, 'application/zip');
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const dir = mkdtempSync(join(tmpdir(), 'stored-zip-'));
  writeFileSync(join(dir, 'a.zip'), bytes);
  const tested = execFileSync('unzip', ['-t', join(dir, 'a.zip')], { encoding: 'utf8' });
  assert.match(tested, /No errors detected/);
  const listing = execFileSync('zipinfo', [join(dir, 'a.zip')], { encoding: 'utf8' });
  assert.equal((listing.match(/ stor /g) || []).length, 11, listing);
  assert.doesNotMatch(listing, / defN /);

  const read = await JSZip.loadAsync(bytes, { checkCRC32: true });
  assert.deepEqual(Object.keys(read.files), ['index.html', 'manifest.json', 'transcript.txt', 'slides/', 'slides/0.png', 'slides/1.png',
    'slides/2.png', 'slides/held.png', 'videos/', 'videos/clip ü.mp4', 'videos/README.txt']);
  assert.ok(read.files['slides/'].dir && read.files['videos/'].dir);
  assert.equal(await read.file('index.html').async('string'), '<!doctype html><title>é</title>');
  assert.equal(await read.file('manifest.json').async('string'), '{"title":"Über"}');
  assert.equal(await read.file('transcript.txt').async('string'), text);
  const same = async (name, expected) => assert.ok(
    Buffer.from(await read.file(name).async('uint8array')).equals(Buffer.from(expected)), name);
  for (const [i, b] of deferred.entries()) await same(`slides/${i}.png`, b);
  await same('slides/held.png', known);
  await same('videos/clip ü.mp4', big);
  const stamp = read.file('index.html').date;
  assert.deepEqual([stamp.getUTCFullYear(), stamp.getUTCMonth(), stamp.getUTCDate(), stamp.getUTCHours(), stamp.getUTCMinutes()],
    [2026, 11, 15, 14, 30]);
});

test('an entry that cannot be read fails the archive and reads nothing after it', async () => {
  for (const failing of [0, 2]) {
    const zip = storedZip();
    const loaded = [];
    for (let i = 0; i < 4; i++) {
      zip.deferred(`slides/${i}.bin`, () => {
        loaded.push(i);
        if (i === failing) throw new Error(`entry ${i} is unreadable`);
        return new Uint8Array(10).fill(i);
      });
    }
    await assert.rejects(zip.toBlob('application/zip'), { message: `entry ${failing} is unreadable` });
    assert.deepEqual(loaded, Array.from({ length: failing + 1 }, (_, i) => i));
  }
  const broken = storedZip();
  broken.file('a.txt', null);
  await assert.rejects(broken.toBlob('application/zip'), /has no content/);
});

test('more entries than a ZIP archive holds are refused with a message, not written wrong', async () => {
  const zip = storedZip();
  for (let i = 0; i <= 0xffff; i++) zip.file(`f${i}`, '');
  await assert.rejects(zip.toBlob('application/zip'), /larger than 4 GB or hold more than 65535 files/);
});
