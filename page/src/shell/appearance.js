// The desktop window around the page follows it: the menu bar speaks the interface
// language, and GTK draws its dark variant while the page is dark. In a browser there is
// no window to tell.
import { $ } from '../dom.js';
import { t, onLanguageChange } from '../i18n/i18n.js';
import { hostBridge, hostInvoke } from '../store/host.js';

// The host's menu keys and the texts that name them.
const MENU_TEXTS = {
  about: 'menuAbout',
  quit: 'menuQuit',
  file: 'menuFile',
  save: 'menuSave',
  closeWindow: 'menuCloseWindow',
  edit: 'menuEdit',
  undo: 'menuUndo',
  redo: 'menuRedo',
  cut: 'menuCut',
  copy: 'menuCopy',
  paste: 'menuPaste',
  selectAll: 'menuSelectAll',
  view: 'menuView',
  fullScreen: 'menuFullScreen',
  window: 'menuWindow',
  minimize: 'menuMinimize',
  maximize: 'menuMaximize',
  help: 'menuHelp',
  gettingStarted: 'menuGettingStarted',
  shortcuts: 'menuShortcuts',
};

// The menu's texts in the interface language, by the host's keys.
export function menuLabels(text = t) {
  return Object.fromEntries(Object.entries(MENU_TEXTS).map(([key, name]) => [key, text(name)]));
}

// Resolves once the window has taken the page's language and theme as they are now.
export function tellWindow() {
  if (!hostBridge()) return Promise.resolve();
  return hostInvoke('window', 'setAppearance', { dark: $('themeToggle').checked, labels: menuLabels() })
    .catch((e) => console.warn('the window did not take the page\'s language and theme:', e?.message ?? e));
}

// Tells the window now and after every change of language or theme.
export function installWindowAppearance() {
  onLanguageChange(tellWindow);
  $('themeToggle').addEventListener('change', tellWindow);
  tellWindow();
}
