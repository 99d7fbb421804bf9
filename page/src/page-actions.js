// The operations that the page's fixed markup names in data-action, data-change and
// data-input, and the page's interface for tests and debugging (`window.velmora`).
// Nothing else of the page is put on window.
import { state } from './state.js';
import { registerActions } from './view/actions.js';
import {
  switchStep, onTitleChange, confirmBackToDashboard, closeBackModal, discardAndExit,
  showDashboard, showEditor, updateStepStates, resetAllState,
} from './shell/shell.js';
import { saveAndExit, saveAndStay, requestQuit } from './shell/saving.js';
import { hasUnsavedChanges } from './model/changes.js';
import { getCourse, coursePages, commit, undo, redo, canUndo, canRedo, undoDepth } from './model/open-course.js';
import * as courseOps from './model/course.js';
import { appendSlide } from './import/append.js';
import { toggleTheme } from './shell/theme.js';
import { showStorageWarning } from './shell/banner.js';
import { showHelp, closeHelp } from './shell/help.js';
import { tellWindow } from './shell/appearance.js';
import { setLanguage, toggleLangMenu, applyTranslations } from './i18n/selector.js';
import { t } from './i18n/i18n.js';
import { newProject, loadProject } from './session/session.js';
import {
  confirmDeleteProject, confirmDeleteCurrentProject, closeDeleteModal, executeDeleteCurrentProject,
} from './shell/delete-dialog.js';
import { getSavedProjects, storeReady, whenProjectsWritten } from './store/saved-projects.js';
import { imageOfDataUrl, dataUrlOf } from './store/slide-images.js';
import { inlineGo, inlineGoTo, onAnimSelectChange, renderInlinePreview } from './preview/inline.js';
import {
  openFullPreview, closeFullPreview, onFsAnimSelectChange,
} from './export/preview-player.js';
import { handleFiles, openFileChooser } from './import/index.js';
import { removeSlide, undoRemoval, renderSlideGrid, renderSlideOrder } from './arrange/index.js';
import {
  selectHotspotSlide, placeHotspot, setHotspotType, updateQuizOptions, saveHotspotModal, deleteCurrentHotspot,
  closeHotspotModal, renderHotspotSlideSelect, openHotspotModal, removeQuizOption, addQuizOption, deleteHotspot,
} from './hotspots/index.js';
import {
  exportZip, exportZipAsked, onPackageForChange, onCompletionPercentChange, renderExportStats,
} from './export/export.js';
import { revealExport } from './export/result.js';

const num = (arg) => Number(arg);

export function registerPageActions() {
  registerActions({
    switchStep: (arg) => switchStep(num(arg)),
    onTitleChange, confirmBackToDashboard, closeBackModal, discardAndExit, saveAndExit,
    toggleTheme, toggleLangMenu, setLanguage,
    newProject, loadProject, confirmDeleteProject, confirmDeleteCurrentProject, closeDeleteModal,
    executeDeleteCurrentProject,
    inlineGo: (arg) => inlineGo(num(arg)),
    inlineGoTo: (arg) => inlineGoTo(num(arg)),
    onAnimSelectChange, onFsAnimSelectChange, openFullPreview, closeFullPreview,
    openFileChooser: () => openFileChooser(),
    handleFiles: (arg, e, el) => handleFiles(el.files),
    placeHotspot: (arg, e) => placeHotspot(e),
    setHotspotType,
    updateQuizOptions: (arg) => updateQuizOptions(arg === 'true'),
    saveHotspotModal: () => saveHotspotModal(),
    deleteCurrentHotspot: () => deleteCurrentHotspot(),
    closeHotspotModal: () => closeHotspotModal(),
    exportZip: () => exportZipAsked(),
    onPackageForChange, onCompletionPercentChange,
    revealExport: () => revealExport(),
    showHelp, closeHelp: () => closeHelp(),
  });

  // For tests and debugging: the view state, the open course and the operations.
  // `edit(fn)` makes fn(course, ops) the open course, as an edit of the author's would.
  // `imageOf(dataUrl)` makes a slide image value of a data URL, `imageDataUrl(image)` gives
  // one as the data URL a project file keeps.
  window.velmora = {
    state, course: getCourse, pages: coursePages, t, appendSlide,
    imageOf: imageOfDataUrl, imageDataUrl: dataUrlOf,
    edit: (fn) => commit(fn(getCourse(), courseOps), { kind: 'edit' }),
    showDashboard, showEditor, updateStepStates, resetAllState, applyTranslations, showStorageWarning,
    getSavedProjects, storeReady, whenProjectsWritten, hasUnsavedChanges, saveAndStay, requestQuit,
    renderSlideGrid, renderSlideOrder, renderHotspotSlideSelect, renderInlinePreview, renderExportStats,
    switchStep, newProject, loadProject, confirmDeleteProject, confirmDeleteCurrentProject,
    executeDeleteCurrentProject, discardAndExit, saveAndExit, setLanguage, exportZip, handleFiles,
    removeSlide, undoRemoval, selectHotspotSlide, openHotspotModal, saveHotspotModal, closeHotspotModal,
    deleteHotspot, addQuizOption, removeQuizOption, inlineGo, inlineGoTo, tellWindow,
    undo, redo, canUndo, canRedo, undoDepth,
  };
}
