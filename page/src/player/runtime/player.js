// Course player runtime, the entry of the player's script: drawing, lightbox and start-up.
// The exported index.html runs the script right after the course data the generator
// writes (read in course-data.js). It binds every handler itself (no inline handlers),
// delegating for markers and dots. The learner-facing controls (navigation bar, focus,
// swipe, book frame, image loading) live in ui.js.
import * as transitions from '../../preview/transitions.js';
import { escHtml } from '../../formats/escape.js';
import { pages, images, anim, transcripts, slideSizes } from './course-data.js';
import { numberOf, getEmbedUrl, altText, readingOrder, markerName } from './helpers.js';
import { player, hooks, visitedPages, quizResults } from './state.js';
import { $, bookWrap, dotsEl, prevBtn, nextBtn, lightbox, lbTitle, lbContent, pageInfo } from './elements.js';
import { drawNav, pageDrawn, dialogOpened, dialogClosed, startPlayerUi } from './ui.js';
import { slideImageMarkup, startSlideLoading } from './slide-loading.js';
import { showMp4 } from './video.js';
import { resetZoom, zoomKey } from './zoom.js';
import { jumpKey } from './jump.js';
import { trackingStart, pageShown, quizOpened } from './tracking.js';
import { openQuiz, onQuizClick } from './quiz-view.js';
import { drawResults } from './results.js';

// ---- state ----------------------------------------------------------------------------
// the page shown and the rest of the shared state live in state.js
let animating = false;

// ---- pages and navigation ---------------------------------------------------------------
// A marker is a button named by its label and kind.
function beaconMarkup(h) {
  const kind = h.type === 'quiz' ? ' quiz-beacon' : h.type === 'text' ? ' text-beacon' : '';
  const fallback = h.type === 'quiz' ? 'Quiz' : h.type === 'text' ? 'Text' : 'Video';
  return '<button type="button" class="beacon' + kind + '" style="left:' + numberOf(h.x) + '%;top:' + numberOf(h.y) + '%"'
    + ' aria-label="' + escHtml(markerName(h)) + '"'
    + ' data-hotspot="' + escHtml(JSON.stringify(h)) + '">'
    + '<span class="b-label" aria-hidden="true">' + escHtml(h.label || fallback) + '</span></button>';
}

// The slide's box takes the slide's own shape inside the book frame, so markers placed in
// percent of the image stay on their spot.
function slideMarkup(s, pageNo) {
  const known = typeof s.index === 'number' || typeof s.index === 'string';
  const size = known ? slideSizes[s.index] : null;
  const sized = Array.isArray(size) && size[0] > 0 && size[1] > 0;
  const alt = altText((known && transcripts[s.index]) || s.transcript, pageNo, pages.length);
  let html = '<div class="slide-wrap' + (sized ? ' sized' : '') + '" aria-busy="true"'
    + (sized ? ' style="--ar:' + numberOf(size[0] / size[1]) + '"' : '') + '>'
    + slideImageMarkup(s.index, known ? images[s.index] : '', alt);
  for (const h of readingOrder(s.hotspots || [])) html += beaconMarkup(h);
  return html + '</div>';
}

// The inner box is what zoom.js scales and moves; the page turns move the outer one.
function pageMarkup(page) {
  let html = '<div class="page-container" id="pc"><div class="page-zoom">';
  for (const s of page.slides) html += slideMarkup(s, pages.indexOf(page) + 1);
  return html + '</div></div>';
}

function render(animClass) {
  bookWrap.style.visibility = 'hidden';
  bookWrap.innerHTML = pageMarkup(pages[player.cur]);
  void bookWrap.offsetHeight;
  if (animClass) $('pc').classList.add(animClass);
  bookWrap.style.visibility = '';
  resetZoom();
  pageDrawn();
  updateNav();
}

function updateNav() {
  drawNav();
  prevBtn.disabled = player.cur === 0;
  nextBtn.disabled = player.cur === pages.length - 1;
  pageInfo.textContent = (player.cur + 1) + ' / ' + pages.length;
  visitedPages[player.cur] = true;
  pageShown();
  drawResults();
}

// The turn itself (curl, flip, entry classes and their locks) is the transition code the
// Builder preview runs too (preview/transitions.js).
function go(d) {
  const next = player.cur + d;
  if (next < 0 || next >= pages.length || animating) return;
  transitions.turnPage(anim, d, {
    show: (animClass) => {
      player.cur = next;
      render(animClass);
    },
    stage: () => bookWrap,
    current: () => $('pc'),
    oldHtml: () => $('pc').outerHTML.replace('id="pc"', ''),
    newHtml: () => pageMarkup(pages[next]),
    setBusy: (busy) => { animating = busy; },
  }, { motion: transitions.motionAllowed() });
}

