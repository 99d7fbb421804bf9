// Removing a slide, without a question, and taking the removal back: a notice with
// "Undo" stays for a while after each removal and puts back the slides removed last, one
// per click, in their places with their hotspots and transcripts, whatever was edited
// since. Ctrl+Z and Edit > Undo take back the last edit, whichever it was
// (shell/edit-history.js); a slide they bring back is no longer waiting here.
import { t } from '../i18n/i18n.js';
import { pageNotice } from '../dom.js';
import { html, setMarkup } from '../view/html.js';
import { delegate } from '../view/actions.js';
import { getCourse, commit, onCourseChange } from '../model/open-course.js';
import { removeSlideAt, restoreSlide } from '../model/course.js';
import { bus } from '../model/bus.js';

export const UNDO_NOTICE_ID = 'undoNotice';
export const UNDO_NOTICE_MS = 8000;

// Removals of the open course, the last one last.
let removals = [];
let noticeTimer = null;

function hideUndoNotice() {
  clearTimeout(noticeTimer);
  document.getElementById(UNDO_NOTICE_ID)?.remove();
}

function drawUndoNotice(el) {
  setMarkup(el, html`<span>${t('slideRemoved')}</span><button type="button" class="btn btn-secondary btn-xs" data-action="undo-removal">${t('undo')}</button>`);
}

function showUndoNotice() {
  const [el, made] = pageNotice(UNDO_NOTICE_ID, 'undo-notice');
  if (made) delegate(el, 'click', { 'undo-removal': () => undoRemoval() });
  drawUndoNotice(el);
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(hideUndoNotice, UNDO_NOTICE_MS);
}

export function removeSlide(idx) {
  const result = removeSlideAt(getCourse(), idx);
  if (!result) return false;
  commit(result.course, { kind: 'slides', removed: [result.removed.slide.id] });
  removals.push(result.removed);
  showUndoNotice();
  return true;
}

// Puts back the slide removed last that is not back already; false when there is none.
export function undoRemoval() {
  dropRestored();
  const last = removals.pop();
  if (!last) return false;
  commit(restoreSlide(getCourse(), last), { kind: 'slides', added: [last.slide.id] });
  if (removals.length === 0) hideUndoNotice();
  return true;
}

// Forgets the removals whose slide is in the course again.
function dropRestored() {
  const ids = new Set(getCourse().slides.map((s) => s.id));
  removals = removals.filter((r) => !ids.has(r.slide.id));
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
