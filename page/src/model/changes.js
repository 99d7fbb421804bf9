// Whether the open course differs from its last opened or saved state: a counter that
// every change of the course raises, and the counter's value at the last open or save.
// Cheap on purpose: a course of many large images is never compared.
let changes = 0;
let savedAt = 0;

export function noteChange() {
  changes += 1;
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
export function watchEditorFields(panel) {
  const note = (e) => {
    const el = e.target;
    if (el && el.type === 'file') return;
    noteChange();
  };
  panel.addEventListener('input', note);
  panel.addEventListener('change', note);
}
