// Files opened with the desktop program (named on its command line, or handed over by a
// second start) come in as a drop would: read whole through the host's file service,
// then imported in their order. A file the host cannot give is named with the reason.
import { hostInvoke, FS, FS_READ_BYTES, BASE_OPENED } from '../store/host.js';
import { fillText } from '../model/pdf-text.js';
import { t } from '../i18n/i18n.js';
import { handleFiles } from './files.js';
import { showNotice, clearImportMessages } from './progress.js';

// The media type a file of this name is imported as; empty for any other name, which
// the import then names as a kind it does not take.
const TYPES = { pdf: 'application/pdf', png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg' };
export const typeOfName = (name) => TYPES[/\.([^./]+)$/.exec(name)?.[1]?.toLowerCase()] ?? '';

const reasonOf = (e) => String(e?.message ?? e ?? '').trim() || 'unknown failure';

// `list` is what the host hands the page: [{ path, name }] or { name, error } for a file
// it cannot give. Resolves once every file is in or refused.
export async function importOpenedFiles(list, read = (path) => hostInvoke(FS, FS_READ_BYTES, {
  path, options: { baseDir: BASE_OPENED },
})) {
  const entries = Array.isArray(list) ? list : [];
  const files = [];
  const unread = [];
  for (const entry of entries) {
    const name = String(entry?.name ?? '');
    if (typeof entry?.path !== 'string') {
      unread.push({ file: name, reason: String(entry?.error ?? 'no path was given') });
      continue;
    }
    try {
      files.push(new File([await read(entry.path)], name, { type: typeOfName(name) }));
    } catch (e) {
      unread.push({ file: name, reason: reasonOf(e) });
    }
  }
  clearImportMessages();
  const imported = handleFiles(files);
  for (const values of unread) showNotice(() => fillText(t('importOpenedUnreadable'), values));
  return imported;
}
