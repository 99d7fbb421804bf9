// Start-up of the Builder page, in order.
import { state } from './state.js';
import { registerPageActions } from './page-actions.js';
import { installPageActions } from './view/actions.js';
import { initTheme } from './shell/theme.js';
import { setCurrentLang, readStoredLang } from './i18n/i18n.js';
import { installLangMenuCloser, initLanguage } from './i18n/selector.js';
import { initSession, newProject } from './session/session.js';
import { initRecovery } from './session/recovery.js';
import { installRecoveryQuestion } from './shell/recovery-question.js';
import { installDashboard } from './dashboard/dashboard.js';
import { onCourseChange } from './model/open-course.js';
import { revokeImageUrls } from './view/image-url.js';
import { showDashboard, watchCourseFields, followSession, switchStep } from './shell/shell.js';
import { installCourseFields } from './shell/course-fields.js';
import { installSaveFailure } from './shell/save-failure.js';
import { installStorageBanner } from './shell/banner.js';
import { installSaveShortcut, installPageApi } from './shell/saving.js';
import { installUploadZone, importOpenedFiles } from './import/index.js';
import { installArrangement } from './arrange/index.js';
import { installThumbs } from './arrange/thumbs.js';
import { installHotspotEditor, installHotspotDialogHandlers } from './hotspots/index.js';
import { registerExportStep } from './export/export.js';
import { installHelpShortcut } from './shell/help.js';
import { installEditHistory } from './shell/edit-history.js';
import { installWindowAppearance } from './shell/appearance.js';

// Files opened with the desktop program: a new project when the dashboard is shown,
// else more slides of the open one, imported at step 1 where the import reports.
function openFiles(list) {
  if (state.showingDashboard) newProject();
  else if (state.currentStep !== 1) switchStep(1);
  importOpenedFiles(list);
  return true;
}

// 1. theme
initTheme();
// 2. editor state: the view state and the open course hold their start values
// 3. interface language
setCurrentLang(readStoredLang(localStorage));
// 4. the language menu closes on outside clicks
installLangMenuCloser();
// 5. project store (inside the desktop host, the projects file read starts here); the
// views follow the project session. The slide images' addresses of a course replaced
// are released first, before any view draws the new course.
onCourseChange((change) => {
  if (change.kind === 'replaced') revokeImageUrls();
});
installDashboard();
followSession();
installSaveFailure();
installStorageBanner();
initRecovery();
installRecoveryQuestion();
initSession();
// 6. authoring handlers: the fixed markup's actions, the views that follow the course
registerPageActions();
installPageActions();
installUploadZone();
installCourseFields();
installArrangement();
installThumbs();
installHotspotEditor();
installHotspotDialogHandlers();
registerExportStep();
watchCourseFields();
installSaveShortcut();
installPageApi({ openFiles });
// 7. language on the button, translations when not English; the desktop window's menu
// follows the language and the theme
initLanguage();
installHelpShortcut();
installEditHistory();
installWindowAppearance();
// 8. the dashboard
showDashboard();
