// Project operations: save the open course, open a stored project, start a new one,
// and the delete dialog. The list itself lives in saved-projects.js.
import { $, showMessage } from '../dom.js';
import { state } from '../state.js';
import { t } from '../i18n/i18n.js';
import {
  showDashboard, showEditor, updateStepStates, resetAllState, courseTitle, openModal, closeModal,
} from '../shell/shell.js';
import { renderDashboard } from '../dashboard/dashboard.js';
import { computePages, raiseCounter } from '../model/model.js';
import { renderSlideGrid } from '../arrange/index.js';
import { startStore, whenStoreReady, getSavedProjects, setSavedProjects } from './saved-projects.js';
import {
  buildProjectRecord, placeRecord, withoutProject, hasMp4Hotspot, newProjectId, deepCopy,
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

// Save & Exit: stores the open course as a Project record, then calls back. A second
// request while one is under way, and an empty course, store nothing.
export function saveProject(callback) {
  const done = () => {
    if (typeof callback === 'function') callback();
  };
  if (state.savingInProgress) {
    done();
    return;
  }
  state.savingInProgress = true;
  const title = courseTitle();
  if (state.slides.length === 0 && title === '') {
    state.savingInProgress = false;
    done();
    return;
  }
  if (!state.currentProjectId) state.currentProjectId = newProjectId(Date.now());
  const id = state.currentProjectId;
  const hasMp4Warning = hasMp4Hotspot(state.hotspots);
  const subtitle = $('bookSubtitle').value.trim();
  const exportSettings = readExportSettings();

  const store = (thumbnail) => {
    try {
      const record = buildProjectRecord({
        id,
        title,
        subtitle,
        slides: state.slides,
        hotspots: state.hotspots,
        transcripts: state.transcripts,
        selectedAnimation: state.selectedAnimation,
        updatedAt: new Date().toISOString(),
        thumbnail,
        hasMp4Warning,
        exportSettings,
      });
      whenStoreReady(() => {
        try {
          setSavedProjects(placeRecord(getSavedProjects(), record, new Date().toISOString()));
        } finally {
          state.savingInProgress = false;
          done();
        }
      });
    } catch (e) {
      state.savingInProgress = false;
      console.error('Saving the project failed:', e);
      done();
    }
  };

  const first = state.slides[0];
  if (!first || !first.dataUrl) store(null);
  else if (first.dataUrl === knownThumbnail.dataUrl) store(knownThumbnail.thumbnail);
  else {
    generateThumbnail(first.dataUrl, (thumbnail) => {
      knownThumbnail = { dataUrl: first.dataUrl, thumbnail };
      store(thumbnail);
    });
  }
}

function findProject(id) {
  return getSavedProjects().find((p) => p && String(p.id) === String(id));
}

// Step 1 current and the only one visited; no tab marked completed.
function showFirstStep() {
  state.currentStep = 1;
  state.visitedSteps = new Set([1]);
  document.querySelectorAll('.step-tab').forEach((tab) => {
    tab.classList.toggle('active', tab.dataset.step === '1');
  });
  document.querySelectorAll('.step-panel').forEach((panel, i) => panel.classList.toggle('active', i === 0));
  updateStepStates();
}

// Opens a stored project from its dashboard card. The editor works on copies, so edits
// reach the stored list only through a later save.
export function loadProject(id) {
  const record = findProject(id);
  if (!record) {
    showMessage(PROJECT_NOT_FOUND);
    return;
  }
  state.currentProjectId = record.id;
  state.courseEpoch += 1;
  const firstImage = Array.isArray(record.slides) ? record.slides[0]?.dataUrl : null;
  if (firstImage && typeof record.thumbnail === 'string') {
    knownThumbnail = { dataUrl: firstImage, thumbnail: record.thumbnail };
  }
  state.slides = (Array.isArray(record.slides) ? record.slides : []).map((s) => ({
    id: s.id, name: s.name, file: null, dataUrl: s.dataUrl,
  }));
  state.hotspots = deepCopy(record.hotspots || {});
  state.transcripts = deepCopy(record.transcripts || {});
  state.selectedAnimation = record.selectedAnimation || 'curl';
  state.videoFiles = {};
  raiseCounter(state.slides);

  $('bookTitle').value = record.title ?? '';
  $('bookSubtitle').value = record.subtitle ?? '';
  const anim = $('animSelect');
  if (anim) anim.value = state.selectedAnimation;
  applyExportSettings(record.exportSettings, record.id);

  state.activeHotspotSlide = null;
  state.editingHotspotIndex = null;

  renderSlideGrid();
  computePages(state);
  showFirstStep();

  if (record.hasMp4Warning === true) {
    setTimeout(() => showMessage(MP4_REMINDER), MP4_REMINDER_DELAY_MS);
  }
  showEditor();
}

// New Project on the dashboard: an empty editor at step 1, bound to no record.
export function newProject() {
  resetAllState();
  state.currentProjectId = null;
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
