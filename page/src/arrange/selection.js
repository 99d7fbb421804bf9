// The selection of slides in step 1's grid and step 2's list (one selection, shown in
// both), the bar above each that acts on it (select all, remove, move to a position) and
// its keys: Ctrl+A, Escape and Delete wherever the focus is not in a text field.
import { state } from '../state.js';
import { t } from '../i18n/i18n.js';
import { plural } from '../i18n/plural.js';
import { bus } from '../model/bus.js';
import { fillText } from '../model/pdf-text.js';
import { getCourse, commit, onCourseChange } from '../model/open-course.js';
import { placeSlides } from '../model/course.js';
import { displayName } from '../model/slide-name.js';
import { noSelection, clicked, selectAll, kept, inOrder, readPosition } from '../model/selection.js';
import { delegate } from '../view/actions.js';
import { setAttr, setText } from '../view/keyed.js';
import { editsText, covered } from '../shell/edit-history.js';
import { removeSlides } from './removal.js';

let selection = noSelection();

const order = () => getCourse().slides.map((s) => s.id);

// The selected slide ids in course order.
export const selectedIds = () => inOrder(selection, order());
export const isSelected = (id) => selection.ids.has(id);

function setSelection(next) {
  if (next === selection) return;
  selection = next;
  bus.emit('selection');
}

export const clearSelection = () => setSelection(noSelection());
export const selectAllSlides = () => setSelection(selectAll(order()));

// The name the author knows the slide by, in the interface language.
export const slideName = (slide) => displayName(slide, t);

// A click on a slide's card or row, with the keys held.
export function clickSlide(id, e = {}) {
  setSelection(clicked(selection, order(), id, { toggle: !!(e.ctrlKey || e.metaKey), range: !!e.shiftKey }));
}

// The selection's mark on one card or row.
export function markSelected(el, id) {
  const on = selection.ids.has(id);
  setAttr(el, 'aria-selected', on ? 'true' : 'false');
  el.classList.toggle('selected', on);
}

// Removes every selected slide as one edit; the notice offers it back.
export function removeSelected() {
  const ids = selectedIds();
  if (ids.length === 0) return false;
  clearSelection();
  return removeSlides(ids);
}

// Moves the selected slides, in their order, so that the first stands at `text` (a
// position from 1); a text that is no such number is refused with its reason.
export function moveSelectedTo(text) {
  const ids = selectedIds();
  const read = readPosition(text, getCourse().slides.length);
  if (read.problem) return { problem: read.problem };
  const next = placeSlides(getCourse(), ids, read.at - 1);
  if (next) commit(next, { kind: 'slides', moved: ids });
  return { moved: !!next };
}

const bars = () => document.querySelectorAll('.selection-bar');

function drawBar(bar) {
  const n = selection.ids.size;
  const count = getCourse().slides.length;
  bar.hidden = count === 0;
  setText(bar.querySelector('.selection-status'), n ? fillText(plural('slidesSelected', n), { n }) : '');
  for (const button of bar.querySelectorAll('[data-needs-selection]')) button.disabled = n === 0;
  bar.querySelector('[data-action="select-all"]').disabled = count === 0 || n === count;
  const form = bar.querySelector('.move-form');
  if (n === 0 && !form.hidden) closeMoveForm(bar);
  const input = form.querySelector('input');
  setAttr(input, 'max', count);
  setText(bar.querySelector('.move-range'), fillText(t('positionRange'), { n: count }));
}

const drawBars = () => bars().forEach(drawBar);

function closeMoveForm(bar) {
  const form = bar.querySelector('.move-form');
  form.hidden = true;
  setText(form.querySelector('.move-problem'), '');
  form.querySelector('input').removeAttribute('aria-invalid');
}

function openMoveForm(bar) {
  const form = bar.querySelector('.move-form');
  form.hidden = false;
  const input = form.querySelector('input');
  input.value = '';
  input.focus();
}

function submitMove(bar) {
  const form = bar.querySelector('.move-form');
  const input = form.querySelector('input');
  const result = moveSelectedTo(input.value);
  if (result.problem) {
    setText(form.querySelector('.move-problem'), fillText(t(result.problem), { n: getCourse().slides.length }));
    input.setAttribute('aria-invalid', 'true');
    input.focus();
    return;
  }
  closeMoveForm(bar);
}

// The keys that act on the selection: only in steps 1 and 2 of the editor, with no
// dialog open and the focus outside text fields (there they are the field's own).
const arranging = (e) => !state.showingDashboard && (state.currentStep === 1 || state.currentStep === 2)
  && !editsText(e.target) && !covered();

function onKey(e) {
  if (e.defaultPrevented || !arranging(e)) return;
  const ctrl = e.ctrlKey || e.metaKey;
  if (ctrl && !e.altKey && !e.shiftKey && e.key.toLowerCase() === 'a') {
    e.preventDefault();
    selectAllSlides();
  } else if (e.key === 'Escape' && selection.ids.size && !document.querySelector('.dragging')) {
    clearSelection();
  } else if (e.key === 'Delete' && !ctrl && !e.altKey && selection.ids.size) {
    e.preventDefault();
    removeSelected();
  }
}

// Clicks on the cards or rows of a slide list select; Space on a focused one does the
// same as a click.
export function installSelecting(container, itemSelector) {
  container.setAttribute('role', 'listbox');
  container.setAttribute('aria-multiselectable', 'true');
  const pick = (e) => {
    const el = e.target.closest && e.target.closest(itemSelector);
    if (!el || e.target.closest('button')) return;
    clickSlide(el.dataset.id, e);
  };
  container.addEventListener('click', pick);
  container.addEventListener('keydown', (e) => {
    if (e.key !== ' ' || !e.target.matches(itemSelector)) return;
    e.preventDefault();
    pick(e);
  });
  bus.on('selection', () => {
    for (const el of container.querySelectorAll(itemSelector)) markSelected(el, el.dataset.id);
  });
}

export function installSelection() {
  for (const bar of bars()) {
    delegate(bar, 'click', {
      'select-all': () => selectAllSlides(),
      'clear-selection': () => clearSelection(),
      'remove-selected': () => removeSelected(),
      'open-move': () => openMoveForm(bar),
      'cancel-move': () => closeMoveForm(bar),
    });
    bar.querySelector('.move-form').addEventListener('submit', (e) => {
      e.preventDefault();
      submitMove(bar);
    });
    bar.querySelector('.move-form').addEventListener('keydown', (e) => {
      if (e.key === 'Escape') {
        e.stopPropagation();
        closeMoveForm(bar);
      }
    });
  }
  document.addEventListener('keydown', onKey);
  onCourseChange((change) => {
    if (change.kind === 'replaced') selection = noSelection();
    else if (change.kind === 'slides') selection = kept(selection, order());
    if (change.kind === 'replaced' || change.kind === 'slides') drawBars();
  });
  bus.on('selection', drawBars);
  bus.on('language', drawBars);
  drawBars();
}
