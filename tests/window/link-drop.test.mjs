// A web link dragged from another program and dropped on the window: WebKit
// asks to load it in place of the Builder page when the page does not take
// the drop. The host must refuse, so the page, its bridge and the author's
// files stay as they were. The drag is real input on an X display of the
// test's own (build/velmora-drag-source --link, moved by xdotool).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, makeHome, BUILD, ORIGIN } from './host.mjs';
import { startDisplay, startProgram, findWindow, drag, xdotool, consoleMessages } from './xdisplay.mjs';

const DRAG_SOURCE = join(BUILD, 'velmora-drag-source');
const MARK = 'velmora-link-drop ';
const LINK = 'https://evil.example/dropped.html';
// the projects index, naming one project
const SEED = '{"version":2,"projects":[{"id":"proj_1","title":"Kept","slideCount":0,"place":0}]}';

// In the page: the Builder page's own drop handling is kept out of the way
// (a capturing listener stops the events before it), so the drop is left to
// WebKit, which then asks to load the link. The page names the drop point
// and waits until the test has made its drags (a flag file it can see
// through the bridge).
const SCRIPT = `
  window.__sameDocument = true;
  const seen = [];
  for (const type of ['dragenter', 'dragover', 'drop']) {
    window.addEventListener(type, (e) => {
      e.stopImmediatePropagation();
      if (type === 'dragover') console.log(${JSON.stringify(MARK)} + JSON.stringify({ over: [e.clientX, e.clientY] }));
      if (!seen.includes(type)) seen.push(type);
    }, true);
  }
  const B = window.__HOST_BRIDGE__;
  const opts = { baseDir: 14 };
  console.log(${JSON.stringify(MARK)} + JSON.stringify({ point: { x: innerWidth / 2, y: innerHeight / 2 }, innerHeight }));
  while (!await B.invoke('fs', 'exists', { path: 'Velmora/drags-done', options: opts })) {
    await new Promise((r) => setTimeout(r, 200));
  }
  const text = await B.invoke('fs', 'readTextFile', { path: 'Velmora/projects.json', options: opts });
  return { seen, href: location.href, sameDocument: window.__sameDocument === true, text };`;

let display;
let source;
let run;
let home;
let drops = 0;
let dragError = null;

before(async () => {
  for (const tool of ['xdotool', 'Xvfb']) {
    if (!process.env.PATH.split(':').some((dir) => existsSync(join(dir, tool)))) {
      throw new Error(`${tool} is missing: run scripts/setup`);
    }
  }
  display = await startDisplay();
  home = makeHome('link-drop-');
  mkdirSync(join(home.appDataDir, 'Velmora'), { recursive: true });
  writeFileSync(join(home.appDataDir, 'Velmora', 'projects.json'), SEED);

  source = startProgram(display, DRAG_SOURCE, ['--link', LINK]);
  const sourceWindow = await findWindow(display, '^velmora-drag-source$');
  await xdotool(display, ['windowmove', sourceWindow.id, '0', '0']);
  const grip = { x: 20, y: 20 };

  const watch = consoleMessages(MARK);
  const { messages, message } = watch;
  const hostRun = runHost({
    script: SCRIPT,
    home,
    display: display.name,
    args: ['--console', '--timeout-ms', '110000'],
    timeoutMs: 140_000,
    onOutput: watch.onOutput,
  });
  watch.follow(hostRun);

  const target = await message((m) => 'point' in m, 100_000);
  try {
    if (!target) throw new Error('the page named no drop point');
    const win = await findWindow(display, '^Velmora$');
    const p = target.point;
    const screen = { x: win.x + p.x, y: win.y + win.height - target.innerHeight + p.y };
    const near = (m) => m.over && Math.abs(m.over[0] - p.x) <= 2 && Math.abs(m.over[1] - p.y) <= 2;
    // As with dropped files, WebKit now and then lets the first drop of a
    // run pass without asking to load anything; such a drop is made again.
    do {
      drops += 1;
      messages.length = 0;
      await drag(display, grip, screen, async () => {
        if (!await message(near, 10_000)) throw new Error('the page saw no drag at the drop point');
      });
    } while (!await message((m) => m.blocked?.includes(`"${LINK}"`), 3_000) && drops < 4);
  } catch (e) {
    dragError = e;
  }
  writeFileSync(join(home.appDataDir, 'Velmora', 'drags-done'), '');
  run = await hostRun;
});

after(async () => {
  await source?.stop();
  await display?.stop();
});

test('a dropped web link is refused: the Builder page, its bridge and the files stay', () => {
  const context = JSON.stringify({ dragError: dragError?.message, drops, json: run?.json?.result ?? run?.json?.error,
    source: source?.stdout, stderr: run?.stderr.slice(-3000) }, null, 1);
  assert.equal(dragError, null, context);
  assert.equal(run.json?.ok, true, context);
  assert.ok(run.stderr.includes(`blocked a navigation of the Builder page to "${LINK}"`), context);
  assert.doesNotMatch(run.stderr, /open-address/, 'a dropped link is not handed to the system either');
  assert.equal(source.stdout, 'drag-source: begin\ndrag-source: end\n'.repeat(drops), context);
  const r = run.json.result;
  assert.ok(r.seen.includes('dragover'), context);
  assert.equal(r.href, `${ORIGIN}/builder.html`);
  assert.equal(r.sameDocument, true, 'the same document, never replaced');
  assert.equal(r.text, SEED, 'the bridge still serves the Builder page');
  assert.equal(readFileSync(join(home.appDataDir, 'Velmora', 'projects.json'), 'utf8'), SEED);
  assert.deepEqual(readdirSync(join(home.appDataDir, 'Velmora')).sort(), ['drags-done', 'projects.json']);
  assert.deepEqual(readdirSync(home.desktopDir), []);
  assert.deepEqual(readdirSync(home.documentsDir), []);
});
