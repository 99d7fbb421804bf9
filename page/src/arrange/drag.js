// The reorder mechanics that the slide grid and the slide-order list share, installed on
// the list container (one listener per event type). Each view has its own variable in the
// view state for the slides its drag carries, so a drop acts only on a drag that began in
// the same view. A drag from a selected item carries the whole selection; while it is
// over an item, a line beside that item shows where the slides will land. A focused item
// also moves with Alt and an arrow key.
import { state } from '../state.js';
import { getCourse, commit } from '../model/open-course.js';
import { moveSlide, placeSlides, dropPlace } from '../model/course.js';
import { followPointer, stopScrolling } from './auto-scroll.js';
import { selectedIds, isSelected } from './selection.js';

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

// The position of a slide in the course now, from the item's slide id.
const positionOf = (el) => getCourse().slides.findIndex((s) => s.id === el.dataset.id);

export function moveSlideTo(from, to) {
  const slide = getCourse().slides[from];
  return commit(moveSlide(getCourse(), from, to), { kind: 'slides', moved: slide && [slide.id] });
}

// The slides a drag from `el` carries: the selection when the item is part of it.
function carried(el) {
  const id = el.dataset.id;
  return isSelected(id) && selectedIds().length > 1 ? selectedIds() : [id];
}

const MARKS = ['drop-before', 'drop-after'];

export function installReorder(container, srcKey, itemSelector) {
  const itemOf = (e) => (e.target && e.target.closest ? e.target.closest(itemSelector) : null);
  const unmark = () => container.querySelectorAll('.drop-before, .drop-after').forEach((el) => el.classList.remove(...MARKS));
  // Nothing of this view stays dimmed or marked once a drag is over, however it ended.
  const clear = () => {
    state[srcKey] = null;
    stopScrolling();
    unmark();
    container.querySelectorAll(`${itemSelector}.dragging`).forEach((el) => el.classList.remove('dragging'));
  };
  container.addEventListener('dragstart', (e) => {
    const el = itemOf(e);
    if (!el) return;
    const ids = carried(el);
    state[srcKey] = ids;
    for (const id of ids) container.querySelector(`${itemSelector}[data-id="${CSS.escape(id)}"]`)?.classList.add('dragging');
    if (e.dataTransfer) {
      e.dataTransfer.effectAllowed = 'move';
      try {
        e.dataTransfer.setData(DRAG_TYPE, ids.join(' '));
      } catch {
        // a browser that refuses the data still drags
      }
    }
  });
  // Where a drop on `el` puts the dragged slides.
  const landing = (el) => (state[srcKey] ? dropPlace(getCourse(), state[srcKey], el.dataset.id) : null);
  container.addEventListener('dragover', (e) => {
    const el = itemOf(e);
    if (!el) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'move';
    if (!state[srcKey]) return;
    const place = landing(el);
    const mark = place && (place.after ? 'drop-after' : 'drop-before');
    if (mark && el.classList.contains(mark)) return;
    unmark();
    if (mark) el.classList.add(mark);
  });
  container.addEventListener('drop', (e) => {
    const el = itemOf(e);
    if (!el) return;
    e.preventDefault();
    const ids = state[srcKey];
    const place = landing(el);
    clear();
    if (place) commit(placeSlides(getCourse(), ids, place.at), { kind: 'slides', moved: ids });
  });
  container.addEventListener('dragend', clear);
  // Alt + arrow on a focused item: the same move as a drop on its neighbour; the moved
  // item keeps the focus in its new place.
  container.addEventListener('keydown', (e) => {
    const el = itemOf(e);
    const step = keyStep(e);
    if (!el || el !== e.target || step === 0) return;
    e.preventDefault();
    const idx = positionOf(el);
    if (moveSlideTo(idx, idx + step)) el.focus();
  });
  return { clear };
}

// A drag cancelled with Escape, or dropped outside the page, may reach no handler of the
// item that began it; these ends of any drag clear every view.
export function installDragCleanup(...reorders) {
  const clearAll = () => reorders.forEach((r) => r.clear());
  // near the window's top or bottom edge the page scrolls, for a drag of slides only
  document.addEventListener('dragover', (e) => {
    if (state.dragSlideIds || state.orderDragSlideIds) followPointer(e.clientY);
  }, true);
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
