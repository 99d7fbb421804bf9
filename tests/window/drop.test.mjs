// Files dragged from another program onto the real window: a small GTK
// program (build/velmora-drag-source) offers a PNG the way a file manager
// does, and xdotool moves the pointer from it onto the Velmora window, all on
// one X display of the test's own. First the file is dropped on the page
// away from the upload zone (the course must stay where it is), then on the
// upload zone (it must become a slide).
//
// WebKitGTK 2.50.6 (Debian 12) hands page drop handlers no files from
// outside: dataTransfer.files stays empty and the types list only
// text/uri-list and text/html (upstream turned file access in DataTransfer
// off outside Apple's ports after CVE-2025-13947). A file input under the
// pointer still receives dropped files, so while files are dragged the page
// covers its upload zone with a transparent one: the drop lands there.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { runHost, makeHome, BUILD, ORIGIN, ROOT } from './host.mjs';
import { startDisplay, startProgram, findWindow, drag, xdotool, consoleMessages } from './xdisplay.mjs';

const DRAG_SOURCE = join(BUILD, 'velmora-drag-source');
const MARK = 'velmora-drop-test ';
const ZONE = ['uploadZone', 'dropInput'];

// Runs in the page: opens a new course with a title, names the two drop
// points (page coordinates) on the console, records the drag events the page
// sees, and waits for the drop on the upload zone and the slide it brings.
const SCRIPT = `
  const events = [];
  const record = (e) => {
    // Every position the drag passes goes to the test; the result keeps
    // one dragover per element.
    if (e.type === 'dragover') console.log(${JSON.stringify(MARK)} + JSON.stringify({ over: [e.clientX, e.clientY] }));
    const target = e.target.id || e.target.tagName.toLowerCase();
    const last = events[events.length - 1];
    if (e.type === 'dragover' && last && last.type === 'dragover' && last.target === target) return;
    const dt = e.dataTransfer;
    events.push({ type: e.type, target, types: dt ? [...dt.types] : [], files: dt ? dt.files.length : 0 });
  };
  for (const type of ['dragenter', 'dragover', 'drop']) document.addEventListener(type, record, true);
  const until = async (ok, ms) => {
    const end = Date.now() + ms;
    while (!ok() && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
    return ok();
  };

  velmora.newProject();
  const title = document.getElementById('bookTitle');
  title.value = 'Kept course';
  title.dispatchEvent(new Event('input', { bubbles: true }));
  window.__dropTestDocument = true;
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));

  const zone = document.getElementById('uploadZone');
  const box = zone.getBoundingClientRect();
  const centre = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  // Somewhere plain outside the zone: no field, button or link that would
  // take the drop for itself.
  const plain = (p) => {
    const el = document.elementFromPoint(p.x, p.y);
    return el && !zone.contains(el) && !el.closest('input, textarea, select, button, a, [contenteditable]');
  };
  const outside = [
    { x: innerWidth / 2, y: box.bottom + 40 }, { x: innerWidth / 2, y: 12 }, { x: 12, y: innerHeight - 12 },
  ].find(plain);
  const slidesBefore = velmora.course().slides.length;
  console.log(${JSON.stringify(MARK)} + JSON.stringify({
    zone: centre, outside, innerHeight,
    outsideElement: outside ? document.elementFromPoint(outside.x, outside.y).outerHTML.slice(0, 60) : null,
  }));

  const onZone = (e) => e.target === 'uploadZone' || e.target === 'dropInput';
  const dropped = await until(() => events.some((e) => e.type === 'drop' && onZone(e)), 60000);
  const landed = await until(() => velmora.course().slides.length > slidesBefore, 10000);
  return {
    dropped, landed, events, slidesBefore,
    slides: velmora.course().slides.map((s) => ({ name: s.name, type: s.image?.type })),
    href: location.href, sameDocument: window.__dropTestDocument === true,
    title: document.getElementById('bookTitle').value, showingDashboard: velmora.state.showingDashboard,
  };`;

let display;
let source;
let run;
let file;
let targets = null;
let dragError = null;
let outsideDrops = 0;

