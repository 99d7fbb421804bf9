// Reordering slides in the real window with real input: dragging a card of
// the step-1 grid and a row of the step-2 list (xdotool: press, move in
// small steps, release), a drag cancelled with Escape, Alt+arrow keys on
// a focused card or row, and rows selected with Ctrl+click removed with Delete. WebKitGTK only delivers dragover and drop inside
// the page to a drag that carries data, which Chromium does not need.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openSession, PAGE_HELPERS, THREE_SLIDES } from './session.mjs';
import { xdotool } from './xdisplay.mjs';

// Three slides a, b, c; the page reports its order, what is dimmed and where the cards,
// rows and step tabs are, every 200 ms.
const SCRIPT = `${PAGE_HELPERS}
  ${THREE_SLIDES}
  let tick = 0;
  const visible = (sel) => [...document.querySelectorAll(sel)].filter((el) => el.offsetParent !== null);
  setInterval(() => report({
    tick: ++tick,
    innerHeight,
    step: v.state.currentStep,
    order: v.course().slides.map((s) => s.name),
    dimmed: document.querySelectorAll('.dragging').length,
    focused: document.activeElement?.dataset?.idx ?? null,
    selected: document.querySelectorAll('#slideOrderList [aria-selected="true"]').length,
    cards: visible('#slideGrid .slide-card').map((el) => centre(el.querySelector('.slide-num'))),
    rows: visible('#slideOrderList .slide-order-item').map((el) => centre(el.querySelector('.order-label'))),
    tab2: centre(document.querySelector('.step-tab[data-step="2"]')),
  }), 200);
  return true;`;

let s;
before(async () => {
  s = await openSession({ script: SCRIPT });
  const ready = await s.ready;
  assert.equal(ready?.ok, true, JSON.stringify(ready));
});
after(async () => {
  if (s?.isRunning) await s.key('ctrl+q');
  const asked = await s?.message((m) => m.quitDialog === 'open', 10_000);
  if (asked) await s.click(asked.buttons.discard, asked.innerHeight);
  await s?.ended;
  await s?.close();
});

// The newest state report that passes `ok` (after the action just taken).
async function stateWhere(ok, ms = 15_000) {
  const from = s.messages.length;
  return s.message((m) => m.tick && ok(m), ms, from);
}

const latest = () => stateWhere(() => true);

const pointerDrag = (from, to, innerHeight) => s.dragTo(from, to, innerHeight);

test('step 1: dragging the first card onto the last moves it there; nothing stays dimmed', async () => {
  const m = await stateWhere((x) => x.cards.length === 3);
  assert.ok(m, 'the grid shows three cards');
  await pointerDrag(m.cards[0], m.cards[2], m.innerHeight);
  let after = await stateWhere((x) => x.order.join() === 'b,c,a', 10_000);
  if (!after) {
    // Now and then WebKitGTK lets the first drag of a run pass the page by (seen with
    // files from other programs too): the author drags again.
    const again = await stateWhere((x) => x.order.join() === 'a,b,c', 5_000);
    if (again) {
      await pointerDrag(again.cards[0], again.cards[2], again.innerHeight);
      after = await stateWhere((x) => x.order.join() === 'b,c,a', 10_000);
    }
  }
  assert.ok(after, `the drop reordered the slides: ${JSON.stringify((await latest()).order)}`);
  assert.equal((await latest()).dimmed, 0);
});

test('a drag cancelled with Escape changes nothing and leaves nothing dimmed once the author goes on', async () => {
  const m = await latest();
  const order = m.order.join();
  const from = await s.toScreen(m.cards[0], m.innerHeight);
  const to = await s.toScreen(m.cards[1], m.innerHeight);
  await xdotool(s.display, ['mousemove', String(from.x), String(from.y), 'sleep', '0.2', 'mousedown', '1',
    'sleep', '0.2', 'mousemove', String(from.x + 10), String(from.y + 10), 'sleep', '0.2',
    'mousemove', String(from.x + 40), String(from.y + 30), 'sleep', '0.3',
    'mousemove', String(to.x), String(to.y), 'sleep', '0.5', 'key', 'Escape', 'sleep', '0.3', 'mouseup', '1']);
  // WebKitGTK under Xvfb does not always deliver the cancelled drag's dragend; the
  // next press clears the dimming then.
  let now = await stateWhere((x) => x.dimmed === 0, 3_000);
  if (!now) {
    await s.click(m.cards[1], m.innerHeight);
    now = await stateWhere((x) => x.dimmed === 0, 5_000);
  }
  assert.ok(now, `a card stays dimmed: ${JSON.stringify(await latest())}`);
  assert.equal(now.order.join(), order);
});

test('step 1: Alt+Left and Alt+Right move the focused card and keep the focus on it', async () => {
  const m = await latest();
  const start = m.order;  // e.g. b,c,a
  await s.click(m.cards[2], m.innerHeight);
  assert.ok(await stateWhere((x) => x.focused === '2'), 'the card took the focus');
  await s.key('alt+Left');
  const moved = await stateWhere((x) => x.order.join() === [start[0], start[2], start[1]].join());
  assert.ok(moved, `Alt+Left moved the card: ${JSON.stringify((await latest()).order)}`);
  assert.equal(moved.focused, '1');
  await s.key('alt+Right');
  assert.ok(await stateWhere((x) => x.order.join() === start.join() && x.focused === '2'), 'Alt+Right moved it back');
});

test('step 2: dragging a row and Alt+Up on a focused row reorder the list', async () => {
  const m = await latest();
  await s.click(m.tab2, m.innerHeight);
  const shown = await stateWhere((x) => x.step === 2 && x.rows.length === 3);
  assert.ok(shown, 'step 2 lists three rows');
  const start = shown.order;
  await pointerDrag(shown.rows[2], shown.rows[0], shown.innerHeight);
  const dropped = await stateWhere((x) => x.order.join() === [start[2], start[0], start[1]].join(), 10_000);
  assert.ok(dropped, `the row drop reordered the slides: ${JSON.stringify((await latest()).order)}`);
  assert.equal(dropped.dimmed, 0);

  await s.click(dropped.rows[1], dropped.innerHeight);
  assert.ok(await stateWhere((x) => x.focused === '1'), 'the row took the focus');
  await s.key('alt+Up');
  const up = await stateWhere((x) => x.order.join() === [start[0], start[2], start[1]].join());
  assert.ok(up, `Alt+Up moved the row: ${JSON.stringify((await latest()).order)}`);
  assert.equal(up.focused, '0');
});

test('step 2: a click and a Ctrl+click select two rows; Delete removes both as one edit, Ctrl+Z brings them back', async () => {
  const m = await stateWhere((x) => x.step === 2 && x.rows.length === 3);
  const start = m.order;
  await s.click(m.rows[0], m.innerHeight);
  const at = await s.toScreen(m.rows[2], m.innerHeight);
  await xdotool(s.display, ['mousemove', String(at.x), String(at.y), 'sleep', '0.2', 'keydown', 'ctrl', 'click', '1', 'keyup', 'ctrl']);
  assert.ok(await stateWhere((x) => x.selected === 2), `two rows selected: ${JSON.stringify(await latest())}`);
  await s.key('Delete');
  const removed = await stateWhere((x) => x.order.join() === start[1]);
  assert.ok(removed, `Delete removed the two: ${JSON.stringify((await latest()).order)}`);
  await s.key('ctrl+z');
  assert.ok(await stateWhere((x) => x.order.join() === start.join()), 'Ctrl+Z brought both back in their places');
});
