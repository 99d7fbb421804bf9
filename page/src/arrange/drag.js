// The reorder mechanics that the slide grid and the slide-order list share. Each view has
// its own source-index variable in the editor state, so a drop acts only on a drag that
// began in the same view. A focused item also moves with Alt and an arrow key.
import { state } from '../state.js';
import { moveSlide } from '../model/model.js';

// What the drag carries. WebKitGTK delivers dragover and drop inside the page only to a
// drag that holds some data; the text is not read back.
export const DRAG_TYPE = 'text/plain';

// Alt + arrow: up and left move an item one place towards the cover, down and right one
// place towards the back cover.
const KEY_STEPS = { ArrowUp: -1, ArrowLeft: -1, ArrowDown: 1, ArrowRight: 1 };

export function keyStep(e) {
  if (!e || !e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return 0;
  return KEY_STEPS[e.key] ?? 0;
}

export function makeReorder(srcKey, itemSelector, afterDrop) {
  const item = (e) => (e.currentTarget && e.currentTarget.closest ? e.currentTarget.closest(itemSelector) : null);
  // Nothing of this view stays dimmed once a drag is over, however it ended: the item
  // that began it may have been drawn again meanwhile.
  const clear = () => {
    state[srcKey] = null;
    document.querySelectorAll(`${itemSelector}.dragging`).forEach((el) => el.classList.remove('dragging'));
  };
  const move = (from, to) => {
    const moved = moveSlide(from, to);
    if (moved) afterDrop();
    return moved;
  };
  return {
    start(e, idx) {
      state[srcKey] = idx;
      const el = item(e);
      if (el) el.classList.add('dragging');
      if (e.dataTransfer) {
        e.dataTransfer.effectAllowed = 'move';
        try {
          e.dataTransfer.setData(DRAG_TYPE, String(idx));
        } catch {
          // a browser that refuses the data still drags
        }
      }
    },
    over(e) {
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = 'move';
    },
    drop(e, idx) {
      e.preventDefault();
      const from = state[srcKey];
      clear();
      if (from === null || from === undefined || from === idx) return;
      move(from, idx);
    },
    end() {
      clear();
    },
    // Alt + arrow on a focused item: the same move as a drop on its neighbour; the
    // moved item keeps the focus in its new place.
    key(e, idx) {
      const step = keyStep(e);
      if (step === 0) return;
      e.preventDefault();
      const to = idx + step;
      if (!move(idx, to)) return;
      const moved = document.querySelector(`${itemSelector}[data-idx="${to}"]`);
      if (moved) moved.focus();
    },
    clear,
  };
}

// A drag cancelled with Escape, or dropped outside the page, may reach no handler of the
// item that began it; these ends of any drag clear every view.
export function installDragCleanup(...reorders) {
  const clearAll = () => reorders.forEach((r) => r.clear());
  document.addEventListener('dragend', clearAll, true);
  document.addEventListener('drop', () => setTimeout(clearAll, 0), true);
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') clearAll();
  }, true);
  // A new press means that any drag is over, even one whose end was never delivered.
  document.addEventListener('mousedown', () => {
    if (document.querySelector('.dragging')) clearAll();
  }, true);
}
