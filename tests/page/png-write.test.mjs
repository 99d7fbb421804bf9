import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync, crc32 } from 'node:zlib';
import { makePngWriter } from '../../page/src/import/png-write.js';

const encodePng = makePngWriter();

// Reads a PNG back with node's zlib: checks the signature and every chunk's CRC, undoes
// the row filters and returns { width, height, colourType, rgba }.
export function readPng(file) {
  const bytes = Buffer.from(file);
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  let at = 8;
  const chunks = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    assert.equal(bytes.readUInt32BE(at + 8 + length), crc32(bytes.subarray(at + 4, at + 8 + length)), `${type} CRC`);
    chunks.push({ type, data });
    at += 12 + length;
  }
  assert.deepEqual(chunks.map((c) => c.type), ['IHDR', 'IDAT', 'IEND']);
  const ihdr = chunks[0].data;
  const width = ihdr.readUInt32BE(0);
  const height = ihdr.readUInt32BE(4);
  const colourType = ihdr[9];
  assert.equal(ihdr[8], 8);
  const channels = colourType === 2 ? 3 : 4;
  const raw = inflateSync(chunks[1].data); // checks the Adler-32 as well
  const rowBytes = width * channels;
  assert.equal(raw.length, (rowBytes + 1) * height);
  const rgba = new Uint8Array(width * height * 4);
  let prev = new Uint8Array(rowBytes);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (rowBytes + 1)];
    const row = new Uint8Array(raw.subarray(y * (rowBytes + 1) + 1, (y + 1) * (rowBytes + 1)));
    for (let i = 0; i < rowBytes; i++) {
      const left = i >= channels ? row[i - channels] : 0;
      const corner = i >= channels ? prev[i - channels] : 0;
      const [pa, pb, pc] = [Math.abs(prev[i] - corner), Math.abs(left - corner), Math.abs(left + prev[i] - 2 * corner)];
      const guess = [0, left, prev[i], (left + prev[i]) >> 1,
        pa <= pb && pa <= pc ? left : pb <= pc ? prev[i] : corner][filter];
      assert.ok(guess !== undefined, `filter ${filter}`);
      row[i] = (row[i] + guess) & 0xff;
      rgba[(y * width + Math.floor(i / channels)) * 4 + (i % channels)] = row[i];
    }
    if (channels === 3) for (let px = 0; px < width; px++) rgba[(y * width + px) * 4 + 3] = 255;
    prev = row;
  }
  return { width, height, colourType, rgba };
}

function image(width, height, pixel) {
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) rgba.set(pixel(x, y), (y * width + x) * 4);
  }
  return rgba;
}

let seed = 7;
const random = () => {
  seed = (seed * 1103515245 + 12345) & 0x7fffffff;
  return seed & 0xff;
};

test('the PNG holds exactly the pixels given, in RGB when all are opaque', () => {
  const cases = [
    { name: 'one pixel', width: 1, height: 1, pixel: () => [10, 20, 30, 255], colourType: 2 },
    // white runs longer than one copy can be, rows repeated, a run of 259 in a row
    { name: 'blank page with a bar', width: 259, height: 40, colourType: 2,
      pixel: (x, y) => (y > 10 && y < 20 && x > 30 && x < 200 ? [20, 60, 160, 255] : [255, 255, 255, 255]) },
    // nothing repeats: every byte a literal, both code lengths of the fixed code
    { name: 'noise', width: 97, height: 13, colourType: 2, pixel: () => [random(), random(), random(), 255] },
    { name: 'one column', width: 1, height: 300, colourType: 2, pixel: (x, y) => [y & 0xff, 0, 255, 255] },
    // runs of exactly 3, 4 and 258 bytes
    { name: 'short runs', width: 600, height: 3, colourType: 2,
      pixel: (x, y) => (x % 7 < 2 ? [x & 0xff, 9, 9, 255] : [0, 0, 0, 255]) },
    { name: 'transparent parts', width: 50, height: 20, colourType: 6,
      pixel: (x, y) => (x < 25 ? [255, 0, 0, 255] : [0, 128, y, x * 3]) },
  ];
  for (const c of cases) {
    const rgba = image(c.width, c.height, c.pixel);
    const back = readPng(encodePng(rgba, c.width, c.height));
    assert.deepEqual([back.width, back.height, back.colourType], [c.width, c.height, c.colourType], c.name);
    assert.ok(Buffer.from(back.rgba).equals(Buffer.from(rgba)), `${c.name}: pixels differ`);
  }
});

test('a page of text and flat colour compresses, and no pixels means an error', () => {
  const width = 1920;
  const height = 1080;
  const rgba = image(width, height, (x, y) => {
    if (y % 40 < 12 && x > 100 && x < 1800 && (x * 7 + y) % 11 < 4) return [30, 30, 30, 255];
    if (y > 800 && x < 600) return [40, 90, 200, 255];
    return [255, 255, 255, 255];
  });
  const file = encodePng(rgba, width, height);
  assert.ok(Buffer.from(readPng(file).rgba).equals(Buffer.from(rgba)));
  assert.ok(file.length < rgba.length / 10, `${file.length} bytes`);
  for (const [pixels, w, h] of [[new Uint8Array(0), 0, 0], [new Uint8Array(8), 3, 1], [new Uint8Array(4), 1, -1]]) {
    assert.throws(() => encodePng(pixels, w, h), /no pixels/);
  }
});
