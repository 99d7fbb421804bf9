// Start-up of the Builder page, in order.
import './globals.js';
import { initTheme } from './shell/theme.js';
import { setCurrentLang, readStoredLang } from './i18n/i18n.js';
import { installLangMenuCloser, initLanguage } from './i18n/selector.js';
import { initStore } from './store/store.js';
import { showDashboard, watchCourseFields } from './shell/shell.js';
import { installSaveShortcut, installPageApi } from './shell/saving.js';
import { installUploadZone } from './import/upload.js';
import { registerSlideOrderStep } from './arrange/order.js';
import { registerHotspotStep, installHotspotDialogHandlers } from './hotspots/index.js';
import { registerExportStep } from './export/export.js';

// 1. theme
initTheme();
// 2. editor state: the records of state.js hold their start values
// 3. interface language
setCurrentLang(readStoredLang(localStorage));
// 4. the language menu closes on outside clicks
installLangMenuCloser();
// 5. project store (inside the desktop host, the projects file read starts here)
initStore();
// 6. authoring handlers
installUploadZone();
installHotspotDialogHandlers();
registerSlideOrderStep();
registerHotspotStep();
registerExportStep();
watchCourseFields();
installSaveShortcut();
installPageApi();
// 7. language on the button, translations when not English
initLanguage();
// 8. the dashboard
showDashboard();
