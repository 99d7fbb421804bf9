// Every visible text of the Builder follows a language switch: in each view, switching
// through the eight languages leaves no text of the language before on screen. A text
// seen both before and after a switch passes only where the two languages share it by
// design (the same translation), where it is the course's own data, or where it holds no
// letters at all.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './browser.mjs';
import { VIEWS, LANGS, COURSE_TEXTS, switchLanguage, openViews } from './views-kit.mjs';
import { translations, languages } from '../../page/src/i18n/translations.js';

let env;
before(async () => { env = await launch(); });
after(async () => { await env?.close(); });

// The lookup the page makes: the language's text, else the English one.
const text = (lang, key) => translations[lang]?.[key] || translations.en[key];
const KEYS = Object.keys(translations.en);

// Example addresses and keys in empty fields: no language.
const NEUTRAL = [/^(https?:\/\/|urn:)\S+$/, /^Basic [A-Za-z0-9+/=]+$/];

// Whether two languages show a text alike on purpose: the same translation of one key
// (with its {places} filled in), the language menu's own names, the course's data.
function sharedBy(a, b) {
  const same = new Set([...COURSE_TEXTS, ...languages.map((l) => l.label)]);
  const filled = [];
  for (const key of KEYS) {
    const s = text(a, key);
    if (s !== text(b, key)) continue;
    same.add(s);
    if (/\{\w+\}/.test(s)) {
      const parts = s.split(/\{\w+\}/).map((p) => p.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
      filled.push(new RegExp(`^${parts.join('.+')}$`));
    }
  }
  return (s) => same.has(s) || [...filled, ...NEUTRAL].some((re) => re.test(s));
}

// The texts on screen: text nodes of rendered elements, field placeholders and the options
// of menus shown.
function visibleTexts() {
  const out = new Set();
  const shown = (el) => el && el.checkVisibility({ checkOpacity: false, checkVisibilityCSS: true });
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const parent = n.parentElement;
    if (!parent || ['SCRIPT', 'STYLE', 'OPTION'].includes(parent.tagName) || !shown(parent)) continue;
    const s = n.textContent.replace(/\s+/g, ' ').trim();
    if (s) out.add(s);
  }
  for (const el of document.querySelectorAll('input[placeholder], textarea[placeholder]')) {
    if (shown(el) && el.placeholder.trim()) out.add(el.placeholder.trim());
  }
  for (const sel of document.querySelectorAll('select')) {
    if (shown(sel)) for (const o of sel.options) out.add(o.textContent.trim());
  }
  return [...out];
}

test('a language switch leaves no text of the language before, in any view', async () => {
  const page = await openViews(env, { clock: true });
  const left = [];
  const order = [...LANGS, LANGS[0]];
  for (const view of VIEWS) {
    await view.open(page);
    for (let i = 1; i < order.length; i++) {
      const [from, to] = [order[i - 1], order[i]];
      const before = await page.evaluate(visibleTexts);
      await switchLanguage(page, to);
      const now = new Set(await page.evaluate(visibleTexts));
      const shared = sharedBy(from, to);
      for (const s of before) {
        if (now.has(s) && !shared(s) && /\p{L}/u.test(s)) left.push(`${view.name} ${from}→${to}: "${s}"`);
      }
    }
    await view.close(page);
  }
  assert.deepEqual(left, [], left.join('\n'));
  assert.deepEqual(page.errors, []);
  await page.close();
});
