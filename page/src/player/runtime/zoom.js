// Zoom and pan of the page shown, for learners who need a closer look at a slide: the
// bar's zoom buttons, Ctrl/⌘ + wheel (and a trackpad's pinch, which the browser sends as
// such), a double click or double tap, a two-finger pinch, and the keys + - 0; while
// zoomed a drag, the wheel or the arrow keys move the slide, and a swipe turns no page.
// A new page opens at fit. The zoom is a transform of the page's inner box
// (`.page-zoom`), so markers stay on their spot and the page turns are untouched.
import { say } from './course-data.js';
import { bookWrap } from './elements.js';

export const MAX_ZOOM = 2.5;
const STEPS = [1, 1.25, 1.5, 2, 2.5];
const DOUBLE_TAP_MS = 350;
const DOUBLE_TAP_PX = 30;
const DRAG_PX = 5;

const view = { scale: 1, x: 0, y: 0 };
let speak = null; // the announcer, handed in by ui.js
let pinch = null; // { distance, scale } while two fingers are down
let pinched = false; // a pinch happened since the last touch began with no finger down
let drag = null; // { id, x, y, startX, startY, moved }
let lastTap = null; // { time, x, y } of the last short touch
let lastPointer = ''; // the kind of the last pointer pressed (mouse, pen, touch)

const box = () => bookWrap.querySelector('#pc .page-zoom');
const buttons = () => ({
  zoomIn: document.getElementById('zoomInBtn'),
  zoomOut: document.getElementById('zoomOutBtn'),
  zoomFit: document.getElementById('zoomFitBtn'),
});

export const zoomed = () => view.scale > 1.001;

// Whether a touch gesture that ends now is the learner's own zoom or pan rather than a
// swipe: the slide is zoomed, a pinch happened, or the browser's own page zoom is on.
export function swipeBlocked() {
  const vv = window.visualViewport;
  return zoomed() || pinched || !!(vv && vv.scale > 1.01);
}

// The translation is kept so that the slide never leaves a gap at an edge it covers.
function clamp() {
  const el = box();
  if (!el) return;
  const room = (size, space) => Math.max(0, (size * view.scale - space) / 2);
  const mx = room(el.offsetWidth, bookWrap.clientWidth);
  const my = room(el.offsetHeight, bookWrap.clientHeight);
  view.x = Math.min(mx, Math.max(-mx, view.x));
  view.y = Math.min(my, Math.max(-my, view.y));
}

function apply() {
  clamp();
  const el = box();
  const on = zoomed();
  if (!on) view.x = view.y = 0;
  if (el) el.style.transform = on ? `translate(${view.x}px, ${view.y}px) scale(${view.scale})` : '';
  bookWrap.classList.toggle('zoomed', on);
  bookWrap.dataset.zoom = String(Math.round(view.scale * 100) / 100);
  const b = buttons();
  if (b.zoomIn) b.zoomIn.disabled = view.scale >= MAX_ZOOM - 0.001;
  if (b.zoomOut) b.zoomOut.disabled = !on;
  if (b.zoomFit) b.zoomFit.disabled = !on;
}

// Zooms to `scale` keeping the point (clientX, clientY) of the slide where it is; without
// a point, about the middle of the view.
export function zoomTo(scale, clientX, clientY) {
  const next = Math.min(MAX_ZOOM, Math.max(1, scale));
  const r = bookWrap.getBoundingClientRect();
  const cx = r.left + r.width / 2;
  const cy = r.top + r.height / 2;
  const px = clientX === undefined ? cx : clientX;
  const py = clientY === undefined ? cy : clientY;
  // the point in the slide's own coordinates, from its centre
  const qx = (px - cx - view.x) / view.scale;
  const qy = (py - cy - view.y) / view.scale;
  const before = view.scale;
  view.scale = next;
  view.x = px - cx - qx * next;
  view.y = py - cy - qy * next;
  apply();
  if (Math.abs(before - view.scale) > 0.001 && speak) speak(say('zoomLevel').replace('{n}', String(Math.round(view.scale * 100))));
}

export function zoomStep(dir) {
  const s = view.scale;
  const next = dir > 0 ? STEPS.find((v) => v > s + 0.001) : [...STEPS].reverse().find((v) => v < s - 0.001);
  zoomTo(next === undefined ? s : next);
}

export function panBy(dx, dy) {
  view.x += dx;
  view.y += dy;
  apply();
}

// A page drawn anew opens at fit.
export function resetZoom() {
  view.scale = 1;
  apply();
}

// The keys of zoom: + and - step, 0 fits; while zoomed the arrows move the slide. Returns
// whether the key was taken.
export function zoomKey(e) {
  if (e.key === '+' || e.key === '=') zoomStep(1);
  else if (e.key === '-' || e.key === '_') zoomStep(-1);
  else if (e.key === '0') resetZoom();
  else if (zoomed() && /^Arrow(Left|Right|Up|Down)$/.test(e.key)) {
    const step = 0.1 * Math.min(bookWrap.clientWidth, bookWrap.clientHeight);
    const d = { ArrowLeft: [step, 0], ArrowRight: [-step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] }[e.key];
    panBy(d[0], d[1]);
  } else return false;
  return true;
}

