// The Export button in the real window asks where to save: the save dialog starts in
// the Downloads folder with the course's suggested name; a name and folder typed there
// is where the ZIP lands, and closing the dialog exports nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { makeHome } from './host.mjs';
import { openSession, PAGE_HELPERS } from './session.mjs';
import { findWindow, xdotool } from './xdisplay.mjs';
import { readArchive } from '../e2e/package-kit.mjs';

const SUGGESTED = 'Safety \u2013 SCORM 1.2.zip';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const SCRIPT = `${PAGE_HELPERS}
  await v.storeReady();
  v.newProject();
  v.edit((c) => ({ ...c, title: 'Safety' }));
  const canvas = document.createElement('canvas');
  canvas.width = 320; canvas.height = 180;
  canvas.getContext('2d').fillRect(10, 10, 100, 100);
  v.appendSlide({ name: 'one.png', image: v.imageOf(canvas.toDataURL('image/png')) }, '');
  v.switchStep(5);
  let tick = 0;
  setInterval(() => {
    const btn = document.getElementById('exportBtn');
    btn.scrollIntoView({ block: 'center' });
    report({ tick: ++tick, innerHeight, exportBtn: btn.disabled ? null : centre(btn),
      result: document.getElementById('exportResult').style.display === 'none' ? null : document.getElementById('exportResultText').textContent });
  }, 250);
  return true;`;

let s;
let home;
before(async () => {
  home = makeHome('export-save-');
  s = await openSession({ home, script: SCRIPT });
  assert.equal((await s.ready)?.ok, true);
});
after(async () => { await s?.close(); });

const latest = (test, what) => s.message((m) => m.tick && test(m), 30_000, Math.max(0, s.messages.length - 1)).then((m) => {
  assert.ok(m, `waited for ${what}`);
  return m;
});

async function exportDialog() {
  const m = await latest((x) => x.exportBtn, 'the Export button');
  await s.click(m.exportBtn, m.innerHeight);
  const dialog = await findWindow(s.display, 'Save the course package');
  await xdotool(s.display, ['windowfocus', '--sync', dialog.id]).catch(() => {});
  await sleep(800);
  return dialog;
}

test('closing the save dialog exports nothing', async () => {
  await exportDialog();
  await xdotool(s.display, ['key', 'Escape']);
  await sleep(1500);
  const m = await latest(() => true, 'a report');
  assert.equal(m.result, null);
  assert.deepEqual(readdirSync(home.downloadsDir), []);
});

test('the suggested name in the Downloads folder, then a name and folder typed by the author', async () => {
  await exportDialog();
  await xdotool(s.display, ['key', 'Return']);
  const m = await latest((x) => x.result, 'the result line');
  assert.equal(m.result, `Saved as ${SUGGESTED}`);
  assert.match((await readArchive(join(home.downloadsDir, SUGGESTED))).test, /No errors detected/);

  const folder = join(home.home, 'Courses');
  mkdirSync(folder);
  await exportDialog();
  await xdotool(s.display, ['key', 'ctrl+a']);
  await xdotool(s.display, ['type', '--delay', '40', `${folder}/My pick.zip`]);
  await sleep(500);
  await xdotool(s.display, ['key', 'Return']);
  await latest((x) => x.result === 'Saved as My pick.zip', 'the second result line');
  assert.ok(existsSync(join(folder, 'My pick.zip')), readdirSync(folder).join());
  assert.match((await readArchive(join(folder, 'My pick.zip'))).test, /No errors detected/);
  assert.deepEqual(readdirSync(home.downloadsDir), [SUGGESTED], 'nothing else lands in Downloads');
});
