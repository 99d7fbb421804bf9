// Saving from the editor: Save & Exit, Save (Ctrl+S or the host's File menu) and the
// question asked before the host quits, with the short notices that tell the author
// what happens ("Saving…", "Saved"). Failures are told by the store's banner.
import { $, pageNotice } from '../dom.js';
import { state } from '../state.js';
import { t } from '../i18n/i18n.js';
import { saveProject } from '../session/session.js';
import { whenProjectsWritten } from '../store/saved-projects.js';
import { hasUnsavedChanges } from '../model/changes.js';
import { discardJournal } from '../session/recovery.js';
import { showDashboard, openModal, closeModal } from './shell.js';
import { showHelp } from './help.js';
import { editCommand } from './edit-history.js';

export const NOTICE_ID = 'saveNotice';
export const SAVED_NOTICE_MS = 2000;

let noticeTimer = null;
// Run after every save that stored the course.
const savedListeners = new Set();

// A short notice at the bottom of the page; without `ms` it stays until replaced or hidden.
export function showNotice(text, ms) {
  const [el] = pageNotice(NOTICE_ID, 'save-notice');
  el.textContent = text;
  clearTimeout(noticeTimer);
  if (ms) noticeTimer = setTimeout(hideNotice, ms);
}

export function hideNotice() {
  clearTimeout(noticeTimer);
  document.getElementById(NOTICE_ID)?.remove();
}

// Saves with "Saving…" shown until the store has the course (in the desktop host: until
// the host confirmed the write). Resolves with whether it was stored.
async function saveShowingProgress() {
  showNotice(t('saving'));
  const { ok } = await saveProject();
  hideNotice();
  if (ok) savedListeners.forEach((fn) => fn());
  return ok;
}

// Save & Exit: the dashboard only once the save is confirmed; a failed save keeps the
// editor open with the course.
export async function saveAndExit() {
  closeModal('backModal');
  if (await saveShowingProgress()) showDashboard();
}

// Save and stay in the editor. On the dashboard there is nothing open to save; the answer
// then waits for writes still under way.
export async function saveAndStay() {
  if (state.showingDashboard) {
    await whenProjectsWritten();
    return true;
  }
  const ok = await saveShowingProgress();
  if (ok) showNotice(t('saved'), SAVED_NOTICE_MS);
  return ok;
}

// The quit question: resolves with 'save', 'discard' or 'cancel', or with 'saved' when a
// save started just before the question (Save & Exit, then Ctrl+Q at once: the click may
// reach the page after the host's request) has stored every change meanwhile.
function askQuit() {
  return new Promise((resolve) => {
    const buttons = { quitSaveBtn: 'save', quitDiscardBtn: 'discard', quitCancelBtn: 'cancel' };
    const onSaved = () => {
      if (hasUnsavedChanges()) return;
      closeModal('quitModal');
      answer('saved');
    };
    const answer = (choice) => {
      for (const id of Object.keys(buttons)) $(id).onclick = null;
      document.removeEventListener('keydown', onKey, true);
      savedListeners.delete(onSaved);
      resolve(choice);
    };
    savedListeners.add(onSaved);
    const onKey = (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        closeModal('quitModal');
        answer('cancel');
      }
    };
    for (const [id, choice] of Object.entries(buttons)) {
      $(id).onclick = () => {
        if (choice !== 'save') closeModal('quitModal');
        answer(choice);
      };
    }
    document.addEventListener('keydown', onKey, true);
    openModal('quitModal');
    $('quitSaveBtn').focus();
  });
}

function setQuitSaving(saving) {
  for (const id of ['quitSaveBtn', 'quitDiscardBtn', 'quitCancelBtn']) $(id).disabled = saving;
  $('quitSaveBtn').textContent = saving ? t('saving') : t('saveQuit');
}

// Asked by the host before it quits: true when it may quit now, false to stay. A course
// changed since it was opened or saved asks Save / Discard / Cancel first; Save quits
// only once the save is confirmed. Writes still under way are waited for.
async function decideQuit() {
  if (state.savingInProgress) await saveProject();
  if (hasUnsavedChanges()) {
    const choice = await askQuit();
    if (choice === 'cancel') return false;
    if (choice === 'save') {
      setQuitSaving(true);
      const { ok } = await saveProject();
      setQuitSaving(false);
      closeModal('quitModal');
      if (!ok) return false;
    }
    if (choice === 'discard') await discardJournal();
  }
  await whenProjectsWritten();
  return true;
}

let quitting = null;

export function requestQuit() {
  if (!quitting) {
    quitting = decideQuit().finally(() => {
      quitting = null;
    });
  }
  return quitting;
}

// Ctrl+S (Cmd+S) saves and stays, in the desktop host as in a browser.
export function installSaveShortcut() {
  document.addEventListener('keydown', (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey || e.key.toLowerCase() !== 's') return;
    e.preventDefault();
    if (!e.repeat) saveAndStay();
  });
}

// What the desktop host calls: before it quits, for its File > Save, Edit > Undo and Redo,
// and the topics of its Help menu; `more` adds the entries start-up owns (openFiles).
export function installPageApi(more = {}) {
  window.__velmoraPage = Object.freeze({
    requestQuit,
    save: () => saveAndStay(),
    showHelp,
    edit: editCommand,
    ...more,
  });
}
