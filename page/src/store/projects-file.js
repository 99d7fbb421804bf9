// The desktop back end's projects file "Velmora/projects.json" in the per-user
// application-data folder, read and written through the host's file service.
import {
  hostInvoke, FS, FS_READ_TEXT, FS_WRITE_TEXT, FS_MKDIR, FS_EXISTS, FS_READ_BYTES, FS_WRITE_BYTES, BASE_APP_DATA,
} from './host.js';
import { parseProjectList, listJson } from './record.js';

export const PROJECTS_DIR = 'Velmora';
export const PROJECTS_FILE = 'Velmora/projects.json';
export const WRITE_FAILED = 'Failed to save projects to filesystem:';

const options = () => ({ baseDir: BASE_APP_DATA });

// Set while a projects file that could not be read as a list is not yet safe in a
// backup file; the projects file is not overwritten meanwhile. `text` is what the
// read returned, if anything.
let unsafeOriginal = null;

function backupPath() {
  return `${PROJECTS_FILE}.${Date.now()}.bak`;
}

// Copies the unreadable original beside the projects file, byte for byte where the
// host can, else as the text that was read.
async function secureOriginal() {
  if (unsafeOriginal === null) return;
  const path = backupPath();
  try {
    const bytes = await hostInvoke(FS, FS_READ_BYTES, { path: PROJECTS_FILE, options: options() });
    await hostInvoke(FS, FS_WRITE_BYTES, { path, contents: bytes, options: options() });
  } catch (e) {
    if (typeof unsafeOriginal.text !== 'string') throw e;
    await hostInvoke(FS, FS_WRITE_TEXT, { path, contents: unsafeOriginal.text, options: options() });
  }
  unsafeOriginal = null;
}

async function protectOriginal(text) {
  unsafeOriginal = { text };
  try {
    await secureOriginal();
  } catch (e) {
    console.error('Failed to back up the unreadable projects file:', e);
  }
}

async function fileExists() {
  try {
    return (await hostInvoke(FS, FS_EXISTS, { path: PROJECTS_FILE, options: options() })) === true;
  } catch {
    return false;
  }
}

// The stored list; any failure (no file, refused call, not a JSON list) gives an empty
// list. A file that is there but cannot be read as a list is first copied to a backup.
export async function readProjectsFile() {
  let text;
  try {
    text = await hostInvoke(FS, FS_READ_TEXT, { path: PROJECTS_FILE, options: options() });
  } catch {
    if (await fileExists()) await protectOriginal(undefined);
    return [];
  }
  const { ok, list } = parseProjectList(typeof text === 'string' ? text : '');
  // an empty file holds nothing worth keeping
  if (!ok && !(typeof text === 'string' && text.trim() === '')) {
    await protectOriginal(typeof text === 'string' ? text : undefined);
  }
  return list;
}

// Writes run one after another so that a newer list can never be overtaken by an older
// one; while a write is under way only the newest waiting list is written next. Each
// caller learns how the write that carried its list (or a newer one) ended.
let waiting = null; // { contents, settle: [fn] }
let writing = false;
let drained = Promise.resolve();

async function writeOnce(contents) {
  await secureOriginal();
  try {
    await hostInvoke(FS, FS_MKDIR, { path: PROJECTS_DIR, options: { ...options(), recursive: true } });
  } catch {
    // the write below tells whether the folder is usable
  }
  await hostInvoke(FS, FS_WRITE_TEXT, { path: PROJECTS_FILE, contents, options: options() });
}

async function drain() {
  try {
    while (waiting !== null) {
      const batch = waiting;
      waiting = null;
      let failure = null;
      try {
        await writeOnce(batch.contents);
      } catch (e) {
        console.error(WRITE_FAILED, e);
        failure = e ?? new Error('write failed');
      }
      for (const settle of batch.settle) settle(failure);
    }
  } finally {
    writing = false;
  }
}

// Stores the whole list as compact JSON. Resolves, never rejects, once the file holds
// this list or a newer one (with null) or the write failed (with the failure).
export function writeProjectsFile(list) {
  const contents = listJson(list);
  return new Promise((resolve) => {
    if (waiting) {
      waiting.contents = contents;
      waiting.settle.push(resolve);
    } else {
      waiting = { contents, settle: [resolve] };
    }
    if (!writing) {
      writing = true;
      drained = drain();
    }
  });
}

// Settles when every write started so far has completed or failed.
export function whenProjectsWritten() {
  return drained;
}
