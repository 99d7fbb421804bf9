// Files in the per-user application-data folder, through the host's file service. Paths
// are relative to that folder.
import {
  hostInvoke, FS, FS_READ_TEXT, FS_WRITE_TEXT, FS_MKDIR, FS_EXISTS, FS_REMOVE, FS_READ_BYTES, FS_WRITE_BYTES,
  BASE_APP_DATA,
} from './host.js';

const options = (extra = {}) => ({ baseDir: BASE_APP_DATA, ...extra });

export const readText = (path) => hostInvoke(FS, FS_READ_TEXT, { path, options: options() });

// Replaces the file at once: the host writes a temporary file and renames it.
export const writeText = (path, contents) => hostInvoke(FS, FS_WRITE_TEXT, { path, contents, options: options() });

export const readBytes = (path) => hostInvoke(FS, FS_READ_BYTES, { path, options: options() });

export const writeBytes = (path, contents) => hostInvoke(FS, FS_WRITE_BYTES, { path, contents, options: options() });

export const removeFile = (path) => hostInvoke(FS, FS_REMOVE, { path, options: options() });

// Makes the folder and any missing parent. A failure is left to the write that follows
// to tell.
export async function makeDir(path) {
  try {
    await hostInvoke(FS, FS_MKDIR, { path, options: options({ recursive: true }) });
  } catch {
    // the next write tells whether the folder is usable
  }
}

export async function fileExists(path) {
  try {
    return (await hostInvoke(FS, FS_EXISTS, { path, options: options() })) === true;
  } catch {
    return false;
  }
}

export function failureText(e) {
  return e && typeof e === 'object' && 'message' in e ? String(e.message) : String(e ?? '');
}

export function isMissingFile(e) {
  return /\[ENOENT\]|No such file or directory/.test(failureText(e));
}
