// The project store in the real window: the projects file in the application-data
// folder, read at start-up and written by Save & Exit through the host bridge.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, makeHome } from './host.mjs';

const projectsDir = (home) => join(home.appDataDir, 'Velmora');
const projectsFile = (home) => join(projectsDir(home), 'projects.json');

// Page helpers for the scripts: slides made on a canvas, waiting for a save and its write.
const HELPERS = `
const v = window.velmora;
function png(w, h, hue) {
  const c = document.createElement('canvas');
  c.width = w; c.height = h;
  const g = c.getContext('2d');
  g.fillStyle = 'hsl(' + hue + ', 70%, 50%)';
  g.fillRect(0, 0, w, h);
  return c.toDataURL('image/png');
}
function addSlide(name, hue) {
  return v.appendSlide({ name, dataUrl: png(320, 180, hue) }, 'text of ' + name).id;
}
async function saved() {
  while (v.state.savingInProgress || !v.state.showingDashboard) await new Promise((r) => setTimeout(r, 10));
  await v.whenProjectsWritten();
}
const cardTitles = () => [...document.querySelectorAll('#dashboard .project-title')].map((e) => e.textContent);
`;

function seed(home, text) {
  mkdirSync(projectsDir(home), { recursive: true });
  writeFileSync(projectsFile(home), text);
}

test('no file: empty dashboard; Save & Exit creates the file; a restart lists and opens the project', async () => {
  const home = makeHome('store-');
  const first = await runHost({
    home,
    script: `${HELPERS}
      await v.storeReady();
      const empty = document.querySelector('#dashboard .empty-state') !== null;
      v.newProject();
      Object.assign(document.getElementById('bookTitle'), { value: 'Desk course' }).dispatchEvent(new Event('input', { bubbles: true }));
      const a = addSlide('a.png', 10);
      const b = addSlide('b.png', 200);
      v.edit((c, ops) => ops.setFields(ops.updateHotspot(ops.placeHotspot(c, b, 12.5, 40), b, 0, { label: 'Why?', type: 'quiz',
        question: 'Q?', options: [{ text: 'yes', correct: true }, { text: 'no', correct: false }] }), { transition: 'fade' }));
      v.saveAndExit();
      await saved();
      return { empty, id: v.state.currentProjectId, titles: cardTitles() };`,
  });
  assert.equal(first.json?.ok, true, JSON.stringify(first.json) + first.stderr);
  const { empty, id, titles } = first.json.result;
  assert.equal(empty, true);
  assert.deepEqual(titles, ['Desk course']);
  const text = readFileSync(projectsFile(home), 'utf8');
  assert.ok(!/\n/.test(text), 'compact JSON');
  const list = JSON.parse(text);
  assert.equal(text, JSON.stringify(list));
  assert.equal(list.length, 1);
  assert.equal(list[0].id, id);
  assert.equal(list[0].title, 'Desk course');
  assert.deepEqual(list[0].slides.map((s) => s.id), ['s1', 's2']);
  assert.match(list[0].thumbnail, /^data:image\/jpeg;base64,/);
  assert.deepEqual(readdirSync(projectsDir(home)), ['projects.json']);

  const second = await runHost({
    home,
    script: `${HELPERS}
      await v.storeReady();
      const titles = cardTitles();
      document.querySelector('#dashboard .project-card').click();
      return { titles, slides: v.course().slides.map((s) => [s.id, s.name, s.dataUrl.startsWith('data:image/png')]),
        hotspots: structuredClone(v.course().hotspots), transcripts: structuredClone(v.course().transcripts),
        anim: v.course().transition,
        title: document.getElementById('bookTitle').value, counter: v.course().slideIdCounter,
        step1Shown: getComputedStyle(document.getElementById('step1')).display !== 'none',
        afterDiscard: await (async () => {
          // edits that are discarded reach neither the cache nor the file
          v.edit((c, ops) => ({ ...ops.updateHotspot(c, 's2', 0, { question: 'edited' }), transcripts: { ...c.transcripts, s1: 'edited' } }));
          v.discardAndExit();
          await v.whenProjectsWritten();
          const p = v.getSavedProjects()[0];
          return [p.hotspots.s2[0].question, p.transcripts.s1];
        })() };`,
  });
  assert.equal(second.json?.ok, true, JSON.stringify(second.json));
  const r = second.json.result;
  assert.deepEqual(r.titles, ['Desk course']);
  assert.deepEqual(r.slides, [['s1', 'a.png', true], ['s2', 'b.png', true]]);
  assert.deepEqual(r.hotspots, list[0].hotspots);
  assert.equal(r.hotspots.s2[0].question, 'Q?');
  assert.deepEqual(r.transcripts, { s1: 'text of a.png', s2: 'text of b.png' });
  assert.equal(r.anim, 'fade');
  assert.equal(r.title, 'Desk course');
  assert.equal(r.counter, 2);
  assert.equal(r.step1Shown, true);
  assert.deepEqual(r.afterDiscard, ['Q?', 'text of a.png']);
  assert.equal(readFileSync(projectsFile(home), 'utf8'), text, 'the file is untouched');
});

