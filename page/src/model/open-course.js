// The course open in the editor: one record, replaced whole by every operation of
// course.js, and announced on the bus as a "course" event with what changed:
//   { kind: 'replaced' }                      reset or a project opened
//   { kind: 'slides', added?, removed?, moved? } slide list changed (ids)
//   { kind: 'thumb', id }                     a slide's small image arrived
//   { kind: 'hotspots', id }                  hotspots of one slide changed
//   { kind: 'fields', keys }                  title, subtitle, transition, export settings
// A change made by undo or redo carries `restored: true`: fields that hold their own
// value (the title box, step 5's controls) then show the record's. The author's edits
// are kept in a history (history.js) for undo and redo; the small images that arrive by
// themselves are not edits.
import { bus } from './bus.js';
import { emptyCourse, pageEntries } from './course.js';
import { noteChange } from './changes.js';
import { emptyHistory, recorded, joined, undone, redone, changesBetween } from './history.js';

let course = emptyCourse();
let history = emptyHistory();
const ARRIVALS = new Set(['thumb']);
// Raised whenever the open course is replaced, so that work still running for the
// previous course (imports) does not land in the new one.
let epoch = 0;

export const getCourse = () => course;
export const courseEpoch = () => epoch;

// The page list of the open course, derived from its slides.
export const coursePages = () => pageEntries(course.slides);

// Makes `next` the open course. A change of the course counts as unsaved unless
// `counts` is false (derived data such as thumbnails), and is an edit the author can undo
// unless `edit` is false (what the page fills in by itself).
export function commit(next, change, { counts = true, edit = true } = {}) {
  if (!next || next === course) return false;
  if (edit && !ARRIVALS.has(change?.kind)) {
    // `partOfLast`: the edit completes the one before (a hotspot's dialog saved after
    // the click that placed it)
    history = change?.partOfLast ? joined(history, next) : recorded(history, course, change ?? {}, Date.now());
  }
  course = next;
  if (counts) noteChange();
  bus.emit('course', change);
  return true;
}

// The one reset of the open course, and opening one: work of the previous course is
// dropped, views redraw whole.
export function replaceCourse(next = emptyCourse()) {
  epoch += 1;
  course = next;
  history = emptyHistory();
  bus.emit('course', { kind: 'replaced' });
}

export const onCourseChange = (fn) => bus.on('course', fn);

// Whether there is an edit to undo, or an undone one to redo; how many there are.
export const undoDepth = () => history.past.length;
export const canUndo = () => history.past.length > 0;
export const canRedo = () => history.future.length > 0;

function restore(step) {
  if (!step) return false;
  const before = course;
  history = step.history;
  course = step.course;
  noteChange();
  for (const change of changesBetween(before, course)) bus.emit('course', { ...change, restored: true });
  return true;
}

// Takes the author's last edit back; false when there is none.
export const undo = () => restore(undone(history, course));

// Makes the edit undone last again; false when there is none.
export const redo = () => restore(redone(history, course));
