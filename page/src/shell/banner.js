// The storage-full banner: at most one at a time, closed only by its own button. Its
// text is marked, so that it follows a language switch.
import { t } from '../i18n/i18n.js';
import { bus } from '../model/bus.js';

export function showStorageWarning() {
  if (document.getElementById('storageWarning')) return;
  const bar = document.createElement('div');
  bar.id = 'storageWarning';
  bar.className = 'storage-warning';
  bar.setAttribute('role', 'alert');
  const text = document.createElement('span');
  text.dataset.i18n = 'storageFull';
  text.textContent = t('storageFull');
  bar.append(text);
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'storage-warning-close';
  close.textContent = '×';
  close.setAttribute('aria-label', t('close'));
  close.addEventListener('click', () => bar.remove());
  bar.append(close);
  document.body.prepend(bar);
}

// Shown when the store finds the browser's storage full.
export function installStorageBanner() {
  bus.on('storage', ({ kind }) => { if (kind === 'full') showStorageWarning(); });
}
