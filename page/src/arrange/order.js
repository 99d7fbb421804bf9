// The slide-order list of step 2: one row per slide with its small image (the whole page),
// name and role (cover, back cover, slide n). Rows are kept by slide id like the grid's
// cards, selected like them (selection.js), and reordered by drag and drop or with Alt +
// arrow keys.
import { $ } from '../dom.js';
import { t } from '../i18n/i18n.js';
import { html, element, setMarkup } from '../view/html.js';
import { syncKeyed, setAttr, setText } from '../view/keyed.js';
import { getCourse } from '../model/open-course.js';
import { fillText } from '../model/pdf-text.js';
import { installReorder, installDragCleanup } from './drag.js';
import { bus } from '../model/bus.js';
import { showImage, followThumbs } from './grid.js';
import { stepView } from '../shell/shell.js';
import { installSelecting, markSelected, slideName } from './selection.js';

export function roleLabel(i, count) {
  if (i === 0) return t('cover');
  if (i === count - 1) return t('backCover');
  return `${t('slide')} ${i + 1}`;
}

const createRow = () => element(html`<div class="slide-order-item" role="option" aria-selected="false" draggable="true" tabindex="0"
 aria-keyshortcuts="Alt+ArrowUp Alt+ArrowDown"><span class="order-drag">&#9776;</span><img class="order-thumb" alt=""
 draggable="false" decoding="async"><div class="order-info"><div class="order-num"></div></div><span class="order-label"></span></div>`);

function updateRow(row, slide, i, count) {
  setAttr(row, 'data-idx', i);
  setAttr(row, 'data-id', slide.id);
  const img = row.querySelector('.order-thumb');
  setAttr(img, 'alt', fillText(t('slideNumber'), { n: i + 1 }));
  showImage(img, slide);
  setText(row.querySelector('.order-num'), slideName(slide));
  setText(row.querySelector('.order-label'), roleLabel(i, count));
  markSelected(row, slide.id);
}

export function renderSlideOrder() {
  const list = $('slideOrderList');
  if (!list) return;
  const { slides } = getCourse();
  if (slides.length === 0) {
    if (!list.querySelector('.order-empty')) setMarkup(list, html`<p class="order-empty" data-i18n="orderEmpty">${t('orderEmpty')}</p>`);
    return;
  }
  syncKeyed(list, slides, { key: (s) => s.id, create: createRow, update: (row, s, i) => updateRow(row, s, i, slides.length) });
}

export function installSlideOrder(gridReorder) {
  const list = $('slideOrderList');
  const reorder = installReorder(list, 'orderDragSlideIds', '.slide-order-item');
  installDragCleanup(gridReorder, reorder);
  installSelecting(list, '.slide-order-item');
  const draw = stepView(2, renderSlideOrder);
  followThumbs(list, '.order-thumb', draw);
  bus.on('language', draw);
}
