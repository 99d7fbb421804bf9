// The language selector in the header and the re-texting of marked elements.
import { $ } from '../dom.js';
import {
  t, languages, getLang, setCurrentLang, shownCode, LANG_KEY, readStoredLang, languageChanged,
} from './i18n.js';
import { html, setMarkup } from '../view/html.js';
import { bus } from '../model/bus.js';

export function renderLangMenu() {
  const menu = $('langDropdown');
  setMarkup(menu, html`${languages.map((l) => html`<button type="button" class="lang-option${l.code === getLang() ? ' active' : ''}" data-lang="${l.code}" data-action="setLanguage" data-arg="${l.code}">${l.label}</button>`)}`);
}

export function toggleLangMenu() {
  $('langDropdown').classList.toggle('open');
}

export function closeLangMenu() {
  $('langDropdown').classList.remove('open');
}

// Document-wide: a click outside the selector closes the menu.
export function installLangMenuCloser() {
  document.addEventListener('click', (e) => {
    const sel = $('langSelector');
    if (sel && !sel.contains(e.target)) closeLangMenu();
  });
}

export function applyTranslations() {
  document.querySelectorAll('[data-i18n]').forEach((el) => {
    el.textContent = t(el.getAttribute('data-i18n'));
  });
  document.querySelectorAll('[data-i18n-placeholder]').forEach((el) => {
    el.placeholder = t(el.getAttribute('data-i18n-placeholder'));
  });
  document.querySelectorAll('[data-i18n-title]').forEach((el) => {
    el.title = t(el.getAttribute('data-i18n-title'));
  });
  document.querySelectorAll('[data-i18n-aria-label]').forEach((el) => {
    el.setAttribute('aria-label', t(el.getAttribute('data-i18n-aria-label')));
  });
  // views with texts of their own draw them again
  bus.emit('language');
  languageChanged();
}

export function setLanguage(code) {
  setCurrentLang(code);
  try {
    localStorage.setItem(LANG_KEY, code);
  } catch {
    // storage refused: the choice still applies for this page's life
  }
  $('langCode').textContent = shownCode(code);
  closeLangMenu();
  renderLangMenu();
  document.documentElement.lang = code;
  applyTranslations();
}

// Start-up: show the stored language's code and, when it is not English, translate.
export function initLanguage() {
  const code = readStoredLang(localStorage);
  setCurrentLang(code);
  $('langCode').textContent = shownCode(code);
  renderLangMenu();
  if (code !== 'en') {
    document.documentElement.lang = code;
    applyTranslations();
  }
}
