import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync, crc32 } from 'node:zlib';
import { makePngWriter } from '../../page/src/import/png-write.js';

const encodePng = makePngWriter();

// Reads a PNG back with node's zlib: checks the signature and every chunk's CRC, undoes
// the row filters and returns { width, height, colourType, rgba, filters (those used),
// zlib (the image data) }.
function readPng(file) {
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
  const filters = new Set();
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (rowBytes + 1)];
    filters.add(filter);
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
  return { width, height, colourType, rgba, filters, zlib: chunks[1].data };
}

// The code lengths of a zlib stream's first block, which must be of a dynamic Huffman
// code: { literals (of the literal/length code), lengths (of the code that codes them) }.
function firstBlockCodes(zlib) {
  let pos = 16; // after the zlib header
  const bits = (n) => {
    let v = 0;
    for (let i = 0; i < n; i++, pos++) v |= ((zlib[pos >> 3] >> (pos & 7)) & 1) << i;
    return v;
  };
  bits(1);
  assert.equal(bits(2), 2, 'a block of a dynamic code');
  const [literals, distances, order] = [bits(5) + 257, bits(5) + 1, bits(4) + 4];
  const lengthLengths = new Array(19).fill(0);
  for (const s of [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15].slice(0, order)) lengthLengths[s] = bits(3);
  // the canonical code: symbols by length, then by value
  const codes = new Map();
  let code = 0;
  for (let len = 1; len <= 7; len++, code <<= 1) {
    for (let s = 0; s < 19; s++) if (lengthLengths[s] === len) codes.set(`${len}:${code++}`, s);
  }
  const lengths = [];
  while (lengths.length < literals + distances) {
    let [len, c] = [0, 0];
    while (!codes.has(`${len}:${c}`)) {
      assert.ok(len < 7, 'a code of the code lengths');
      [len, c] = [len + 1, (c << 1) | bits(1)];
    }
    const s = codes.get(`${len}:${c}`);
    if (s < 16) lengths.push(s);
    else if (s === 16) lengths.push(...new Array(3 + bits(2)).fill(lengths.at(-1)));
    else lengths.push(...new Array(s === 17 ? 3 + bits(3) : 11 + bits(7)).fill(0));
  }
  return { literals: lengths.slice(0, literals), lengths: lengthLengths };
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
    // nothing repeats: every byte a literal
    { name: 'noise', width: 97, height: 13, colourType: 2, pixel: () => [random(), random(), random(), 255] },
    { name: 'one column', width: 1, height: 300, colourType: 2, pixel: (x, y) => [y & 0xff, 0, 255, 255] },
    // runs of exactly 3, 4 and 258 bytes
    { name: 'short runs', width: 600, height: 3, colourType: 2,
      pixel: (x) => (x % 7 < 2 ? [x & 0xff, 9, 9, 255] : [0, 0, 0, 255]) },
    { name: 'transparent parts', width: 51, height: 20, colourType: 6,
      pixel: (x, y) => (x < 25 ? [255, 0, 0, 255] : [random(), 128, y, x * 3]) },
    // smooth colours with fine noise, as pictures are: tens of thousands of tokens, so
    // several blocks, and rows where Paeth or Sub does better than Up
    { name: 'picture', width: 301, height: 90, colourType: 2,
      pixel: (x, y) => [(x + (random() & 7)) & 0xff, (y * 2 + x) & 0xff, 128 + (random() & 3), 255] },
    // noise bands between blank rows: blocks that begin and end in either
    { name: 'bands', width: 200, height: 120, colourType: 2,
      pixel: (x, y) => (y % 30 < 4 ? [random(), random(), 40, 255] : [0, 0, 0, 255]) },
    // pixels read from a view that does not start on a multiple of 4 bytes
    { name: 'view at an odd offset', width: 5, height: 4, colourType: 2, offset: 1,
      pixel: (x, y) => [x * 40, y * 60, 7, 255] },
  ];
  const filters = new Set();
  for (const c of cases) {
    let rgba = image(c.width, c.height, c.pixel);
    if (c.offset) {
      const shifted = new Uint8Array(rgba.length + c.offset);
      shifted.set(rgba, c.offset);
      rgba = shifted.subarray(c.offset);
    }
    const back = readPng(encodePng(rgba, c.width, c.height));
    assert.deepEqual([back.width, back.height, back.colourType], [c.width, c.height, c.colourType], c.name);
    assert.ok(Buffer.from(back.rgba).equals(Buffer.from(rgba)), `${c.name}: pixels differ`);
    for (const f of back.filters) filters.add(f);
  }
  assert.deepEqual([...filters].sort(), [1, 2, 4], 'rows filtered Sub, Up and Paeth');
});

