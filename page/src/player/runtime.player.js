// Course player runtime. The exported index.html runs this script right after six data
// constants written by the generator: pages, images, anim, scorm, xapi, transcriptData.
// It binds every handler itself (no inline handlers), delegating for markers and dots.
/* global pages, images, anim, esc, escAttr, numberOf, getEmbedUrl, encodeName,
   trackingStart, pageShown, quizOpened, quizAnswered */

// ---- state ----------------------------------------------------------------------------
let cur = 0;
let animating = false;
const visitedPages = {};

const quizResults = {};
let totalQuizCount = 0;

const CURL_MS = 650;
const FLIP_MS = 260;

const $ = (id) => document.getElementById(id);
const bookWrap = $('bookWrap');
const dotsEl = $('dots');
const prevBtn = $('prevBtn');
const nextBtn = $('nextBtn');
const pageInfo = $('pageInfo');
const lightbox = $('lightbox');
const lbTitle = $('lbTitle');
const lbContent = $('lbContent');

// ---- pages and navigation ---------------------------------------------------------------
function beaconMarkup(h) {
  const kind = h.type === 'quiz' ? ' quiz-beacon' : h.type === 'text' ? ' text-beacon' : '';
  const fallback = h.type === 'quiz' ? 'Quiz' : h.type === 'text' ? 'Text' : 'Video';
  return '<div class="beacon' + kind + '" style="left:' + numberOf(h.x) + '%;top:' + numberOf(h.y) + '%"'
    + ' data-hotspot="' + escAttr(JSON.stringify(h)) + '">'
    + '<div class="b-label">' + esc(h.label || fallback) + '</div></div>';
}

function pageMarkup(page) {
  let html = '<div class="page-container" id="pc">';
  for (const s of page.slides) {
    const src = typeof s.index === 'number' || typeof s.index === 'string' ? images[s.index] : '';
    html += '<div class="slide-wrap"><img class="page-slide single" src="' + escAttr(src) + '">';
    for (const h of s.hotspots || []) html += beaconMarkup(h);
    html += '</div>';
  }
  return html + '</div>';
}

function render(animClass) {
  bookWrap.style.visibility = 'hidden';
  bookWrap.innerHTML = pageMarkup(pages[cur]);
  void bookWrap.offsetHeight;
  if (animClass) $('pc').classList.add(animClass);
  bookWrap.style.visibility = '';
  updateNav();
}

function updateNav() {
  let dots = '';
  for (let i = 0; i < pages.length; i++) {
    dots += '<div class="dot' + (i === cur ? ' active' : '') + '" data-page="' + i + '"></div>';
  }
  dotsEl.innerHTML = dots;
  prevBtn.disabled = cur === 0;
  nextBtn.disabled = cur === pages.length - 1;
  pageInfo.textContent = (cur + 1) + ' / ' + pages.length;
  visitedPages[cur] = true;
  pageShown();
}

function go(d) {
  const next = cur + d;
  if (next < 0 || next >= pages.length || animating) return;
  if (anim === 'none') {
    cur = next;
    render();
  } else if (anim === 'curl') {
    animating = true;
    const oldPage = $('pc').outerHTML.replace('id="pc"', '');
    const newPage = pageMarkup(pages[next]);
    bookWrap.innerHTML = '<div class="curl-stack' + (d < 0 ? ' going-back' : '') + '">'
      + '<div class="curl-next">' + newPage + '</div>'
      + '<div class="curl-shadow"></div>'
      + '<div class="curl-old">' + oldPage + '</div></div>';
    cur = next;
    setTimeout(() => {
      render();
      animating = false;
    }, CURL_MS);
  } else if (anim === 'flip') {
    animating = true;
    const pc = $('pc');
    pc.style.transition = 'transform 0.25s, opacity 0.25s';
    pc.style.transform = 'rotateY(90deg)';
    pc.style.opacity = '0';
    setTimeout(() => {
      cur = next;
      render('anim-flip-enter');
      animating = false;
    }, FLIP_MS);
  } else if (anim === 'slide') {
    cur = next;
    render(d > 0 ? 'anim-slide-left' : 'anim-slide-right');
  } else if (anim === 'zoom') {
    cur = next;
    render('anim-zoom-enter');
  } else {
    cur = next;
    render('anim-fade-enter');
  }
}

