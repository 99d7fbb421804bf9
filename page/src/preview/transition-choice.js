// The course's transition as chosen in one of the preview's menus.
import { getCourse, commit } from '../model/open-course.js';
import { setFields } from '../model/course.js';

// The menus count as changes through the editor's field watcher already.
export function setTransition(value) {
  commit(setFields(getCourse(), { transition: value }), { kind: 'fields', keys: ['transition'] }, { counts: false });
}
