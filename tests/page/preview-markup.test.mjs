import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageBlockHtml, counterText } from '../../page/src/preview/page-markup.js';

test('a page block: image, markers at their percentages, labels escaped, or no markers', () => {
  const slides = [{ id: 's1', name: 'a', dataUrl: 'data:image/png;base64,AA"x' }];
  const hotspots = { s1: [{ x: 12.5, y: '40', label: '<b>Hi</b>' }, { x: 'bad', y: 100, label: '' }] };
  const page = { type: 'cover', slideIndices: [0] };
  const plain = String(pageBlockHtml({ blockId: 'inlinePW', page, slides, hotspots, markers: 'plain' }));
  assert.equal(plain, '<div class="fs-page-wrap" id="inlinePW"><div class="fs-slide-wrap">'
    + '<img class="single" src="data:image/png;base64,AA&quot;x" alt="" draggable="false">'
    + '<div class="fs-beacon" style="left:12.5%;top:40%"></div>'
    + '<div class="fs-beacon" style="left:0%;top:100%"></div></div></div>');
  const labelled = String(pageBlockHtml({ blockId: 'fsPW', page, slides, hotspots, markers: 'labelled' }));
  assert.match(labelled, /<span class="fs-b-label">&lt;b&gt;Hi&lt;\/b&gt;<\/span>/);
  assert.match(labelled, /<span class="fs-b-label">Video<\/span>/);
  const bare = String(pageBlockHtml({ blockId: 'inlinePW', page, slides, hotspots, markers: 'none' }));
  assert.ok(!bare.includes('fs-beacon'));
  // a slide without a hotspot list has no markers
  assert.ok(!String(pageBlockHtml({ blockId: 'x', page, slides, hotspots: {} })).includes('fs-beacon'));
});

test('counter text', () => {
  assert.equal(counterText(1, 7), '2 / 7');
});
