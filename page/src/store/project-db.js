// The browser back end: the browser's IndexedDB database "velmora", with the project
// summaries in one object store and the whole records in another, both keyed by project
// id; a record's slide images are kept as their values, Blobs included, which a read of
// the record hands over without their bytes (records of earlier forms are read by
// slide-images.js). A save or a deletion changes both in one transaction. A project list
// kept in local storage ("velmora_projects") by earlier versions is moved into the
// database once and removed from local storage only when the move has succeeded.
import { parseProjectList } from './record.js';
import { planMigration } from './migration-plan.js';
import { listEntries, nextPlace, byPlace } from './summary.js';
import { textForm } from './slide-images.js';

export const DB_NAME = 'velmora';
export const DB_VERSION = 1;
export const SUMMARIES = 'summaries';
export const RECORDS = 'records';
export const LEGACY_KEY = 'velmora_projects';

let db = null;
let tail = Promise.resolve(null);

function openDatabase() {
  return new Promise((resolve, reject) => {
    let request;
    try {
      request = indexedDB.open(DB_NAME, DB_VERSION);
    } catch (e) {
      reject(e);
      return;
    }
    request.onupgradeneeded = () => {
      const created = request.result;
      if (!created.objectStoreNames.contains(SUMMARIES)) created.createObjectStore(SUMMARIES, { keyPath: 'id' });
      if (!created.objectStoreNames.contains(RECORDS)) created.createObjectStore(RECORDS, { keyPath: 'id' });
    };
    request.onsuccess = () => {
      const opened = request.result;
      // another tab upgrading the database gets it
      opened.onversionchange = () => opened.close();
      resolve(opened);
    };
    request.onerror = () => reject(request.error ?? new Error('the project database could not be opened'));
    request.onblocked = () => reject(new Error('the project database is held by another tab'));
  });
}

// Runs `body(summaries, records, setResult, guard)` in one transaction over both stores;
// request handlers made inside go through `guard`, so that what they throw aborts the
// transaction with that failure. Resolves with the result once the transaction has
// committed; rejects with the failure (a quota error included) once it was aborted.
function transact(mode, body) {
  return new Promise((resolve, reject) => {
    if (!db) {
      reject(new Error('the project database is not open'));
      return;
    }
    let tx;
    try {
      tx = db.transaction([SUMMARIES, RECORDS], mode);
    } catch (e) {
      reject(e);
      return;
    }
    let result;
    let thrown = null;
    tx.oncomplete = () => resolve(result);
    tx.onabort = () => reject(thrown ?? tx.error ?? new Error('the project database refused the change'));
    const fail = (e) => {
      thrown = thrown ?? e;
      try {
        tx.abort();
      } catch {
        // already finished
      }
    };
    const guard = (fn) => (...args) => {
      try {
        fn(...args);
      } catch (e) {
        fail(e);
      }
    };
    guard(body)(tx.objectStore(SUMMARIES), tx.objectStore(RECORDS), (value) => { result = value; }, guard);
  });
}

function getAll(store, set) {
  const request = store.getAll();
  request.onsuccess = () => set(request.result);
}

// The local-storage list of earlier versions, moved over in one transaction with the
// same id rules as the desktop migration. Projects already in the database (a move cut
// short after its commit) are left as they are there.
async function moveLegacyList() {
  let text;
  try {
    text = localStorage.getItem(LEGACY_KEY);
  } catch {
    return;
  }
  if (text === null) return;
  const { ok, list } = parseProjectList(text);
  if (!ok) {
    console.error(`The stored project list "${LEGACY_KEY}" is not a list; it is left in local storage as it is.`);
    return;
  }
  const plan = planMigration(list);
  await transact('readwrite', (summaries, records, _set, guard) => {
    const request = summaries.getAll();
    request.onsuccess = guard(() => {
      const held = new Set(request.result.map((s) => s.id));
      const first = nextPlace(request.result);
      for (const { record, summary } of plan) {
        if (held.has(record.id)) continue;
        records.put(record);
        summaries.put({ ...summary, place: first + summary.place });
      }
    });
  });
  localStorage.removeItem(LEGACY_KEY);
}

// Start-up: opens the database, moves an earlier local-storage list over, and reads the
// summaries in list order. A failed move is logged (and, when the quota is reached,
// rethrown for the storage-full banner) after the summaries already stored are read.
export async function openProjectDb() {
  db = await openDatabase();
  let moveFailure = null;
  try {
    await moveLegacyList();
  } catch (e) {
    console.error('Moving the projects from local storage into the database failed; they stay in local storage:', e);
    moveFailure = e;
  }
  const stored = await transact('readonly', (summaries, _records, set) => getAll(summaries, set));
  const { summaries, problems } = listEntries(stored);
  return { summaries: summaries.sort(byPlace), problems, failure: moveFailure };
}

export async function missingProjectRecords(ids) {
  const keys = await transact('readonly', (_summaries, records, set) => {
    const request = records.getAllKeys();
    request.onsuccess = () => set(request.result);
  });
  const held = new Set(keys);
  return ids.filter((id) => !held.has(id));
}

export async function readProjectRecord(id) {
  const record = await transact('readonly', (_summaries, records, set) => {
    const request = records.get(id);
    request.onsuccess = () => set(request.result);
  });
  if (record === null || typeof record !== 'object') throw new Error('the project is missing from the browser storage');
  return record;
}

function enqueue(task) {
  const run = tail.then(task).then(() => null, (e) => {
    console.error('Failed to save projects in the browser storage:', e);
    return e ?? new Error('storage failed');
  });
  tail = run;
  return run;
}

// Resolves, never rejects, with null once stored or with the failure. A browser that
// cannot keep Blobs in its database gets the images as text, made before a second
// transaction (a transaction does not wait for work between its requests).
export function writeProjectRecord(record, summary) {
  const put = (stored) => transact('readwrite', (summaries, records) => {
    records.put(stored);
    summaries.put(summary);
  });
  return enqueue(() => put(record).catch(async (e) => {
    if (e?.name !== 'DataCloneError') throw e;
    return put(await textForm(record));
  }));
}

export function removeProjectRecord(id) {
  return enqueue(() => transact('readwrite', (summaries, records) => {
    summaries.delete(id);
    records.delete(id);
  }));
}

export const dbBackend = {
  listSummaries: openProjectDb,
  findMissing: missingProjectRecords,
  readRecord: readProjectRecord,
  writeRecord: writeProjectRecord,
  removeRecord: removeProjectRecord,
  whenWritten: () => tail.then(() => undefined),
};
