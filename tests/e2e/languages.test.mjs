// Every visible text of the Builder follows a language switch: in each view, switching
// through the eight languages leaves no text of the language before on screen. A text
// seen both before and after a switch passes only where the two languages share it by
// design (the same translation), where it is the course's own data, or where it holds no
// letters at all.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBuilder } from './browser.mjs';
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

// The texts on screen: text nodes of rendered elements, field placeholders, tooltips and
// accessible names, and the options of menus shown.
function visibleTexts() {
  const out = new Set();
  const shown = (el) => el && el.checkVisibility({ checkOpacity: false, checkVisibilityCSS: true });
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const parent = n.parentElement;
    // key caps read as printed on the keyboard
    if (!parent || ['SCRIPT', 'STYLE', 'OPTION', 'KBD'].includes(parent.tagName) || !shown(parent)) continue;
    const s = n.textContent.replace(/\s+/g, ' ').trim();
    if (s) out.add(s);
  }
  for (const el of document.querySelectorAll('input[placeholder], textarea[placeholder]')) {
    if (shown(el) && el.placeholder.trim()) out.add(el.placeholder.trim());
  }
  for (const el of document.querySelectorAll('[title], [aria-label]')) {
    if (!shown(el)) continue;
    for (const name of ['title', 'aria-label']) if (el.getAttribute(name)?.trim()) out.add(el.getAttribute(name).trim());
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

// Japanese and Chinese are drawn with glyphs of their own, not the boxes of a missing
// font: the interface's words, in the page's own font, against as many unassigned code
// points (which every font leaves to its missing-glyph box).
test('Japanese and Chinese texts render with real glyphs, on the empty dashboard\'s first steps too', async () => {
  const page = await openBuilder(env);
  for (const lang of ['ja', 'zh-CN']) {
    await switchLanguage(page, lang);
    const drawn = await page.evaluate(() => {
      const el = document.querySelector('.empty-state .getting-started h3') ?? document.querySelector('.empty-title');
      const text = el.textContent.trim();
      const canvas = document.createElement('canvas');
      canvas.width = 400;
      canvas.height = 60;
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      const pixels = (s) => {
        ctx.clearRect(0, 0, 400, 60);
        ctx.font = getComputedStyle(el).font.replace(/^.*?\d+px/, '32px');
        ctx.fillText(s, 4, 44);
        return Array.from(ctx.getImageData(0, 0, 400, 60).data);
      };
      const missing = [...text].map(() => '\u{EFFFF}').join('');
      const a = pixels(text);
      const b = pixels(missing);
      return { text, differs: a.some((v, i) => v !== b[i]), inked: a.some((v) => v !== 0) };
    });
    assert.match(drawn.text, /[\u3040-\u30ff\u4e00-\u9fff]/u, `${lang}: the text is in its script`);
    assert.deepEqual([drawn.inked, drawn.differs], [true, true], `${lang}: "${drawn.text}" is drawn with its own glyphs`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});