function goTo(i) {
  if (i === cur || animating) return;
  const old = cur;
  cur = i;
  if (anim === 'slide') render(i > old ? 'anim-slide-left' : 'anim-slide-right');
  else if (anim === 'flip') render('anim-flip-enter');
  else if (anim === 'zoom') render('anim-zoom-enter');
  else if (anim === 'fade') render('anim-fade-enter');
  else render();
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
const CHECK_BOX_STYLE = 'width:18px;height:18px;accent-color:#2ec4b6;margin-right:8px;vertical-align:middle';
const CHECK_BTN_STYLE = 'padding:12px 32px;background:#2ec4b6;color:#fff;border:none;border-radius:8px;'
  + 'font-size:15px;font-weight:600;cursor:pointer;font-family:inherit';
const TEXT_BOX_STYLE = 'padding:24px 8px;font-size:16px;line-height:1.7;color:#e0e0e0;max-width:560px;'
  + 'margin:0 auto;white-space:pre-wrap;overflow-wrap:break-word;word-break:break-word';

function quizMarkup(h) {
  const key = escAttr(h.key);
  const multiple = h.answerType === 'multiple';
  let html = '<div class="quiz-question">' + esc(h.question || h.label || 'Question') + '</div>';
  html += '<div class="quiz-options" data-quiz-type="' + (multiple ? 'multiple' : 'single') + '">';
  (h.options || []).forEach((o, i) => {
    const attrs = ' data-quiz-opt="' + i + '" data-quiz-correct="' + (o && o.correct ? '1' : '0') + '"'
      + ' data-quiz-id="' + key + '"';
    const text = esc(o && o.text);
    if (multiple) {
      html += '<label class="quiz-opt-btn quiz-check-label"' + attrs + '>'
        + '<input type="checkbox" style="' + CHECK_BOX_STYLE + '">' + text + '</label>';
    } else {
      html += '<button type="button" class="quiz-opt-btn"' + attrs + '>' + text + '</button>';
    }
  });
  html += '</div>';
  if (multiple) {
    html += '<div style="text-align:center;margin-top:12px"><button type="button" class="quiz-check-btn"'
      + ' data-quiz-id="' + key + '" style="' + CHECK_BTN_STYLE + '">Check Answer</button></div>';
  }
  html += '<div class="quiz-feedback" id="quizFeedback" style="display:none"></div>'
    + '<div style="text-align:center"><button type="button" class="quiz-continue" id="quizContinue"'
    + ' style="display:none">Continue</button></div>';
  return html;
}

function openLb(json) {
  const h = JSON.parse(json);
  if (h.type === 'quiz') {
    lbTitle.textContent = '';
    lbContent.innerHTML = quizMarkup(h);
    quizOpened();
    lbContent.setAttribute('data-feedback-correct', h.feedbackCorrect || 'Correct!');
    lbContent.setAttribute('data-feedback-incorrect', h.feedbackIncorrect || 'Incorrect.');
  } else if (h.type === 'text') {
    lbTitle.textContent = h.label || 'Info';
    lbContent.innerHTML = '<div style="' + TEXT_BOX_STYLE + '">' + esc(h.textContent || '') + '</div>';
  } else {
    lbTitle.textContent = h.videoTitle || h.label || '';
    if (h.videoType === 'mp4') {
      lbContent.innerHTML = '<video controls autoplay><source src="videos/'
        + escAttr(encodeName(String(h.videoSrc || ''))) + '" type="video/mp4"></video>';
    } else {
      lbContent.innerHTML = '<iframe src="' + escAttr(getEmbedUrl(h)) + '"'
        + ' allow="autoplay; fullscreen" allowfullscreen></iframe>';
    }
  }
  lightbox.classList.add('open');
}

function closeLb() {
  lightbox.classList.remove('open');
  lbContent.innerHTML = '';
}

function showFeedback(correct) {
  const fb = $('quizFeedback');
  const text = lbContent.getAttribute(correct ? 'data-feedback-correct' : 'data-feedback-incorrect');
  fb.style.display = 'block';
  fb.className = 'quiz-feedback ' + (correct ? 'correct' : 'incorrect');
  fb.textContent = text || (correct ? 'Correct!' : 'Incorrect.');
  $('quizContinue').style.display = 'inline-block';
}

function answerSingle(opt) {
  const correct = opt.getAttribute('data-quiz-correct') === '1';
  lbContent.querySelectorAll('.quiz-opt-btn').forEach((b) => {
    b.disabled = true;
    if (b.getAttribute('data-quiz-correct') === '1') b.classList.add('reveal-correct');
  });
  opt.classList.add(correct ? 'correct' : 'incorrect');
  showFeedback(correct);
  quizAnswered(opt.getAttribute('data-quiz-id'), correct, [Number(opt.getAttribute('data-quiz-opt'))]);
}

function answerMultiple(btn) {
  let correct = true;
  const response = [];
  lbContent.querySelectorAll('.quiz-check-label').forEach((label) => {
    const marked = label.getAttribute('data-quiz-correct') === '1';
    const box = label.querySelector('input[type="checkbox"]');
    const ticked = !!(box && box.checked);
    if (marked !== ticked) correct = false;
    if (ticked) response.push(Number(label.getAttribute('data-quiz-opt')));
    if (marked) label.classList.add('reveal-correct');
    if (ticked) label.classList.add(marked ? 'correct' : 'incorrect');
    if (box) box.disabled = true;
  });
  btn.disabled = true;
  btn.style.opacity = '0.5';
  showFeedback(correct);
  quizAnswered(btn.getAttribute('data-quiz-id'), correct, response);
}

function onLightboxClick(e) {
  if (e.target === lightbox) {
    closeLb();
    return;
  }
  const target = e.target instanceof Element ? e.target : e.target.parentElement;
  if (!target) return;
  const opt = target.closest('.quiz-opt-btn:not(.quiz-check-label)');
  const options = document.querySelector('.quiz-options');
  const type = (options && options.getAttribute('data-quiz-type')) || 'single';
  if (opt && !opt.disabled && type === 'single') answerSingle(opt);
  const check = target.closest('.quiz-check-btn');
  if (check) answerMultiple(check);
  if (target.closest('.quiz-continue')) closeLb();
}

// ---- start ------------------------------------------------------------------------------
cur = trackingStart();

prevBtn.addEventListener('click', () => go(-1));
nextBtn.addEventListener('click', () => go(1));
dotsEl.addEventListener('click', (e) => {
  const dot = e.target.closest && e.target.closest('.dot');
  if (dot && dot.hasAttribute('data-page')) goTo(parseInt(dot.getAttribute('data-page'), 10));
});
bookWrap.addEventListener('click', (e) => {
  const beacon = e.target.closest && e.target.closest('.beacon');
  if (beacon && beacon.hasAttribute('data-hotspot')) openLb(beacon.getAttribute('data-hotspot'));
});
$('lbClose').addEventListener('click', closeLb);
lightbox.addEventListener('click', onLightboxClick);
document.addEventListener('keydown', (e) => {
  if (lightbox.classList.contains('open')) {
    if (e.key === 'Escape') closeLb();
    return;
  }
  if (e.key === 'ArrowLeft') go(-1);
  else if (e.key === 'ArrowRight') go(1);
});
$('fsBtn').addEventListener('click', toggleFullscreen);

render();