before(async () => {
  for (const tool of ['xdotool', 'Xvfb']) {
    if (!process.env.PATH.split(':').some((dir) => existsSync(join(dir, tool)))) {
      throw new Error(`${tool} is missing: run scripts/setup`);
    }
  }
  if (!existsSync(DRAG_SOURCE)) throw new Error(`${DRAG_SOURCE} is missing: run make host`);
  display = await startDisplay();
  const home = makeHome('drop-');
  file = join(home.desktopDir, 'dropped-slide.png');
  copyFileSync(join(ROOT, 'tests', 'fixtures', 'slide-b.png'), file);

  source = startProgram(display, DRAG_SOURCE, [file]);
  const sourceWindow = await findWindow(display, '^velmora-drag-source$');
  await xdotool(display, ['windowmove', sourceWindow.id, '0', '0']);
  const grip = { x: 20, y: 20 };  // the Velmora window, centred, starts at (40, 50)

  // The page's console lines that start with MARK, and the host's own messages.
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

  targets = await message((m) => 'zone' in m, 100_000);
  if (targets && targets.outside) {
    try {
      const win = await findWindow(display, '^Velmora$');
      // The web view fills the window below the menu bar.
      const toScreen = (p) => ({ x: win.x + p.x, y: win.y + win.height - targets.innerHeight + p.y });
      // Drags the file to that point (page pixels) and lets go once the
      // page has seen the drag there.
      const dropAt = (p) => {
        messages.length = 0;
        const near = (m) => m.over && Math.abs(m.over[0] - p.x) <= 2 && Math.abs(m.over[1] - p.y) <= 2;
        return drag(display, grip, toScreen(p), async () => {
          if (!await message(near, 10_000)) throw new Error(`the page saw no drag at ${JSON.stringify(p)}`);
        });
      };
      // Now and then WebKit lets a drop that the page does not take pass
      // without trying to load the file (seen on the first drag of a run);
      // such a drop shows nothing about the host, so it is made again.
      do {
        outsideDrops += 1;
        await dropAt(targets.outside);
      } while (!await message((m) => 'blocked' in m, 3_000) && outsideDrops < 4);
      await dropAt(targets.zone);
    } catch (e) {
      dragError = e;
    }
  }
  run = await hostRun;
});

after(async () => {
  await source?.stop();
  await display?.stop();
});

function context() {
  return JSON.stringify({ targets, dragError: dragError?.message, outsideDrops, json: run?.json?.result ?? run?.json,
    source: source?.stdout, stderr: run?.stderr.slice(-2000) }, null, 1);
}

test('the run ends normally with both drags performed', () => {
  assert.ok(targets?.outside, `the page found no plain point outside the upload zone: ${context()}`);
  assert.equal(dragError, null, context());
  assert.equal(run.code, 0, context());
  assert.equal(run.json?.ok, true, context());
  // Every drag started in the other program and none was cancelled there.
  assert.equal(source.stdout, 'drag-source: begin\ndrag-source: end\n'.repeat(outsideDrops + 1), context());
});

test('a file dragged in from another program reaches the page as ordinary drag events', () => {
  const { events, dropped } = run.json.result;
  assert.ok(events.some((e) => e.type === 'dragenter' && e.target !== 'uploadZone'), context());
  // Over the upload zone the drag lands on the zone or on the file input that covers it
  // while files are dragged.
  assert.ok(events.some((e) => e.type === 'dragover' && ZONE.includes(e.target)), context());
  assert.equal(dropped, true, `no drop event on the upload zone: ${context()}`);
});

test('a file dropped outside the upload zone leaves the page and the open course in place', () => {
  const result = run.json.result;
  // The drop asked WebKit to load the file in place of the page; the host refused.
  assert.ok(run.stderr.includes(`blocked a navigation of the Builder page to "${pathToFileURL(file).href}"`), context());
  assert.equal(run.json.report.uri, `${ORIGIN}/builder.html`);
  assert.equal(result.href, `${ORIGIN}/builder.html`);
  assert.equal(result.sameDocument, true);
  assert.equal(result.showingDashboard, false);
  assert.equal(result.title, 'Kept course');
});

test('a PNG dropped on the upload zone becomes a slide', () => {
  const { landed, slides, slidesBefore, events } = run.json.result;
  const drop = events.find((e) => e.type === 'drop' && ZONE.includes(e.target));
  assert.equal(landed, true, `no slide came; the drop carried ${drop?.files} files, types ${drop?.types}`);
  assert.equal(slides.length, slidesBefore + 1);
  assert.deepEqual(slides.at(-1), { name: 'dropped-slide.png', type: 'image/png' });
});
