// A run of the test executable that stays open (--stay) on a display of the
// test's own, so the test can drive the window with real pointer and
// keyboard input (xdotool) and follow the page through console lines.
//
//   const s = await openSession({ script: PAGE_HELPERS + '...; return innerHeight;' });
//   await s.ready;                       // the script's JSON line
//   await s.key('ctrl+q');
//   const m = await s.message((m) => m.quitDialog === 'open');
//   await s.click(m.buttons.save);       // page pixels
//   const run = await s.ended;           // as runHost resolves
//   await s.close();
//
// Page side, PAGE_HELPERS defines report(obj) (a console line the test
// receives as a message), centre(el) (page pixels of an element's centre),
// until(ok, ms), the quit-dialog watcher, which reports
// {quitDialog: 'open', buttons: {save, discard, cancel}} and {quitDialog: 'closed'},
// the notice watcher, which reports {notice: text | null} ("Saving…", "Saved"), and
// the drag watcher, which reports {over: [x, y]} where a drag passes (see dragTo).
import { runHost } from './host.mjs';
import { startDisplay, findWindow, xdotool, drag } from './xdisplay.mjs';

export const MARK = 'velmora-session ';

// Page side: a new course of three plain slides named a, b and c, once the store is ready.
export const THREE_SLIDES = `
  await v.storeReady();
  v.newProject();
  for (const [name, hue] of [['a', 10], ['b', 130], ['c', 250]]) {
    const c = document.createElement('canvas');
    c.width = 320; c.height = 180;
    const g = c.getContext('2d');
    g.fillStyle = 'hsl(' + hue + ', 70%, 50%)';
    g.fillRect(0, 0, 320, 180);
    v.appendSlide({ name, image: v.imageOf(c.toDataURL('image/png')) }, '');
  }
`;

export const PAGE_HELPERS = `
const v = window.velmora;
const report = (obj) => console.log(${JSON.stringify(MARK)} + JSON.stringify(obj));
const centre = (el) => { const b = el.getBoundingClientRect(); return { x: b.left + b.width / 2, y: b.top + b.height / 2 }; };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const until = async (ok, ms = 20000) => {
  const end = Date.now() + ms;
  while (!ok() && Date.now() < end) await sleep(50);
  return ok();
};
(() => {
  const modal = document.getElementById('quitModal');
  let open = false;
  new MutationObserver(() => {
    const now = modal.classList.contains('open');
    if (now === open) return;
    open = now;
    if (!now) { report({ quitDialog: 'closed' }); return; }
    requestAnimationFrame(() => report({ quitDialog: 'open', innerHeight, buttons: {
      save: centre(document.getElementById('quitSaveBtn')),
      discard: centre(document.getElementById('quitDiscardBtn')),
      cancel: centre(document.getElementById('quitCancelBtn')),
    } }));
  }).observe(modal, { attributes: true, attributeFilter: ['class'] });
  // where a drag passes over the page (one line per new position)
  let over = '';
  document.addEventListener('dragover', (e) => {
    const at = e.clientX + ',' + e.clientY;
    if (at !== over) report({ over: [e.clientX, e.clientY] });
    over = at;
  }, true);
  let notice = null;
  new MutationObserver(() => {
    const text = document.getElementById('saveNotice')?.textContent ?? null;
    if (text !== notice) report({ notice: (notice = text) });
  }).observe(document.body, { childList: true, subtree: true, characterData: true });
})();
`;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function openSession({ script, home, args = [], timeoutMs = 150_000 }) {
  const display = await startDisplay();
  const messages = [];
  const wakers = new Set();
  let stderr = '';
  let seen = 0;
  let resultLine = null;
  let stdout = '';
  let ended = false;
  const wake = () => { for (const w of wakers) w(); };
  const ran = runHost({
    script,
    home,
    display: display.name,
    args: ['--stay', '--console', '--timeout-ms', String(timeoutMs - 10_000), ...args],
    timeoutMs,
    onOutput(text, stream) {
      if (stream === 'stdout') {
        stdout += text;
        const line = stdout.split('\n').slice(0, -1).find((l) => l.startsWith('{"ok"'));
        if (line && !resultLine) resultLine = JSON.parse(line);
      } else {
        stderr += text;
        const lines = stderr.split('\n');
        for (const l of lines.slice(seen, -1)) {
          const at = l.indexOf(`CONSOLE LOG ${MARK}`);
          if (at >= 0) messages.push(JSON.parse(l.slice(at + 'CONSOLE LOG '.length + MARK.length)));
        }
        seen = lines.length - 1;
      }
      wake();
    },
  });
  const endedRun = ran.then((r) => { ended = true; wake(); return r; });

  // Resolves once `test` passes (with its value), or with null when the run
  // ended or the time is up.
  const waitFor = (test, ms) => new Promise((resolve) => {
    const timer = setTimeout(() => done(null), ms);
    const done = (value) => { clearTimeout(timer); wakers.delete(check); resolve(value); };
    const check = () => {
      const value = test();
      if (value || ended) done(value ?? null);
    };
    wakers.add(check);
    check();
  });

  const session = {
    display,
    messages,
    ended: endedRun,
    get isRunning() { return !ended; },
    // the script's JSON line ({ok, result, report})
    ready: waitFor(() => resultLine, timeoutMs),
    // the first message (from `from` on) that passes `test`
    message(test, ms = 20_000, from = 0) {
      return waitFor(() => messages.slice(from).find(test), ms);
    },
    async window() {
      return findWindow(display, '^Velmora$');
    },
    // page pixels to screen pixels: the web view fills the window below the menu bar
    async toScreen(p, innerHeight) {
      const win = await session.window();
      return { x: Math.round(win.x + p.x), y: Math.round(win.y + win.height - innerHeight + p.y) };
    },
    async click(p, innerHeight) {
      const at = await session.toScreen(p, innerHeight);
      await xdotool(display, ['mousemove', String(at.x), String(at.y), 'sleep', '0.2', 'click', '1']);
    },
    // keys go to the window that has the focus; the Velmora window is focused first
    // (another program's window, such as a drag source, may have taken it)
    async key(...keys) {
      const win = await session.window();
      await xdotool(display, ['windowfocus', '--sync', win.id]).catch(() => {});
      await xdotool(display, ['key', '--delay', '80', ...keys]);
    },
    // A pointer drag between two points of the page (page pixels) that lets go only
    // once the page has seen the drag at the target, however slow the machine is.
    async dragTo(from, to, innerHeight) {
      const start = messages.length;
      const near = (m) => m.over && Math.abs(m.over[0] - to.x) <= 3 && Math.abs(m.over[1] - to.y) <= 3;
      await drag(display, await session.toScreen(from, innerHeight), await session.toScreen(to, innerHeight),
        async () => { await waitFor(() => messages.slice(start).find(near), 10_000); });
    },
    // text typed at the end of the focused field of the Velmora window. Keys sent
    // right after a click into the field were seen to get lost: a pause and a first
    // key (End) come before the text.
    async type(text) {
      await sleep(1000);
      await session.key('End');
      await sleep(300);
      await xdotool(display, ['type', '--delay', '60', text]);
    },
    // whether the run is still going after `ms`
    async stillRunning(ms) {
      await Promise.race([endedRun, sleep(ms)]);
      return !ended;
    },
    async close() {
      await display.stop();
    },
  };
  return session;
}
