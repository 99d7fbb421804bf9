// A slide image on a slow or broken network: the slide's small placeholder (thumbs/ of the
// package) shows at once, scaled to the slide's box, with a loading indicator until the
// sharp image is decoded; an image that fails gives way to a message with "Try again",
// and every failed image of the page is asked for again when the browser is back online.
import { escHtml } from '../../formats/escape.js';
import { thumbs, say } from './course-data.js';
import { bookWrap } from './elements.js';

// The image of slide `index` with its placeholder and its loading status. `src`: the
// sharp image's address (or data URL). The sharp image comes first, so `#pc img` is it.
export function slideImageMarkup(index, src, alt) {
  const thumb = thumbs[index];
  let html = '<img class="page-slide single" src="' + escHtml(src) + '" alt="' + escHtml(alt) + '">';
  if (typeof thumb === 'string' && thumb) {
    html += '<img class="slide-thumb" src="' + escHtml(thumb) + '" alt="" aria-hidden="true">';
  }
  return html + statusMarkup();
}

// the loading indicator, shown a moment after the page is drawn so that an image at hand
// does not flash it
function statusMarkup() {
  return '<div class="slide-status" role="status"><span class="slide-spinner" aria-hidden="true"></span>'
    + '<span class="sr-only">' + escHtml(say('pageLoading')) + '</span></div>';
}

function failureMarkup() {
  return '<div class="slide-failed" role="alert"><p>' + escHtml(say('pageFailed')) + '</p>'
    + '<button type="button" class="slide-retry">' + escHtml(say('tryAgain')) + '</button></div>';
}

const isSlide = (el) => el instanceof HTMLImageElement && el.classList.contains('page-slide');

function settle(wrap, failed) {
  for (const el of wrap.querySelectorAll(':scope > .slide-status, :scope > .slide-failed')) el.remove();
  wrap.removeAttribute('aria-busy');
  wrap.classList.toggle('img-failed', failed);
  if (failed) wrap.insertAdjacentHTML('beforeend', failureMarkup());
}

function onLoad(e) {
  const img = e.target;
  if (isSlide(img)) {
    const wrap = img.parentElement;
    // the placeholder goes once the sharp image can be painted whole
    const done = () => {
      if (!img.isConnected || img.parentElement !== wrap) return;
      const thumb = wrap.querySelector(':scope > .slide-thumb');
      if (thumb) thumb.remove();
      settle(wrap, false);
    };
    if (typeof img.decode === 'function') img.decode().then(done, done);
    else done();
  }
}

function onError(e) {
  const img = e.target;
  if (isSlide(img)) settle(img.parentElement, true);
  // a placeholder that fails is simply not there
  else if (img instanceof HTMLImageElement && img.classList.contains('slide-thumb')) img.remove();
}

// The image asked for again: a fresh element, so the browser makes a new request.
function retry(wrap) {
  const img = wrap.querySelector(':scope > .page-slide');
  if (!img) return;
  const focused = wrap.contains(document.activeElement);
  settle(wrap, false);
  wrap.setAttribute('aria-busy', 'true');
  wrap.insertAdjacentHTML('beforeend', statusMarkup());
  img.replaceWith(img.cloneNode(false));
  if (focused) bookWrap.focus({ preventScroll: true });
}

function retryAll() {
  for (const wrap of bookWrap.querySelectorAll('.slide-wrap.img-failed')) retry(wrap);
}

export function startSlideLoading() {
  bookWrap.addEventListener('load', onLoad, true);
  bookWrap.addEventListener('error', onError, true);
  bookWrap.addEventListener('click', (e) => {
    const button = e.target instanceof Element ? e.target.closest('.slide-retry') : null;
    if (button) retry(button.closest('.slide-wrap'));
  });
  window.addEventListener('online', retryAll);
}
