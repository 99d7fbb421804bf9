// Project operations: save the open course, open a stored project, start a new one,
// and the delete dialog. The list itself lives in saved-projects.js.
import { $, showMessage } from '../dom.js';
import { state } from '../state.js';
import { t } from '../i18n/i18n.js';
import {
  showDashboard, showEditor, resetAllState, courseTitle, openModal, closeModal, showFirstStep,
} from '../shell/shell.js';
import { renderDashboard } from '../dashboard/dashboard.js';
import { getCourse, replaceCourse } from '../model/open-course.js';
import { courseFromRecord, subtitleOf } from '../model/course.js';
import {
  startStore, whenStoreReady, storeReady, getSavedProjects, setSavedProjects,
} from './saved-projects.js';
import { checkProjectRecord } from './record-check.js';
import { showSaveFailure, hideSaveFailure } from './save-failure.js';
import { changeMark, markSaved } from '../model/changes.js';
import {
  buildProjectRecord, placeRecord, withoutProject, hasMp4Hotspot, newProjectId,
} from './record.js';
import { generateThumbnail } from './thumbnail.js';
import { readExportSettings, applyExportSettings } from '../export/settings.js';

export { getSavedProjects, setSavedProjects };

export const PROJECT_NOT_FOUND = 'Project not found.';
export const MP4_REMINDER =
  'Note: This project has MP4 video hotspots. The video files could not be saved locally — you will need to re-select them in the hotspot editor.';
export const MP4_REMINDER_DELAY_MS = 500;

// Start-up step 5: choose the back end; inside the desktop host the projects file is
// read and the dashboard drawn again once it is known.
export function initStore() {
  startStore().then((fromFile) => {
    if (fromFile) renderDashboard();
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
    await storeReady();
    const error = await setSavedProjects(placeRecord(getSavedProjects(), record, new Date().toISOString()));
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

function findProject(id) {
  return getSavedProjects().find((p) => p && String(p.id) === String(id));
}

// Opens a stored project from its dashboard card. The editor works on copies, so edits
// reach the stored list only through a later save.
export function loadProject(id) {
  const stored = findProject(id);
  if (!stored) {
    showMessage(PROJECT_NOT_FOUND);
    return;
  }
  const checked = checkProjectRecord(stored);
  if (!checked.ok) {
    console.error('Refused a damaged project:', checked.problem);
    showMessage(`${t('projectDamaged')} (${checked.problem})`);
    return;
  }
  const { record } = checked;
  state.currentProjectId = record.id;
  const firstImage = Array.isArray(record.slides) ? record.slides[0]?.dataUrl : null;
  if (firstImage && typeof record.thumbnail === 'string') {
    knownThumbnail = { dataUrl: firstImage, thumbnail: record.thumbnail };
  }
  // The open course becomes the record's; its views draw themselves from it.
  replaceCourse(courseFromRecord(record, getCourse().slideIdCounter));
  applyExportSettings(record.exportSettings, record.id);
  showFirstStep();

  if (record.hasMp4Warning === true) {
    setTimeout(() => showMessage(MP4_REMINDER), MP4_REMINDER_DELAY_MS);
  }
  markSaved();
  showEditor();
}

// New Project on the dashboard: an empty editor at step 1, bound to no record.
export function newProject() {
  resetAllState();
  state.currentProjectId = null;
  markSaved();
  showEditor();
}

export function deleteProject(id) {
  whenStoreReady(() => {
    setSavedProjects(withoutProject(getSavedProjects(), id));
    renderDashboard();
  });
}

function openDeleteDialog() {
  $('deleteProjectText').textContent = t('deleteConfirm');
  openModal('deleteProjectModal');
}

// Trash button of a dashboard card.
export function confirmDeleteProject(id) {
  state.pendingDeleteProjectId = id;
  openDeleteDialog();
}

// Delete in the steps bar: acts on the open project.
export function confirmDeleteCurrentProject() {
  state.pendingDeleteProjectId = null;
  openDeleteDialog();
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
