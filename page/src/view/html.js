// Markup from author data goes through one tagged template, `html`, which escapes every
// interpolated value for the place it stands in: text between tags, or a quoted
// attribute value. A value that is itself `html` markup, or a list of such, is inserted
// as it stands; inside a tag (outside quotes) only such markup, or nothing, may stand.

const TEXT_ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;' };
const ATTR_ENTITIES = { ...TEXT_ENTITIES, '"': '&quot;', "'": '&#39;' };

const str = (v) => (v === undefined || v === null || v === false ? '' : String(v));

export const escapeText = (v) => str(v).replace(/[&<>]/g, (c) => TEXT_ENTITIES[c]);
export const escapeAttr = (v) => str(v).replace(/[&<>"']/g, (c) => ATTR_ENTITIES[c]);

class Markup {
  constructor(text) {
    this.text = text;
  }

  toString() {
    return this.text;
  }
}

export const isMarkup = (v) => v instanceof Markup;

// Where each hole of a template stands: 'text', 'attr' or 'tag' (not allowed). Read from
// the static parts only, since inserted values are escaped and cannot change it.
const contextsOf = new WeakMap();

function holeContexts(strings) {
  let known = contextsOf.get(strings);
  if (known) return known;
  known = [];
  let mode = 'text';
  for (let p = 0; p < strings.length; p++) {
    const s = strings[p];
    for (let i = 0; i < s.length; i++) {
      const c = s[i];
      if (mode === 'text') {
        if (c === '<' && /[A-Za-z/!]/.test(s[i + 1] || '')) mode = 'tag';
      } else if (mode === 'tag') {
        if (c === '"') mode = 'dq';
        else if (c === "'") mode = 'sq';
        else if (c === '>') mode = 'text';
      } else if ((mode === 'dq' && c === '"') || (mode === 'sq' && c === "'")) {
        mode = 'tag';
      }
    }
    if (p < strings.length - 1) known.push(mode === 'dq' || mode === 'sq' ? 'attr' : mode);
  }
  contextsOf.set(strings, known);
  return known;
}

function inText(v) {
  if (v instanceof Markup) return v.text;
  if (Array.isArray(v)) return v.map(inText).join('');
  return escapeText(v);
}

export function html(strings, ...values) {
  const contexts = holeContexts(strings);
  let out = strings[0];
  for (let i = 0; i < values.length; i++) {
    const where = contexts[i];
    if (where === 'tag' && !(values[i] instanceof Markup) && str(values[i]) !== '') {
      throw new Error('html: a value inside a tag must stand in a quoted attribute');
    }
    out += (where === 'attr' ? escapeAttr(values[i] instanceof Markup ? values[i].text : values[i]) : inText(values[i]))
      + strings[i + 1];
  }
  return new Markup(out);
}

// Markup written by this page's own code, such as a fixed icon; never author data.
export const trusted = (text) => new Markup(String(text));

// Replaces an element's content; only `html` markup is accepted.
export function setMarkup(el, markup) {
  if (!(markup instanceof Markup)) throw new TypeError('setMarkup takes html markup');
  el.innerHTML = markup.text;
}

// The one element that a piece of markup describes.
export function element(markup) {
  const tpl = document.createElement('template');
  setMarkup(tpl, markup);
  return tpl.content.firstElementChild;
}
