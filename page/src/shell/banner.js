// The storage-full banner: at most one at a time, closed only by its own button.
export const STORAGE_FULL_TEXT =
  'Storage full — your project is too large to save locally. Export your ZIP to keep a backup.';

export function showStorageWarning() {
  if (document.getElementById('storageWarning')) return;
  const bar = document.createElement('div');
  bar.id = 'storageWarning';
  bar.className = 'storage-warning';
  bar.setAttribute('role', 'alert');
  bar.append(STORAGE_FULL_TEXT);
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'storage-warning-close';
  close.textContent = '×';
  close.setAttribute('aria-label', 'Close');
  close.addEventListener('click', () => bar.remove());
  bar.append(close);
  document.body.prepend(bar);
}
