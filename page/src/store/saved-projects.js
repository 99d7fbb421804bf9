// The saved-projects list and its two back ends: the projects file inside the desktop
// host (kept in a cache once read), the browser's local storage elsewhere.
import { hostBridge } from './host.js';
import { readProjectsFile, writeProjectsFile, whenProjectsWritten } from './projects-file.js';

export { whenProjectsWritten };
import { parseProjectList } from './record.js';
import { showStorageWarning } from '../shell/banner.js';

export const STORAGE_KEY = 'velmora_projects';

let inDesktopHost = false;
let projectsCache = null; // null until the start-up read has completed
let startupRead = null;

export function isDesktopHost() {
  return inDesktopHost;
}

// Start-up: choose the back end; inside the desktop host start reading the projects
// file. The returned promise settles when the cache is filled (at once in a browser).
export function startStore() {
  inDesktopHost = hostBridge() !== null;
  if (!inDesktopHost) {
    startupRead = Promise.resolve(false);
    return startupRead;
  }
  startupRead = readProjectsFile().then((list) => {
    projectsCache = list;
    return true;
  });
  return startupRead;
}

// A promise form of whenStoreReady, for tests and benchmarks.
export function storeReady() {
  return new Promise((resolve) => whenStoreReady(resolve));
}

function ready() {
  return !inDesktopHost || projectsCache !== null;
}

// Runs fn once the stored list is known: at once in a browser or after the start-up
// read, otherwise when that read completes. Changing the list before then would
// overwrite every project in the file with the short local-storage fallback.
export function whenStoreReady(fn) {
  if (ready() || !startupRead) fn();
  else startupRead.then(fn);
}

function readLocal() {
  try {
    return parseProjectList(localStorage.getItem(STORAGE_KEY) ?? '').list;
  } catch {
    return [];
  }
}

export function getSavedProjects() {
  if (inDesktopHost && projectsCache !== null) return projectsCache;
  return readLocal();
}

function isQuotaError(e) {
  return Boolean(e) && (e.name === 'QuotaExceededError' || e.code === 22);
}

// Stores the list. Resolves, never rejects, with null once it is stored, or with the
// failure: the host's rejection, or the browser's quota error (the storage-full banner
// is shown then).
export function setSavedProjects(list) {
  if (inDesktopHost) {
    projectsCache = list;
    return writeProjectsFile(list);
  }
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify(list));
    return Promise.resolve(null);
  } catch (e) {
    if (isQuotaError(e)) showStorageWarning();
    return Promise.resolve(e ?? new Error('storage failed'));
  }
}
