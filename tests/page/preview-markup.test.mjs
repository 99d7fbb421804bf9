import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  pageBlockHtml, turnEntryClass, jumpEntryClass, curlStackHtml, counterText,
} from '../../page/src/preview/page-markup.js';

test('entry class of a turn and of a full-screen jump, by transition and direction', () => {
  const cases = [
    // [transition, dir, turn, jump]
    ['none', 1, null, null],
    ['curl', 1, null, null], // a curl turns through its stack; a jump draws plainly
    ['slide', 1, 'anim-slide-left', 'anim-slide-left'],
    ['slide', -1, 'anim-slide-right', 'anim-slide-right'],
    ['zoom', -1, 'anim-zoom-enter', 'anim-zoom-enter'],
    ['flip', 1, 'anim-flip-enter', 'anim-flip-enter'],
    ['fade', -1, 'anim-fade-enter', 'anim-fade-enter'],
    ['unknown', 1, 'anim-fade-enter', 'anim-fade-enter'],
  ];
  for (const [anim, dir, turn, jump] of cases) {
    if (anim !== 'curl') assert.equal(turnEntryClass(anim, dir), turn, `turn ${anim}`);
    assert.equal(jumpEntryClass(anim, dir), jump, `jump ${anim}`);
  }
});

test('a page block: image, markers at their percentages, labels escaped, or no markers', () => {
  const slides = [{ id: 's1', name: 'a', dataUrl: 'data:image/png;base64,AA"x' }];
  const hotspots = { s1: [{ x: 12.5, y: '40', label: '<b>Hi</b>' }, { x: 'bad', y: 100, label: '' }] };
  const page = { type: 'cover', slideIndices: [0] };
  const plain = pageBlockHtml({ blockId: 'inlinePW', page, slides, hotspots, markers: 'plain' });
  assert.equal(plain, '<div class="fs-page-wrap" id="inlinePW"><div class="fs-slide-wrap">'
    + '<img class="single" src="data:image/png;base64,AA&quot;x" alt="" draggable="false">'
    + '<div class="fs-beacon" style="left:12.5%;top:40%"></div>'
    + '<div class="fs-beacon" style="left:0%;top:100%"></div></div></div>');
  const labelled = pageBlockHtml({ blockId: 'fsPW', page, slides, hotspots, markers: 'labelled' });
  assert.match(labelled, /<span class="fs-b-label">&lt;b&gt;Hi&lt;\/b&gt;<\/span>/);
  assert.match(labelled, /<span class="fs-b-label">Video<\/span>/);
  const bare = pageBlockHtml({ blockId: 'inlinePW', page, slides, hotspots, markers: 'none' });
  assert.ok(!bare.includes('fs-beacon'));
  // a slide without a hotspot list has no markers
  assert.ok(!pageBlockHtml({ blockId: 'x', page, slides, hotspots: {} }).includes('fs-beacon'));
});

test('curl stack order and counter text', () => {
  assert.equal(curlStackHtml('OLD', 'NEW', 1),
    '<div class="curl-stack"><div class="curl-next">NEW</div><div class="curl-shadow"></div><div class="curl-old">OLD</div></div>');
  assert.match(curlStackHtml('OLD', 'NEW', -1), /^<div class="curl-stack going-back">/);
  assert.equal(counterText(1, 7), '2 / 7');
});