// One opaque row whose Sub-filtered bytes are counted as `counts` says (byte -> how
// many), the most common first on every other place so that no byte follows itself.
function rowOfBytes(counts) {
  const bytes = [...counts].sort((p, q) => q[1] - p[1]).flatMap(([byte, n]) => new Array(n).fill(byte));
  const spread = new Array(bytes.length);
  const half = Math.ceil(bytes.length / 2);
  bytes.forEach((v, i) => {
    spread[i < half ? 2 * i : 2 * (i - half) + 1] = v;
  });
  assert.equal(spread.length % 3, 0, 'whole pixels');
  const width = spread.length / 3;
  const rgba = new Uint8Array(width * 4).fill(255);
  for (let i = 0; i < spread.length; i++) {
    const at = Math.floor(i / 3) * 4 + (i % 3);
    rgba[at] = ((i >= 3 ? rgba[at - 4] : 0) + spread[i]) & 0xff;
  }
  return { rgba, width };
}

test('codes are cut to 15 bits, and the code of the code lengths to 7', () => {
  // 22 bytes counted as the Fibonacci numbers from 2 on: with the filter byte and the
  // block's end (once each) the counts are 1, 1, 2, 3, 5, ..., for which an optimal
  // code is as lopsided as it can be, 23 bits for the rarest.
  const fibonacci = [2, 3];
  while (fibonacci.length < 22) fibonacci.push(fibonacci.at(-1) + fibonacci.at(-2));
  fibonacci[21] += 2; // whole pixels
  // Bytes counted so that their code lengths are known (a count of 2^(15 - length)),
  // as many bytes of each length as make the counts of the code lengths 1, 1, 2, 3, 5,
  // ... again: one 2, then 3, 5, 8, 13, 21, 34, 55 and 74 codes of 3, 4, 8, 10, 14,
  // 12, 13 and 15 bits; the run of zeros after them and the two distance codes of 1
  // bit make the other 1 and the 2. An optimal code of those needs 10 bits.
  const perLength = [[2, 1], [3, 3], [4, 5], [8, 8], [10, 13], [14, 21], [12, 34], [13, 55], [15, 74]];
  const lengths = perLength.flatMap(([length, n]) => new Array(n).fill(length)).sort((p, q) => q - p);
  // neighbouring bytes with different lengths, so that no length repeats 4 times;
  // two 15-bit codes are the filter byte (1) and the block's end, there once each, and
  // no byte below the last is left out (that would be another length counted once)
  const spread = lengths.slice(2).map((_, i, all) => all[i % 2 ? Math.floor(i / 2) + Math.ceil(all.length / 2) : i / 2]);
  const dyadic = new Map(spread.map((length, i) => [i === 0 ? 0 : i + 1, 2 ** (15 - length)]));
  const cases = [
    { name: 'literal code', counts: new Map(fibonacci.map((n, i) => [10 + i, n])),
      longest: (codes) => Math.max(...codes.literals), limit: 15 },
    { name: 'code of the code lengths', counts: dyadic, longest: (codes) => Math.max(...codes.lengths), limit: 7 },
  ];
  for (const c of cases) {
    const { rgba, width } = rowOfBytes(c.counts);
    const back = readPng(encodePng(rgba, width, 1));
    assert.ok(Buffer.from(back.rgba).equals(Buffer.from(rgba)), `${c.name}: pixels differ`);
    assert.equal(c.longest(firstBlockCodes(back.zlib)), c.limit, c.name);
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
