// The project session: the one open project and the operations on it — start a new
// one, open a stored one, save, delete — told to the rest of the page as "project"
// events on the bus, which the shell (views), the dashboard and step 5 follow:
//   { kind: 'listed' }        the store has read the list of projects
//   { kind: 'listChanged' }   a project was added, changed, damaged or deleted
//   { kind: 'new' }           an empty course, bound to no record, is to be edited
//   { kind: 'opened', id }    a stored project is open in the editor
//   { kind: 'saved', id }     the open course is stored
//   { kind: 'saveFailed', error } a save failed; the course stays open
//   { kind: 'closed' }        the open project is closed; the dashboard is shown
// The storage itself (back ends, summaries, migration, the record check) is the store's.
import { showMessage } from '../dom.js';
import { state } from '../state.js';
import { t } from '../i18n/i18n.js';
import { bus } from '../model/bus.js';
import { getCourse, replaceCourse } from '../model/open-course.js';
import { courseFromRecord, subtitleOf, titleOf } from '../model/course.js';
import { changeMark, markSaved } from '../model/changes.js';
import {
  startStore, storeReady, storeRecord, readStoredRecord, deleteStoredProject, findSummary, onSavedProjectsChange,
} from '../store/saved-projects.js';
import { checkProjectRecord } from '../store/record-check.js';
import { buildProjectRecord, hasMp4Hotspot, newProjectId } from '../store/record.js';
import { generateThumbnail } from '../store/thumbnail.js';

export const PROJECT_NOT_FOUND = 'Project not found.';
export const MP4_REMINDER =
  'Note: This project has MP4 video hotspots. The video files could not be saved locally — you will need to re-select them in the hotspot editor.';
export const MP4_REMINDER_DELAY_MS = 500;

const announce = (kind, detail = {}) => bus.emit('project', { kind, ...detail });
// for the recovery of an unsaved course, which opens it as an open or a new one would
export const announceProject = announce;
export const onProjectEvent = (fn) => bus.on('project', fn);

// Start-up step 5: choose the back end and read the list of projects; the dashboard
// shows its loading state until then and is drawn again once the list is known, and
// whenever the store finds a change of its own (a damaged project).
export function initSession() {
  onSavedProjectsChange(() => announce('listChanged'));
  startStore().then(() => {
    announce('listed');
    // for the benchmarks: when the dashboard first lists the stored projects
    performance.mark?.('velmora-dashboard-listed');
  });
}

// The thumbnail depends only on the first slide's image: the last one made or opened
// is reused while that image (its Blob) is unchanged, sparing a decode on every save.
let knownThumbnail = { blob: null, thumbnail: null };

// Saves the open course as a Project record. Resolves, never rejects, with
// { ok, error }: ok once the record is stored (in the projects file inside the desktop
// host, only when the host confirmed the write); otherwise `error` is the failure, which
// is shown to the author while the course stays open. An empty course stores nothing and
// counts as saved. A request while a save is under way waits for that save and shares
// its outcome. The callback, if any, gets the same result.
let currentSave = null;

export function saveProject(callback) {
  const result = currentSave ?? (currentSave = runSave().finally(() => {
    currentSave = null;
  }));
  if (typeof callback === 'function') result.then(callback);
  return result;
}

async function runSave() {
  state.savingInProgress = true;
  try {
    const mark = changeMark();
    const course = getCourse();
    const title = titleOf(course);
    if (course.slides.length === 0 && title === '') {
      markSaved(mark);
      return { ok: true, error: null };
    }
    if (!state.currentProjectId) state.currentProjectId = newProjectId(Date.now());
    const record = courseRecord(course, { id: state.currentProjectId, thumbnail: await thumbnailOfFirstSlide(course) });
    record.updatedAt = new Date().toISOString();
    const error = await storeRecord(record);
    if (error) {
      announce('saveFailed', { error });
      return { ok: false, error };
    }
    markSaved(mark);
    announce('saved', { id: record.id });
    return { ok: true, error: null };
  } catch (e) {
    console.error('Saving the project failed:', e);
    announce('saveFailed', { error: e });
    return { ok: false, error: e };
  } finally {
    state.savingInProgress = false;
  }
}

// The Project record of `course` (its images as the values they are; `updatedAt` empty).
export function courseRecord(course, { id, thumbnail = null }) {
  return buildProjectRecord({
    id,
    title: titleOf(course),
    subtitle: subtitleOf(course),
    slides: course.slides,
    hotspots: course.hotspots,
    transcripts: course.transcripts,
    selectedAnimation: course.transition,
    updatedAt: null,
    thumbnail,
    hasMp4Warning: hasMp4Hotspot(course.hotspots),
    exportSettings: course.exportSettings,
  });
}

async function thumbnailOfFirstSlide(course) {
  const blob = course.slides[0]?.image?.blob;
  if (!blob) return null;
  if (blob === knownThumbnail.blob) return knownThumbnail.thumbnail;
  const thumbnail = await generateThumbnail(course.slides[0].image);
  knownThumbnail = { blob, thumbnail };
  return thumbnail;
}

// Opens a stored project from its dashboard card: reads its record, then fills the
// editor. The editor works on copies, so edits reach the stored project only through a
// later save. Of two opens in quick succession only the later one fills the editor.
let openRequest = 0;

export async function loadProject(id) {
  const request = ++openRequest;
  await storeReady();
  const read = findSummary(id) ? await readStoredRecord(id) : null;
  if (request !== openRequest) return;
  if (!read) {
    showMessage(PROJECT_NOT_FOUND);
    return;
  }
  if (!read.ok) {
    console.error('Refused a damaged project:', read.problem);
    announce('listChanged');
    showMessage(`${t('projectDamaged')} (${read.problem})`);
    return;
  }
  const checked = checkProjectRecord(read.record);
  if (!checked.ok) {
    console.error('Refused a damaged project:', checked.problem);
    showMessage(`${t('projectDamaged')} (${checked.problem})`);
    return;
  }
  const { record } = checked;
  state.currentProjectId = record.id;
  // The open course becomes the record's; its views draw themselves from it.
  replaceCourse(courseFromRecord(record, getCourse().slideIdCounter));
  if (record.hasMp4Warning === true) {
    setTimeout(() => showMessage(MP4_REMINDER), MP4_REMINDER_DELAY_MS);
  }
  markSaved();
  announce('opened', { id: record.id });
  // the stored thumbnail is of the stored first slide
  const first = getCourse().slides[0];
  if (first?.image && typeof record.thumbnail === 'string') knownThumbnail = { blob: first.image.blob, thumbnail: record.thumbnail };
  // for the benchmarks: the grid is drawn from the small images
  performance.mark?.('velmora-project-shown');
}

// New Project on the dashboard: an empty editor at step 1, bound to no record.
export function newProject() {
  openRequest += 1;
  state.currentProjectId = null;
  announce('new');
  markSaved();
}

// Closes the open project without saving: the dashboard is shown.
export function closeProject() {
  openRequest += 1;
  state.currentProjectId = null;
  announce('closed');
  markSaved();
}

// Removes a stored project; the dashboard drops its card at once (it comes back if the
// store refuses). The open project, when it is the one removed, is closed.
export async function deleteProject(id) {
  if (state.currentProjectId !== null && String(id) === String(state.currentProjectId)) closeProject();
  const removing = deleteStoredProject(id);
  announce('listChanged');
  await removing;
}

export const projectTitle = (id) => findSummary(id)?.title;
