// The export's ZIP writer: stored entries that unzip, zipinfo and JSZip read back exactly,
// CRC-32 as zlib computes it, and names kept in order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, mkdtempSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import zlib from 'node:zlib';
import { StoredZip, crc32 } from '../../page/src/export/stored-zip.js';

const JSZip = createRequire(import.meta.url)('jszip');

test('CRC-32 matches zlib for every length around the eight-byte steps and for large data', () => {
  let seed = 7;
  const random = (n) => Uint8Array.from({ length: n }, () => { seed = (seed * 1103515245 + 12345) >>> 0; return seed >>> 24; });
  for (const n of [0, 1, 7, 8, 9, 15, 16, 17, 100, 65537]) {
    const bytes = random(n);
    assert.equal(crc32(bytes), zlib.crc32(bytes), `${n} bytes`);
  }
  assert.equal(crc32(new Uint8Array(1 << 20).fill(255)), zlib.crc32(Buffer.alloc(1 << 20, 255)));
});

test('an archive of texts, bytes, Blobs and folders reads back exactly, every entry stored, in order', async () => {
  const png = Uint8Array.from({ length: 70000 }, (_, i) => (i * 31) & 255);
  const zip = new StoredZip(new Date(2024, 4, 6, 13, 45, 30));
  zip.reserve('index.html');
  zip.file('manifest.json', '{"title":"Été – 日本"}');
  zip.folder('slides');
  zip.file('slides/a b#é.png', png);
  zip.file('slides/empty.png', new Uint8Array(0));
  zip.folder('videos/');
  await zip.blobFile('videos/clip.mp4', new Blob([new Uint8Array([1, 2, 3])]));
  zip.file('videos/README.txt', 'first');
  zip.file('videos/README.txt', 'replaced in place');
  zip.file('index.html', '<!DOCTYPE html>');
  const blob = zip.toBlob();
  const dir = mkdtempSync(join(tmpdir(), 'stored-zip-'));
  const path = join(dir, 'course.zip');
  writeFileSync(path, Buffer.from(await blob.arrayBuffer()));

  const names = ['index.html', 'manifest.json', 'slides/', 'slides/a b#é.png', 'slides/empty.png', 'videos/', 'videos/clip.mp4', 'videos/README.txt'];
  assert.match(execFileSync('unzip', ['-t', path], { encoding: 'utf8' }), /No errors detected/);
  const listing = execFileSync('zipinfo', ['-l', path], { encoding: 'utf8' });
  const rows = listing.split('\n').filter((l) => /^[-d]/.test(l));
  assert.equal(rows.length, names.length);
  for (const row of rows) assert.match(row, / stor 24-May-06 13:45 /, row);
  const read = await JSZip.loadAsync(await blob.arrayBuffer(), { checkCRC32: true });
  assert.deepEqual(Object.keys(read.files), names);
  assert.equal(read.files['slides/'].dir, true);
  assert.equal(await read.file('manifest.json').async('string'), '{"title":"Été – 日本"}');
  assert.deepEqual(await read.file('slides/a b#é.png').async('uint8array'), png);
  assert.equal((await read.file('slides/empty.png').async('uint8array')).length, 0);
  assert.deepEqual([...await read.file('videos/clip.mp4').async('uint8array')], [1, 2, 3]);
  assert.equal(await read.file('videos/README.txt').async('string'), 'replaced in place');
});

test('entries spread over several Blobs of a few megabytes read back whole and in order', async () => {
  const zip = new StoredZip();
  const big = [0, 1, 2, 3].map((k) => Uint8Array.from({ length: 1_700_000 + k }, (_, i) => (i * (k + 3)) & 255));
  big.forEach((bytes, k) => zip.file(`slides/s${k}.png`, bytes));
  zip.file('last.txt', 'end');
  const read = await JSZip.loadAsync(await zip.toBlob().arrayBuffer(), { checkCRC32: true });
  assert.deepEqual(Object.keys(read.files), ['slides/s0.png', 'slides/s1.png', 'slides/s2.png', 'slides/s3.png', 'last.txt']);
  for (const [k, bytes] of big.entries()) assert.ok(Buffer.from(await read.file(`slides/s${k}.png`).async('uint8array')).equals(bytes), k);
  assert.equal(await read.file('last.txt').async('string'), 'end');
});

test('a reserved name never filled is an error, not an empty file', () => {
  const zip = new StoredZip();
  zip.reserve('index.html');
  zip.file('a.txt', 'a');
  assert.throws(() => zip.toBlob(), /no content for index\.html/);
});
