// The PNG writer of the PDF import: the file it writes is read back here with Node's
// zlib (chunk CRCs, header, deflated rows) and must hold the very pixels it was given.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { crc32, inflateSync } from 'node:zlib';
import { makePngWriter } from '../../page/src/import/png-write.js';

const encodePng = makePngWriter();

// { width, height, colourType, pixels (RGBA) } of a PNG of 8-bit RGB or RGBA with
// unfiltered rows; fails on anything else or on a bad CRC.
function readPng(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const chunks = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    assert.equal(bytes.readUInt32BE(at + 8 + length), crc32(bytes.subarray(at + 4, at + 8 + length)), `${type} CRC`);
    chunks.push({ type, data });
    at += 12 + length;
  }
  assert.deepEqual(chunks.map((c) => c.type), ['IHDR', 'IDAT', 'IEND']);
  const head = chunks[0].data;
  const width = head.readUInt32BE(0);
  const height = head.readUInt32BE(4);
  const [depth, colourType, compression, filter, interlace] = head.subarray(8);
  assert.deepEqual([depth, compression, filter, interlace], [8, 0, 0, 0]);
  const channels = { 2: 3, 6: 4 }[colourType];
  assert.ok(channels, `colour type ${colourType}`);
  const raw = inflateSync(chunks[1].data);
  const stride = width * channels + 1;
  assert.equal(raw.length, stride * height);
  const pixels = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    assert.equal(raw[y * stride], 0, `filter of row ${y}`);
    for (let x = 0; x < width; x++) {
      for (let c = 0; c < 4; c++) {
        pixels[(y * width + x) * 4 + c] = c < channels ? raw[y * stride + 1 + x * channels + c] : 255;
      }
    }
  }
  return { width, height, colourType, pixels };
}

function noise(width, height, alpha) {
  const px = new Uint8Array(width * height * 4);
  let seed = 12345;
  for (let i = 0; i < px.length; i++) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    px[i] = i % 4 === 3 ? alpha(i >> 2, seed >>> 24) : seed >>> 24;
  }
  return px;
}

test('pixels come back exactly, RGB where all are opaque and RGBA where not', async () => {
  const cases = [
    { name: 'one opaque pixel', width: 1, height: 1, pixels: new Uint8Array([10, 20, 30, 255]), colourType: 2 },
    { name: 'opaque noise, odd width', width: 257, height: 5, pixels: noise(257, 5, () => 255), colourType: 2 },
    { name: 'a page-like block of white', width: 640, height: 360, pixels: new Uint8Array(640 * 360 * 4).fill(255), colourType: 2 },
    { name: 'one translucent pixel among opaque ones', width: 3, height: 2, pixels: noise(3, 2, (i) => (i === 4 ? 128 : 255)), colourType: 6 },
    { name: 'translucent noise', width: 31, height: 7, pixels: noise(31, 7, (_, r) => r), colourType: 6 },
  ];
  for (const { name, width, height, pixels, colourType } of cases) {
    const blob = await encodePng(pixels, width, height);
    assert.equal(blob.type, 'image/png', name);
    const png = readPng(Buffer.from(await blob.arrayBuffer()));
    assert.deepEqual([png.width, png.height, png.colourType], [width, height, colourType], name);
    assert.ok(Buffer.from(png.pixels).equals(Buffer.from(pixels)), name);
  }
});

test('pixels that do not match the size are refused', async () => {
  for (const [pixels, width, height] of [[new Uint8Array(12), 2, 2], [new Uint8Array(0), 0, 0], [new Uint8Array(4), 1, NaN]]) {
    await assert.rejects(encodePng(pixels, width, height), /no pixels for a/);
  }
});
