import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  pageEntries, computePages, nextSlideId, raiseCounter, slideIdNumber, appendSlide, removeSlideAt, moveSlide,
  countTranscribed,
} from '../../page/src/model/model.js';

const course = () => ({ slides: [], pages: [], hotspots: {}, transcripts: {}, slideIdCounter: 0 });
const slides = (n) => Array.from({ length: n }, (_, i) => ({ id: 's' + (i + 1) }));

test('page list: one entry per slide, cover first, back cover last', () => {
  const cases = [
    [0, []],
    [1, ['cover']],
    [2, ['cover', 'back']],
    [5, ['cover', 'single', 'single', 'single', 'back']],
  ];
  for (const [n, types] of cases) {
    const pages = pageEntries(slides(n));
    assert.deepEqual(pages.map((p) => p.type), types, `${n} slides`);
    assert.deepEqual(pages.map((p) => p.slideIndices), types.map((_, i) => [i]), `${n} slides`);
  }
  const c = { ...course(), slides: slides(3), pages: [{ type: 'stale', slideIndices: [9] }] };
  computePages(c);
  assert.deepEqual(c.pages.map((p) => p.type), ['cover', 'single', 'back']);
});

test('slide ids: s1 after a reset, raised from opened ids, never lowered, kept after removal', () => {
  const c = course();
  assert.equal(nextSlideId(c), 's1');
  assert.equal(nextSlideId(c), 's2');

  const opened = { ...course(), slideIdCounter: 3 };
  raiseCounter([{ id: 's2' }, { id: 's7' }], opened);
  assert.equal(opened.slideIdCounter, 7);
  assert.equal(nextSlideId(opened), 's8');

  const high = { ...course(), slideIdCounter: 12 };
  raiseCounter([{ id: 's2' }, { id: 'intro' }, { id: 's' }, { id: 's4x' }, {}, null], high);
  assert.equal(high.slideIdCounter, 12, 'lower and non-numeric ids leave the counter alone');

  const r = course();
  appendSlide({ name: 'a.png', dataUrl: 'data:,' }, '', r);
  appendSlide({ name: 'b.png', dataUrl: 'data:,' }, '', r);
  removeSlideAt(1, r);
  removeSlideAt(0, r);
  assert.deepEqual([r.slides, r.pages, r.hotspots, r.transcripts], [[], [], {}, {}]);
  assert.equal(appendSlide({ name: 'c.png', dataUrl: 'data:,' }, '', r).id, 's3');
});

test('slide id numbers: first "s" removed, the rest a decimal integer', () => {
  assert.equal(slideIdNumber('s12'), 12);
  assert.equal(slideIdNumber('s007'), 7);
  assert.equal(slideIdNumber('x'), null);
  assert.equal(slideIdNumber('s1.5'), null);
  assert.equal(slideIdNumber(undefined), null);
});

test('a new slide gets its empty hotspot list and its transcript; removal deletes both', () => {
  const c = course();
  const a = appendSlide({ name: 'p.png', file: null, dataUrl: 'data:image/png;base64,AA' }, '', c);
  const b = appendSlide({ name: 'p.png', dataUrl: 'data:image/png;base64,AA' }, 'page text', c);
  assert.deepEqual(Object.keys(a), ['id', 'name', 'file', 'dataUrl']);
  assert.notEqual(a.id, b.id, 'the same name twice gives two slides');
  assert.deepEqual(c.hotspots, { s1: [], s2: [] });
  assert.deepEqual(c.transcripts, { s1: '', s2: 'page text' });
  assert.equal(countTranscribed(c.transcripts), 1);
  c.hotspots.s2.push({ x: 1, y: 2 });
  removeSlideAt(0, c);
  assert.deepEqual(c.slides.map((s) => s.id), ['s2']);
  assert.deepEqual(c.hotspots, { s2: [{ x: 1, y: 2 }] });
  assert.deepEqual(c.transcripts, { s2: 'page text' });
  assert.deepEqual(c.pages, [{ type: 'cover', slideIndices: [0] }]);
  assert.equal(removeSlideAt(5, c), null, 'an index outside the list removes nothing');
});

test('moving a slide: it takes the place the target had', () => {
  const order = (from, to) => {
    const c = { ...course(), slides: ['K', 'L', 'M', 'N'].map((id) => ({ id })) };
    const moved = moveSlide(from, to, c);
    return [moved, c.slides.map((s) => s.id).join('')];
  };
  assert.deepEqual(order(0, 2), [true, 'LMKN']);
  assert.deepEqual(order(3, 1), [true, 'KNLM']);
  assert.deepEqual(order(1, 2), [true, 'KMLN'], 'onto the right-hand neighbour swaps');
  assert.deepEqual(order(2, 1), [true, 'KMLN'], 'onto the left-hand neighbour swaps');
  assert.deepEqual(order(2, 2), [false, 'KLMN']);
  assert.deepEqual(order(null, 2), [false, 'KLMN']);
  const c = { ...course(), slides: ['K', 'L'].map((id) => ({ id })) };
  moveSlide(1, 0, c);
  assert.deepEqual(c.pages.map((p) => p.type), ['cover', 'back']);
});
