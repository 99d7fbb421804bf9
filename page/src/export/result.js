// The line under the upload checklist that names the saved ZIP. Inside the desktop host
// the host reports where the download landed (a 'velmora-download' event with the
// name, the full path and whether it worked, and why not), and a "Show in folder" button
// reveals the file there.
import { $ } from '../dom.js';
import { fillText } from '../model/pdf-text.js';
import { t, onLanguageChange } from '../i18n/i18n.js';

let awaitingDownload = false;
let savedPath = null;

const bridge = () => (typeof window.__HOST_BRIDGE__ === 'object' && window.__HOST_BRIDGE__) || null;

// The line's text is made by `text()`, again whenever the interface language changes.
let lineText = null;
onLanguageChange(() => {
  if (lineText) $('exportResultText').textContent = lineText();
});

function showLine(text, path) {
  const box = $('exportResult');
  lineText = text;
  $('exportResultText').textContent = text();
  savedPath = path;
  $('revealExportBtn').style.display = path && bridge() ? '' : 'none';
  box.style.display = 'block';
}

// An export is about to hand over its download.
export function expectDownload() {
  awaitingDownload = true;
}

// After the download was offered. In a browser the name is all there is to say; the
// desktop host answers with the event below.
export function showExportResult(name) {
  if (bridge()) {
    if (awaitingDownload) $('exportResult').style.display = 'none';
    return;
  }
  awaitingDownload = false;
  showLine(() => `${t('savedAs')} ${name}`, null);
}

// The result line goes (the settings changed, another course is open).
export function clearExportResult() {
  lineText = null;
  savedPath = null;
  $('exportResult').style.display = 'none';
}

function onDownload(e) {
  const d = e && e.detail;
  if (!awaitingDownload || !d || typeof d !== 'object') return;
  awaitingDownload = false;
  const name = typeof d.name === 'string' ? d.name : '';
  if (d.ok === true) {
    showLine(() => `${t('savedAs')} ${name}`, typeof d.path === 'string' && d.path ? d.path : null);
    return;
  }
  // the host's cause is the system's own text ("No space left on device [ENOSPC]")
  const cause = typeof d.error === 'string' && d.error ? `(${d.error})` : '';
  showLine(() => [t('exportNotSaved'), name, cause].filter(Boolean).join(' '), null);
}

// Why the folder could not be shown, in the interface language, with where the ZIP is:
// the host's own reason names its operation and goes to the console only.
export function revealProblem(reason, path) {
  if (/No such file|ENOENT|\bdoes not exist\b/i.test(reason)) return fillText(t('revealGone'), { path });
  const folder = path.slice(0, path.lastIndexOf('/')) || '/';
  return fillText(t('revealNoFolder'), { folder });
}

export async function revealExport() {
  const host = bridge();
  const path = savedPath;
  if (!host || !path) return;
  try {
    await host.invoke('opener', 'revealItemInDir', { path });
  } catch (err) {
    const reason = err && err.message ? err.message : String(err);
    console.warn('showing the ZIP in its folder failed:', reason);
    const saved = lineText;
    showLine(() => `${saved ? saved() + ' ' : ''}${revealProblem(reason, path)}`, path);
  }
}

export function registerExportResult() {
  window.addEventListener('velmora-download', onDownload);
}
