// Step 3: the slide selector, the selected slide's image with its hotspot markers, and
// the list of its hotspots. Clicking the image places a hotspot there.
import { $ } from '../dom.js';
import { state } from '../state.js';
import { t } from '../i18n/i18n.js';
import { escHtml } from '../export/escape.js';
import { newHotspot, pointToPct, hotspotType, hotspotDetail, hotspotTitle } from '../model/hotspot.js';
import { updateStepStates, onStepShown } from '../shell/shell.js';
import { openHotspotModal } from './dialog.js';
import { noteChange } from '../model/changes.js';

export function selectedSlide() {
  const id = state.activeHotspotSlide;
  if (id === null || id === undefined) return null;
  return state.slides.find((s) => s.id === id) || null;
}

// The selected slide's hotspot list, or null when nothing is selected.
export function selectedHotspots({ create = false } = {}) {
  const slide = selectedSlide();
  if (!slide) return null;
  if (!Array.isArray(state.hotspots[slide.id])) {
    if (!create) return [];
    state.hotspots[slide.id] = [];
  }
  return state.hotspots[slide.id];
}

export function renderHotspotSlideSelect() {
  const select = $('hotspotSlideSelect');
  if (!select) return;
  select.innerHTML = state.slides
    .map((slide, i) => {
      const list = state.hotspots[slide.id];
      const cls = ['hotspot-slide-btn'];
      if (slide.id === state.activeHotspotSlide) cls.push('active');
      if (Array.isArray(list) && list.length > 0) cls.push('has-hotspots');
      return `<button type="button" class="${cls.join(' ')}" data-id="${escHtml(slide.id)}"`
        + ` onclick="selectHotspotSlide(this.dataset.id)">${i + 1}</button>`;
    })
    .join('');
  if (selectedSlide()) {
    renderHotspotCanvas();
  } else {
    state.activeHotspotSlide = null;
    const wrap = $('hotspotCanvasWrap');
    if (wrap) wrap.style.display = 'none';
    $('hotspotList').innerHTML = `<p class="hotspot-empty">${escHtml(t('selectSlide'))}</p>`;
  }
}

export function selectHotspotSlide(id) {
  state.activeHotspotSlide = id;
  renderHotspotSlideSelect();
}

function beaconClass(h) {
  const type = hotspotType(h);
  if (type === 'quiz') return 'hotspot-beacon quiz-beacon';
  if (type === 'text') return 'hotspot-beacon text-beacon';
  return 'hotspot-beacon';
}

function beaconHtml(h, i) {
  return `<div class="${beaconClass(h)}" style="left:${Number(h.x)}%;top:${Number(h.y)}%"`
    + ` onclick="event.stopPropagation(); openHotspotModal(${i})">`
    + `<span class="hotspot-label-tip">${hotspotTitle(h, t)}</span></div>`;
}

export function renderHotspotCanvas() {
  const slide = selectedSlide();
  const wrap = $('hotspotCanvasWrap');
  if (!slide || !wrap) return;
  wrap.style.display = 'inline-block';
  const img = $('hotspotImg');
  if (img.getAttribute('src') !== slide.dataUrl) img.src = slide.dataUrl;
  wrap.querySelectorAll('.hotspot-beacon').forEach((el) => el.remove());
  const list = selectedHotspots();
  wrap.insertAdjacentHTML('beforeend', list.map(beaconHtml).join(''));
  renderHotspotList();
}

function rowHtml(h, i) {
  const type = hotspotType(h);
  const dot = type === 'quiz' ? 'hl-color quiz' : type === 'text' ? 'hl-color text' : 'hl-color';
  return `<div class="hotspot-list-item"><span class="${dot}"></span>`
    + `<div class="hl-info"><strong>${hotspotTitle(h, t)}</strong><span class="hl-detail">${hotspotDetail(h, t)}</span></div>`
    + `<button type="button" class="btn btn-secondary btn-xs" onclick="openHotspotModal(${i})">${escHtml(t('edit'))}</button>`
    + `<button type="button" class="btn btn-danger btn-xs" onclick="deleteHotspot(${i})">&#10005;</button>`
    + `</div>`;
}

export function renderHotspotList() {
  const listEl = $('hotspotList');
  const list = selectedHotspots() || [];
  listEl.innerHTML = list.length
    ? list.map(rowHtml).join('')
    : `<p class="hotspot-empty">${escHtml(t('noHotspots'))}</p>`;
}

export function placeHotspot(e) {
  const list = selectedHotspots({ create: true });
  if (!list) return;
  const { x, y } = pointToPct(e.clientX, e.clientY, $('hotspotImg').getBoundingClientRect());
  list.push(newHotspot(x, y));
  noteChange();
  renderHotspotCanvas();
  openHotspotModal(list.length - 1);
  updateStepStates();
}

export function deleteHotspot(idx) {
  const list = selectedHotspots();
  if (!list || !(idx >= 0 && idx < list.length)) return;
  list.splice(idx, 1);
  noteChange();
  renderHotspotCanvas();
  updateStepStates();
}

// Step 3 draws the selector (and the selected slide) each time it is shown.
export function registerHotspotStep() {
  onStepShown(3, renderHotspotSlideSelect);
}
