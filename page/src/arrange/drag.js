// The reorder mechanics that the slide grid and the slide-order list share. Each view has
// its own source-index variable in the editor state, so a drop acts only on a drag that
// began in the same view.
import { state } from '../state.js';
import { moveSlide } from '../model/model.js';

export function makeReorder(srcKey, itemSelector, afterDrop) {
  const item = (e) => (e.currentTarget && e.currentTarget.closest ? e.currentTarget.closest(itemSelector) : null);
  return {
    start(e, idx) {
      state[srcKey] = idx;
      const el = item(e);
      if (el) el.classList.add('dragging');
      if (e.dataTransfer) e.dataTransfer.effectAllowed = 'move';
    },
    over(e) {
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = 'move';
    },
    drop(e, idx) {
      e.preventDefault();
      const from = state[srcKey];
      if (from === null || from === undefined || from === idx) return;
      const moved = moveSlide(from, idx);
      state[srcKey] = null;
      if (moved) afterDrop();
    },
    end(e) {
      const el = item(e);
      if (el) el.classList.remove('dragging');
      state[srcKey] = null;
    },
  };
}
