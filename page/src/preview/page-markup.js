// Markup of a preview page: the page block with its slide images and hotspot markers,
// and the row of dots. Pure: builds text only.
import { escHtml } from '../export/escape.js';

// A marker position in percent; anything that is not a finite number counts as 0.
function pct(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}

function markerHtml(h, labelled) {
  const style = `left:${pct(h.x)}%;top:${pct(h.y)}%`;
  const label = labelled ? `<span class="fs-b-label">${escHtml(h.label || 'Video')}</span>` : '';
  return `<div class="fs-beacon" style="${style}">${label}</div>`;
}

// markers: 'none' (images only), 'plain' (inert, unlabelled) or 'labelled'.
export function pageBlockHtml({ blockId, page, slides, hotspots, markers = 'plain' }) {
  const wraps = (page?.slideIndices || []).map((i) => {
    const slide = slides[i];
    if (!slide) return '';
    const list = markers === 'none' ? [] : (hotspots?.[slide.id] || []);
    const beacons = list.filter((h) => h && typeof h === 'object').map((h) => markerHtml(h, markers === 'labelled')).join('');
    return `<div class="fs-slide-wrap"><img class="single" src="${escHtml(slide.dataUrl || '')}" alt="" draggable="false">${beacons}</div>`;
  }).join('');
  const id = blockId ? ` id="${escHtml(blockId)}"` : '';
  return `<div class="fs-page-wrap"${id}>${wraps}</div>`;
}

// One dot per page; the dot of the page shown is active. `onClick` is the name of the
// page action the dot asks for with its index.
export function dotsHtml({ count, current, dotClass, onClick }) {
  let html = '';
  for (let i = 0; i < count; i++) {
    const active = i === current ? ' active' : '';
    html += `<button type="button" class="${dotClass}${active}" aria-label="${i + 1}" data-action="${escHtml(onClick)}" data-arg="${i}"></button>`;
  }
  return html;
}

export function counterText(current, count) {
  return `${current + 1} / ${count}`;
}
