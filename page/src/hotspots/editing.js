// The hotspot that the dialog is open on: hotspot `editingHotspotIndex` of the slide
// selected in step 3, and changes of it.
import { state } from '../state.js';
import { getCourse, commit } from '../model/open-course.js';
import { slideById, hotspotsOf, updateHotspot } from '../model/course.js';

export function editingList() {
  const id = state.activeHotspotSlide;
  if (id === null || id === undefined || !slideById(getCourse(), id)) return null;
  return hotspotsOf(getCourse(), id);
}

export function editingHotspot() {
  const list = editingList();
  const i = state.editingHotspotIndex;
  return list && Number.isInteger(i) && i >= 0 && i < list.length ? list[i] : null;
}

// What the dialog changes while it is open is one edit of the author's, with the click
// that placed the hotspot when it did: the first change starts it (unless the placing
// did), each later one joins it.
let editStarted = false;

export function beginDialogEdit(placed) {
  editStarted = placed;
}

// Whether the next change of the dialog's joins the edit already made; from then on, it is.
export function joinsDialogEdit() {
  const joins = editStarted;
  editStarted = true;
  return joins;
}

// Replaces fields of the edited hotspot in the course.
export function changeEditedHotspot(fields) {
  const h = editingHotspot();
  // saved as it was: no edit
  if (!h || JSON.stringify({ ...h, ...fields }) === JSON.stringify(h)) return false;
  const id = state.activeHotspotSlide;
  const next = updateHotspot(getCourse(), id, state.editingHotspotIndex, fields);
  if (!next || next === getCourse()) return false;
  return commit(next, { kind: 'hotspots', id, partOfLast: joinsDialogEdit() });
}
