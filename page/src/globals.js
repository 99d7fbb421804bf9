// The one place that hands page operations to the handlers written in the markup.
import { state } from './state.js';
import {
  switchStep, onTitleChange, confirmBackToDashboard, closeBackModal, discardAndExit, saveAndExit,
  showDashboard, showEditor, updateStepStates, resetAllState,
} from './shell/shell.js';
import { toggleTheme } from './shell/theme.js';
import { showStorageWarning } from './shell/banner.js';
import { setLanguage, toggleLangMenu, applyTranslations } from './i18n/selector.js';
import { t } from './i18n/i18n.js';
import {
  newProject, loadProject, confirmDeleteProject, confirmDeleteCurrentProject, closeDeleteModal,
  executeDeleteCurrentProject,
} from './store/store.js';

Object.assign(window, {
  switchStep, onTitleChange, confirmBackToDashboard, closeBackModal, discardAndExit, saveAndExit,
  toggleTheme, setLanguage, toggleLangMenu,
  newProject, loadProject, confirmDeleteProject, confirmDeleteCurrentProject, closeDeleteModal,
  executeDeleteCurrentProject,
});

// Read access for tests and debugging.
window.velmora = {
  state, t, showDashboard, showEditor, updateStepStates, resetAllState, applyTranslations,
  showStorageWarning,
};