test('a projects file that is not JSON is backed up; the dashboard is empty; the next save writes a list', async () => {
  const home = makeHome('store-bad-');
  const original = '[{"id":"proj_1","title":"Half written';
  seed(home, original);
  const run = await runHost({
    home,
    script: `${HELPERS}
      await v.storeReady();
      const empty = document.querySelector('#dashboard .empty-state') !== null;
      v.newProject();
      Object.assign(document.getElementById('bookTitle'), { value: 'After repair' }).dispatchEvent(new Event('input', { bubbles: true }));
      v.saveAndExit();
      await saved();
      return { empty, titles: cardTitles() };`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json));
  assert.equal(run.json.result.empty, true);
  assert.deepEqual(run.json.result.titles, ['After repair']);
  const backups = readdirSync(projectsDir(home)).filter((f) => f !== 'projects.json');
  assert.equal(backups.length, 1);
  assert.match(backups[0], /^projects\.json\.\d+\.bak$/);
  assert.equal(readFileSync(join(projectsDir(home), backups[0]), 'utf8'), original);
  const list = JSON.parse(readFileSync(projectsFile(home), 'utf8'));
  assert.deepEqual(list.map((p) => p.title), ['After repair']);
});

test('a save right at start-up waits for the read and keeps the earlier projects', async (t) => {
  const home = makeHome('store-early-');
  // large enough that the start-up read is still running when the script starts
  const big = 'data:image/png;base64,' + 'A'.repeat(30_000_000);
  const earlier = [
    { id: 'proj_1', title: 'First', subtitle: '', slides: [{ id: 's1', name: 'big.png', dataUrl: big }], hotspots: {},
      transcripts: {}, selectedAnimation: 'curl', createdAt: '2025-01-01T00:00:00.000Z',
      updatedAt: '2025-01-01T00:00:00.000Z', thumbnail: null, hasMp4Warning: false },
    { id: 'proj_2', title: 'Second', subtitle: '', slides: [], hotspots: {}, transcripts: {}, selectedAnimation: 'curl',
      createdAt: '2025-01-01T00:00:00.000Z', updatedAt: '2025-01-01T00:00:00.000Z', thumbnail: null,
      hasMp4Warning: false },
  ];
  seed(home, JSON.stringify(earlier));
  const run = await runHost({
    home,
    timeoutMs: 180_000,
    script: `${HELPERS}
      const listedAtSave = v.getSavedProjects().length;
      v.newProject();
      Object.assign(document.getElementById('bookTitle'), { value: 'Early' }).dispatchEvent(new Event('input', { bubbles: true }));
      v.saveAndExit();
      await v.storeReady();
      await saved();
      return { listedAtSave, titles: cardTitles() };`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json));
  if (run.json.result.listedAtSave !== 0) {
    t.skip('the start-up read had completed before the save; the race was not exercised');
    return;
  }
  assert.deepEqual(run.json.result.titles, ['First', 'Second', 'Early']);
  const list = JSON.parse(readFileSync(projectsFile(home), 'utf8'));
  assert.deepEqual(list.map((p) => p.title), ['First', 'Second', 'Early']);
  assert.equal(list[0].slides[0].dataUrl.length, big.length);
  assert.ok(!existsSync(join(projectsDir(home), 'projects.json.bak')));
});
