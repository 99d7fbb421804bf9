// Course player controls for every learner: a navigation bar that fits any width and any
// number of pages (dots, or a scrubber when the dots do not fit), swipes, the book frame
// that keeps one size for the whole course, slide images fetched page by page, the
// transcript of the page shown, announcements for screen readers and a modal lightbox
// that keeps keyboard focus. The runtime calls drawNav, pageDrawn, dialogOpened,
// dialogClosed and startPlayerUi. The forms over the course are forms.js.
import { escHtml } from '../../formats/escape.js';
import { pages, images, transcripts, slideSizes } from './course-data.js';
import { shapeOf, bookHeight, neighbours } from './helpers.js';
import { player, hooks } from './state.js';
import { lightbox, lbTitle, lbContent, bookWrap, dotsEl, pageInfo, BACKGROUND } from './elements.js';
import { startZoom, swipeBlocked } from './zoom.js';
import { startJump } from './jump.js';

const SWIPE_MIN = 40; // px of horizontal travel that turn a page
const SHORT_SCREEN = 500; // px of height below which the bar keeps to one row
const MIN_SCRUB = 80; // px: the narrowest scrubber beside the buttons
const navBar = document.getElementById('navBar');
const announcer = document.getElementById('announcer');
const transcriptBtn = document.getElementById('transcriptBtn');

// ---- navigation bar ----------------------------------------------------------------------
let navMode = null; // 'dots' or 'scrub'

// Width that the dots may take: the bar's width less the other controls and the gaps.
function roomForDots() {
  const style = getComputedStyle(navBar);
  const gap = parseFloat(style.columnGap) || 0;
  let used = (parseFloat(style.paddingLeft) || 0) + (parseFloat(style.paddingRight) || 0);
  for (const el of navBar.children) {
    if (el === dotsEl || el.hidden) continue;
    used += el.getBoundingClientRect().width + gap;
  }
  // room for a counter with more digits than it shows now
  return navBar.clientWidth - used - 24;
}

// Dots beside the buttons where they fit, else on a row of their own, else a scrubber.
function buildNav() {
  // a dot's button width (wider for fingers) plus the gap between dots
  const pitch = (parseFloat(getComputedStyle(navBar).getPropertyValue('--dot-w')) || 22) + 4;
  const need = pages.length * pitch;
  // on a short screen (a phone on its side) the bar keeps to one row where the buttons and
  // a scrubber fit in it: no row of dots of their own, a scrubber beside the buttons instead
  navBar.classList.toggle('one-row', window.innerHeight < SHORT_SCREEN);
  let room = roomForDots();
  if (room < MIN_SCRUB && navBar.classList.contains('one-row')) {
    navBar.classList.remove('one-row');
    room = roomForDots();
  }
  const oneRow = navBar.classList.contains('one-row');
  const inline = need <= room;
  const style = getComputedStyle(navBar);
  const mode = inline || (!oneRow && need <= navBar.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight))
    ? 'dots' : 'scrub';
  navBar.classList.toggle('dots-row', mode === 'dots' && !inline);
  navBar.classList.toggle('compact', mode === 'scrub');
  if (mode === navMode && dotsEl.childElementCount) return;
  const hadFocus = dotsEl.contains(document.activeElement);
  navMode = mode;
  if (mode === 'dots') {
    let html = '';
    for (let i = 0; i < pages.length; i++) {
      html += '<button type="button" class="dot" data-page="' + i + '" tabindex="-1" aria-label="Page ' + (i + 1) + '"></button>';
    }
    dotsEl.innerHTML = html;
  } else {
    dotsEl.innerHTML = '<input type="range" class="page-scrub" id="pageScrub" min="1" max="' + pages.length
      + '" step="1" aria-label="Page">';
  }
  markCurrent(hadFocus);
}

// Moves the current-page mark; focus on the old dot follows to the new one.
function markCurrent(keepFocus) {
  if (navMode === 'dots') {
    const old = dotsEl.querySelector('.dot.active');
    const now = dotsEl.children[player.cur];
    const focused = keepFocus || (old && old === document.activeElement);
    if (old && old !== now) {
      old.classList.remove('active');
      old.removeAttribute('aria-current');
      old.tabIndex = -1;
    }
    if (now) {
      now.classList.add('active');
      now.setAttribute('aria-current', 'page');
      now.tabIndex = 0;
      if (focused) now.focus();
    }
  } else {
    const scrub = dotsEl.firstElementChild;
    scrub.value = String(player.cur + 1);
    scrub.setAttribute('aria-valuetext', 'Page ' + (player.cur + 1) + ' of ' + pages.length);
    if (keepFocus) scrub.focus();
  }
}

export function drawNav() {
  if (!navMode) buildNav();
  else markCurrent(false);
  // the arrow about to be disabled hands its focus to the other one
  const prev = document.getElementById('prevBtn');
  const next = document.getElementById('nextBtn');
  if (document.activeElement === next && player.cur === pages.length - 1 && player.cur > 0) prev.focus();
  else if (document.activeElement === prev && player.cur === 0 && pages.length > 1) next.focus();
  const text = currentTranscript();
  transcriptBtn.disabled = !text;
  transcriptBtn.title = text ? 'Transcript' : 'No transcript for this page';
}

