// Edit > Undo and Redo in the real window, chosen from the menu bar with the keyboard
// (F10 opens it): with the focus on the page they take back the last edit of the course,
// here a removed slide, and leave the title field's text as it is; with the focus in
// the title field, Undo is the field's own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openSession, PAGE_HELPERS, THREE_SLIDES } from './session.mjs';
import { xdotool } from './xdisplay.mjs';

const SCRIPT = `${PAGE_HELPERS}
  ${THREE_SLIDES}
  let tick = 0;
  setInterval(() => report({
    tick: ++tick,
    innerHeight,
    order: v.course().slides.map((s) => s.name).join(''),
    title: document.getElementById('bookTitle').value,
    courseTitle: v.course().title,
    focus: document.activeElement?.id || document.activeElement?.tagName,
    field: centre(document.getElementById('bookTitle')),
    tagline: centre(document.querySelector('.tagline')),
    removeB: (() => { const b = document.querySelector('.slide-card[data-idx="1"] .slide-remove'); return b && centre(b); })(),
    cardB: centre(document.querySelector('.slide-card[data-idx="1"]')),
  }), 200);
  return true;`;

let s;
before(async () => {
  s = await openSession({ script: SCRIPT });
  const ready = await s.ready;
  assert.equal(ready?.ok, true, JSON.stringify(ready));
});
after(async () => { await s?.close(); });

const latest = () => s.message((m) => m.tick, 10_000, Math.max(0, s.messages.length - 1));
const when = async (test, what) => {
  const m = await s.message((x) => x.tick && test(x), 20_000, s.messages.length);
  assert.ok(m, `waited for ${what}`);
  return m;
};

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// Clicks the title field and types `text` at its end, until the field holds `expected`:
// on a busy machine a click can land while the page still moves, and its keys go nowhere.
async function typeTitle(text, expected) {
  for (let attempt = 0; attempt < 3; attempt++) {
    const m = await latest();
    if (m.title === expected) return m;
    await s.click(m.field, m.innerHeight);
    await s.type(text);
    const typed = await s.message((x) => x.tick && x.title === expected && x.courseTitle === expected, 15_000, s.messages.length);
    if (typed) return typed;
    // typed again only when none of it arrived
    const before = expected.slice(0, expected.length - text.length);
    assert.equal((await latest()).title, before, 'the title field holds part of the text');
  }
  assert.fail(`the title field never held ${JSON.stringify(expected)}`);
}

// Edit is the third menu of the bar; Undo its first item (the one a menu opened from the
// keyboard starts on) and Redo its second. The keys after F10 go to the open menu as they
// are: focusing the window again would close it.
async function editMenu(item) {
  await s.key('F10');
  await pause(600);
  await xdotool(s.display, ['key', '--delay', '150', 'Right', 'Right']);
  await pause(600);
  if (item === 'redo') {
    await xdotool(s.display, ['key', 'Down']);
    await pause(300);
  }
  await xdotool(s.display, ['key', 'Return']);
}

test('Edit > Undo brings a removed slide back and leaves the typed title; Redo removes it again', async () => {
  let m = await typeTitle('Kept title', 'Kept title');
  // the pointer goes to the card, so that its remove button shows, and clicks it
  await s.click(m.cardB, m.innerHeight);
  m = await when((x) => x.removeB, 'the remove button');
  await s.click(m.removeB, m.innerHeight);
  m = await when((x) => x.order === 'ac', 'slide b removed');
  // the focus leaves the field for the page's own text
  await s.click(m.tagline, m.innerHeight);
  await when((x) => x.focus !== 'bookTitle', 'the focus off the title field');
  await editMenu('undo');
  m = await when((x) => x.order === 'abc', 'slide b back');
  assert.equal(m.title, 'Kept title');
  await editMenu('redo');
  m = await when((x) => x.order === 'ac', 'slide b removed again');
  assert.equal(m.title, 'Kept title');
});

test('with the focus in the title field, Edit > Undo takes back the typing there, not the removal', async () => {
  await typeTitle(' plus', 'Kept title plus');
  await editMenu('undo');
  const m = await when((x) => x.title !== 'Kept title plus', 'the field\'s own undo');
  assert.equal(m.order, 'ac', 'the slides stay as they are');
  assert.equal(m.courseTitle, m.title, 'the course follows the field');
});
