// Acting on several slides at once: the selection a click makes, removing and putting
// back several slides, moving them together, the position an author types, the scroll
// near the window's edge while dragging, and the names the slides are shown under.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { emptyCourse, addSlides, removeSlidesById, restoreSlides, placeSlides, dropPlace, courseFromRecord } from '../../page/src/model/course.js';
import { noSelection, clicked, selectAll, kept, inOrder, readPosition } from '../../page/src/model/selection.js';
import { displayName, slideSource } from '../../page/src/model/slide-name.js';
import { scrollStep, EDGE } from '../../page/src/arrange/auto-scroll.js';
import { buildProjectRecord } from '../../page/src/store/record.js';
import { checkProjectRecord } from '../../page/src/store/record-check.js';
import { textForm, readSlideImages } from '../../page/src/store/slide-images.js';
import { imageOfBytes } from '../../page/src/formats/slide-image.js';
import { fillText } from '../../page/src/model/pdf-text.js';
import { translations } from '../../page/src/i18n/translations.js';
import { plural } from '../../page/src/i18n/plural.js';
import { setCurrentLang } from '../../page/src/i18n/i18n.js';

const image = imageOfBytes(new Uint8Array([137, 80, 78, 71]), { type: 'image/png' });
// A course of slides named by letters, each with a hotspot and a transcript naming it.
function lettered(letters) {
  const { course } = addSlides(emptyCourse(), [...letters].map((l) => ({ name: l, image, transcript: 'text ' + l })));
  const hotspots = Object.fromEntries(course.slides.map((s) => [s.id, [{ x: 1, y: 1, label: s.name }]]));
  return { ...course, hotspots };
}
const letters = (c) => c.slides.map((s) => s.name).join('');
const idsOf = (c, picked) => c.slides.filter((s) => picked.includes(s.name)).map((s) => s.id);

test('clicks select as in a file manager: one, Ctrl toggles, Shift a range from the last plain click', () => {
  const order = ['a', 'b', 'c', 'd', 'e', 'f'];
  const steps = [
    { click: 'b', keys: {}, want: 'b' },
    { click: 'e', keys: { range: true }, want: 'bcde' },
    { click: 'a', keys: { range: true }, want: 'ab', why: 'the range turns round its anchor' },
    { click: 'd', keys: { toggle: true }, want: 'abd' },
    { click: 'f', keys: { range: true }, want: 'def', why: 'the last Ctrl+click is the anchor' },
    { click: 'e', keys: { toggle: true }, want: 'df' },
    { click: 'b', keys: { range: true, toggle: true }, want: 'bcdef', why: 'Ctrl+Shift adds the range' },
    { click: 'c', keys: {}, want: 'c' },
  ];
  let sel = noSelection();
  for (const { click, keys, want, why } of steps) {
    sel = clicked(sel, order, click, keys);
    assert.equal(inOrder(sel, order).join(''), want, why || `${JSON.stringify(keys)} click on ${click}`);
  }
  // a range without an anchor selects the one clicked
  assert.deepEqual([...clicked(noSelection(), order, 'c', { range: true }).ids], ['c']);
  assert.equal(inOrder(selectAll(order), order).join(''), 'abcdef');
  // slides that left the course leave the selection, and so does an anchor that left
  const left = kept({ ids: new Set(['a', 'c', 'x']), anchor: 'x' }, order);
  assert.deepEqual([[...left.ids], left.anchor], [['a', 'c'], null]);
  const same = { ids: new Set(['a']), anchor: 'a' };
  assert.equal(kept(same, order), same);
});

test('removing several slides is one record change; putting them back restores each place, hotspots and transcript', () => {
  const c = lettered('ABCDEFG');
  const { course, removed } = removeSlidesById(c, idsOf(c, 'BDEG'));
  assert.equal(letters(course), 'ACF');
  assert.deepEqual(Object.keys(course.hotspots), idsOf(c, 'ACF'));
  assert.deepEqual(Object.keys(course.transcripts), idsOf(c, 'ACF'));
  assert.deepEqual(removed.map((r) => r.index), [1, 3, 4, 6]);
  const back = restoreSlides(course, [...removed].reverse());
  assert.equal(letters(back), 'ABCDEFG');
  assert.deepEqual(back.hotspots, c.hotspots);
  assert.deepEqual(back.transcripts, c.transcripts);
  assert.equal(removeSlidesById(c, ['nope']), null);
});

test('moving a block: typed positions and drops keep the slides in their order', () => {
  const c = lettered('ABCDEFGH');
  const cases = [
    { picked: 'BEG', at: 0, want: 'BEGACDFH' },
    { picked: 'BEG', at: 2, want: 'ACBEGDFH' },
    { picked: 'BEG', at: 5, want: 'ACDFHBEG' },
    { picked: 'BEG', at: 99, want: 'ACDFHBEG', why: 'past the end lands at the end' },
    { picked: 'AB', at: 0, want: null, why: 'already there' },
    { picked: '', at: 0, want: null },
  ];
  for (const { picked, at, want, why } of cases) {
    const moved = placeSlides(c, idsOf(c, picked), at);
    assert.equal(moved && letters(moved), want, why || `${picked} at ${at}`);
  }
  // a drop puts the block into the place the target had: after a target behind its
  // first slide, before one in front of it; on a slide of the block, nowhere
  const drops = [
    { picked: 'A', target: 'C', want: 'BCADEFGH', side: 'after' },
    { picked: 'D', target: 'B', want: 'ADBCEFGH', side: 'before' },
    { picked: 'BC', target: 'F', want: 'ADEFBCGH', side: 'after' },
    { picked: 'CG', target: 'E', want: 'ABDECGFH', side: 'after' },
    { picked: 'FH', target: 'B', want: 'AFHBCDEG', side: 'before' },
    { picked: 'BC', target: 'C', want: null, side: null },
  ];
  for (const { picked, target, want, side } of drops) {
    const ids = idsOf(c, picked);
    const place = dropPlace(c, ids, idsOf(c, target)[0]);
    const moved = place && placeSlides(c, ids, place.at);
    assert.equal(moved && letters(moved), want, `${picked} dropped on ${target}`);
    assert.equal(place && (place.after ? 'after' : 'before'), side, `the line beside ${target}`);
  }
});

