import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageBlockHtml, counterText } from '../../page/src/preview/page-markup.js';
import { imageUrl, revokeImageUrls } from '../../page/src/view/image-url.js';

test('a page block: image, markers at their percentages, labels escaped, or no markers', () => {
  const image = { blob: new Blob([new Uint8Array(8)], { type: 'image/png' }), type: 'image/png', crc: 0, width: 1, height: 1 };
  const slides = [{ id: 's1', name: 'a', image }];
  const hotspots = { s1: [{ x: 12.5, y: '40', label: '<b>Hi</b>' }, { x: 'bad', y: 100, label: '' }] };
  const page = { type: 'cover', slideIndices: [0] };
  const plain = String(pageBlockHtml({ blockId: 'inlinePW', page, slides, hotspots, markers: 'plain' }));
  assert.equal(plain, '<div class="fs-page-wrap" id="inlinePW"><div class="fs-slide-wrap">'
    + `<img class="single" src="${imageUrl(image)}" alt="" draggable="false">`
    + '<div class="fs-beacon" style="left:12.5%;top:40%"></div>'
    + '<div class="fs-beacon" style="left:0%;top:100%"></div></div></div>');
  const labelled = String(pageBlockHtml({ blockId: 'fsPW', page, slides, hotspots, markers: 'labelled' }));
  assert.match(labelled, /<span class="fs-b-label">&lt;b&gt;Hi&lt;\/b&gt;<\/span>/);
  assert.match(labelled, /<span class="fs-b-label">Video<\/span>/);
  const bare = String(pageBlockHtml({ blockId: 'inlinePW', page, slides, hotspots, markers: 'none' }));
  assert.ok(!bare.includes('fs-beacon'));
  // a slide without a hotspot list has no markers
  assert.ok(!String(pageBlockHtml({ blockId: 'x', page, slides, hotspots: {} })).includes('fs-beacon'));
  // a slide without an image shows none
  assert.match(String(pageBlockHtml({ page, slides: [{ id: 's1', image: null }], markers: 'none' })), /<img class="single" src="" /);
});

test('a slide image has one object URL until the course is replaced, then a new one', async () => {
  const blob = new Blob([new Uint8Array([1, 2, 3])], { type: 'image/png' });
  const first = imageUrl({ blob });
  assert.match(first, /^blob:/);
  assert.equal(imageUrl({ blob }), first, 'the same Blob, the same address');
  assert.notEqual(imageUrl({ blob: new Blob([new Uint8Array([1, 2, 3])]) }), first, 'another Blob, another address');
  assert.equal(imageUrl(null), '');
  revokeImageUrls();
  // a revoked address no longer resolves to the bytes
  await assert.rejects(fetch(first));
  const again = imageUrl({ blob });
  assert.notEqual(again, first);
  assert.deepEqual([...new Uint8Array(await (await fetch(again)).arrayBuffer())], [1, 2, 3]);
});

test('counter text', () => {
  assert.equal(counterText(1, 7), '2 / 7');
});
