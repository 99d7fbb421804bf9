import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  sniffImage, tooLargeToDecode, fitSize, pageScale, MAX_CANVAS_SIDE,
} from '../../page/src/import/image-info.js';

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');
const bytesOf = (name) => new Uint8Array(readFileSync(join(FIXTURES, name)));

// A JPEG start: SOI, an APP0 segment, then a frame header of the given marker.
function jpegHead(frameMarker, width, height) {
  const app0 = [0xff, 0xe0, 0x00, 0x10, ...Buffer.from('JFIF\0'), 1, 1, 0, 0, 1, 0, 1, 0, 0];
  const frame = [0xff, frameMarker, 0x00, 0x11, 8, height >> 8, height & 255, width >> 8, width & 255, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1];
  return new Uint8Array([0xff, 0xd8, ...app0, 0xff, 0xff, ...frame]);
}

function pngHead(width, height) {
  const b = Buffer.alloc(33);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]).copy(b);
  b.writeUInt32BE(width, 16);
  b.writeUInt32BE(height, 20);
  return new Uint8Array(b);
}

test('image format and size come from the bytes, whatever the name', () => {
  const cases = [
    ['PNG file', bytesOf('slide-600x300.png'), { type: 'image/png', width: 600, height: 300 }],
    ['JPEG file (APP segments, then a baseline frame)', bytesOf('photo.jpg'), { type: 'image/jpeg', width: 320, height: 180 }],
    ['progressive JPEG after a fill byte', jpegHead(0xc2, 8000, 6000), { type: 'image/jpeg', width: 8000, height: 6000 }],
    ['huge PNG header', pngHead(30000, 30000), { type: 'image/png', width: 30000, height: 30000 }],
    ['PNG cut inside its header', pngHead(10, 10).slice(0, 20), { type: 'image/png', width: 0, height: 0 }],
    ['JPEG whose scan starts before any frame', new Uint8Array([0xff, 0xd8, 0xff, 0xda, 0, 2]), { type: 'image/jpeg', width: 0, height: 0 }],
    ['JPEG cut inside a segment', jpegHead(0xc0, 10, 10).slice(0, 24), { type: 'image/jpeg', width: 0, height: 0 }],
    ['text named fake.png', new TextEncoder().encode('not an image\n'), null],
    ['GIF', bytesOf('dot.gif'), null],
    ['empty file', new Uint8Array(0), null],
    ['PNG signature less its last byte', pngHead(1, 1).slice(0, 7), null],
  ];
  for (const [name, bytes, expected] of cases) assert.deepEqual(sniffImage(bytes), expected, name);
});

test('images beyond what a canvas may hold are not decoded', () => {
  const cases = [
    [30000, 30000, true],
    [16384, 16384, false],
    [16385, 16384, true],
    [32768, 10, true],
    [32767, 10, false],
    [8000, 6000, false],
  ];
  for (const [width, height, refused] of cases) assert.equal(tooLargeToDecode({ width, height }), refused, `${width} x ${height}`);
});

test('the long side is brought down to the limit with proportions kept; sizes within it stay', () => {
  const cases = [
    [8000, 6000, { width: 3840, height: 2880 }],
    [6000, 8000, { width: 2880, height: 3840 }],
    [5000, 1000, { width: 3840, height: 768 }],
    [3840, 2160, { width: 3840, height: 2160 }],
    [1920, 1080, { width: 1920, height: 1080 }],
    [100000, 2, { width: 3840, height: 1 }],
  ];
  for (const [w, h, expected] of cases) assert.deepEqual(fitSize(w, h, 3840), expected, `${w} x ${h}`);
});

test('PDF pages draw at scale 2 unless the canvas would pass its limit; pages without area cannot be drawn', () => {
  assert.equal(pageScale(960, 540), 2);
  assert.equal(pageScale(MAX_CANVAS_SIDE / 2, 10), 2);
  for (const [w, h] of [[14400, 14400], [14400, 900], [900, 14400], [4097, 100]]) {
    const scale = pageScale(w, h);
    assert.ok(scale < 2, `${w} x ${h}`);
    assert.ok(Math.max(w, h) * scale <= MAX_CANVAS_SIDE && Math.max(w, h) * scale > MAX_CANVAS_SIDE - 1, `${w} x ${h}`);
  }
  for (const [w, h] of [[0, 100], [100, 0], [-5, 10], [NaN, 10], [Infinity, 10], [14400, 0.01]]) {
    assert.equal(pageScale(w, h), null, `${w} x ${h}`);
  }
});