// ---- wheel -------------------------------------------------------------------------------
function onWheel(e) {
  const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? bookWrap.clientHeight : 1;
  if (e.ctrlKey || e.metaKey) {
    e.preventDefault();
    zoomTo(view.scale * Math.exp(-e.deltaY * unit * 0.0025), e.clientX, e.clientY);
  } else if (zoomed()) {
    e.preventDefault();
    panBy(-e.deltaX * unit, -e.deltaY * unit);
  }
}

// ---- pointer: drag to pan, double click or tap to zoom ------------------------------------
function onPointerDown(e) {
  lastPointer = e.pointerType;
  if (!e.isPrimary || e.button !== 0 || pinch) return;
  drag = { id: e.pointerId, x: e.clientX, y: e.clientY, startX: e.clientX, startY: e.clientY, moved: false };
}

function onPointerMove(e) {
  if (!drag || e.pointerId !== drag.id || pinch) return;
  if (!drag.moved && Math.hypot(e.clientX - drag.startX, e.clientY - drag.startY) < DRAG_PX) return;
  if (!drag.moved) {
    if (!zoomed()) {
      drag = null;
      return;
    }
    drag.moved = true;
    bookWrap.classList.add('panning');
    try {
      bookWrap.setPointerCapture(e.pointerId);
    } catch (err) {
      // the pointer is gone already
    }
  }
  panBy(e.clientX - drag.x, e.clientY - drag.y);
  drag.x = e.clientX;
  drag.y = e.clientY;
}

function onPointerUp(e) {
  const d = drag;
  drag = null;
  bookWrap.classList.remove('panning');
  if (!d || e.pointerId !== d.id) return;
  // a drag that moved the slide opens no marker
  if (d.moved) {
    const swallow = (c) => { c.stopPropagation(); c.preventDefault(); };
    bookWrap.addEventListener('click', swallow, { capture: true, once: true });
    setTimeout(() => bookWrap.removeEventListener('click', swallow, { capture: true }), 0);
    return;
  }
  if (e.pointerType !== 'touch' || pinched) return;
  const now = e.timeStamp;
  if (lastTap && now - lastTap.time < DOUBLE_TAP_MS && Math.hypot(e.clientX - lastTap.x, e.clientY - lastTap.y) < DOUBLE_TAP_PX) {
    lastTap = null;
    toggleAt(e.clientX, e.clientY);
  } else lastTap = { time: now, x: e.clientX, y: e.clientY };
}

function toggleAt(x, y) {
  if (zoomed()) resetZoom();
  else zoomTo(2, x, y);
}

function onDoubleClick(e) {
  // a double tap is told apart above, by its own pointer events
  if (lastPointer === 'touch') return;
  if (e.target.closest && e.target.closest('.beacon')) return;
  toggleAt(e.clientX, e.clientY);
}

// ---- two-finger pinch --------------------------------------------------------------------
const spread = (t) => Math.hypot(t[0].clientX - t[1].clientX, t[0].clientY - t[1].clientY);
const middle = (t) => [(t[0].clientX + t[1].clientX) / 2, (t[0].clientY + t[1].clientY) / 2];

function onTouchStart(e) {
  if (e.touches.length === 1) pinched = false;
  if (e.touches.length === 2) {
    pinch = { distance: spread(e.touches) || 1, scale: view.scale };
    pinched = true;
    drag = null;
  }
}

function onTouchMove(e) {
  if (zoomed() && e.cancelable) e.preventDefault();
  if (!pinch || e.touches.length !== 2) return;
  if (e.cancelable) e.preventDefault();
  const [mx, my] = middle(e.touches);
  zoomTo(pinch.scale * (spread(e.touches) / pinch.distance), mx, my);
}

function onTouchEnd(e) {
  if (e.touches.length < 2) pinch = null;
}

// ---- start -------------------------------------------------------------------------------
export function startZoom(announce) {
  speak = announce;
  const b = buttons();
  const label = (el, key) => {
    if (!el) return;
    el.setAttribute('aria-label', say(key));
    el.title = say(key);
  };
  label(b.zoomIn, 'zoomIn');
  label(b.zoomOut, 'zoomOut');
  label(b.zoomFit, 'zoomFit');
  if (b.zoomIn) b.zoomIn.addEventListener('click', () => zoomStep(1));
  if (b.zoomOut) b.zoomOut.addEventListener('click', () => zoomStep(-1));
  if (b.zoomFit) b.zoomFit.addEventListener('click', resetZoom);
  bookWrap.addEventListener('wheel', onWheel, { passive: false });
  bookWrap.addEventListener('pointerdown', onPointerDown);
  bookWrap.addEventListener('pointermove', onPointerMove);
  bookWrap.addEventListener('pointerup', onPointerUp);
  bookWrap.addEventListener('pointercancel', onPointerUp);
  bookWrap.addEventListener('dblclick', onDoubleClick);
  // the browser's own drag of the slide image would cancel the pan
  bookWrap.addEventListener('dragstart', (e) => e.preventDefault());
  bookWrap.addEventListener('touchstart', onTouchStart, { passive: true });
  bookWrap.addEventListener('touchmove', onTouchMove, { passive: false });
  bookWrap.addEventListener('touchend', onTouchEnd, { passive: true });
  bookWrap.addEventListener('touchcancel', onTouchEnd, { passive: true });
  window.addEventListener('resize', apply);
  apply();
}
