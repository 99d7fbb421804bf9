// Markup of a preview page: the page block with its slide images and hotspot markers,
// and the row of dots. Builds `html` markup only; the slide images are shown from their
// object URLs (view/image-url.js).
import { html } from '../view/html.js';
import { imageUrl } from '../view/image-url.js';

// A marker position in percent; anything that is not a finite number counts as 0.
function pct(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}

function markerHtml(h, labelled) {
  const style = `left:${pct(h.x)}%;top:${pct(h.y)}%`;
  const label = labelled ? html`<span class="fs-b-label">${h.label || 'Video'}</span>` : '';
  return html`<div class="fs-beacon" style="${style}">${label}</div>`;
}

// markers: 'none' (images only), 'plain' (inert, unlabelled) or 'labelled'.
export function pageBlockHtml({ blockId, page, slides, hotspots, markers = 'plain' }) {
  const wraps = (page?.slideIndices || []).map((i) => {
    const slide = slides[i];
    if (!slide) return '';
    const list = markers === 'none' ? [] : (hotspots?.[slide.id] || []);
    const beacons = list.filter((h) => h && typeof h === 'object').map((h) => markerHtml(h, markers === 'labelled'));
    return html`<div class="fs-slide-wrap"><img class="single" src="${imageUrl(slide.image)}" alt="" draggable="false">${beacons}</div>`;
  });
  return blockId
    ? html`<div class="fs-page-wrap" id="${blockId}">${wraps}</div>`
    : html`<div class="fs-page-wrap">${wraps}</div>`;
}

// One dot per page; the dot of the page shown is active. `onClick` is the name of the
// page action the dot asks for with its index.
export function dotsHtml({ count, current, dotClass, onClick }) {
  return Array.from({ length: count }, (_, i) => html`<button type="button" class="${dotClass}${i === current ? ' active' : ''}" aria-label="${i + 1}" data-action="${onClick}" data-arg="${i}"></button>`);
}

export function counterText(current, count) {
  return `${current + 1} / ${count}`;
}
