// The one place that hands page operations to the handlers written in the markup.
import { state } from './state.js';
import {
  switchStep, onTitleChange, confirmBackToDashboard, closeBackModal, discardAndExit,
  showDashboard, showEditor, updateStepStates, resetAllState,
} from './shell/shell.js';
import { saveAndExit, saveAndStay, requestQuit } from './shell/saving.js';
import { hasUnsavedChanges } from './model/changes.js';
import { toggleTheme } from './shell/theme.js';
import { showStorageWarning } from './shell/banner.js';
import { setLanguage, toggleLangMenu, applyTranslations } from './i18n/selector.js';
import { t } from './i18n/i18n.js';
import {
  newProject, loadProject, confirmDeleteProject, confirmDeleteCurrentProject, closeDeleteModal,
  executeDeleteCurrentProject,
} from './store/store.js';
import { getSavedProjects, storeReady, whenProjectsWritten } from './store/saved-projects.js';
import { inlineGo, inlineGoTo, onAnimSelectChange, renderInlinePreview } from './preview/inline.js';
import {
  openFullPreview, closeFullPreview, fsGo, fsGoTo, onFsAnimSelectChange,
} from './preview/fullscreen.js';
import * as importing from './import/index.js';
import * as arrange from './arrange/index.js';
import * as hotspotEditor from './hotspots/index.js';
import { computePages } from './model/model.js';
import {
  exportZip, onPackageForChange, renderExportStats,
} from './export/export.js';
import { revealExport } from './export/result.js';

Object.assign(window, {
  switchStep, onTitleChange, confirmBackToDashboard, closeBackModal, discardAndExit, saveAndExit,
  toggleTheme, setLanguage, toggleLangMenu,
  newProject, loadProject, confirmDeleteProject, confirmDeleteCurrentProject, closeDeleteModal,
  executeDeleteCurrentProject,
  inlineGo, inlineGoTo, onAnimSelectChange, openFullPreview, closeFullPreview, fsGo, fsGoTo,
  onFsAnimSelectChange,
  handleFiles: importing.handleFiles, openFileChooser: importing.openFileChooser,
  removeSlide: arrange.removeSlide, onDragStart: arrange.onDragStart, onDragOver: arrange.onDragOver,
  onDrop: arrange.onDrop, onDragEnd: arrange.onDragEnd, onOrderDragStart: arrange.onOrderDragStart,
  onOrderDragOver: arrange.onOrderDragOver, onOrderDrop: arrange.onOrderDrop, onOrderDragEnd: arrange.onOrderDragEnd,
  onCardKey: arrange.onCardKey, onOrderKey: arrange.onOrderKey,
  selectHotspotSlide: hotspotEditor.selectHotspotSlide, placeHotspot: hotspotEditor.placeHotspot,
  deleteHotspot: hotspotEditor.deleteHotspot, openHotspotModal: hotspotEditor.openHotspotModal,
  setHotspotType: hotspotEditor.setHotspotType, updateQuizOptions: hotspotEditor.updateQuizOptions,
  addQuizOption: hotspotEditor.addQuizOption, removeQuizOption: hotspotEditor.removeQuizOption,
  saveHotspotModal: hotspotEditor.saveHotspotModal, deleteCurrentHotspot: hotspotEditor.deleteCurrentHotspot,
  closeHotspotModal: hotspotEditor.closeHotspotModal,
  exportZip, onPackageForChange, revealExport,
});

// Read access for tests and debugging.
window.velmora = {
  state, t, showDashboard, showEditor, updateStepStates, resetAllState, applyTranslations,
  showStorageWarning, getSavedProjects, renderInlinePreview, storeReady, whenProjectsWritten,
  computePages, hasUnsavedChanges, saveAndStay, requestQuit, renderSlideGrid: arrange.renderSlideGrid, renderSlideOrder: arrange.renderSlideOrder,
  renderHotspotSlideSelect: hotspotEditor.renderHotspotSlideSelect,
  renderExportStats,
};
