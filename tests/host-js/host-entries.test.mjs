// The host's entry points into the page (src/gtk/host_entries.js) against
// a window made here: what quitting and saving answer for each kind of
// page, the download event, and the token handed to the bridge through
// them. The host runs the file the same way, after src/gtk/bridge.js.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const load = (file) => vm.runInThisContext(readFileSync(new URL(`../../src/gtk/${file}`, import.meta.url), 'utf8'),
  { filename: file });
const installBridge = load('bridge.js');
const installEntries = load('host_entries.js');

const NAME = '__entries';
const RECEIVER = '__receiver';
const TOKEN = '0123456789abcdef0123456789abcdef';

// A window with the bridge (when `handler`) and the entry points installed,
// as the host places them; `posted` holds what the bridge sent. The host
// answers the bridge's hello by handing the token in through the entry point.
function makeWindow({ handler = true } = {}) {
  const window = new EventTarget();
  const posted = [];
  if (handler) {
    window.webkit = { messageHandlers: { velmora: { postMessage: async (message) => {
      posted.push(message);
      if (message.hello) setTimeout(() => window[NAME].receiveToken(TOKEN), 0);
      return { ok: true, value: null };
    } } } };
  }
  installBridge(window, { handler: 'velmora', receiver: RECEIVER, partUnits: 8, maxCallUnits: 1000, maxJsonBytes: 200 });
  installEntries(window, { name: NAME, receiver: RECEIVER });
  return { window, entries: window[NAME], posted };
}

test('quitting and saving answer what the page says, and without the page quit and do not save', async () => {
  const cases = [
    // [the page's hook, entry, answer]
    [undefined, 'askQuit', true],
    [{}, 'askQuit', true],
    [{ requestQuit: async () => true }, 'askQuit', true],
    [{ requestQuit: async () => false }, 'askQuit', false],
    [{ requestQuit: () => 'yes' }, 'askQuit', false],
    [undefined, 'save', false],
    [{ save: async () => true }, 'save', true],
    [{ save: async () => undefined }, 'save', false],
  ];
  for (const [page, entry, expected] of cases) {
    const { window, entries } = makeWindow();
    if (page) window.__velmoraPage = page;
    assert.equal(await entries[entry](), expected, `${entry} with ${JSON.stringify(page && Object.keys(page))}`);
  }
  // A hook that fails fails the host's call (the host then quits anyway).
  const { window, entries } = makeWindow();
  window.__velmoraPage = { requestQuit: async () => { throw new Error('broken'); } };
  await assert.rejects(entries.askQuit(), /broken/);
});

test('files opened with Velmora reach the page as the list the host wrote; without the page nobody takes them', async () => {
  const list = [{ path: '/home/ann/slides.pdf', name: 'slides.pdf' }, { name: 'https://x/a.png', error: 'not here' }];
  const { window, entries } = makeWindow();
  const got = [];
  window.__velmoraPage = { openFiles: (files) => { got.push(files); return true; } };
  assert.equal(await entries.openFiles(JSON.stringify(list)), true);
  assert.deepEqual(got, [list]);
  assert.equal(await makeWindow().entries.openFiles(JSON.stringify(list)), false);
});

test('a download\'s end reaches the page as its velmora-download event, with the detail parsed', () => {
  const { window, entries } = makeWindow();
  const seen = [];
  window.addEventListener('velmora-download', (e) => seen.push(e.detail));
  entries.downloadEnded(JSON.stringify({ name: 'course.zip', path: '', ok: false, error: 'No space left on device [ENOSPC]' }));
  assert.deepEqual(seen, [{ name: 'course.zip', path: '', ok: false, error: 'No space left on device [ENOSPC]' }]);
});

test('the token goes to the bridge once, and its calls carry it', async () => {
  const { window, entries, posted } = makeWindow();
  assert.equal(entries.receiveToken('short'), false, 'not a token');
  await window.__HOST_BRIDGE__.invoke('fs', 'exists', {});
  assert.equal(posted.find((m) => m.service).token, TOKEN);
  assert.equal(entries.receiveToken('f'.repeat(32)), false, 'a second token is not taken');
  assert.equal(entries.receiveToken(TOKEN), true, 'the bridge holds the first');
  // Without the bridge (no message handler) nothing takes a token.
  assert.equal(makeWindow({ handler: false }).entries.receiveToken(TOKEN), false);
});

test('page script cannot replace the entry points', () => {
  const { window, entries } = makeWindow();
  assert.throws(() => { window[NAME] = {}; }, TypeError);
  assert.throws(() => { entries.receiveToken = () => true; }, TypeError);
  assert.throws(() => Object.defineProperty(window, NAME, { value: {} }), TypeError);
  assert.equal(window[NAME], entries);
  assert.equal(Object.keys(window).includes(NAME), false, 'not enumerable');
});
