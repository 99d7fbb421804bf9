import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  emptyHistory, recorded, joined, undone, redone, changesBetween, LIMIT, TYPING_PAUSE_MS,
} from '../../page/src/model/history.js';
import { emptyCourse, addSlides, setFields, moveSlide, placeHotspot, removeSlideAt } from '../../page/src/model/course.js';

const slide = (name) => ({ name, file: null, dataUrl: `data:image/png;base64,${name}`, thumbUrl: null });

// Applies edits one after another, recording each as the open course does.
function edit(start, edits, at = (i) => i * 10_000) {
  let course = start;
  let history = emptyHistory();
  edits.forEach(([fn, change], i) => {
    const next = fn(course);
    history = recorded(history, course, change, at(i));
    course = next;
  });
  return { course, history };
}

test('undo walks back through every edit to the first record and redo forward to the last', () => {
  const start = emptyCourse();
  const steps = [
    [(c) => addSlides(c, [slide('a'), slide('b'), slide('c')]).course, { kind: 'slides' }],
    [(c) => setFields(c, { title: 'T' }), { kind: 'fields', keys: ['title'] }],
    [(c) => moveSlide(c, 0, 2), { kind: 'slides' }],
    [(c) => placeHotspot(c, 's2', 10, 20), { kind: 'hotspots', id: 's2' }],
    [(c) => removeSlideAt(c, 1).course, { kind: 'slides' }],
  ];
  const { course: last, history } = edit(start, steps);
  const seen = [last];
  let h = history;
  let course = last;
  for (let r = undone(h, course); r; r = undone(h, course)) ({ history: h, course } = r, seen.push(course));
  assert.equal(seen.length, steps.length + 1);
  assert.deepEqual(course.slides, start.slides);
  assert.equal(course.title, '');
  for (let r = redone(h, course); r; r = redone(h, course)) ({ history: h, course } = r);
  assert.deepEqual(course, last, 'redo gives the last record back');
  assert.equal(undone(emptyHistory(), start), null);
  assert.equal(redone(history, last), null, 'nothing undone, nothing to redo');
});

test('typing in one field is one step while it goes on; another field or a pause starts the next', () => {
  const typed = (title) => [(c) => setFields(c, { title }), { kind: 'fields', keys: ['title'], typed: true }];
  const times = [0, 300, 600, 600 + TYPING_PAUSE_MS + 1, 600 + TYPING_PAUSE_MS + 200];
  const { course, history } = edit(emptyCourse(), [typed('V'), typed('Ve'), typed('Vel'), typed('Velm'), typed('Velmo')],
    (i) => times[i]);
  assert.equal(history.past.length, 2);
  const back = undone(history, course);
  assert.equal(back.course.title, 'Vel');
  assert.equal(undone(back.history, back.course).course.title, '');
  const other = recorded(history, course, { kind: 'fields', keys: ['subtitle'], typed: true }, times[4] + 10);
  assert.equal(other.past.length, 3);
});

test('a new edit drops what was undone; the history keeps the last steps only', () => {
  const steps = Array.from({ length: LIMIT + 5 }, (_, i) => [(c) => setFields(c, { title: `t${i}` }), { kind: 'fields', keys: ['title'] }]);
  const { course, history } = edit(emptyCourse(), steps);
  assert.equal(history.past.length, LIMIT);
  const back = undone(history, course);
  assert.equal(back.history.future.length, 1);
  const again = recorded(back.history, back.course, { kind: 'fields', keys: ['subtitle'] }, 1);
  assert.deepEqual(again.future, []);
});

test('an edit that completes the last joins its step, and a pair that changed nothing leaves none', () => {
  const start = addSlides(emptyCourse(), [slide('a')]).course;
  const { course: placed, history } = edit(start, [[(c) => placeHotspot(c, 's1', 5, 5), { kind: 'hotspots', id: 's1' }]]);
  assert.equal(history.past.length, 1);
  assert.deepEqual(joined(history, start).past, [], 'placed and cancelled: nothing to undo');
  assert.equal(joined(history, { ...placed, hotspots: { s1: [{ label: 'x' }] } }).past.length, 1);
  assert.deepEqual(joined(emptyHistory(), placed), emptyHistory());
});

test('undo keeps the small images made since and never lowers the slide counter', () => {
  const { course: added, history } = edit(emptyCourse(), [
    [(c) => addSlides(c, [slide('a')]).course, { kind: 'slides' }],
    [(c) => setFields(c, { title: 'T' }), { kind: 'fields', keys: ['title'] }],
    [(c) => addSlides(c, [slide('b')]).course, { kind: 'slides' }],
  ]);
  const thumbed = { ...added, slides: added.slides.map((s) => ({ ...s, thumbUrl: `thumb-${s.id}` })) };
  const back = undone(history, thumbed);
  assert.deepEqual(back.course.slides.map((s) => [s.id, s.thumbUrl]), [['s1', 'thumb-s1']]);
  assert.equal(back.course.slideIdCounter, 2);
});

test('the changes between two records are what the views take', () => {
  const a = addSlides(emptyCourse(), [slide('a'), slide('b'), slide('c')]).course;
  const cases = [
    [a, []],
    [moveSlide(a, 0, 2), [{ kind: 'slides', moved: ['s2', 's3', 's1'] }]],
    [removeSlideAt(a, 1).course, [{ kind: 'slides', removed: ['s2'] }]],
    [addSlides(a, [slide('d')]).course, [{ kind: 'slides', added: ['s4'] }]],
    [placeHotspot(a, 's3', 1, 1), [{ kind: 'hotspots', id: 's3' }]],
    [setFields(a, { title: 'x', subtitle: 'y' }), [{ kind: 'fields', keys: ['title', 'subtitle'] }]],
  ];
  for (const [b, changes] of cases) assert.deepEqual(changesBetween(a, b), changes);
});
