// The author's main path in the real window, with real pointer and keyboard
// input only: three images dropped in from another program, a title typed,
// slides reordered in the step-1 grid and the step-2 list by drag and by
// Alt+arrow, a hotspot placed and saved, a page turned in the preview, the
// export's ZIP in the Downloads folder, Save & Exit, Ctrl+Q; then a restart
// that opens the project from its dashboard card. Each result is checked on
// screen (the page's drawn elements) and on disk.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { makeHome, BUILD, ROOT } from './host.mjs';
import { readProjects } from './projects.mjs';
import { openSession, PAGE_HELPERS } from './session.mjs';
import { startProgram, findWindow, drag, xdotool } from './xdisplay.mjs';
import { readArchive } from '../e2e/package-kit.mjs';

const DRAG_SOURCE = join(BUILD, 'velmora-drag-source');
const TITLE = 'Main path course';
const LABEL = 'Look here';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// What the page shows, every 250 ms: where the controls are (page pixels) and what the
// drawn elements say.
const REPORTER = `${PAGE_HELPERS}
const q = (sel) => document.querySelector(sel);
const shown = (el) => el && el.offsetParent !== null;
const pos = (sel) => (shown(q(sel)) ? centre(q(sel)) : null);
const all = (sel) => [...document.querySelectorAll(sel)].filter(shown);
// cards show each slide's small image once it is made
const nameOf = (src) => v.course().slides.find((s) => s.thumbUrl === src)?.name ?? '?';
let tick = 0;
setInterval(() => {
  const s = v.state;
  report({
    tick: ++tick, innerHeight, step: s.currentStep, dashboard: s.showingDashboard,
    saving: s.savingInProgress, unsaved: v.hasUnsavedChanges(),
    title: q('#bookTitle').value,
    order: v.course().slides.map((x) => x.name),
    grid: all('#slideGrid .slide-card img').map((img) => nameOf(img.getAttribute('src'))),
    rows: all('#slideOrderList .order-num').map((el) => el.textContent),
    focused: document.activeElement?.dataset?.idx ?? null,
    dimmed: document.querySelectorAll('.dragging').length,
    beacons: all('#hotspotCanvasWrap .hotspot-beacon').map((el) => el.textContent),
    hotspotModal: q('#hotspotModal').classList.contains('open'),
    label: q('#modalLabel').value,
    videoSrc: q('#modalVideoSrc').value,
    pageInfo: shown(q('#inlinePageInfo')) ? q('#inlinePageInfo').textContent : null,
    inlinePage: s.inlinePage,
    checklist: shown(q('#exportChecklist')) ? q('#exportChecklist').textContent : null,
    projects: all('#dashboard .project-card .project-title').map((el) => ({ title: el.textContent, at: centre(el) })),
    at: {
      title: pos('#bookTitle'), zone: pos('#uploadZone'),
      // once the export is done the author scrolls back up to the steps bar
      saveExit: (shown(q('#exportChecklist')) && q('.steps-actions .btn-primary').scrollIntoView({ block: 'nearest' }),
        pos('.steps-actions .btn-primary')),
      tabs: [1, 2, 3, 4, 5].map((n) => pos('.step-tab[data-step="' + n + '"]')),
      cards: all('#slideGrid .slide-card').map((el) => centre(el.querySelector('.slide-num'))),
      rows: all('#slideOrderList .slide-order-item').map((el) => centre(el.querySelector('.order-label'))),
      slideButtons: all('#hotspotSlideSelect .hotspot-slide-btn').map(centre),
      hotspotImg: pos('#hotspotImg'), modalLabel: pos('#modalLabel'), modalVideoSrc: pos('#modalVideoSrc'),
      modalSave: pos('#hotspotModal .btn-primary'),
      // step 5 is taller than the window with the package options shown: scrolled to, as a user would
      inlineNext: pos('#inlineNext'),
      exportBtn: (s.currentStep === 5 && !shown(q('#exportChecklist')) && q('#exportBtn').scrollIntoView({ block: 'nearest' }),
        pos('#exportBtn')),
    },
  });
}, 250);
`;

let home;
let s;
let source;
let saved = null;  // the course as the first run left it
let dropped = [];  // the image files the other program offers

// The newest page report that passes `ok`, from now on.
async function when(ok, what, ms = 20_000) {
  const from = s.messages.length;
  const m = await s.message((x) => x.tick && ok(x), ms, from);
  if (!m) {
    const last = s.messages.filter((x) => x.tick).at(-1);
    const { at, ...rest } = last ?? {};
    assert.fail(`${what}; the page last showed ${JSON.stringify(rest)}`);
  }
  return m;
}
const now = () => when(() => true, 'a report');
const click = async (p, m) => { assert.ok(p, 'the control is shown'); await s.click(p, m.innerHeight); };
const screen = (p, m) => s.toScreen(p, m.innerHeight);

