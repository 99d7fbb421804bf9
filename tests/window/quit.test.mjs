// Leaving the application with real input: Ctrl+Q, Ctrl+W (the window's
// close) and the page's quit question; Ctrl+S. Every run stays open after
// its script (--stay) and ends only through the window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { makeHome } from './host.mjs';
import { indexFile, seedProjects, readProjects } from './projects.mjs';
import { openSession, PAGE_HELPERS } from './session.mjs';
import { xdotool } from './xdisplay.mjs';

const projectsFile = indexFile;

const STORED = [{
  id: 'proj_1', title: 'Stored course', subtitle: '', slides: [], hotspots: {}, transcripts: {},
  selectedAnimation: 'curl', createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z',
  thumbnail: null, hasMp4Warning: false,
}];

function seed(home) {
  return seedProjects(home, STORED);
}

// Opens the stored project (or a new one) and puts the focus in the title field, where
// the test types.
const openAndFocus = (open) => `${PAGE_HELPERS}
  await v.storeReady();
  ${open}
  const title = document.getElementById('bookTitle');
  title.focus();
  title.setSelectionRange(title.value.length, title.value.length);
  title.addEventListener('input', () => report({ title: title.value }));
  return { innerHeight, saveExit: centre(document.querySelector('.steps-actions .btn-primary')) };`;

// Keys typed on a busy machine may reach the page after the test's next step: each
// input reports the field, and typing ends once the page holds the text.
async function typeTitle(s, text) {
  const from = s.messages.length;
  await s.type(text);
  assert.ok(await s.message((m) => typeof m.title === 'string' && m.title.endsWith(text), 10_000, from),
    `the title field holds "${text}"`);
}

const quitDialog = (state) => (m) => m.quitDialog === state;

test('with changes, the window close and Ctrl+Q ask; Cancel keeps the window, Save & Quit writes then exits 0', async () => {
  const home = makeHome('quit-save-');
  const s = await openSession({ home, script: openAndFocus('v.newProject();') });
  try {
    const ready = await s.ready;
    assert.equal(ready?.ok, true, JSON.stringify(ready));
    await typeTitle(s, 'Quit course');

    await s.key('ctrl+w');
    const asked = await s.message(quitDialog('open'));
    assert.ok(asked, 'the window close asked about the unsaved course');
    let from = s.messages.length;
    await s.click(asked.buttons.cancel, asked.innerHeight);
    assert.ok(await s.message(quitDialog('closed'), 10_000, from), 'Cancel closed the question');
    assert.equal(await s.stillRunning(1500), true, 'Cancel keeps the window');
    assert.equal(existsSync(projectsFile(home)), false, 'nothing was written');

    from = s.messages.length;
    await s.key('ctrl+q');
    const again = await s.message(quitDialog('open'), 20_000, from);
    assert.ok(again, 'Ctrl+Q asked');
    await s.click(again.buttons.save, again.innerHeight);
    const run = await s.ended;
    assert.equal(run.code, 0, run.stderr.slice(-1500));
    const list = readProjects(home);
    assert.deepEqual(list.map((p) => p.title), ['Quit course']);
  } finally {
    await s.close();
  }
});

test('Discard exits 0 and leaves the projects file as it was; without changes Ctrl+Q quits without a question', async (t) => {
  await t.test('discard', async () => {
    const home = makeHome('quit-discard-');
    const before = seed(home);
    const s = await openSession({ home, script: openAndFocus(`await v.loadProject('proj_1');`) });
    try {
      assert.equal((await s.ready)?.ok, true);
      await typeTitle(s, ' changed');
      await s.key('ctrl+q');
      const asked = await s.message(quitDialog('open'));
      assert.ok(asked, 'Ctrl+Q asked');
      await s.click(asked.buttons.discard, asked.innerHeight);
      const run = await s.ended;
      assert.equal(run.code, 0, run.stderr.slice(-1500));
      assert.equal(readFileSync(projectsFile(home), 'utf8'), before);
    } finally {
      await s.close();
    }
  });
  await t.test('no change since the project was opened', async () => {
    const home = makeHome('quit-clean-');
    const before = seed(home);
    const s = await openSession({ home, script: openAndFocus(`await v.loadProject('proj_1');`) });
    try {
      assert.equal((await s.ready)?.ok, true);
      await s.key('ctrl+q');
      const run = await Promise.race([s.ended, new Promise((r) => setTimeout(() => r(null), 20_000))]);
      assert.ok(run, 'the run ended');
      assert.equal(run.code, 0, run.stderr.slice(-1500));
      assert.equal(s.messages.some((m) => m.quitDialog), false, 'no question was asked');
      assert.equal(readFileSync(projectsFile(home), 'utf8'), before);
    } finally {
      await s.close();
    }
  });
});

test('Ctrl+Q while Save & Exit of a large course is writing: no question, the course is on disk', async () => {
  const home = makeHome('quit-inflight-');
  // Slides of noise do not compress: a few MB for the host to write.
  const script = openAndFocus(`v.newProject();
    for (let i = 0; i < 6; i++) {
      const c = document.createElement('canvas');
      c.width = 900; c.height = 700;
      const g = c.getContext('2d');
      const img = g.createImageData(c.width, c.height);
      for (let p = 0; p < img.data.length; p++) img.data[p] = (p * 2654435761 + i * 97) >>> 24;
      g.putImageData(img, 0, 0);
      v.appendSlide({ name: 'noise' + i + '.png', image: v.imageOf(c.toDataURL('image/png')) }, '');
    }
`);
  const s = await openSession({ home, script });
  try {
    const ready = await s.ready;
    assert.equal(ready?.ok, true, JSON.stringify(ready));
    await typeTitle(s, 'Big course');
    const { saveExit, innerHeight } = ready.result;
    const from = s.messages.length;
    await s.click(saveExit, innerHeight);
    assert.ok(await s.message((m) => m.notice === 'Saving…', 10_000, from), 'Save & Exit shows "Saving…"');
    await xdotool(s.display, ['key', 'ctrl+q']);
    const run = await s.ended;
    assert.equal(run.code, 0, run.stderr.slice(-1500));
    const [rec] = readProjects(home);
    assert.equal(rec.title, 'Big course');
    assert.equal(rec.slides.length, 6);
    assert.equal(s.messages.some((m) => m.quitDialog), false, 'the save under way needed no question');
  } finally {
    await s.close();
  }
});

test('Ctrl+S writes the course and stays in the editor; a later Ctrl+Q has nothing to ask', async () => {
  const home = makeHome('quit-ctrl-s-');
  const s = await openSession({ home, script: openAndFocus('v.newProject();') });
  try {
    assert.equal((await s.ready)?.ok, true);
    await typeTitle(s, 'Kept open');
    await s.key('ctrl+s');
    const deadline = Date.now() + 20_000;
    while (!existsSync(projectsFile(home)) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(readProjects(home).map((p) => p.title), ['Kept open']);
    assert.equal(await s.stillRunning(1000), true, 'the window stays');

    await s.key('ctrl+q');
    const run = await s.ended;
    assert.equal(run.code, 0, run.stderr.slice(-1500));
    assert.equal(s.messages.some((m) => m.quitDialog), false, 'a saved course quits without a question');
  } finally {
    await s.close();
  }
});
