// Project operations: save the open course, open a stored project, start a new one,
// and the delete dialog. The list itself lives in saved-projects.js.
import { $, showMessage } from '../dom.js';
import { state } from '../state.js';
import { t } from '../i18n/i18n.js';
import {
  showDashboard, showEditor, resetAllState, courseTitle, openModal, closeModal, showFirstStep,
} from '../shell/shell.js';
import { renderDashboard, setDashboardActions } from '../dashboard/dashboard.js';
import { getCourse, replaceCourse, courseEpoch } from '../model/open-course.js';
import { courseFromRecord, subtitleOf, slideById } from '../model/course.js';
import {
  startStore, storeReady, storeRecord, readStoredRecord, deleteStoredProject, findSummary, onSavedProjectsChange,
} from './saved-projects.js';
import { checkProjectRecord } from './record-check.js';
import { showSaveFailure, hideSaveFailure } from './save-failure.js';
import { changeMark, markSaved } from '../model/changes.js';
import { buildProjectRecord, hasMp4Hotspot, newProjectId } from './record.js';
import { generateThumbnail } from './thumbnail.js';
import { readExportSettings, applyExportSettings } from '../export/settings.js';
import { loadLateImages, whenSlideImages } from './late-images.js';

export const PROJECT_NOT_FOUND = 'Project not found.';
export const MP4_REMINDER =
  'Note: This project has MP4 video hotspots. The video files could not be saved locally — you will need to re-select them in the hotspot editor.';
export const MP4_REMINDER_DELAY_MS = 500;

// Start-up step 5: choose the back end and read the list of projects; the dashboard
// shows its loading state until then and is drawn again once the list is known, and
// whenever the store finds a change of its own (a damaged project).
export function initStore() {
  setDashboardActions({ create: newProject, open: loadProject, remove: confirmDeleteProject });
  onSavedProjectsChange(renderDashboard);
  startStore().then(() => {
    renderDashboard();
    // for the benchmarks: when the dashboard first lists the stored projects
    performance.mark?.('velmora-dashboard-listed');
  });
}

// The thumbnail depends only on the first slide's image: the last one made or opened
// is reused while that image is unchanged, sparing a decode on every save.
let knownThumbnail = { dataUrl: null, thumbnail: null };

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
    // an opened project's full images first: a record without them would lose them
    await whenSlideImages();
    const mark = changeMark();
    const course = getCourse();
    const title = courseTitle();
    if (course.slides.length === 0 && title === '') {
      markSaved(mark);
      return { ok: true, error: null };
    }
    if (!state.currentProjectId) state.currentProjectId = newProjectId(Date.now());
    const exportSettings = readExportSettings();
    const record = buildProjectRecord({
      id: state.currentProjectId,
      title,
      subtitle: subtitleOf(course),
      slides: course.slides,
      hotspots: course.hotspots,
      transcripts: course.transcripts,
      selectedAnimation: course.transition,
      updatedAt: null,
      thumbnail: await thumbnailOfFirstSlide(course),
      hasMp4Warning: hasMp4Hotspot(course.hotspots),
      exportSettings,
    });
    record.updatedAt = new Date().toISOString();
    const error = await storeRecord(record);
    if (error) {
      showSaveFailure(error);
      return { ok: false, error };
    }
    markSaved(mark);
    hideSaveFailure();
    return { ok: true, error: null };
  } catch (e) {
    console.error('Saving the project failed:', e);
    showSaveFailure(e);
    return { ok: false, error: e };
  } finally {
    state.savingInProgress = false;
  }
}

function thumbnailOfFirstSlide(course) {
  const first = course.slides[0];
  if (!first || !first.dataUrl) return Promise.resolve(null);
  if (first.dataUrl === knownThumbnail.dataUrl) return Promise.resolve(knownThumbnail.thumbnail);
  return new Promise((resolve) => {
    generateThumbnail(first.dataUrl, (thumbnail) => {
      knownThumbnail = { dataUrl: first.dataUrl, thumbnail };
      resolve(thumbnail);
    });
  });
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
    renderDashboard();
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
  const epoch = courseEpoch();
  applyExportSettings(record.exportSettings, record.id);
  showFirstStep();

  if (record.hasMp4Warning === true) {
    setTimeout(() => showMessage(MP4_REMINDER), MP4_REMINDER_DELAY_MS);
  }
  markSaved();
  showEditor();
  // for the benchmarks: the grid is drawn from the small images; the full ones follow
  performance.mark?.('velmora-project-shown');
  // not awaited: the editor is in use meanwhile
  followLateImages(record, () => request === openRequest && epoch === courseEpoch());
}

// The full images of a project whose store handed them over as Blobs (none to wait for
// otherwise); then the stored thumbnail is known to be of the first slide's image. An
// image that cannot be read makes the project damaged: the editor closes it unsaved, as it refuses one whose
// record is damaged, and the stored project stays as it is.
async function followLateImages(record, stillOpen) {
  try {
    await loadLateImages(record.slides);
  } catch (e) {
    if (!stillOpen()) return;
    console.error('Refused a damaged project:', e);
    openRequest += 1;
    resetAllState();
    state.currentProjectId = null;
    markSaved();
    showDashboard();
    showMessage(`${t('projectDamaged')} (${e.message})`);
    return;
  }
  // the stored thumbnail is of the stored first slide
  const first = slideById(getCourse(), record.slides[0]?.id);
  if (stillOpen() && first?.dataUrl && typeof record.thumbnail === 'string') {
    knownThumbnail = { dataUrl: first.dataUrl, thumbnail: record.thumbnail };
  }
}

// New Project on the dashboard: an empty editor at step 1, bound to no record.
export function newProject() {
  openRequest += 1;
  resetAllState();
  state.currentProjectId = null;
  markSaved();
  showEditor();
}

// Removes a stored project; the dashboard drops its card at once (it comes back if the
// store refuses).
export async function deleteProject(id) {
  const removing = deleteStoredProject(id);
  renderDashboard();
  await removing;
}

// The dialog names the project it acts on.
function openDeleteDialog(title) {
  $('deleteProjectText').textContent = t('deleteConfirmNamed').replace('{title}', () => title || 'Untitled');
  openModal('deleteProjectModal');
}

// Trash button of a dashboard card.
export function confirmDeleteProject(id) {
  state.pendingDeleteProjectId = id;
  openDeleteDialog(findSummary(id)?.title);
}

// Delete in the steps bar: acts on the open project.
export function confirmDeleteCurrentProject() {
  state.pendingDeleteProjectId = null;
  openDeleteDialog(courseTitle());
}

export function closeDeleteModal() {
  closeModal('deleteProjectModal');
  state.pendingDeleteProjectId = null;
}

export function executeDeleteCurrentProject() {
  closeModal('deleteProjectModal');
  const pending = state.pendingDeleteProjectId;
  if (pending !== null && pending !== undefined) {
    if (state.currentProjectId !== null && String(pending) === String(state.currentProjectId)) {
      state.currentProjectId = null;
      resetAllState();
    }
    deleteProject(pending);
    state.pendingDeleteProjectId = null;
    renderDashboard();
    return;
  }
  if (state.currentProjectId) {
    const id = state.currentProjectId;
    state.currentProjectId = null;
    deleteProject(id);
    resetAllState();
    showDashboard();
  }
}
