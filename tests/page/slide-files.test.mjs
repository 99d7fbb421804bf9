// Slide images as package files: distinct names, addresses relative to index.html and the
// pixel size read from PNG and JPEG headers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { uniqueSlideNames, slideAddress, imageSize } from '../../page/src/export/slide-files.js';
import { courseManifest, imageMap } from '../../page/src/export/records.js';

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');

test('repeated slide names get _2, _3 before the extension; the first and every unique name stay', () => {
  const cases = [
    [['a.png', 'b.png'], ['a.png', 'b.png']],
    [['a.png', 'a.png', 'a.png'], ['a.png', 'a_2.png', 'a_3.png']],
    // a later slide already called a_2.png keeps its name; the repeat skips it
    [['a.png', 'a.png', 'a_2.png'], ['a.png', 'a_3.png', 'a_2.png']],
    // names that differ only by case would overwrite each other on many file systems
    [['Doc_page_1.png', 'doc_page_1.PNG'], ['Doc_page_1.png', 'doc_page_1_2.PNG']],
    [['noext', 'noext', '.hidden', '.hidden'], ['noext', 'noext_2', '.hidden', '.hidden_2']],
    [['x.tar.png', 'x.tar.png'], ['x.tar.png', 'x.tar_2.png']],
  ];
  for (const [names, expected] of cases) {
    const unique = uniqueSlideNames(names);
    assert.deepEqual(unique, expected, names.join(' '));
    assert.equal(new Set(unique.map((n) => n.toLowerCase())).size, names.length);
  }
});

test('addresses under slides/ are one encoded path segment', () => {
  assert.equal(slideAddress('cover <i>"q"&.png'), 'slides/cover%20%3Ci%3E%22q%22%26.png');
  assert.equal(slideAddress('a#b?c%d.png'), 'slides/a%23b%3Fc%25d.png');
  assert.equal(decodeURIComponent(slideAddress('é 1.jpg').slice(7)), 'é 1.jpg');
});

test('the image map points into slides/ unless inline; the manifest names the stored files', () => {
  const slides = [{ id: 's1', name: 'p.png', dataUrl: 'data:image/png;base64,AA' }, { id: 's2', name: 'p.png', dataUrl: 'data:image/png;base64,BB' }];
  const fileNames = uniqueSlideNames(slides.map((s) => s.name));
  assert.deepEqual(imageMap(slides, { fileNames }), { 0: 'slides/p.png', 1: 'slides/p_2.png' });
  assert.deepEqual(imageMap(slides, { fileNames, inline: true }), { 0: slides[0].dataUrl, 1: slides[1].dataUrl });
  const pages = [{ type: 'cover', slideIndices: [0] }, { type: 'back', slideIndices: [1] }];
  const manifest = courseManifest({ title: 'T', subtitle: '', animation: 'fade', pages, slides, hotspots: {}, transcripts: {}, fileNames });
  assert.deepEqual(manifest.pages.map((p) => p.slides[0].filename), ['p.png', 'p_2.png']);
});

test('pixel sizes from PNG and JPEG headers; anything else gives null', () => {
  assert.deepEqual(imageSize(readFileSync(join(FIXTURES, 'slide-600x300.png'))), [600, 300]);
  assert.deepEqual(imageSize(readFileSync(join(FIXTURES, 'photo.jpg'))), [320, 180]);
  // a JPEG with an APP segment before the frame header, and a progressive one (SOF2)
  const jpeg = (sof) => Buffer.from([
    0xff, 0xd8, 0xff, 0xe1, 0x00, 0x06, 1, 2, 3, 4, 0xff, 0xdb, 0x00, 0x04, 0, 0,
    0xff, sof, 0x00, 0x11, 0x08, 0x02, 0x58, 0x03, 0x20, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  ]);
  assert.deepEqual(imageSize(jpeg(0xc0)), [800, 600]);
  assert.deepEqual(imageSize(jpeg(0xc2)), [800, 600]);
  assert.equal(imageSize(jpeg(0xc4)), null, 'a Huffman table is no frame header');
  assert.equal(imageSize(Buffer.from('GIF89a-not-an-image-at-all')), null);
  assert.equal(imageSize(new Uint8Array(4)), null);
  assert.equal(imageSize(Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0x7f, 0xff, ...new Array(30).fill(0)])), null, 'a segment running past the end');
});

