// Recovery after a crash: the open course's unsaved state goes to the store's recovery
// journal a moment after the author's edits pause, and at the latest JOURNAL_WITHIN_MS
// after the first unsaved edit, so that a crash or a power cut loses at most that much.
// Writing is off the editing path (images already stored or journalled are not written
// again). The journal goes once the course is saved or its changes are discarded. At the
// next start a journal left behind is offered back to the author (shell/recovery-question.js).
import { state } from '../state.js';
import { getCourse, replaceCourse } from '../model/open-course.js';
import { courseFromRecord, titleOf } from '../model/course.js';
import { hasUnsavedChanges, noteChange, onChangeNoted } from '../model/changes.js';
import { readJournal, removeJournal, writeJournal } from '../store/recovery-journal.js';
import { readStoredRecord, findSummary } from '../store/saved-projects.js';
import { checkProjectRecord } from '../store/record-check.js';
import { onProjectEvent, announceProject, courseRecord } from './session.js';

export const JOURNAL_PAUSE_MS = 2000;
export const JOURNAL_WITHIN_MS = 25000;

// The images the stored project holds (its record as last opened or saved), so that the
// journal names them instead of writing them again.
let stored = { id: null, blobs: new WeakSet() };
let timer = null;
let dueBy = null;
let tail = Promise.resolve();
// A journal found at start-up stays until the author has answered for it.
let pending = null;

function noteStored(id) {
  stored = { id, blobs: new WeakSet(getCourse().slides.map((s) => s.image?.blob).filter(Boolean)) };
}

function schedule() {
  if (pending) return;
  const now = Date.now();
  dueBy ??= now + JOURNAL_WITHIN_MS;
  clearTimeout(timer);
  timer = setTimeout(journal, Math.max(0, Math.min(JOURNAL_PAUSE_MS, dueBy - now)));
}

function cancelSchedule() {
  clearTimeout(timer);
  timer = null;
  dueBy = null;
}

// The record with the title as typed (a save names an empty one "Untitled").
const journalRecord = (course) => ({ ...courseRecord(course, { id: state.currentProjectId }), title: titleOf(course) });

// Writes the journal now (one write at a time); resolves once it is written.
export function journal() {
  cancelSchedule();
  tail = tail.then(async () => {
    if (!hasUnsavedChanges() || pending) return;
    const course = getCourse();
    if (course.slides.length === 0 && titleOf(course) === '') return;
    const projectId = state.currentProjectId;
    const { blobs } = stored;
    const isStored = (image) => projectId !== null && stored.id === projectId && blobs.has(image.blob);
    try {
      await writeJournal({ projectId, record: journalRecord(course), isStored });
    } catch (e) {
      console.error('The recovery journal could not be written:', e);
    }
  });
  return tail;
}

function forget() {
  cancelSchedule();
  tail = tail.then(() => removeJournal().catch((e) => console.error('The recovery journal could not be removed:', e)));
  return tail;
}

// The author gave up the open course's changes (closing or quitting without saving).
export const discardJournal = forget;

export function initRecovery() {
  onChangeNoted(schedule);
  onProjectEvent(({ kind, id }) => {
    if (kind === 'opened' || kind === 'saved') noteStored(id);
    if (kind === 'saved' && !hasUnsavedChanges()) forget();
    else if (kind === 'saved') schedule();
    if (kind === 'closed') forget();
  });
}

// The journal a session left behind: { title, slideCount, writtenAt } to ask about, or
// null. Read once, at start-up, after the store has listed the projects.
export async function findRecovery() {
  try {
    pending = await readJournal();
  } catch (e) {
    console.error('The recovery journal could not be read:', e);
    pending = null;
  }
  if (!pending) return null;
  const { record, writtenAt } = pending;
  return { title: record.title || '', slideCount: record.slides.length, writtenAt };
}

// Fills each slide the journal left to the stored project with that project's image.
async function withStoredImages(projectId, slides) {
  if (!slides.some((s) => s.fromProject)) return { slides, missing: 0 };
  const read = projectId && findSummary(projectId) ? await readStoredRecord(projectId) : null;
  const images = new Map((read?.ok ? read.record.slides : []).map((s) => [s.id, s.image]));
  let missing = 0;
  const filled = [];
  for (const { fromProject, imageCrc, ...slide } of slides) {
    if (!fromProject) {
      filled.push(slide);
      continue;
    }
    const image = images.get(slide.id);
    if (image && image.crc === imageCrc) filled.push({ ...slide, image });
    else missing += 1;
  }
  return { slides: filled, missing };
}

// Opens the journal's course in the editor with its changes unsaved. Resolves with
// { ok, missing } (slides whose image could not be found are left out) or { ok: false,
// problem } when the journal cannot make a course; the journal is kept then.
export async function recover() {
  const found = pending;
  if (!found) return { ok: false, problem: 'nothing to recover' };
  const { slides, missing } = await withStoredImages(found.projectId, found.record.slides);
  const checked = checkProjectRecord({ ...found.record, id: found.projectId ?? 'recovered', slides });
  if (!checked.ok) return { ok: false, problem: checked.problem };
  pending = null;
  const storedId = found.projectId && findSummary(found.projectId) ? found.projectId : null;
  const course = courseFromRecord({ ...checked.record, title: found.record.title }, getCourse().slideIdCounter);
  if (storedId) {
    state.currentProjectId = storedId;
    replaceCourse(course);
    announceProject('opened', { id: storedId });
  } else {
    state.currentProjectId = null;
    announceProject('new');
    replaceCourse(course);
  }
  // the stored project holds the images taken from it, not those of the journal
  const fromProject = new Set(found.record.slides.filter((s) => s.fromProject).map((s) => s.id));
  stored = { id: storedId, blobs: new WeakSet(course.slides.filter((s) => fromProject.has(s.id)).map((s) => s.image.blob)) };
  noteChange();
  return { ok: true, missing };
}

// The author does not want the journal's course back.
export function declineRecovery() {
  pending = null;
  return forget();
}
