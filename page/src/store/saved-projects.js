// The saved projects as the page sees them: the list of summaries the dashboard draws,
// and whole records read and written one at a time. Two back ends keep them with the
// same operations (listSummaries, findMissing, readRecord, writeRecord, removeRecord,
// whenWritten): files through the host inside the desktop host (project-files.js), the
// browser's IndexedDB elsewhere (project-db.js).
import { hostBridge } from './host.js';
import { fileBackend } from './project-files.js';
import { dbBackend } from './project-db.js';
import { settleSave, placeSummary, withoutSummary, isProjectId, byPlace } from './summary.js';
import { bus } from '../model/bus.js';
import { readSlideImages } from './slide-images.js';

let inDesktopHost = false;
let backend = null;
let summaries = null; // null until the start-up read has completed
// Why a listed project cannot be opened, by id: a summary in the wrong shape, a record
// that is missing or does not parse.
const problems = new Map();
let startupRead = null;
const listeners = new Set();

export function isDesktopHost() {
  return inDesktopHost;
}

// Called whenever the list changes without the page asking (a damaged project found
// after start-up, a deletion that failed).
export function onSavedProjectsChange(fn) {
  listeners.add(fn);
}

function changed() {
  listeners.forEach((fn) => fn());
}

export function isQuotaError(error) {
  return Boolean(error) && (error.name === 'QuotaExceededError' || error.code === 22);
}

// The browser's storage is full: the page tells the author (a "storage" event).
function noteQuota(error) {
  if (isQuotaError(error)) bus.emit('storage', { kind: 'full' });
}

// Projects whose record is not there are marked once the list is shown.
async function findMissing() {
  const ids = summaries.filter((s) => !problems.has(s.id) && isProjectId(s.id)).map((s) => s.id);
  if (ids.length === 0) return;
  const missing = await backend.findMissing(ids);
  missing.forEach((id) => problems.set(id, 'the project file is missing'));
  if (missing.length > 0) changed();
}

// Start-up: choose the back end and read the summaries. The returned promise settles
// (with true) once they are known.
export function startStore() {
  inDesktopHost = hostBridge() !== null;
  backend = inDesktopHost ? fileBackend : dbBackend;
  startupRead = backend.listSummaries().then((read) => {
    summaries = read.summaries;
    read.problems.forEach((problem, id) => problems.set(id, problem));
    if (read.failure) noteQuota(read.failure);
  }, (e) => {
    console.error('The saved projects could not be read:', e);
    summaries = [];
  }).then(() => {
    findMissing().catch((e) => console.error('Checking the saved projects failed:', e));
    return true;
  });
  return startupRead;
}

export function isStoreLoaded() {
  return summaries !== null;
}

export function storeReady() {
  return startupRead ?? Promise.resolve(true);
}

// The summaries in list order (order of first saving); empty until read.
export function getSavedProjects() {
  return summaries ?? [];
}

export function findSummary(id) {
  return getSavedProjects().find((s) => String(s.id) === String(id)) ?? null;
}

export function projectProblem(id) {
  return problems.get(String(id)) ?? null;
}

// Stores a record built from the open course: its createdAt and place come from the
// listed project of its id, if any. Resolves, never rejects, with null once stored, or
// with the failure (the storage-full banner is shown for the browser's quota error).
export async function storeRecord(record) {
  await storeReady();
  const { record: settled, summary } = settleSave(getSavedProjects(), record, new Date().toISOString());
  const error = await backend.writeRecord(settled, summary);
  if (error) {
    noteQuota(error);
    return error;
  }
  summaries = placeSummary(getSavedProjects(), summary);
  problems.delete(summary.id);
  return null;
}

// { ok: true, record } or { ok: false, problem }; a failed read marks the project
// damaged.
export async function readStoredRecord(id) {
  if (!isStoreLoaded()) await storeReady();
  const known = projectProblem(id);
  if (known) return { ok: false, problem: known };
  try {
    // the slides' images become values, whichever form the back end kept them in
    return { ok: true, record: await readSlideImages(await backend.readRecord(id)) };
  } catch (e) {
    const problem = e && typeof e === 'object' && 'message' in e ? e.message : String(e);
    problems.set(String(id), problem);
    return { ok: false, problem };
  }
}

// Removes a project. The list drops it at once; if the back end refuses, it comes back
// in its place. Resolves with null or the failure.
export async function deleteStoredProject(id) {
  if (!isStoreLoaded()) await storeReady();
  const removed = findSummary(id);
  summaries = withoutSummary(getSavedProjects(), id);
  const error = await backend.removeRecord(id);
  if (!error) {
    problems.delete(String(id));
    return null;
  }
  if (removed) {
    summaries = placeSummary(getSavedProjects(), removed).sort(byPlace);
    changed();
  }
  return error;
}

// Settles when every write started so far has completed or failed.
export function whenProjectsWritten() {
  return backend ? backend.whenWritten() : Promise.resolve();
}
