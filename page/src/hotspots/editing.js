// The hotspot that the dialog is open on: hotspot `editingHotspotIndex` of the slide
// selected in step 3.
import { state } from '../state.js';

export function editingList() {
  const id = state.activeHotspotSlide;
  if (id === null || id === undefined || !state.slides.some((s) => s.id === id)) return null;
  return Array.isArray(state.hotspots[id]) ? state.hotspots[id] : null;
}

export function editingHotspot() {
  const list = editingList();
  const i = state.editingHotspotIndex;
  return list && Number.isInteger(i) && i >= 0 && i < list.length ? list[i] : null;
}
