// Texts that change with a number: each has a form per plural category of the language
// (`key` + "One", `key` + "Other" — the two categories the interface languages use),
// chosen by the language's own rule (Intl.PluralRules). Pure: no DOM.
import { t, getLang } from './i18n.js';

const rules = new Map();

function category(lang, n) {
  if (!rules.has(lang)) {
    let rule = null;
    try {
      rule = new Intl.PluralRules(lang);
    } catch {
      // a language the engine does not know reads as English
    }
    rules.set(lang, rule || new Intl.PluralRules('en'));
  }
  return rules.get(lang).select(n);
}

// The text of `key` for the number n, its places still to fill ({n}).
export function plural(key, n) {
  return t(key + (category(getLang(), n) === 'one' ? 'One' : 'Other'));
}