function onScrub(e) {
  const scrub = e.target;
  if (!scrub.classList || !scrub.classList.contains('page-scrub')) return;
  const i = parseInt(scrub.value, 10) - 1;
  if (e.type === 'input') {
    pageInfo.textContent = (i + 1) + ' / ' + pages.length;
    return;
  }
  if (i !== player.cur) hooks.goTo(i);
  // a jump refused during a page turn puts the scrubber back
  markCurrent(false);
  pageInfo.textContent = (player.cur + 1) + ' / ' + pages.length;
}

// ---- book frame ---------------------------------------------------------------------------
// The frame is the free space; each slide fits it by its own shape (its box in CSS), so a
// portrait page in a landscape course gets all the height and a landscape one all the width.
function pageShape() {
  const s = pages[player.cur] && pages[player.cur].slides[0];
  const known = s ? shapeOf(slideSizes[s.index]) : null;
  if (known) return known;
  const img = bookWrap.querySelector('#pc img');
  return img && img.naturalWidth ? img.naturalWidth / img.naturalHeight : null;
}

function layoutBook() {
  bookWrap.style.minHeight = '';
  const style = getComputedStyle(bookWrap);
  const padX = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
  const padY = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
  const head = document.querySelector('.book-head');
  const room = document.documentElement.clientHeight - (head ? head.offsetHeight : 0);
  const width = bookWrap.clientWidth - padX;
  const free = bookWrap.clientHeight;
  const height = bookHeight({ free, room, width, pad: padY, aspect: pageShape() });
  if (height > free) bookWrap.style.minHeight = height + 'px';
  bookWrap.style.setProperty('--fw', Math.floor(width) + 'px');
  bookWrap.style.setProperty('--fh', Math.floor(height - padY) + 'px');
}

function layout() {
  const before = navMode;
  navMode = null;
  buildNav();
  if (before !== navMode) drawNav();
  layoutBook();
}

// A slide whose size was unknown, or whose image is turned by its own orientation
// mark, takes its shape from the loaded image.
function onImageLoad(e) {
  const img = e.target;
  if (!img.classList || !img.classList.contains('page-slide') || !img.naturalWidth) return;
  const ar = img.naturalWidth / img.naturalHeight;
  const wrap = img.parentElement;
  const known = parseFloat(wrap.style.getPropertyValue('--ar'));
  if (!(Math.abs(known - ar) < 0.01)) {
    wrap.style.setProperty('--ar', String(ar));
    wrap.classList.add('sized');
  }
  if (img.closest('#pc')) {
    layoutBook();
    fetchNeighbours();
  }
}

// ---- slide images ------------------------------------------------------------------------
// The page shown loads first (its img is in the book); once it is there, the next and
// previous pages are fetched. Only a few are held, so memory does not grow with the course.
const prefetched = new Map();

function fetchNeighbours() {
  const keep = new Set();
  for (const p of neighbours(player.cur, pages.length)) {
    for (const s of pages[p].slides) {
      const src = images[s.index];
      if (!src || src.startsWith('data:')) continue;
      keep.add(src);
      if (!prefetched.has(src)) {
        const img = new Image();
        img.decoding = 'async';
        img.src = src;
        prefetched.set(src, img);
      }
    }
  }
  for (const src of [...prefetched.keys()]) if (!keep.has(src)) prefetched.delete(src);
}

// ---- after every page change ---------------------------------------------------------------
function currentTranscript() {
  const s = pages[player.cur].slides[0];
  const text = s ? transcripts[s.index] || s.transcript || '' : '';
  return String(text).trim() ? String(text) : '';
}

export function pageDrawn() {
  layoutBook();
  // a page drawn anew drops the focus that was on one of its markers: keep it in the book
  if (!document.activeElement || document.activeElement === document.body) bookWrap.focus({ preventScroll: true });
  const img = bookWrap.querySelector('#pc img');
  if (img && img.complete && img.naturalWidth) fetchNeighbours();
  announce('Page ' + (player.cur + 1) + ' of ' + pages.length);
}

export function announce(text) {
  announcer.textContent = '';
  // a new text node makes screen readers speak the same text again
  setTimeout(() => { announcer.textContent = text; }, 30);
}

// ---- transcript --------------------------------------------------------------------------
const TEXT_STYLE = 'padding:16px 8px;font-size:16px;line-height:1.7;color:#e0e0e0;max-width:640px;'
  + 'margin:0 auto;white-space:pre-wrap;overflow-wrap:break-word;text-align:left';

