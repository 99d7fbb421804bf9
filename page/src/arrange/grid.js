// The slide grid of step 1: one card per slide with its number, a remove button and a
// drag label; cards are reordered by drag and drop, or with Alt + arrow keys.
import { $ } from '../dom.js';
import { state } from '../state.js';
import { escHtml } from '../export/escape.js';
import { t } from '../i18n/i18n.js';
import { computePages, removeSlideAt } from '../model/model.js';
import { updateStepStates } from '../shell/shell.js';
import { makeReorder } from './drag.js';

function cardHtml(slide, i) {
  return `<div class="slide-card" draggable="true" tabindex="0" data-idx="${i}" style="animation-delay:${i * 60}ms"`
    + ` aria-keyshortcuts="Alt+ArrowLeft Alt+ArrowRight" onkeydown="onCardKey(event, ${i})"`
    + ` ondragstart="onDragStart(event, ${i})" ondragover="onDragOver(event)"`
    + ` ondrop="onDrop(event, ${i})" ondragend="onDragEnd(event)">`
    + `<img src="${escHtml(slide.dataUrl)}" alt="Slide ${i + 1}" draggable="false">`
    + `<span class="slide-num">${i + 1}</span>`
    + `<button type="button" class="slide-remove" onclick="event.stopPropagation(); removeSlide(${i})">&times;</button>`
    + `<span class="drag-handle">&#9776; <span data-i18n="drag">${escHtml(t('drag'))}</span></span>`
    + `</div>`;
}

export function renderSlideGrid() {
  const grid = $('slideGrid');
  if (!grid) return;
  grid.innerHTML = state.slides.map(cardHtml).join('');
}

export function removeSlide(idx) {
  if (!removeSlideAt(idx)) return;
  renderSlideGrid();
  computePages();
  updateStepStates();
}

const reorder = makeReorder('dragSrcIndex', '.slide-card', () => {
  renderSlideGrid();
  computePages();
});

export const onDragStart = reorder.start;
export const onDragOver = reorder.over;
export const onDrop = reorder.drop;
export const onDragEnd = reorder.end;
export const onCardKey = reorder.key;
export const gridReorder = reorder;
