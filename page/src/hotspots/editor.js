// Step 3: the slide selector (small images with their numbers), the selected slide's
// image with its hotspot markers, and the list of its hotspots. Clicking the image
// places a hotspot there. The views follow the course and the language by themselves.
import { $ } from '../dom.js';
import { state } from '../state.js';
import { t } from '../i18n/i18n.js';
import { html, element, setMarkup } from '../view/html.js';
import { syncKeyed, setAttr, setText } from '../view/keyed.js';
import { imageUrl } from '../view/image-url.js';
import { delegate } from '../view/actions.js';
import { bus } from '../model/bus.js';
import { getCourse, commit, onCourseChange } from '../model/open-course.js';
import { slideById, hotspotsOf, placeHotspot as placeOn, removeHotspot } from '../model/course.js';
import { pointToPct, hotspotType, hotspotDetail, hotspotTitle } from '../model/hotspot.js';
import { fillText } from '../model/pdf-text.js';
import { onStepShown } from '../shell/shell.js';
import { openHotspotModal } from './dialog.js';
import { showImage, followThumbs } from '../arrange/grid.js';
import { slideName } from '../arrange/index.js';

export function selectedSlide() {
  const id = state.activeHotspotSlide;
  return id === null || id === undefined ? null : slideById(getCourse(), id);
}

const createSlideButton = () => element(html`<button type="button" class="hotspot-slide-btn" data-action="select-slide"><img class="hs-thumb" alt="" draggable="false" decoding="async"><span class="hs-num"></span></button>`);

function updateSlideButton(btn, slide, i) {
  const cls = ['hotspot-slide-btn'];
  if (slide.id === state.activeHotspotSlide) cls.push('active');
  if (hotspotsOf(getCourse(), slide.id).length > 0) cls.push('has-hotspots');
  setAttr(btn, 'class', cls.join(' '));
  setAttr(btn, 'data-id', slide.id);
  setAttr(btn, 'aria-label', fillText(t('slideNumber'), { n: i + 1 }));
  setAttr(btn, 'title', slideName(slide));
  showImage(btn.firstElementChild, slide);
  setText(btn.lastElementChild, i + 1);
}

function syncSlideButtons() {
  const select = $('hotspotSlideSelect');
  if (select) syncKeyed(select, getCourse().slides, { key: (s) => s.id, create: createSlideButton, update: updateSlideButton });
}

export function renderHotspotSlideSelect() {
  syncSlideButtons();
  if (selectedSlide()) {
    renderHotspotCanvas();
  } else {
    state.activeHotspotSlide = null;
    const wrap = $('hotspotCanvasWrap');
    if (wrap) wrap.style.display = 'none';
    renderHotspotList();
  }
}

// The chosen slide's image in full view (it is never taller than the window), once its
// size is known. At once, not smoothly: a click that follows lands where it aims.
function revealCanvas() {
  const wrap = $('hotspotCanvasWrap');
  const img = $('hotspotImg');
  if (!wrap || !img || !selectedSlide()) return;
  const reveal = () => wrap.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  if (img.complete && img.naturalHeight) reveal();
  else img.addEventListener('load', reveal, { once: true });
}

export function selectHotspotSlide(id) {
  state.activeHotspotSlide = id;
  renderHotspotSlideSelect();
  revealCanvas();
}

function beaconClass(h) {
  const type = hotspotType(h);
  if (type === 'quiz') return 'hotspot-beacon quiz-beacon';
  if (type === 'text') return 'hotspot-beacon text-beacon';
  return 'hotspot-beacon';
}

const beaconHtml = (h, i) => html`<div class="${beaconClass(h)}" style="left:${Number(h.x)}%;top:${Number(h.y)}%" data-action="edit-hotspot" data-idx="${i}"><span class="hotspot-label-tip">${hotspotTitle(h, t)}</span></div>`;

export function renderHotspotCanvas() {
  const slide = selectedSlide();
  const wrap = $('hotspotCanvasWrap');
  if (!slide || !wrap) return;
  wrap.style.display = 'inline-block';
  const img = $('hotspotImg');
  const src = imageUrl(slide.image);
  if (!src) img.removeAttribute('src');
  else if (img.getAttribute('src') !== src) img.src = src;
  wrap.querySelectorAll('.hotspot-beacon').forEach((el) => el.remove());
  const beacons = document.createElement('template');
  setMarkup(beacons, html`${hotspotsOf(getCourse(), slide.id).map(beaconHtml)}`);
  wrap.append(beacons.content);
  renderHotspotList();
}

function rowHtml(h, i) {
  const type = hotspotType(h);
  const dot = type === 'quiz' ? 'hl-color quiz' : type === 'text' ? 'hl-color text' : 'hl-color';
  return html`<div class="hotspot-list-item"><span class="${dot}"></span><div class="hl-info"><strong>${hotspotTitle(h, t)}</strong><span class="hl-detail">${hotspotDetail(h, t)}</span></div><button type="button" class="btn btn-secondary btn-xs" data-action="edit-hotspot" data-idx="${i}" data-i18n="edit">${t('edit')}</button><button type="button" class="btn btn-danger btn-xs" data-action="delete-hotspot" data-idx="${i}">&#10005;</button></div>`;
}

export function renderHotspotList() {
  const listEl = $('hotspotList');
  if (!listEl) return;
  const slide = selectedSlide();
  if (!slide) {
    setMarkup(listEl, html`<p class="hotspot-empty">${t('selectSlide')}</p>`);
    return;
  }
  const list = hotspotsOf(getCourse(), slide.id);
  setMarkup(listEl, list.length ? html`${list.map(rowHtml)}` : html`<p class="hotspot-empty">${t('noHotspots')}</p>`);
}

export function placeHotspot(e) {
  const slide = selectedSlide();
  if (!slide) return;
  const { x, y } = pointToPct(e.clientX, e.clientY, $('hotspotImg').getBoundingClientRect());
  if (!commit(placeOn(getCourse(), slide.id, x, y), { kind: 'hotspots', id: slide.id })) return;
  openHotspotModal(hotspotsOf(getCourse(), slide.id).length - 1, { justPlaced: true });
}

export function deleteHotspot(idx) {
  const slide = selectedSlide();
  if (slide) commit(removeHotspot(getCourse(), slide.id, idx), { kind: 'hotspots', id: slide.id });
}

const idxOf = (el) => Number(el.dataset.idx);

export function installHotspotEditor() {
  delegate($('hotspotSlideSelect'), 'click', { 'select-slide': (el) => selectHotspotSlide(el.dataset.id) });
  delegate($('hotspotCanvasWrap'), 'click', {
    'edit-hotspot': (el, e) => {
      e.stopPropagation();
      openHotspotModal(idxOf(el));
    },
  });
  delegate($('hotspotList'), 'click', {
    'edit-hotspot': (el) => openHotspotModal(idxOf(el)),
    'delete-hotspot': (el) => deleteHotspot(idxOf(el)),
  });
  // The selection lasts across step changes until another slide is chosen or the course
  // is replaced.
  onCourseChange((change) => {
    if (change.kind !== 'replaced') return;
    state.activeHotspotSlide = null;
    state.editingHotspotIndex = null;
  });
  // drawn whole each time step 3 is shown; meanwhile only while it is shown
  followThumbs($('hotspotSlideSelect'), '.hs-thumb', (change) => {
    if (change.kind !== 'fields' && state.currentStep === 3) renderHotspotSlideSelect();
  });
  bus.on('language', () => { if (state.currentStep === 3) renderHotspotSlideSelect(); });
  onStepShown(3, renderHotspotSlideSelect);
}
