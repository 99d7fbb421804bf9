// Files named on the command line (`velmora a.pdf b.png`) open as slides of a new
// project, read by the page through the host's checked file service; a file it cannot
// read or import is named with the reason. A second start on the same desktop session
// hands its files to the window already open, which adds them to the open project, and
// ends without a window (and without a second writer of the projects).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, runProgram, makeHome, homeEnv, BUILD, ROOT } from './host.mjs';
import { startDisplay, consoleMessages } from './xdisplay.mjs';
import { writePdf } from '../fixtures/make-pdf.mjs';

const VELMORA = join(BUILD, 'velmora');
const MARK = 'velmora-open-test ';
const PNG = join(ROOT, 'tests', 'fixtures', 'slide-b.png');

// Page side: waits until the course holds `count` slides and says what it holds. The
// import's notices stay on screen for a few seconds only: each is kept as it comes.
const UNTIL_SLIDES = `
  const notices = [];
  new MutationObserver((changes) => {
    for (const change of changes) for (const node of change.addedNodes) notices.push(node.textContent);
  }).observe(document.getElementById('importNotices'), { childList: true });
  const until = async (ok, ms) => {
    const end = Date.now() + ms;
    while (!ok() && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
    return ok();
  };
  const course = () => ({
    dashboard: velmora.state.showingDashboard,
    project: velmora.state.currentProjectId,
    title: document.getElementById('bookTitle').value,
    slides: velmora.course().slides.map((s) => s.name),
    notices,
  });
  const slides = (count) => until(() => velmora.course().slides.length >= count, 60000);
`;

// Fixture files in a folder outside the user's standard folders: the page may read
// them only as files opened with Velmora.
function fixtures(home) {
  const dir = join(home.home, 'elsewhere');
  mkdirSync(dir);
  copyFileSync(PNG, join(dir, 'b.png'));
  copyFileSync(PNG, join(dir, 'c.png'));
  writeFileSync(join(dir, 'notes.txt'), 'not a slide');
  return dir;
}

test('files on the command line become the slides of a new project, in order; the others are named', async () => {
  const home = makeHome('open-');
  const dir = fixtures(home);
  const pdf = await writePdf(join(dir, 'a.pdf'), [['First page'], ['Second page']]);
  const files = [pdf, join(dir, 'b.png'), join(dir, 'missing.png'), join(dir, 'notes.txt')];
  const run = await runHost({
    home,
    args: files.flatMap((f) => ['--open', f]),
    script: `${UNTIL_SLIDES}
      await slides(3);
      await until(() => course().notices.length >= 2, 10000);
      return course();`,
  });
  assert.equal(run.code, 0, run.stderr);
  const seen = run.json.result;
  assert.equal(seen.dashboard, false, 'the editor shows the new project');
  assert.deepEqual(seen.slides, ['a_page_001.png', 'a_page_002.png', 'b.png']);
  assert.equal(seen.notices.length, 2, seen.notices.join('\n'));
  assert.match(seen.notices.find((n) => n.includes('missing.png')), /could not be read .*No such file or directory \[ENOENT\]/);
  assert.match(seen.notices.find((n) => n.includes('notes.txt')), /is a TXT file; only PDF, JPEG and PNG/);
});

test('a second start hands its files to the window already open and ends', async (t) => {
  const home = makeHome('second-');
  const dir = fixtures(home);
  const bus = await startBus(home.runtimeDir);
  t.after(() => bus.stop());
  const display = await startDisplay();
  t.after(() => display.stop());
  const env = { DBUS_SESSION_BUS_ADDRESS: bus.address, NO_AT_BRIDGE: '1' };

  const watch = consoleMessages(MARK);
  const first = runHost({
    home,
    display: display.name,
    env,
    args: ['--open', join(dir, 'b.png'), '--console'],
    onOutput: watch.onOutput,
    script: `${UNTIL_SLIDES}
      await slides(1);
      const title = document.getElementById('bookTitle');
      title.value = 'Kept course';
      title.dispatchEvent(new Event('input', { bubbles: true }));
      const before = course();
      console.log(${JSON.stringify(MARK)} + JSON.stringify({ ready: before }));
      await slides(2);
      return { before, after: course() };`,
  });
  watch.follow(first);
  const ready = await watch.message((m) => m.ready, 90_000);
  assert.ok(ready, 'the first window imported its file');

  // The product itself, started again from another folder with a relative name.
  const second = await runProgram(VELMORA, ['c.png'], {
    cwd: dir,
    env: { ...homeEnv(home), DISPLAY: display.name, ...env },
  }, 60_000);
  assert.equal(second.code, 0, `the second start ends by itself: ${second.stderr}`);

  const run = await first;
  assert.equal(run.code, 0, run.stderr);
  const { before, after: now } = run.json.result;
  assert.deepEqual(now.slides, ['b.png', 'c.png']);
  assert.equal(now.title, 'Kept course', 'the same project, not a new one');
  assert.equal(now.project, before.project);
  assert.equal(run.json.report.windows, 1);
});

// A session bus of the test's own, at a socket in `dir`.
async function startBus(dir) {
  const socket = join(dir, 'bus');
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', `--address=unix:path=${socket}`,
    '--print-address=1'], { stdio: ['ignore', 'pipe', 'pipe'] });
  const exited = new Promise((resolve) => daemon.on('close', resolve));
  const address = await new Promise((resolve, reject) => {
    let out = '';
    daemon.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(out.trim());
    });
    daemon.on('error', reject);
    exited.then(() => reject(new Error('dbus-daemon ended before it listened')));
  });
  return { address, stop: async () => { daemon.kill('SIGTERM'); await exited; } };
}