// Types into a field after clicking it. Keys typed soon after a click were seen to get
// lost on a busy machine: the field is emptied and typed again until it holds the text.
async function typeInto(at, text, value) {
  const m = await now();
  await click(at, m);
  for (let attempt = 0; attempt < 3; attempt++) {
    if (attempt > 0) await s.key('ctrl+a', 'BackSpace');
    await s.type(text);
    if (await s.message((x) => x.tick && value(x) === text, 5_000, s.messages.length)) return;
  }
  await when((x) => value(x) === text, `the typed text ${text}`);
}

before(async () => {
  home = makeHome('author-');
  const files = ['slide-600x300.png', 'slide-b.png', 'photo.jpg'].map((name) => {
    const to = join(home.desktopDir, name);
    copyFileSync(join(ROOT, 'tests', 'fixtures', name), to);
    return to;
  });
  s = await openSession({ home, script: `${REPORTER} await v.storeReady(); v.newProject(); return true;`, timeoutMs: 300_000 });
  const ready = await s.ready;
  assert.equal(ready?.ok, true, JSON.stringify(ready));
  dropped = files;
});

after(async () => {
  await source?.stop();
  if (s?.isRunning) {
    await xdotool(s.display, ['key', 'ctrl+q']).catch(() => {});
    const asked = await s.message((m) => m.quitDialog === 'open', 5_000);
    if (asked) await s.click(asked.buttons.discard, asked.innerHeight);
  }
  await s?.ended;
  await s?.close();
});

test('a typed title and three images dropped from another program', async () => {
  let m = await now();
  await typeInto(m.at.title, TITLE, (x) => x.title);
  source = startProgram(s.display, DRAG_SOURCE, dropped);
  const win = await findWindow(s.display, '^velmora-drag-source$');
  await xdotool(s.display, ['windowmove', win.id, '0', '0']);
  // a first drag now and then passes the page by: drop again until the slides land
  for (let attempt = 0; attempt < 3 && m.order.length === 0; attempt++) {
    m = await now();
    const start = s.messages.length;
    const zone = m.at.zone;
    const near = (x) => x.over && Math.abs(x.over[0] - zone.x) <= 3 && Math.abs(x.over[1] - zone.y) <= 3;
    await drag(s.display, { x: 20, y: 20 }, await screen(zone, m), () => s.message(near, 10_000, start));
    // a slow machine may take its time over the files: a drop again too soon adds them twice
    m = await s.message((x) => x.tick && x.order.length === 3, 30_000, s.messages.length) ?? await now();
  }
  assert.deepEqual(m.order, ['slide-600x300.png', 'slide-b.png', 'photo.jpg']);
  assert.deepEqual((await when((x) => x.grid.length === 3 && !x.grid.includes('?'), 'three cards')).grid, m.order);
});

test('step 1: a card dragged onto the last place, then moved back one with Alt+Left', async () => {
  let m = await now();
  await s.dragTo(m.at.cards[0], m.at.cards[2], m.innerHeight);
  m = await when((x) => x.grid.join() === 'slide-b.png,photo.jpg,slide-600x300.png' && x.dimmed === 0,
    'the grid after the drag');
  await click(m.at.cards[2], m);
  await when((x) => x.focused === '2', 'the focused card');
  await s.key('alt+Left');
  await when((x) => x.grid.join() === 'slide-b.png,slide-600x300.png,photo.jpg' && x.focused === '1',
    'the grid after Alt+Left');
});

test('step 2: a row dragged to the top, then moved down with Alt+Down', async () => {
  let m = await now();
  await click(m.at.tabs[1], m);
  m = await when((x) => x.step === 2 && x.rows.length === 3, 'the slide-order list');
  await s.dragTo(m.at.rows[2], m.at.rows[0], m.innerHeight);
  m = await when((x) => x.rows.join() === 'photo.jpg,slide-b.png,slide-600x300.png' && x.dimmed === 0,
    'the list after the drag');
  await click(m.at.rows[1], m);
  await when((x) => x.focused === '1', 'the focused row');
  await s.key('alt+Down');
  m = await when((x) => x.rows.join() === 'photo.jpg,slide-600x300.png,slide-b.png', 'the list after Alt+Down');
  assert.deepEqual(m.order, m.rows);
});