test('a typed position is a whole number from 1 to the slide count, else the reason', () => {
  const cases = [['1', { at: 1 }], [' 8 ', { at: 8 }], ['0', { problem: 'positionOutOfRange' }],
    ['9', { problem: 'positionOutOfRange' }], ['-2', { problem: 'positionNotNumber' }],
    ['2.5', { problem: 'positionNotNumber' }], ['', { problem: 'positionNotNumber' }],
    ['three', { problem: 'positionNotNumber' }], ['1e1', { problem: 'positionNotNumber' }]];
  for (const [text, want] of cases) assert.deepEqual(readPosition(text, 8), want, JSON.stringify(text));
});

test('the page scrolls near the top and bottom edges only, faster nearer the edge', () => {
  const h = 800;
  assert.equal(scrollStep(EDGE, h), 0);
  assert.equal(scrollStep(h / 2, h), 0);
  assert.equal(scrollStep(h - EDGE, h), 0);
  assert.ok(scrollStep(EDGE - 10, h) < 0 && scrollStep(0, h) < scrollStep(EDGE - 10, h));
  assert.ok(scrollStep(h - EDGE + 10, h) > 0 && scrollStep(h, h) > scrollStep(h - EDGE + 10, h));
  assert.equal(scrollStep(-50, h), scrollStep(0, h), 'a pointer above the window scrolls at the top speed');
});

test('slides are shown by page and document or by their file name, whatever name the export uses', () => {
  const say = (key) => translations.en[key];
  const cases = [
    { slide: { name: 'notes_page_003.png', source: { document: 'notes.pdf', page: 3 } }, want: 'Page 3 of notes' },
    { slide: { name: 'x.png', source: { document: 'Q3 report.PDF', page: 12 } }, want: 'Page 12 of Q3 report' },
    { slide: { name: 'photo.jpg', source: { file: 'photo.jpg' } }, want: 'photo.jpg' },
    // records stored before slides knew where they came from
    { slide: { name: 'two_page_001.png' }, want: 'Page 1 of two' },
    { slide: { name: 'deck_page_1234.png' }, want: 'Page 1234 of deck' },
    { slide: { name: 'page_1.png' }, want: 'page_1.png' },
    { slide: { name: 'a_page_7.png' }, want: 'a_page_7.png', why: 'not a generated page name' },
    { slide: { name: 'b_page_002.png', source: { document: '', page: 0 } }, want: 'Page 2 of b', why: 'a broken source is not trusted' },
  ];
  for (const { slide, want, why } of cases) assert.equal(displayName(slide, say), want, why || slide.name);
  assert.equal(displayName({ name: 'n_page_002.png' }, (k) => translations.de[k]), 'Seite 2 von n');
  assert.deepEqual(slideSource({ name: 'n_page_002.png' }), { document: 'n', page: 2 });
});

test('a slide\'s source is stored, survives both store forms and the check; a damaged one is dropped, not the slide', async () => {
  const source = { document: 'notes.pdf', page: 2 };
  const { course } = addSlides(emptyCourse(), [
    { name: 'notes_page_002.png', image, source },
    { name: 'photo.jpg', image, source: { file: 'photo.jpg' } },
    { name: 'old.png', image },
  ]);
  const record = buildProjectRecord({ id: 'p1', slides: course.slides, hotspots: {}, transcripts: {} });
  assert.deepEqual(record.slides.map((s) => s.source), [source, { file: 'photo.jpg' }, undefined]);
  const reread = await readSlideImages(JSON.parse(JSON.stringify(await textForm(record))));
  const checked = checkProjectRecord(reread);
  assert.ok(checked.ok);
  const opened = courseFromRecord(checked.record);
  assert.deepEqual(opened.slides.map((s) => s.source), [source, { file: 'photo.jpg' }, undefined]);
  assert.deepEqual(opened.slides.map((s) => s.name), ['notes_page_002.png', 'photo.jpg', 'old.png'], 'names stay as earlier versions read them');
  const damaged = checkProjectRecord({ ...record, slides: [{ ...record.slides[0], source: { page: 'two' } }] });
  assert.ok(damaged.ok);
  assert.equal(damaged.record.slides[0].source, undefined);
});

test('counted texts take the plural form of the interface language', () => {
  const cases = [['en', 1, 'Slide removed.'], ['en', 50, '50 slides removed.'], ['fr', 1, 'Diapositive supprimée.'],
    ['fr', 0, 'Diapositive supprimée.'], ['fr', 2, '2 diapositives supprimées.'], ['de', 2, '2 Folien entfernt.'], ['ja', 3, '3 枚のスライドを削除しました。'],
    // Japanese has one form for every number
    ['ja', 1, '1 枚のスライドを削除しました。']];
  try {
    for (const [lang, n, want] of cases) {
      setCurrentLang(lang);
      assert.equal(fillText(plural('slidesRemoved', n), { n }), want, `${lang} ${n}`);
    }
  } finally {
    setCurrentLang('en');
  }
});
