// The question at start-up when the last session ended before its changes were saved:
// Recover opens that course with its changes unsaved; Discard removes them. The
// question waits for an answer (Escape does not close it), so nothing is lost unasked.
import { $, showMessage } from '../dom.js';
import { t } from '../i18n/i18n.js';
import { onProjectEvent } from '../session/session.js';
import { findRecovery, recover, declineRecovery } from '../session/recovery.js';

function whenText(iso) {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleString();
}

async function answer(choice) {
  const dialog = $('recoveryDialog');
  for (const id of ['recoveryOpenBtn', 'recoveryDiscardBtn']) $(id).disabled = true;
  if (choice === 'discard') {
    await declineRecovery();
    dialog.close();
    return;
  }
  const result = await recover();
  dialog.close();
  if (!result.ok) showMessage(`${t('recoverFailed')} (${result.problem})`);
  else if (result.missing > 0) showMessage(t('recoverMissing').replace('{n}', String(result.missing)));
}

async function ask() {
  const found = await findRecovery();
  if (!found) return;
  const dialog = $('recoveryDialog');
  $('recoveryText').textContent = t('recoverText')
    .replace('{title}', () => found.title || t('untitled'))
    .replace('{n}', String(found.slideCount))
    .replace('{when}', whenText(found.writtenAt));
  for (const id of ['recoveryOpenBtn', 'recoveryDiscardBtn']) $(id).disabled = false;
  $('recoveryOpenBtn').onclick = () => answer('recover');
  $('recoveryDiscardBtn').onclick = () => answer('discard');
  dialog.addEventListener('cancel', (e) => e.preventDefault());
  dialog.showModal();
  $('recoveryOpenBtn').focus();
}

// Asks once, when the store has first listed the projects.
export function installRecoveryQuestion() {
  let asked = false;
  onProjectEvent(({ kind }) => {
    if (kind !== 'listed' || asked) return;
    asked = true;
    ask();
  });
}
