import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  emptyCourse, pageEntries, raisedCounter, slideIdNumber, addSlides, removeSlideAt, restoreSlide, moveSlide,
  countTranscribed, placeHotspot, updateHotspot, removeHotspot, setThumb, setFields, courseFromRecord, addVideoFile,
} from '../../page/src/model/course.js';
import { buildProjectRecord } from '../../page/src/store/record.js';
import { checkProjectRecord } from '../../page/src/store/record-check.js';
import { imageOfBytes } from '../../page/src/formats/slide-image.js';

const slides = (n) => Array.from({ length: n }, (_, i) => ({ id: 's' + (i + 1) }));
const ids = (c) => c.slides.map((s) => s.id).join(' ');
const image = imageOfBytes(new Uint8Array([1, 2, 3]), { type: 'image/png' });
const add = (c, ...names) => addSlides(c, names.map((name) => ({ name, image }))).course;
// Deep-frozen, so that an operation that changes its input throws.
const frozen = (v) => {
  if (v && typeof v === 'object') {
    Object.values(v).forEach(frozen);
    Object.freeze(v);
  }
  return v;
};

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
});

test('slide ids: s1 after a reset, raised from opened ids, never lowered, kept after removal', () => {
  assert.equal(ids(add(emptyCourse(), 'a', 'b')), 's1 s2');
  assert.equal(raisedCounter([{ id: 's2' }, { id: 's7' }], 3), 7);
  assert.equal(raisedCounter([{ id: 's2' }, { id: 'intro' }, { id: 's' }, { id: 's4x' }, {}, null], 12), 12,
    'lower and non-numeric ids leave the counter alone');
  const opened = courseFromRecord({ slides: [{ id: 's2', image }, { id: 's7', image }] }, 3);
  assert.equal(add(opened, 'c').slides[2].id, 's8');

  let r = add(emptyCourse(), 'a.png', 'b.png');
  r = removeSlideAt(removeSlideAt(r, 1).course, 0).course;
  assert.deepEqual([r.slides, pageEntries(r.slides), r.hotspots, r.transcripts], [[], [], {}, {}]);
  assert.equal(add(r, 'c.png').slides[0].id, 's3');
});

test('slide id numbers: first "s" removed, the rest a decimal integer', () => {
  assert.equal(slideIdNumber('s12'), 12);
  assert.equal(slideIdNumber('s007'), 7);
  assert.equal(slideIdNumber('x'), null);
  assert.equal(slideIdNumber('s1.5'), null);
  assert.equal(slideIdNumber(undefined), null);
});

test('operations leave the course they were given unchanged', () => {
  let c = add(emptyCourse(), 'a', 'b', 'c');
  c = placeHotspot(c, 's2', 10, 20);
  frozen(c);
  const before = JSON.stringify(c);
  const ops = [
    () => addSlides(c, [{ name: 'd', image }]),
    () => removeSlideAt(c, 1),
    () => moveSlide(c, 0, 2),
    () => placeHotspot(c, 's1', 1, 1),
    () => updateHotspot(c, 's2', 0, { label: 'x' }),
    () => removeHotspot(c, 's2', 0),
    () => setThumb(c, 's1', 'data:image/jpeg;base64,AA'),
    () => setFields(c, { title: 'T' }),
    () => addVideoFile(c, 'v.mp4', {}),
  ];
  for (const op of ops) op();
  assert.equal(JSON.stringify(c), before);
});

test('a new slide gets its empty hotspot list and its transcript; removal deletes both; undo restores them', () => {
  const { course: c0, added } = addSlides(emptyCourse(), [
    { name: 'p.png', image },
    { name: 'p.png', image, transcript: 'page text' },
  ]);
  assert.deepEqual(Object.keys(added[0]), ['id', 'name', 'file', 'image', 'thumbUrl']);
  assert.notEqual(added[0].id, added[1].id, 'the same name twice gives two slides');
  assert.deepEqual(c0.hotspots, { s1: [], s2: [] });
  assert.deepEqual(c0.transcripts, { s1: '', s2: 'page text' });
  assert.equal(countTranscribed(c0.transcripts), 1);
  const c1 = placeHotspot(c0, 's2', 1, 2);
  const { course: c2, removed } = removeSlideAt(c1, 1);
  assert.equal(ids(c2), 's1');
  assert.deepEqual([c2.hotspots, c2.transcripts], [{ s1: [] }, { s1: '' }]);
  assert.equal(removeSlideAt(c2, 5), null, 'an index outside the list removes nothing');
  const back = restoreSlide(c2, removed);
  assert.equal(ids(back), 's1 s2');
  assert.deepEqual(back.hotspots.s2.map((h) => [h.x, h.y]), [[1, 2]]);
  assert.equal(back.transcripts.s2, 'page text');
  assert.equal(restoreSlide(back, removed), back, 'a slide in the course is not put back twice');
  // the place is kept when it still exists, else the end
  const first = removeSlideAt(add(emptyCourse(), 'a', 'b', 'c'), 0);
  assert.equal(ids(restoreSlide(first.course, first.removed)), 's1 s2 s3');
  assert.equal(ids(restoreSlide({ ...first.course, slides: [] }, { ...first.removed, index: 2 })), 's1');
});