function openTranscript() {
  const text = currentTranscript();
  if (!text) return;
  lbTitle.textContent = 'Transcript, page ' + (player.cur + 1);
  lbContent.innerHTML = '<div class="lb-text" tabindex="0" style="' + TEXT_STYLE + '">' + escHtml(text) + '</div>';
  lightbox.classList.add('open');
  dialogOpened(transcriptBtn);
}

// ---- lightbox as a modal dialog ------------------------------------------------------------
let returnFocus = null;

const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), iframe, video[controls], [tabindex]:not([tabindex="-1"])';

function focusables() {
  return [...lightbox.querySelectorAll(FOCUSABLE)].filter((el) => el.getClientRects().length > 0);
}

export function dialogOpened(opener) {
  returnFocus = opener || document.activeElement;
  const question = lbContent.querySelector('.quiz-question');
  lightbox.setAttribute('aria-label', lbTitle.textContent || (question && question.textContent) || 'Dialog');
  for (const sel of BACKGROUND) document.querySelector(sel).setAttribute('inert', '');
  const first = lbContent.querySelector('.quiz-opt-btn:not(label), .quiz-check-label input');
  (first || document.getElementById('lbClose')).focus();
}

export function dialogClosed() {
  for (const sel of BACKGROUND) document.querySelector(sel).removeAttribute('inert');
  const back = returnFocus;
  returnFocus = null;
  if (back && back.isConnected) back.focus();
  else bookWrap.focus({ preventScroll: true });
}

// After an answer the options are disabled: focus goes on to Continue and the feedback is
// spoken.
function afterLightboxClick() {
  const next = document.getElementById('quizContinue');
  const feedback = document.getElementById('quizFeedback');
  if (!next || next.style.display === 'none' || !lightbox.classList.contains('open')) return;
  const active = document.activeElement;
  if (active === next) return;
  if (!active || active === document.body || active.disabled || !lightbox.contains(active)) {
    next.focus();
    if (feedback) announce(feedback.textContent);
  }
}

function trapTab(e) {
  if (e.key !== 'Tab' || !lightbox.classList.contains('open')) return;
  const list = focusables();
  if (!list.length) return;
  const first = list[0];
  const last = list[list.length - 1];
  const inside = lightbox.contains(document.activeElement);
  if (e.shiftKey && (document.activeElement === first || !inside)) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && (document.activeElement === last || !inside)) {
    e.preventDefault();
    first.focus();
  }
}

// ---- swipe ----------------------------------------------------------------------------------
let touchStart = null;

function onTouchStart(e) {
  touchStart = e.touches.length === 1 && !lightbox.classList.contains('open')
    ? { x: e.touches[0].clientX, y: e.touches[0].clientY } : null;
}

function onTouchEnd(e) {
  if (!touchStart || !e.changedTouches.length) return;
  const dx = e.changedTouches[0].clientX - touchStart.x;
  const dy = e.changedTouches[0].clientY - touchStart.y;
  touchStart = null;
  // a zoomed slide (the player's zoom or the browser's own) moves under the finger instead
  if (swipeBlocked()) return;
  if (Math.abs(dx) >= SWIPE_MIN && Math.abs(dx) > 1.5 * Math.abs(dy)) hooks.go(dx < 0 ? 1 : -1);
}

// ---- in place of the course ----------------------------------------------------------------
// A note that takes the place of the course once its session is over (the course closed
// by Exit course, a cmi5 launch already ended).
export function noteInPlaceOfCourse(id, text) {
  for (const part of ['bookWrap', 'navBar']) {
    const el = document.getElementById(part);
    if (el) el.hidden = true;
  }
  const note = document.createElement('p');
  note.className = 'session-ended';
  note.id = id;
  note.setAttribute('role', 'status');
  note.textContent = text;
  document.body.appendChild(note);
}

// ---- start --------------------------------------------------------------------------------
export function startPlayerUi() {
  if (Object.keys(transcripts).some((k) => String(transcripts[k] || '').trim())) transcriptBtn.hidden = false;
  transcriptBtn.addEventListener('click', openTranscript);
  dotsEl.addEventListener('input', onScrub);
  dotsEl.addEventListener('change', onScrub);
  // arrow keys on the scrubber move the scrubber only
  dotsEl.addEventListener('keydown', (e) => {
    if (e.target.classList.contains('page-scrub') && /^Arrow/.test(e.key)) e.stopPropagation();
  });
  bookWrap.addEventListener('load', onImageLoad, true);
  bookWrap.addEventListener('touchstart', onTouchStart, { passive: true });
  bookWrap.addEventListener('touchend', onTouchEnd, { passive: true });
  lightbox.addEventListener('click', afterLightboxClick);
  document.addEventListener('keydown', trapTab);
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', () => {
    document.getElementById('fsBtn').setAttribute('aria-label', document.fullscreenElement ? 'Exit full screen' : 'Full screen');
  });
  startZoom(announce);
  startJump();
  layout();
  // arrows work at once, also inside an LMS frame
  try {
    window.focus();
  } catch (e) {
    // focus refused by the embedding page
  }
  bookWrap.focus({ preventScroll: true });
}
