// Slide images as package files: distinct names and addresses relative to index.html.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { uniqueSlideNames, slideAddress } from '../../page/src/export/slide-files.js';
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