test('step 3: a video hotspot placed on the second slide and saved with its label and address', async () => {
  let m = await now();
  await click(m.at.tabs[2], m);
  m = await when((x) => x.step === 3 && x.at.slideButtons.length === 3, 'the slide selector');
  await click(m.at.slideButtons[1], m);
  m = await when((x) => x.at.hotspotImg, 'the slide image');
  await click(m.at.hotspotImg, m);
  m = await when((x) => x.hotspotModal && x.at.modalLabel, 'the hotspot dialog');
  await typeInto(m.at.modalLabel, LABEL, (x) => x.label);
  await typeInto(m.at.modalVideoSrc, 'https://youtu.be/aqz-KE-bpKQ', (x) => x.videoSrc);
  await click(m.at.modalSave, m);
  m = await when((x) => !x.hotspotModal && x.beacons.length === 1, 'one hotspot on the slide');
  assert.match(m.beacons[0], new RegExp(LABEL));
});

test('step 4: the preview turns a page', async () => {
  let m = await now();
  await click(m.at.tabs[3], m);
  m = await when((x) => x.step === 4 && x.at.inlineNext && x.pageInfo, 'the inline preview');
  const first = m.pageInfo;
  await click(m.at.inlineNext, m);
  await when((x) => x.inlinePage === 1 && x.pageInfo !== first, 'the next page');
});

test('step 5: the export, saved from its dialog, writes a ZIP into the Downloads folder', async () => {
  let m = await now();
  await click(m.at.tabs[4], m);
  m = await when((x) => x.step === 5 && x.at.exportBtn, 'the export step');
  await click(m.at.exportBtn, m);
  // the save dialog offers the course's name in the Downloads folder: Return takes it
  const dialog = await findWindow(s.display, 'Save the course package');
  await xdotool(s.display, ['windowfocus', '--sync', dialog.id]).catch(() => {});
  await sleep(800);
  await xdotool(s.display, ['key', 'Return']);
  let zip = null;
  const deadline = Date.now() + 60_000;
  while (!zip && Date.now() < deadline) {
    await sleep(500);
    const name = readdirSync(home.downloadsDir).find((n) => n.endsWith('.zip'));
    if (name) zip = await readArchive(join(home.downloadsDir, name)).catch(() => null);
  }
  assert.ok(zip, `a readable ZIP in ${home.downloadsDir}: ${readdirSync(home.downloadsDir)}`);
  assert.ok(zip.names.includes('index.html'), zip.names.join());
  assert.equal(zip.names.filter((n) => /^(slides|images|assets)\//.test(n) && !n.endsWith('/')).length >= 3, true,
    zip.names.join());
  await when((x) => x.checklist, 'the export checklist');
});

test('Save & Exit writes the course; Ctrl+Q then quits without a question', async () => {
  let m = await now();
  await click(m.at.saveExit, m);
  await when((x) => x.dashboard && !x.saving && x.projects.some((p) => p.title === TITLE), 'the dashboard card');
  const [rec] = readProjects(home);
  assert.equal(rec.title, TITLE);
  assert.deepEqual(rec.slides.map((x) => x.name), ['photo.jpg', 'slide-600x300.png', 'slide-b.png']);
  const withHotspot = rec.slides[1].id;
  assert.deepEqual(rec.hotspots[withHotspot].map((h) => h.label), [LABEL]);
  saved = rec;
  await s.key('ctrl+q');
  const run = await s.ended;
  assert.equal(run.code, 0, run.stderr.slice(-1500));
  assert.equal(s.messages.some((x) => x.quitDialog), false);
});

test('after a restart the card opens the course as it was saved', async () => {
  assert.ok(saved, 'the first run saved the course');
  await source.stop();
  source = null;
  await s.close();
  s = await openSession({ home, script: `${REPORTER} await v.storeReady(); return true;` });
  assert.equal((await s.ready)?.ok, true);
  let m = await when((x) => x.projects.some((p) => p.title === TITLE), 'the project on the dashboard');
  await click(m.projects.find((p) => p.title === TITLE).at, m);
  m = await when((x) => !x.dashboard && x.grid.length === 3 && !x.grid.includes('?'), 'the opened course');
  assert.equal(m.title, TITLE);
  assert.deepEqual(m.grid, ['photo.jpg', 'slide-600x300.png', 'slide-b.png']);
  await click(m.at.tabs[2], m);
  m = await when((x) => x.step === 3 && x.at.slideButtons.length === 3, 'the slide selector');
  await click(m.at.slideButtons[1], m);
  m = await when((x) => x.beacons.length === 1, 'the saved hotspot');
  assert.match(m.beacons[0], new RegExp(LABEL));
  assert.equal(m.unsaved, false, 'opening and looking change nothing');
  await s.key('ctrl+q');
  const run = await s.ended;
  assert.equal(run.code, 0, run.stderr.slice(-1500));
  assert.equal(s.messages.some((x) => x.quitDialog), false);
});
