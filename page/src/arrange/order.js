// The slide-order list of step 2: one row per slide with its thumbnail, name and role
// (cover, back cover, slide n); rows are reordered by drag and drop, or with Alt + arrow keys.
import { $ } from '../dom.js';
import { state } from '../state.js';
import { t } from '../i18n/i18n.js';
import { escHtml } from '../export/escape.js';
import { computePages } from '../model/model.js';
import { makeReorder, installDragCleanup } from './drag.js';
import { renderSlideGrid, gridReorder } from './grid.js';
import { onStepShown } from '../shell/shell.js';

export function roleLabel(i, count) {
  if (i === 0) return t('cover');
  if (i === count - 1) return t('backCover');
  return `${t('slide')} ${i + 1}`;
}

function rowHtml(slide, i, slides) {
  return `<div class="slide-order-item" draggable="true" tabindex="0" data-idx="${i}"`
    + ` aria-keyshortcuts="Alt+ArrowUp Alt+ArrowDown" onkeydown="onOrderKey(event, ${i})"`
    + ` ondragstart="onOrderDragStart(event, ${i})" ondragover="onOrderDragOver(event)"`
    + ` ondrop="onOrderDrop(event, ${i})" ondragend="onOrderDragEnd(event)">`
    + `<span class="order-drag">&#9776;</span>`
    + `<img class="order-thumb" src="${escHtml(slide.dataUrl)}" alt="Slide ${i + 1}" draggable="false">`
    + `<div class="order-info"><div class="order-num">${escHtml(slide.name)}</div></div>`
    + `<span class="order-label">${escHtml(roleLabel(i, slides.length))}</span>`
    + `</div>`;
}

export function renderSlideOrder() {
  const list = $('slideOrderList');
  if (!list) return;
  list.innerHTML = state.slides.length
    ? state.slides.map(rowHtml).join('')
    : `<p class="order-empty">${escHtml(t('orderEmpty'))}</p>`;
}

const reorder = makeReorder('orderDragSrcIndex', '.slide-order-item', () => {
  computePages();
  renderSlideOrder();
  renderSlideGrid();
});

export const onOrderDragStart = reorder.start;
export const onOrderDragOver = reorder.over;
export const onOrderDrop = reorder.drop;
export const onOrderDragEnd = reorder.end;
export const onOrderKey = reorder.key;
export const orderReorder = reorder;

// Step 2 draws the list each time it is shown.
export function registerSlideOrderStep() {
  onStepShown(2, renderSlideOrder);
  installDragCleanup(gridReorder, reorder);
}
