// The full-screen preview of step 4: the Course player itself, made as the export makes
// it but for the screen, in a frame of its own text (srcdoc: it shares the Builder's
// origin and policy) that fills the screen (the Fullscreen API; the whole window where
// the engine refuses it). Markers open their lightbox and quizzes can be
// answered, as learners will do, and nothing is recorded: the page is made for no run
// time ('preview') and reports nowhere. It opens at the page the step shows. Images and
// chosen videos are the course's own object URLs; nothing is copied.
import { $ } from '../dom.js';
import { state } from '../state.js';
import { t, onLanguageChange } from '../i18n/i18n.js';
import { courseTitle } from '../shell/shell.js';
import { getCourse, coursePages, commit } from '../model/open-course.js';
import { subtitleOf, setFields } from '../model/course.js';
import { imageUrl } from '../view/image-url.js';
import { viewerHtmlPieces } from '../player/player.js';
import { courseManifest, imageMap, indexedTranscripts } from './records.js';
import { slideSizes } from './slide-files.js';

let videoUrls = [];

// the frame's name and the bar's title follow the interface language
onLanguageChange(() => {
  const frame = $('fsStage').querySelector('iframe');
  if (frame) frame.title = t('preview');
  if ($('fsPreview').classList.contains('open')) $('fsTitle').textContent = courseTitle() || t('preview');
});

function releaseUrls() {
  for (const url of videoUrls) URL.revokeObjectURL(url);
  videoUrls = [];
}

// The player page for the open course, opening at page `startPage`.
export function previewHtml(startPage) {
  const course = getCourse();
  const { slides, hotspots, transcripts, transition, videoFiles } = course;
  const manifest = courseManifest({
    title: courseTitle(), subtitle: subtitleOf(course), animation: transition, pages: coursePages(), slides, hotspots, transcripts,
  });
  const images = imageMap(slides, { inline: slides.map((s) => imageUrl(s.image)) });
  const videos = {};
  for (const [name, file] of Object.entries(videoFiles || {})) {
    const url = URL.createObjectURL(file);
    videoUrls.push(url);
    videos[name] = url;
  }
  const options = { packageFor: 'preview', activityId: '', rules: {}, lrs: null, startPage };
  return viewerHtmlPieces(courseTitle(), subtitleOf(course), manifest, images, transition, options,
    indexedTranscripts(slides, transcripts), { sizes: slideSizes(slides), language: course.exportSettings?.language, videos }).join('');
}

function onFullscreenChange() {
  if (!document.fullscreenElement && $('fsPreview').classList.contains('open')) closeFullPreview();
}

export function openFullPreview() {
  if (getCourse().slides.length === 0) return;
  closeFullPreview();
  const frame = document.createElement('iframe');
  frame.className = 'fs-frame';
  frame.title = t('preview');
  frame.allow = 'fullscreen';
  frame.srcdoc = previewHtml(state.inlinePage);
  $('fsStage').replaceChildren(frame);
  const sel = $('fsAnimSelect');
  if (sel) sel.value = getCourse().transition;
  $('fsTitle').textContent = courseTitle() || t('preview');
  const box = $('fsPreview');
  box.classList.add('open');
  document.body.classList.add('fs-open');
  document.body.style.overflow = 'hidden';
  document.addEventListener('fullscreenchange', onFullscreenChange);
  // the whole screen where the engine allows it; the window's room otherwise
  if (box.requestFullscreen) box.requestFullscreen().catch(() => {});
  frame.addEventListener('load', () => frame.contentWindow?.focus(), { once: true });
}

export function closeFullPreview() {
  document.removeEventListener('fullscreenchange', onFullscreenChange);
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  $('fsPreview').classList.remove('open');
  $('fsStage').replaceChildren();
  document.body.classList.remove('fs-open');
  document.body.style.overflow = '';
  releaseUrls();
}

// The page the preview's player shows (0 when none is shown).
function shownPage() {
  const frame = $('fsStage').querySelector('iframe');
  const page = frame?.contentWindow?.currentPage;
  return Number.isInteger(page) ? page : 0;
}

// The full-screen selector changes the course's transition and the step's menu; the
// player is made again with it, at the page it showed.
export function onFsAnimSelectChange(value) {
  commit(setFields(getCourse(), { transition: value }), { kind: 'fields', keys: ['transition'] }, { counts: false });
  const sel = $('animSelect');
  if (sel) sel.value = value;
  if (!$('fsPreview').classList.contains('open')) return;
  const page = shownPage();
  releaseUrls();
  $('fsStage').querySelector('iframe').srcdoc = previewHtml(page);
}
