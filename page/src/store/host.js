// The page's one way to the desktop host: the bridge object the host places in the
// page before its scripts run. Absent in an ordinary browser.
export function hostBridge() {
  return typeof globalThis.__HOST_BRIDGE__ === 'object' && globalThis.__HOST_BRIDGE__ !== null
    ? globalThis.__HOST_BRIDGE__
    : null;
}

// Calls a host operation; resolves with its result, rejects with the host's reason.
export function hostInvoke(service, operation, args = {}) {
  const bridge = hostBridge();
  if (!bridge) return Promise.reject(new Error('no host bridge'));
  try {
    return Promise.resolve(bridge.invoke(service, operation, args));
  } catch (e) {
    return Promise.reject(e);
  }
}

// The host's file service and the base-directory code of the per-user
// application-data folder, where the projects file lives.
export const FS = 'fs';
export const FS_READ_TEXT = 'readTextFile';
export const FS_WRITE_TEXT = 'writeTextFile';
export const FS_MKDIR = 'mkdir';
export const FS_EXISTS = 'exists';
export const FS_REMOVE = 'remove';
export const FS_READ_BYTES = 'readFile';
export const FS_WRITE_BYTES = 'writeFile';
export const BASE_APP_DATA = 14;
// The base-directory code of the files opened with Velmora (its command line): read by
// the absolute path the host gave the page.
export const BASE_OPENED = 24;
