// Interface language lookup. Pure: no DOM.
import { translations, languages } from './translations.js';

export { translations, languages };

export const LANG_KEY = 'velmora_lang';
let currentLang = 'en';

export function getLang() {
  return currentLang;
}

export function setCurrentLang(code) {
  currentLang = String(code || 'en');
}

// Reads the stored language; a missing or unreadable entry means English.
export function readStoredLang(storage) {
  try {
    return storage.getItem(LANG_KEY) || 'en';
  } catch {
    return 'en';
  }
}

function lookup(table, key) {
  const text = table && Object.hasOwn(table, key) ? table[key] : '';
  return typeof text === 'string' ? text : '';
}

// Views that draw texts by script register here to draw them again when the language
// changes; marked elements of the markup are re-texted without them.
const languageListeners = [];

export function onLanguageChange(fn) {
  languageListeners.push(fn);
}

export function languageChanged() {
  for (const fn of languageListeners) fn();
}

export function t(key) {
  const table = Object.hasOwn(translations, currentLang) ? translations[currentLang] : translations.en;
  return lookup(table, key) || lookup(translations.en, key) || key;
}

// The code shown on the language button: upper case, up to the first hyphen.
export function shownCode(code) {
  return String(code).split('-')[0].toUpperCase();
}