test('moving a slide: it takes the place the target had', () => {
  const order = (from, to) => {
    const c = { ...emptyCourse(), slides: ['K', 'L', 'M', 'N'].map((id) => ({ id })) };
    const moved = moveSlide(c, from, to);
    return moved ? ids(moved).replace(/ /g, '') : null;
  };
  assert.equal(order(0, 2), 'LMKN');
  assert.equal(order(3, 1), 'KNLM');
  assert.equal(order(1, 2), 'KMLN', 'onto the right-hand neighbour swaps');
  assert.equal(order(2, 1), 'KMLN', 'onto the left-hand neighbour swaps');
  assert.equal(order(2, 2), null);
  assert.equal(order(null, 2), null);
  assert.equal(order(0, 4), null);
});

test('hotspots: placed with defaults only on slides of the course, changed and removed by position', () => {
  let c = add(emptyCourse(), 'a');
  assert.equal(placeHotspot(c, 's9', 1, 1), null);
  c = placeHotspot(c, 's1', 50, 33.33);
  assert.deepEqual([c.hotspots.s1[0].x, c.hotspots.s1[0].y, c.hotspots.s1[0].type], [50, 33.33, 'video']);
  c = updateHotspot(c, 's1', 0, { type: 'text', textContent: 'Hi' });
  assert.equal(c.hotspots.s1[0].videoType, 'youtube', 'fields of the other kinds stay');
  assert.equal(updateHotspot(c, 's1', 3, {}), null);
  assert.deepEqual(removeHotspot(c, 's1', 0).hotspots.s1, []);
});

test('a course from a stored record: copies, defaults, small images kept only when they are images', () => {
  const record = {
    title: 'T', subtitle: 'S',
    slides: [{ id: 's1', name: 'a', image, thumbUrl: 'data:image/jpeg;base64,AA' }, { id: 's2', name: 'b', image, thumbUrl: 'x' }],
    hotspots: { s1: [{ x: 1, y: 1 }] }, transcripts: { s1: 't' },
  };
  const c = courseFromRecord(record);
  assert.deepEqual(c.slides.map((s) => s.thumbUrl), ['data:image/jpeg;base64,AA', null]);
  assert.equal(c.slides[0].image, image, 'the image value is taken as it is');
  assert.equal(c.transition, 'curl');
  assert.deepEqual(c.videoFiles, {});
  c.hotspots.s1[0].x = 9;
  assert.equal(record.hotspots.s1[0].x, 1, 'the record is not shared');
  assert.equal(setFields(c, { transition: 'zoom' }).transition, 'zoom');
  assert.equal(setFields(c, { transition: 'spin' }).transition, 'curl');
});

test('hotspot ids: new ones are random tokens not yet in the course, kept through edits, moves and slide reorders', () => {
  // a random source that first repeats the token of the hotspot already there
  const sequence = (...values) => { let i = 0; return () => values[i++ % values.length]; };
  let c = add(emptyCourse(), 'a', 'b');
  c = placeHotspot(c, 's1', 10, 10, () => 0);
  assert.equal(c.hotspots.s1[0].id, 'h00000000');
  c = placeHotspot(c, 's2', 20, 20, sequence(0, 0, 0, 0, 0, 0, 0, 0, 0.5));
  assert.match(c.hotspots.s2[0].id, /^h[0-9a-z]{8}$/);
  assert.notEqual(c.hotspots.s2[0].id, 'h00000000', 'a token the course holds is drawn again');
  const second = c.hotspots.s2[0].id;
  c = updateHotspot(c, 's2', 0, { x: 70, y: 5, type: 'quiz', id: 'other' });
  c = moveSlide(c, 1, 0);
  assert.deepEqual([c.hotspots.s2[0].id, c.hotspots.s2[0].x, c.hotspots.s1[0].id], [second, 70, 'h00000000']);
  // the default source draws ids of the same form
  c = placeHotspot(c, 's1', 1, 1);
  assert.match(c.hotspots.s1[1].id, /^h[0-9a-z]{8}$/);
});

test('hotspot ids of an opened record: kept when valid and first, made from slide and place otherwise, the same on every open', () => {
  const record = {
    slides: [{ id: 's1', image }, { id: 's 2', image }],
    hotspots: {
      s1: [{ x: 1, y: 1 }, { x: 2, y: 2, id: 'hkeep0001' }, { x: 3, y: 3, id: 's1-1' }],
      's 2': [{ x: 4, y: 4, id: 'hkeep0001' }, { x: 5, y: 5, id: 'has space' }, { x: 6, y: 6, id: 7 }],
    },
  };
  const idsOf = (c) => Object.values(c.hotspots).map((list) => list.map((h) => h.id));
  const opened = courseFromRecord(record);
  assert.deepEqual(idsOf(opened), [['s1-1-2', 'hkeep0001', 's1-1'], ['s2-1', 's2-2', 's2-3']]);
  assert.deepEqual(idsOf(courseFromRecord(record)), idsOf(opened), 'opening again without a save gives the same ids');
  assert.equal(record.hotspots.s1[0].id, undefined, 'the stored record is not changed');
  assert.deepEqual(opened.hotspots.s1[0], { x: 1, y: 1, id: 's1-1-2' }, 'the other fields stay');
  // saved and opened again, through the store's record and its check
  const saved = buildProjectRecord({ id: 'proj_1', slides: opened.slides, hotspots: opened.hotspots, transcripts: {} });
  const checked = checkProjectRecord(structuredClone(saved));
  assert.deepEqual(idsOf(courseFromRecord(checked.record)), idsOf(opened));
});
