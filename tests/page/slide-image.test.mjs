// A slide's image value: its type and pixel size from the header of its bytes, its CRC,
// and the data URLs of earlier records read into it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { imageOfBytes, imageOfDataUrl, isSlideImage } from '../../page/src/formats/slide-image.js';
import { crc32 } from '../../page/src/formats/crc32.js';

const fixture = (name) => new Uint8Array(readFileSync(new URL(`../fixtures/${name}`, import.meta.url)));
// a JPEG with an APP segment before the frame header
const jpeg = (sof) => Uint8Array.from([
  0xff, 0xd8, 0xff, 0xe1, 0x00, 0x06, 1, 2, 3, 4, 0xff, 0xdb, 0x00, 0x04, 0, 0,
  0xff, sof, 0x00, 0x11, 0x08, 0x02, 0x58, 0x03, 0x20, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0,
]);

test('type and pixel size come from the header; other bytes keep the type given and no size', async () => {
  const cases = [
    ['PNG', fixture('slide-600x300.png'), '', ['image/png', 600, 300]],
    ['JPEG', fixture('photo.jpg'), '', ['image/jpeg', 320, 180]],
    ['JPEG named as PNG', fixture('photo.jpg'), 'image/png', ['image/jpeg', 320, 180]],
    ['baseline frame after a segment', jpeg(0xc0), '', ['image/jpeg', 800, 600]],
    ['progressive frame', jpeg(0xc2), '', ['image/jpeg', 800, 600]],
    ['a Huffman table is no frame header', jpeg(0xc4), '', ['image/jpeg', 0, 0]],
    ['a segment running past the end', Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 0x7f, 0xff, ...new Array(30).fill(0)]), '', ['image/jpeg', 0, 0]],
    ['GIF', fixture('dot.gif'), 'image/gif', ['image/gif', 0, 0]],
    ['empty', new Uint8Array(0), 'image/png', ['image/png', 0, 0]],
  ];
  for (const [name, bytes, type, [kind, width, height]] of cases) {
    const image = imageOfBytes(bytes, { type });
    assert.deepEqual([image.type, image.width, image.height, image.crc], [kind, width, height, crc32(bytes)], name);
    assert.equal(image.blob.type, kind, name);
    assert.deepEqual(new Uint8Array(await image.blob.arrayBuffer()), bytes, name);
    assert.ok(isSlideImage(image), name);
  }
  // a CRC the maker of the bytes knows is taken as it is
  assert.equal(imageOfBytes(fixture('photo.jpg'), { crc: 7 }).crc, 7);
});

test('data URLs: base64 and percent-escaped bytes are read; other text is none', async () => {
  const png = fixture('slide-600x300.png');
  const b64 = Buffer.from(png).toString('base64');
  const escaped = [...png].map((b) => `%${b.toString(16).padStart(2, '0')}`).join('');
  for (const text of [`data:image/png;base64,${b64}`, `DATA:image/png;BASE64,${b64}`, `data:image/png,${escaped}`,
    `data:application/octet-stream;base64,${b64}`]) {
    const image = imageOfDataUrl(text);
    assert.deepEqual([image.type, image.width, image.height, image.crc], ['image/png', 600, 300, crc32(png)], text.slice(0, 30));
    assert.deepEqual(new Uint8Array(await image.blob.arrayBuffer()), png);
  }
  for (const text of ['data:image/png;base64,%%%', 'https://example.com/a.png', 'data:image/png;base64', null, 42]) {
    assert.equal(imageOfDataUrl(text), null, String(text));
  }
});

test('the shape check refuses what is not an image value', () => {
  const good = imageOfBytes(new Uint8Array([1]), { type: 'image/png' });
  const cases = [
    [good, true],
    [{ ...good, blob: 'bytes' }, false],
    [{ ...good, crc: 2 ** 32 }, false],
    [{ ...good, crc: -1 }, false],
    [{ ...good, width: 1.5 }, false],
    [{ ...good, type: undefined }, false],
    [null, false],
  ];
  for (const [value, expected] of cases) assert.equal(isSlideImage(value), expected, JSON.stringify({ ...value, blob: typeof value?.blob }));
});
