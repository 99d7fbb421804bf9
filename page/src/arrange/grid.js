// The slide grid of step 1: one card per slide with its small image, its number, its
// name, a remove button and a drag label; a click selects (selection.js). The grid follows the course by itself: cards are kept by
// slide id, so a removal takes out one card, a move moves one, and only new cards play
// the entry animation.
import { $ } from '../dom.js';
import { html, element } from '../view/html.js';
import { t } from '../i18n/i18n.js';
import { syncKeyed, setAttr, setText, enterOnce } from '../view/keyed.js';
import { delegate } from '../view/actions.js';
import { getCourse, onCourseChange } from '../model/open-course.js';
import { fillText } from '../model/pdf-text.js';
import { bus } from '../model/bus.js';
import { stepView } from '../shell/shell.js';
import { installReorder } from './drag.js';
import { removeSlide } from './removal.js';
import { installSelecting, markSelected, slideName } from './selection.js';

const createCard = () => element(html`<div class="slide-card" role="option" aria-selected="false" draggable="true" tabindex="0"
 aria-keyshortcuts="Alt+ArrowLeft Alt+ArrowRight"><img alt="" draggable="false" decoding="async"><span class="slide-caption"></span><span class="slide-num"></span><button
 type="button" class="slide-remove" data-action="remove-slide" aria-label="×">&times;</button><span class="drag-handle">&#9776; <span data-i18n="drag">${t('drag')}</span></span></div>`);

// The small image once it is made; until then the card shows its empty frame.
export function showImage(img, slide) {
  if (slide.thumbUrl) setAttr(img, 'src', slide.thumbUrl);
  else if (img.hasAttribute('src')) img.removeAttribute('src');
}

// Keeps a keyed list of slides current: `draw(change)` on changes of the course; when a
// slide's small image arrives, only the image of its item changes (an item not drawn yet
// gets it when it is drawn).
export function followThumbs(container, imgSelector, draw) {
  onCourseChange((change) => {
    if (change.kind !== 'thumb') {
      draw(change);
      return;
    }
    const item = container.querySelector(`[data-key="${CSS.escape(change.id)}"]`);
    const slide = getCourse().slides.find((s) => s.id === change.id);
    if (item && slide) showImage(item.querySelector(imgSelector), slide);
  });
}

function updateCard(card, slide, i) {
  setAttr(card, 'data-idx', i);
  setAttr(card, 'data-id', slide.id);
  const img = card.firstElementChild;
  setAttr(img, 'alt', fillText(t('slideNumber'), { n: i + 1 }));
  showImage(img, slide);
  setText(card.querySelector('.slide-num'), i + 1);
  const name = slideName(slide);
  setText(card.querySelector('.slide-caption'), name);
  setAttr(card, 'title', name);
  markSelected(card, slide.id);
}

export function renderSlideGrid() {
  const grid = $('slideGrid');
  if (!grid) return;
  const made = syncKeyed(grid, getCourse().slides, { key: (s) => s.id, create: createCard, update: updateCard });
  enterOnce(made);
}

let reorder = null;

export function installSlideGrid() {
  const grid = $('slideGrid');
  delegate(grid, 'click', {
    'remove-slide': (el, e) => {
      e.stopPropagation();
      removeSlide(getCourse().slides.findIndex((s) => s.id === el.closest('.slide-card').dataset.id));
    },
  });
  reorder = installReorder(grid, 'dragSlideIds', '.slide-card');
  installSelecting(grid, '.slide-card');
  const draw = stepView(1, renderSlideGrid);
  followThumbs(grid, 'img', draw);
  bus.on('language', draw);
  return reorder;
}
