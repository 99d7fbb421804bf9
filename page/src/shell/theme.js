// Light and dark theme, remembered in local storage.
import { $ } from '../dom.js';

export const THEME_KEY = 'velmora_theme';

function storedTheme() {
  try {
    return localStorage.getItem(THEME_KEY) === 'dark' ? 'dark' : 'light';
  } catch {
    return 'light';
  }
}

export function initTheme() {
  if (storedTheme() === 'dark') {
    document.documentElement.setAttribute('data-theme', 'dark');
    $('themeToggle').checked = true;
  }
}

export function toggleTheme() {
  const theme = $('themeToggle').checked ? 'dark' : 'light';
  document.documentElement.setAttribute('data-theme', theme);
  try {
    localStorage.setItem(THEME_KEY, theme);
  } catch {
    // storage refused: the theme still applies until the page closes
  }
}
