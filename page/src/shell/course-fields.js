// The fields of the open course that the author types or picks (title, subtitle) keep the
// course record current; when the course is replaced or an edit undone, the fields show
// the record's. The
// transition menus are the preview's; step 5's settings are the export's.
import { $ } from '../dom.js';
import { getCourse, commit, onCourseChange } from '../model/open-course.js';
import { setFields } from '../model/course.js';

// Typing counts as a change through the editor's field watcher already.
function setField(key, value) {
  commit(setFields(getCourse(), { [key]: value }), { kind: 'fields', keys: [key], typed: true }, { counts: false });
}

export function installCourseFields() {
  $('bookTitle').addEventListener('input', (e) => setField('title', e.target.value));
  $('bookSubtitle').addEventListener('input', (e) => setField('subtitle', e.target.value));
  onCourseChange((change) => {
    if (change.kind !== 'replaced' && !(change.kind === 'fields' && change.restored)) return;
    const course = getCourse();
    $('bookTitle').value = course.title;
    $('bookSubtitle').value = course.subtitle;
    for (const id of ['animSelect', 'fsAnimSelect']) {
      if ($(id)) $(id).value = course.transition;
    }
  });
}
