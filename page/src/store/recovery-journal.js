// The recovery journal: the open course's unsaved state, written a few seconds after
// edits, so that a crash or a power cut costs at most those seconds. One journal at a
// time (one course is open), removed once the course is saved or its changes discarded.
//   desktop  Velmora/recovery/journal.json: { version, projectId, writtenAt, record };
//            the record's slides name their image (`imageFile`, beside the journal,
//            written once per image and named by its content), or give none where the
//            image is the stored project's (`fromProject`, the same slide id and CRC)
//   browser  one entry of the database "velmora-recovery", images as their values
// `read` hands back { projectId, writtenAt, record } with image values where the journal
// has the image and `fromProject` slides left for the caller to fill.
import { hostBridge } from './host.js';
import { readText, writeText, readBytes, writeBytes, removeFile, makeDir, isMissingFile } from './app-files.js';
import { imageOfBytes } from '../formats/slide-image.js';

export const JOURNAL_VERSION = 1;
export const RECOVERY_DIR = 'Velmora/recovery';
export const JOURNAL_FILE = `${RECOVERY_DIR}/journal.json`;
const IMAGES_DIR = `${RECOVERY_DIR}/images`;
const DB_NAME = 'velmora-recovery';
const STORE = 'journal';
const KEY = 'open';

const hex = (crc) => crc.toString(16).padStart(8, '0');
export const imageFileOf = (image) =>
  `${IMAGES_DIR}/${hex(image.crc)}-${image.blob.size}.${image.type === 'image/jpeg' ? 'jpg' : 'png'}`;
const isImageFile = (path) => typeof path === 'string' && /^Velmora\/recovery\/images\/[0-9a-f]{8}-\d+\.(png|jpg)$/.test(path);

// ---- desktop: files through the host -------------------------------------------------

// Image files written since start-up, and the folder made once.
const written = new Set();
let madeDir = false;

async function writeFiles({ projectId, record, isStored }) {
  const slides = [];
  for (const { image, ...slide } of record.slides) {
    if (isStored(image)) {
      slides.push({ ...slide, fromProject: true, imageCrc: image.crc });
      continue;
    }
    const path = imageFileOf(image);
    if (!written.has(path)) {
      if (!madeDir) {
        await makeDir(IMAGES_DIR);
        madeDir = true;
      }
      await writeBytes(path, new Uint8Array(await image.blob.arrayBuffer()));
      written.add(path);
    }
    slides.push({ ...slide, imageFile: path, imageCrc: image.crc });
  }
  const entry = { version: JOURNAL_VERSION, projectId, writtenAt: new Date().toISOString(), record: { ...record, slides } };
  await writeText(JOURNAL_FILE, JSON.stringify(entry));
  // images of slides removed since are not needed any more
  const named = new Set(slides.map((s) => s.imageFile));
  for (const path of [...written]) {
    if (named.has(path)) continue;
    written.delete(path);
    await removeFile(path).catch(() => {});
  }
}

async function readFiles() {
  let text;
  try {
    text = await readText(JOURNAL_FILE);
  } catch (e) {
    if (isMissingFile(e)) return null;
    throw e;
  }
  const entry = JSON.parse(text);
  if (entry?.version !== JOURNAL_VERSION || !Array.isArray(entry.record?.slides)) throw new Error('the recovery journal is of an unknown form');
  const slides = [];
  for (const { imageFile, imageCrc, ...slide } of entry.record.slides) {
    if (slide.fromProject === true) {
      slides.push({ ...slide, imageCrc });
    } else if (isImageFile(imageFile)) {
      slides.push({ ...slide, image: imageOfBytes(new Uint8Array(await readBytes(imageFile)), { crc: imageCrc }) });
      written.add(imageFile);
    } else {
      slides.push(slide);
    }
  }
  return { projectId: entry.projectId ?? null, writtenAt: entry.writtenAt, record: { ...entry.record, slides } };
}

async function removeFiles() {
  let named = [];
  try {
    const entry = JSON.parse(await readText(JOURNAL_FILE));
    named = (entry?.record?.slides ?? []).map((s) => s.imageFile).filter(isImageFile);
  } catch {
    // no journal, or one that cannot be read: its images are unknown
  }
  await removeFile(JOURNAL_FILE).catch((e) => {
    if (!isMissingFile(e)) throw e;
  });
  for (const path of new Set([...named, ...written])) await removeFile(path).catch(() => {});
  written.clear();
}

// ---- browser: a database of its own ---------------------------------------------------

let db = null;

function openDb() {
  if (db) return Promise.resolve(db);
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DB_NAME, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    request.onsuccess = () => {
      db = request.result;
      db.onversionchange = () => {
        db.close();
        db = null;
      };
      resolve(db);
    };
    request.onerror = () => reject(request.error ?? new Error('the recovery database could not be opened'));
    request.onblocked = () => reject(new Error('the recovery database is held by another tab'));
  });
}

async function inDb(mode, act) {
  const opened = await openDb();
  return new Promise((resolve, reject) => {
    const tx = opened.transaction(STORE, mode);
    const request = act(tx.objectStore(STORE));
    tx.oncomplete = () => resolve(request.result);
    tx.onabort = () => reject(tx.error ?? new Error('the recovery journal could not be written'));
    tx.onerror = () => {};
  });
}

const writeDb = ({ projectId, record }) =>
  inDb('readwrite', (store) => store.put({ version: JOURNAL_VERSION, projectId, writtenAt: new Date().toISOString(), record }, KEY));

async function readDb() {
  const entry = await inDb('readonly', (store) => store.get(KEY));
  if (!entry) return null;
  if (entry.version !== JOURNAL_VERSION) throw new Error('the recovery journal is of an unknown form');
  return { projectId: entry.projectId ?? null, writtenAt: entry.writtenAt, record: entry.record };
}

const removeDb = () => inDb('readwrite', (store) => store.delete(KEY));

// ---- the journal ----------------------------------------------------------------------

const desktop = () => hostBridge() !== null;

// Writes the journal of `record` (a project record with image values). `isStored(image)`
// tells which images the stored project `projectId` already holds (desktop only).
export function writeJournal({ projectId, record, isStored = () => false }) {
  return desktop() ? writeFiles({ projectId, record, isStored }) : writeDb({ projectId, record });
}

// The journal left by a session that ended without saving, or null.
export function readJournal() {
  return desktop() ? readFiles() : readDb();
}

export function removeJournal() {
  return desktop() ? removeFiles() : removeDb();
}
