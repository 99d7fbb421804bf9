// Whether the open course differs from its last opened or saved state: a counter that
// every change of the course raises, and the counter's value at the last open or save.
// Cheap on purpose: a course of many large images is never compared.
let changes = 0;
let savedAt = 0;
const watchers = new Set();

export function noteChange() {
  changes += 1;
  watchers.forEach((fn) => fn());
}

// Called after each change of the course is counted (the recovery journal follows them).
export function onChangeNoted(fn) {
  watchers.add(fn);
}

// The counter now; a save takes it when it starts, so that edits made while the save
// runs still count as unsaved afterwards.
export function changeMark() {
  return changes;
}

// The open course is as stored (or as freshly started): after open, new, discard, save.
export function markSaved(mark = changes) {
  savedAt = mark;
}

export function hasUnsavedChanges() {
  return changes !== savedAt;
}

// Edits made in the editor's fields (title, subtitle, transition, export settings) count
// as changes of the course. Files chosen for import count once they have become slides.
// A text field fires "change" again when it loses the focus, after its "input" events
// were counted (perhaps before a save): only menus and boxes count on "change".
const countsOnChange = (el) => el.tagName === 'SELECT' || el.type === 'checkbox' || el.type === 'radio';

export function watchEditorFields(panel) {
  panel.addEventListener('input', (e) => {
    if (e.target && e.target.type !== 'file') noteChange();
  });
  panel.addEventListener('change', (e) => {
    if (e.target && countsOnChange(e.target)) noteChange();
  });
}
