// Slide images as package files: distinct names and addresses relative to index.html.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { uniqueSlideNames, slideAddress, slideThumbs, thumbMap } from '../../page/src/export/slide-files.js';
import { courseManifest, imageMap } from '../../page/src/export/records.js';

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
  const slides = [{ id: 's1', name: 'p.png' }, { id: 's2', name: 'p.png' }];
  const fileNames = uniqueSlideNames(slides.map((s) => s.name));
  assert.deepEqual(imageMap(slides, { fileNames }), { 0: 'slides/p.png', 1: 'slides/p_2.png' });
  const inline = ['data:image/png;base64,AA', 'data:image/png;base64,BB'];
  assert.deepEqual(imageMap(slides, { fileNames, inline }), { 0: inline[0], 1: inline[1] });
  const pages = [{ type: 'cover', slideIndices: [0] }, { type: 'back', slideIndices: [1] }];
  const manifest = courseManifest({ title: 'T', subtitle: '', animation: 'fade', pages, slides, hotspots: {}, transcripts: {}, fileNames });
  assert.deepEqual(manifest.pages.map((p) => p.slides[0].filename), ['p.png', 'p_2.png']);
});

// A slide's placeholder is a file of the package when its small image decodes to one the
// player shows; the bytes are the image's, and a slide without one leaves no hole in the
// numbering of the others.
test('placeholders: thumbs/<slide number> with the extension of the image type, none where there is no usable image', async () => {
  const jpeg = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 16, 0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0xff, 0xd9]);
  const png = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108020000009077533de', 'hex');
  const cases = [
    { thumbUrl: `data:image/jpeg;base64,${jpeg.toString('base64')}`, path: 'thumbs/1.jpg', bytes: jpeg },
    { thumbUrl: null, path: null },
    { thumbUrl: `data:image/png;base64,${png.toString('base64')}`, path: 'thumbs/3.png', bytes: png },
    { thumbUrl: 'data:image/jpeg;base64,', path: null },
    { thumbUrl: 'not a data url', path: null },
    { thumbUrl: 'data:text/plain;base64,aGVsbG8=', path: null },
  ];
  const thumbs = slideThumbs(cases.map(({ thumbUrl }, i) => ({ id: `s${i}`, name: `${i}.png`, thumbUrl })));
  for (const [i, c] of cases.entries()) {
    assert.equal(thumbs[i] ? thumbs[i].path : null, c.path, String(c.thumbUrl).slice(0, 30));
    if (c.bytes) assert.deepEqual(Buffer.from(await thumbs[i].image.blob.arrayBuffer()), c.bytes);
  }
  assert.deepEqual(thumbMap(thumbs), { 0: 'thumbs/1.jpg', 2: 'thumbs/3.png' });
});
