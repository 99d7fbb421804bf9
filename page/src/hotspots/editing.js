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

// Replaces fields of the edited hotspot in the course.
export function changeEditedHotspot(fields) {
  if (!editingHotspot()) return false;
  const id = state.activeHotspotSlide;
  return commit(updateHotspot(getCourse(), id, state.editingHotspotIndex, fields), { kind: 'hotspots', id });
}
