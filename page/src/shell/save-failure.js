// Telling the author that a save failed: one banner at the top of the page that names
// the cause in the interface language and says that the course is still open. It stays
// until the next successful save or its close button.
import { t, onLanguageChange } from '../i18n/i18n.js';
import { isQuotaError } from '../store/saved-projects.js';
import { onProjectEvent } from '../session/session.js';
import { bannerText } from './banner.js';

export const SAVE_FAILURE_ID = 'saveFailure';

// The host ends each rejection caused by a system error with the error's name in
// brackets; the system's own texts are matched too. Path-check refusals say "refused".
const CAUSES = [
  ['saveFailedText', /\[EILSEQ\]/],
  ['saveFailedDiskFull', /\[(ENOSPC|EDQUOT)\]|No space left on device|Disk quota exceeded/],
  ['saveFailedNoPermission', /\[(EACCES|EPERM|EROFS)\]|Permission denied|Operation not permitted|Read-only file system/],
  ['saveFailedNotAFile', /\[(EISDIR|ENOTDIR|ELOOP)\]|Is a directory|Not a directory|Too many levels of symbolic links|\brefused\b/],
];

function failureText(error) {
  if (error && typeof error === 'object' && 'message' in error) return String(error.message);
  return String(error ?? '');
}

// The translation key of the cause, or null when only the raw text can tell it.
export function saveFailureKey(error) {
  if (isQuotaError(error)) return 'saveFailedDiskFull';
  const text = failureText(error);
  const hit = CAUSES.find(([, pattern]) => pattern.test(text));
  return hit ? hit[0] : null;
}

// The banner's sentence: the cause, then that the course is still open.
export function saveFailureMessage(error) {
  const key = saveFailureKey(error);
  const cause = key ? t(key) : `${t('saveFailedOther')} ${failureText(error)}`;
  return `${cause} ${t('saveFailedKept')}`;
}

// The failure shown, so that a language switch can say it again in the new language.
let shownError = null;

onLanguageChange(() => {
  const line = document.getElementById(SAVE_FAILURE_ID)?.querySelector('.save-failure-text');
  if (line) line.textContent = saveFailureMessage(shownError);
});

export function showSaveFailure(error) {
  shownError = error;
  bannerText(SAVE_FAILURE_ID, 'save-failure').textContent = saveFailureMessage(error);
}

export function hideSaveFailure() {
  document.getElementById(SAVE_FAILURE_ID)?.remove();
}

// The banner follows the session: a failed save shows it, a stored one takes it away.
export function installSaveFailure() {
  onProjectEvent(({ kind, error }) => {
    if (kind === 'saveFailed') showSaveFailure(error);
    else if (kind === 'saved') hideSaveFailure();
  });
}
