// The course open in the editor: one record, replaced whole by every operation of
// course.js, and announced on the bus as a "course" event with what changed:
//   { kind: 'replaced' }                      reset or a project opened
//   { kind: 'slides', added?, removed?, moved? } slide list changed (ids)
//   { kind: 'thumb', id }                     a slide's small image arrived
//   { kind: 'hotspots', id }                  hotspots of one slide changed
//   { kind: 'fields', keys }                  title, subtitle, transition, export settings
import { bus } from './bus.js';
import { emptyCourse, pageEntries } from './course.js';
import { noteChange } from './changes.js';

let course = emptyCourse();
// Raised whenever the open course is replaced, so that work still running for the
// previous course (imports) does not land in the new one.
let epoch = 0;

export const getCourse = () => course;
export const courseEpoch = () => epoch;

// The page list of the open course, derived from its slides.
export const coursePages = () => pageEntries(course.slides);

// Makes `next` the open course. A change of the course counts as unsaved unless
// `counts` is false (derived data such as thumbnails).
export function commit(next, change, { counts = true } = {}) {
  if (!next || next === course) return false;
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
  bus.emit('course', { kind: 'replaced' });
}

export const onCourseChange = (fn) => bus.on('course', fn);
