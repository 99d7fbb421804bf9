// Removing slides, without a question, and taking the removal back: a notice with
// "Undo" stays for a while after each removal (of one slide or of a selection) and puts
// back the slides removed last, one removal per click, in their places with their
// hotspots and transcripts, whatever was edited since. Ctrl+Z and Edit > Undo take back the last edit, whichever it was
// (shell/edit-history.js); a slide they bring back is no longer waiting here.
import { t } from '../i18n/i18n.js';
import { plural } from '../i18n/plural.js';
import { fillText } from '../model/pdf-text.js';
import { displayName } from '../model/slide-name.js';
import { pageNotice } from '../dom.js';
import { html, setMarkup } from '../view/html.js';
import { delegate } from '../view/actions.js';
import { getCourse, commit, onCourseChange } from '../model/open-course.js';
import { removeSlidesById, restoreSlides } from '../model/course.js';
import { bus } from '../model/bus.js';

export const UNDO_NOTICE_ID = 'undoNotice';
export const UNDO_NOTICE_MS = 8000;

// Removals of the open course, the last one last; each is the list of what one removal
// took out.
let removals = [];
let noticeTimer = null;

function hideUndoNotice() {
  clearTimeout(noticeTimer);
  document.getElementById(UNDO_NOTICE_ID)?.remove();
}

// What the last removal took out: the slide by its name, or how many.
function removedText() {
  const last = removals[removals.length - 1] || [];
  if (last.length === 1) return fillText(t('slideRemovedNamed'), { name: displayName(last[0].slide, t) });
  return fillText(plural('slidesRemoved', last.length), { n: last.length });
}

function drawUndoNotice(el) {
  setMarkup(el, html`<span>${removedText()}</span><button type="button" class="btn btn-secondary btn-xs" data-action="undo-removal">${t('undo')}</button>`);
}

function showUndoNotice() {
  const [el, made] = pageNotice(UNDO_NOTICE_ID, 'undo-notice');
  if (made) delegate(el, 'click', { 'undo-removal': () => undoRemoval() });
  drawUndoNotice(el);
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(hideUndoNotice, UNDO_NOTICE_MS);
}

// Removes the slides of the given ids as one edit.
export function removeSlides(ids) {
  const result = removeSlidesById(getCourse(), ids);
  if (!result) return false;
  commit(result.course, { kind: 'slides', removed: result.removed.map((r) => r.slide.id) });
  removals.push(result.removed);
  showUndoNotice();
  return true;
}

export function removeSlide(idx) {
  const slide = getCourse().slides[idx];
  return Number.isInteger(idx) && !!slide && removeSlides([slide.id]);
}

// Puts back the slides of the last removal that are not back already; false when there
// is none.
export function undoRemoval() {
  dropRestored();
  const last = removals.pop();
  if (!last) return false;
  commit(restoreSlides(getCourse(), last), { kind: 'slides', added: last.map((r) => r.slide.id) });
  if (removals.length === 0) hideUndoNotice();
  else drawUndoNotice(document.getElementById(UNDO_NOTICE_ID));
  return true;
}

// Forgets the removed slides that are in the course again, and removals left empty.
function dropRestored() {
  const ids = new Set(getCourse().slides.map((s) => s.id));
  removals = removals.map((list) => list.filter((r) => !ids.has(r.slide.id))).filter((list) => list.length);
}

export function installUndo() {
  onCourseChange((change) => {
    if (change.kind === 'replaced') {
      // another course, another history
      removals = [];
      hideUndoNotice();
    } else if (change.kind === 'slides' && change.restored && change.added) {
      dropRestored();
      if (removals.length === 0) hideUndoNotice();
    }
  });
  bus.on('language', () => {
    const el = document.getElementById(UNDO_NOTICE_ID);
    if (el) drawUndoNotice(el);
  });
}
