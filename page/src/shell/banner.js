// Banners at the top of the page that tell the author something went wrong: each is one
// bar with a line of text and a close button, at most one of a kind at a time.
import { t } from '../i18n/i18n.js';
import { bus } from '../model/bus.js';

// The text element of the banner `id`, made first (with the classes `kind`, `kind-text`
// and `kind-close`) when it is not shown yet.
export function bannerText(id, kind) {
  const shown = document.getElementById(id);
  if (shown) return shown.querySelector(`.${kind}-text`);
  const bar = document.createElement('div');
  bar.id = id;
  bar.className = kind;
  bar.setAttribute('role', 'alert');
  const text = document.createElement('span');
  text.className = `${kind}-text`;
  const close = document.createElement('button');
  close.type = 'button';
  close.className = `${kind}-close`;
  close.textContent = '×';
  close.setAttribute('aria-label', t('close'));
  close.dataset.i18nAriaLabel = 'close';
  close.addEventListener('click', () => bar.remove());
  bar.append(text, close);
  document.body.prepend(bar);
  return text;
}

// The storage-full banner, closed only by its own button. Its text is marked, so that it
// follows a language switch.
export function showStorageWarning() {
  const text = bannerText('storageWarning', 'storage-warning');
  text.dataset.i18n = 'storageFull';
  text.textContent = t('storageFull');
}

// Shown when the store finds the browser's storage full.
export function installStorageBanner() {
  bus.on('storage', ({ kind }) => { if (kind === 'full') showStorageWarning(); });
}