function goTo(i) {
  if (i === player.cur || animating) return;
  const old = player.cur;
  player.cur = i;
  render(transitions.motionAllowed() ? transitions.entryClass(anim, i > old ? 1 : -1) : null);
}

function toggleFullscreen() {
  const quiet = (p) => { if (p && typeof p.catch === 'function') p.catch(() => {}); };
  try {
    if (!document.fullscreenElement) quiet(document.documentElement.requestFullscreen());
    else quiet(document.exitFullscreen());
  } catch (e) {
    // full screen refused or unavailable: the page stays as it is
  }
}

// ---- lightbox ---------------------------------------------------------------------------
const TEXT_BOX_STYLE = 'padding:24px 8px;font-size:16px;line-height:1.7;color:#e0e0e0;max-width:560px;'
  + 'margin:0 auto;white-space:pre-wrap;overflow-wrap:break-word;word-break:break-word';

function openLb(json, opener) {
  const h = JSON.parse(json);
  if (h.type === 'quiz') {
    lbTitle.textContent = '';
    openQuiz(h);
    quizOpened();
  } else if (h.type === 'text') {
    lbTitle.textContent = h.label || 'Info';
    lbContent.innerHTML = '<div style="' + TEXT_BOX_STYLE + '">' + escHtml(h.textContent || '') + '</div>';
  } else {
    lbTitle.textContent = h.videoTitle || h.label || '';
    if (h.videoType === 'mp4') {
      showMp4(lbContent, h);
    } else {
      lbContent.innerHTML = '<iframe src="' + escHtml(getEmbedUrl(h)) + '"'
        + ' allow="autoplay; fullscreen" allowfullscreen></iframe>';
    }
  }
  lightbox.classList.add('open');
  dialogOpened(opener);
}

function closeLb() {
  const wasOpen = lightbox.classList.contains('open');
  lightbox.classList.remove('open');
  lbContent.innerHTML = '';
  if (wasOpen) dialogClosed();
}

function onLightboxClick(e) {
  if (e.target === lightbox) {
    closeLb();
    return;
  }
  const target = e.target instanceof Element ? e.target : e.target.parentElement;
  if (!target) return;
  onQuizClick(target);
  if (target.closest('.quiz-continue')) closeLb();
}

// ---- start ------------------------------------------------------------------------------
// what the controls (ui.js) and a resumed LRS record (xapi.js) call to turn pages
Object.assign(hooks, { go, goTo, closeLb });
// The names the page offers on window, the only ones: the browser tests turn pages with
// go(d) and goTo(i), and read whether a turn is running (`animating`), the pages seen
// (`visitedPages`) and the answers kept (`quizResults`).
window.go = go;
window.goTo = goTo;
const readable = {
  animating: () => animating,
  currentPage: () => player.cur,
  visitedPages: () => visitedPages,
  quizResults: () => quizResults,
};
for (const [name, get] of Object.entries(readable)) Object.defineProperty(window, name, { get, configurable: true });

player.cur = trackingStart();

prevBtn.addEventListener('click', () => go(-1));
nextBtn.addEventListener('click', () => go(1));
dotsEl.addEventListener('click', (e) => {
  const dot = e.target.closest && e.target.closest('.dot');
  if (dot && dot.hasAttribute('data-page')) goTo(parseInt(dot.getAttribute('data-page'), 10));
});
bookWrap.addEventListener('click', (e) => {
  const beacon = e.target.closest && e.target.closest('.beacon');
  if (beacon && beacon.hasAttribute('data-hotspot')) openLb(beacon.getAttribute('data-hotspot'), beacon);
});
$('lbClose').addEventListener('click', closeLb);
lightbox.addEventListener('click', onLightboxClick);
document.addEventListener('keydown', (e) => {
  if (lightbox.classList.contains('open')) {
    if (e.key === 'Escape') closeLb();
    return;
  }
  // keys typed into a field, and the browser's own shortcuts, are not the player's
  if (e.ctrlKey || e.metaKey || e.altKey || e.defaultPrevented) return;
  if (e.target instanceof Element && e.target.closest('input, textarea, select')) return;
  if (zoomKey(e) || jumpKey(e)) e.preventDefault();
  else if (e.key === 'ArrowLeft') go(-1);
  else if (e.key === 'ArrowRight') go(1);
});
$('fsBtn').addEventListener('click', toggleFullscreen);

startPlayerUi();
startSlideLoading();
render();
