// Undo and redo of the author's edits, as desktop apps have them: Ctrl+Z and
// Ctrl+Shift+Z (or Ctrl+Y) take back and redo the last edit of the course, whichever it
// was; in a text field they are the field's own. The desktop window's Edit > Undo and
// Redo come here too (editCommand), and act on the field that has the focus first.
import { undo, redo } from '../model/open-course.js';

const TEXT_INPUTS = /^(text|search|url|email|tel|password|number)$/;

// Whether the element keeps its own typing history.
export function editsText(el) {
  if (!el) return false;
  if (el.isContentEditable || el.tagName === 'TEXTAREA') return true;
  return el.tagName === 'INPUT' && TEXT_INPUTS.test(el.type);
}

// A dialog or the full-screen preview over the editor: its edits are not the editor's.
export const covered = () => document.querySelector('.modal-overlay.open, .fs-preview.open, dialog[open]') !== null;

// Edit > Undo / Redo: 'undo' or 'redo'. True when the page acted on it.
export function editCommand(command) {
  if (command !== 'undo' && command !== 'redo') return false;
  if (editsText(document.activeElement)) {
    document.execCommand(command);
    return true;
  }
  if (covered()) return true;
  (command === 'undo' ? undo : redo)();
  return true;
}

export function installEditHistory() {
  document.addEventListener('keydown', (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.defaultPrevented) return;
    const key = e.key.toLowerCase();
    const command = key === 'z' ? (e.shiftKey ? 'redo' : 'undo') : key === 'y' && !e.shiftKey ? 'redo' : null;
    if (!command || editsText(e.target) || covered()) return;
    e.preventDefault();
    if (command === 'undo') undo();
    else redo();
  });
}
