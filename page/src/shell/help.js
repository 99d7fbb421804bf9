// Help: the keyboard shortcuts and the first steps, in the interface language. The
// desktop window's Help menu asks the page for them; Ctrl+? shows the shortcuts in a
// browser too. Each is a modal dialog that Escape and its button close.
import { $ } from '../dom.js';

const DIALOGS = { keys: 'shortcutsDialog', start: 'gettingStartedDialog' };

// Shows the help topic "keys" or "start"; false for any other.
export function showHelp(topic) {
  if (!Object.hasOwn(DIALOGS, topic)) return false;
  closeHelp();
  const dialog = $(DIALOGS[topic]);
  dialog.showModal();
  return true;
}

export function closeHelp() {
  for (const id of Object.values(DIALOGS)) {
    const dialog = $(id);
    if (dialog.open) dialog.close();
  }
}

export function installHelpShortcut() {
  document.addEventListener('keydown', (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.key !== '?' || e.defaultPrevented) return;
    e.preventDefault();
    showHelp('keys');
  });
}
