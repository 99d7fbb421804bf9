// The project store in the real window: one file per project and the index in the
// application-data folder, written through the host bridge; the earlier single-list file
// moved over at start; and kill -9 during saves never leaving the two out of step.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, makeHome, testhostPid } from './host.mjs';
import {
  projectsDir, indexFile, projectFile, seedProjects, seedProjectList, readIndex, readProjects,
} from './projects.mjs';
import { project, hotspot } from '../e2e/store-fixtures.mjs';
// hotspots stored before they had ids get one, from their slide and place, when opened
import { withHotspotIds } from '../../page/src/model/hotspot.js';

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
  return v.appendSlide({ name, image: v.imageOf(png(320, 180, hue)) }, 'text of ' + name).id;
}
async function saved() {
  while (v.state.savingInProgress || !v.state.showingDashboard) await new Promise((r) => setTimeout(r, 10));
  await v.whenProjectsWritten();
}
const setTitle = (text) => Object.assign(document.getElementById('bookTitle'), { value: text })
  .dispatchEvent(new Event('input', { bubbles: true }));
const cardTitles = () => [...document.querySelectorAll('#dashboard .project-title')].map((e) => e.textContent);
const cardIds = () => [...document.querySelectorAll('#dashboard .project-card')].map((e) => e.dataset.id);
// what the editor holds after opening a project
const opened = () => ({
  id: v.state.currentProjectId, title: document.getElementById('bookTitle').value,
  slides: v.course().slides.map((s) => [s.id, s.name, s.image.type === 'image/png' && s.image.width > 0]),
  hotspots: structuredClone(v.course().hotspots), transcripts: structuredClone(v.course().transcripts),
  editor: getComputedStyle(document.getElementById('step1')).display !== 'none',
});
`;

const quiz = hotspot({ x: 12.5, y: 40, label: 'Why?', type: 'quiz', question: 'Q?',
  options: [{ text: 'yes', correct: true }, { text: 'no', correct: false }] });

test('no projects: empty dashboard; Save & Exit writes the project file, then the index; a restart lists and opens it', async () => {
  const home = makeHome('store-');
  const first = await runHost({
    home,
    script: `${HELPERS}
      await v.storeReady();
      const empty = document.querySelector('#dashboard .empty-state') !== null;
      v.newProject();
      setTitle('Desk course');
      addSlide('a.png', 10);
      const b = addSlide('b.png', 200);
      v.edit((c) => ({ ...c, hotspots: { ...c.hotspots, [b]: [...c.hotspots[b], ${JSON.stringify(quiz)}] }, transition: 'fade' }));
      v.saveAndExit();
      await saved();
      return { empty, id: v.state.currentProjectId, titles: cardTitles() };`,
  });
  assert.equal(first.json?.ok, true, JSON.stringify(first.json) + first.stderr);
  const { empty, id, titles } = first.json.result;
  assert.equal(empty, true);
  assert.deepEqual(titles, ['Desk course']);
  assert.deepEqual(readdirSync(projectsDir(home)).sort(), ['projects', 'projects.json']);
  assert.deepEqual(readdirSync(join(projectsDir(home), 'projects')), [`${id}.json`]);
  const index = readFileSync(indexFile(home), 'utf8');
  assert.ok(!/\n/.test(index) && !index.includes('data:image/png'), 'a compact index without slides');
  const [summary] = readIndex(home);
  assert.deepEqual({ ...summary, thumbnail: summary.thumbnail.slice(0, 23) }, {
    id, title: 'Desk course', subtitle: '', slideCount: 2, createdAt: summary.createdAt, updatedAt: summary.updatedAt,
    thumbnail: 'data:image/jpeg;base64,', place: 0,
  });
  const text = readFileSync(projectFile(home, id), 'utf8');
  const [rec] = readProjects(home);
  assert.equal(text, JSON.stringify(rec));
  assert.deepEqual(rec.slides.map((s) => s.id), ['s1', 's2']);
  assert.equal(rec.thumbnail, summary.thumbnail);

  const second = await runHost({
    home,
    script: `${HELPERS}
      await v.storeReady();
      const titles = cardTitles();
      document.querySelector('#dashboard .project-card').click();
      while (v.state.showingDashboard) await new Promise((r) => setTimeout(r, 10));
      const result = { titles, ...opened(), anim: v.course().transition, counter: v.course().slideIdCounter };
      // edits that are discarded reach no file
      v.edit((c, ops) => ({ ...ops.updateHotspot(c, 's2', 0, { question: 'edited' }), transcripts: { ...c.transcripts, s1: 'edited' } }));
      v.discardAndExit();
      await v.whenProjectsWritten();
      return result;`,
  });
  assert.equal(second.json?.ok, true, JSON.stringify(second.json));
  const r = second.json.result;
  assert.deepEqual(r.titles, ['Desk course']);
  assert.deepEqual(r.slides, [['s1', 'a.png', true], ['s2', 'b.png', true]]);
  assert.deepEqual(r.hotspots, withHotspotIds(rec.hotspots));
  assert.equal(r.hotspots.s2[0].question, 'Q?');
  assert.deepEqual(r.transcripts, { s1: 'text of a.png', s2: 'text of b.png' });
  assert.deepEqual([r.anim, r.title, r.counter, r.editor], ['fade', 'Desk course', 2, true]);
  assert.equal(readFileSync(projectFile(home, id), 'utf8'), text, 'the project file is untouched');
  assert.equal(readFileSync(indexFile(home), 'utf8'), index, 'the index is untouched');
});

test('a projects file of the earlier form with 3 projects: backed up, and after start all three open with slides and hotspots', async () => {
  const home = makeHome('store-old-');
  const records = [
    project({ id: 'proj_1700000000001', title: 'One', slideCount: 2, hotspots: { s2: [quiz] } }),
    project({ id: 'proj_1700000000002', title: 'Two', slideCount: 3, hotspots: { s1: [hotspot({ label: 'Text', type: 'text', textContent: 'Hi' })] } }),
    project({ id: 'proj_1700000000003', title: 'Three', slideCount: 1 }),
  ];
  const original = seedProjectList(home, records);
  const run = await runHost({
    home,
    script: `${HELPERS}
      await v.storeReady();
      const result = [];
      for (const id of ${JSON.stringify(records.map((p) => p.id))}) {
        await v.loadProject(id);
        result.push(opened());
        v.discardAndExit();
      }
      return { cards: cardIds(), result };`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json) + run.stderr.slice(-2000));
  assert.deepEqual(run.json.result.cards.sort(), records.map((p) => p.id));
  run.json.result.result.forEach((got, i) => {
    const rec = records[i];
    assert.equal(got.id, rec.id);
    assert.equal(got.title, rec.title);
    assert.equal(got.editor, true);
    assert.deepEqual(got.slides, rec.slides.map((s) => [s.id, s.name, true]));
    assert.deepEqual(got.hotspots, withHotspotIds(rec.hotspots));
    assert.deepEqual(got.transcripts, rec.transcripts);
  });
  assert.equal(readFileSync(join(projectsDir(home), 'projects.json.bak'), 'utf8'), original, 'the backup holds the original');
  assert.deepEqual(readProjects(home), records);
  assert.deepEqual(readIndex(home).map((s) => s.place), [0, 1, 2]);
});

test('delete, save and restart keep the index and the project files in step', async () => {
  const home = makeHome('store-step-');
  const records = ['A', 'B', 'C'].map((title, i) => project({ id: `proj_${i + 1}`, title, slideCount: 2 }));
  seedProjects(home, records);
  const run = await runHost({
    home,
    script: `${HELPERS}
      await v.storeReady();
      // delete B from its card
      v.confirmDeleteProject('proj_2');
      const named = document.getElementById('deleteProjectText').textContent;
      v.executeDeleteCurrentProject();
      await v.whenProjectsWritten();
      // edit A and save it
      await v.loadProject('proj_1');
      setTitle('A edited');
      addSlide('c.png', 90);
      v.saveAndExit();
      await saved();
      // a new project
      v.newProject();
      setTitle('D');
      addSlide('d.png', 300);
      v.saveAndExit();
      await saved();
      // open C and delete it from the editor
      await v.loadProject('proj_3');
      v.confirmDeleteCurrentProject();
      v.executeDeleteCurrentProject();
      await v.whenProjectsWritten();
      return { named, titles: cardTitles(), added: v.getSavedProjects().at(-1).id };`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json) + run.stderr.slice(-2000));
  const { named, titles, added } = run.json.result;
  assert.equal(named, 'Are you sure you want to delete “B”? This action cannot be undone.');
  assert.deepEqual(titles, ['D', 'A edited']);
  const ids = ['proj_1', added];
  assert.deepEqual(readIndex(home).map((s) => s.id), ids);
  assert.deepEqual(readdirSync(join(projectsDir(home), 'projects')).sort(), ids.map((id) => `${id}.json`).sort());
  const stored = readProjects(home);
  assert.deepEqual(stored.map((p) => [p.title, p.slides.length]), [['A edited', 3], ['D', 1]]);
  assert.deepEqual(readIndex(home).map((s) => s.slideCount), [3, 1]);

  const again = await runHost({
    home,
    script: `${HELPERS}
      await v.storeReady();
      const titles = cardTitles();
      await v.loadProject(${JSON.stringify(added)});
      return { titles, ...opened() };`,
  });
  assert.equal(again.json?.ok, true, JSON.stringify(again.json));
  assert.deepEqual(again.json.result.titles, ['D', 'A edited']);
  assert.deepEqual(again.json.result.slides, [['s1', 'd.png', true]]);
});

test('an index that is not JSON is backed up; the dashboard is empty; the next save writes a new index', async () => {
  const home = makeHome('store-bad-');
  const original = '{"version":2,"projects":[{"id":"proj_1","title":"Half written';
  seedProjectList(home, []);
  const { writeFileSync } = await import('node:fs');
  writeFileSync(indexFile(home), original);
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
  const backups = readdirSync(projectsDir(home)).filter((f) => f.endsWith('.bak'));
  assert.equal(backups.length, 1);
  assert.match(backups[0], /^projects\.json\.\d+\.bak$/);
  assert.equal(readFileSync(join(projectsDir(home), backups[0]), 'utf8'), original);
  assert.deepEqual(readProjects(home).map((p) => p.title), ['After repair']);
});

test('a project whose file is missing or unreadable is marked damaged and refused; the others open', async () => {
  const home = makeHome('store-damaged-');
  const records = ['Fine', 'Missing', 'Broken'].map((title, i) => project({ id: `proj_${i + 1}`, title, slideCount: 1 }));
  seedProjects(home, records);
  const { rmSync, writeFileSync } = await import('node:fs');
  rmSync(projectFile(home, 'proj_2'));
  writeFileSync(projectFile(home, 'proj_3'), '{"id":"proj_3","slides":[');
  const run = await runHost({
    home,
    script: `${HELPERS}
      const messages = [];
      window.alert = (m) => messages.push(m);
      await v.storeReady();
      await v.whenProjectsWritten();
      while (!document.querySelector('.project-card.damaged')) await new Promise((r) => setTimeout(r, 20));
      const damagedAtStart = [...document.querySelectorAll('.project-card.damaged')].map((c) => c.dataset.id);
      await v.loadProject('proj_3');
      await v.loadProject('proj_2');
      const refused = v.state.showingDashboard;
      await v.loadProject('proj_1');
      return { damagedAtStart, messages, refused, ...opened(),
        damaged: [...document.querySelectorAll('.project-card.damaged')].map((c) => c.dataset.id) };`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json));
  const r = run.json.result;
  assert.deepEqual(r.damagedAtStart, ['proj_2'], 'a missing file is found at start');
  assert.deepEqual(r.damaged.sort(), ['proj_2', 'proj_3']);
  assert.deepEqual(r.messages, [
    'This project is damaged and cannot be opened. (the project file does not hold a project)',
    'This project is damaged and cannot be opened. (the project file is missing)',
  ]);
  assert.equal(r.refused, true);
  assert.deepEqual([r.id, r.title, r.editor], ['proj_1', 'Fine', true]);
  assert.equal(readFileSync(projectFile(home, 'proj_3'), 'utf8'), '{"id":"proj_3","slides":[', 'nothing is overwritten');
});

test('a save while the earlier projects file is still being moved waits for it and keeps every project', async (t) => {
  const home = makeHome('store-early-');
  // large enough that the start-up read and move are still running when the script starts
  const big = 'data:image/png;base64,' + 'A'.repeat(30_000_000);
  const earlier = [
    { ...project({ id: 'proj_1', title: 'First', slideCount: 0 }), slides: [{ id: 's1', name: 'big.png', dataUrl: big }] },
    project({ id: 'proj_2', title: 'Second', slideCount: 0 }),
  ];
  seedProjectList(home, earlier);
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
  assert.deepEqual(run.json.result.titles, ['Early', 'First', 'Second']);
  const stored = readProjects(home);
  assert.deepEqual(stored.map((p) => p.title), ['First', 'Second', 'Early']);
  assert.equal(stored[0].slides[0].dataUrl.length, big.length);
});

// Saves one after another, round after round: each round opens a stored project (or
// starts a new one every fifth save), changes it and saves, until it has done its share
// of the 50 saves or the test kills the process.
const SAVES = 50;
const saveLoop = (from, to) => `${HELPERS}
  await v.storeReady();
  const ids = v.getSavedProjects().map((s) => s.id);
  for (let i = ${from}; i < ${to}; i++) {
    if (i % 5 === 0 || ids.length === 0) {
      v.newProject();
      addSlide('n' + i + '.png', i * 7);
    } else {
      await v.loadProject(ids[i % ids.length]);
      addSlide('p' + i + '.png', i * 11);
    }
    setTitle('Save ' + i);
    v.edit((c) => { const first = c.slides[0].id;
      return { ...c, hotspots: { ...c.hotspots, [first]: [...c.hotspots[first], { x: i % 100, y: 50, label: 'h' + i, type: 'text', textContent: 't' }] } }; });
    if (!(await v.saveAndStay())) throw new Error('save ' + i + ' failed');
    if (!ids.includes(v.state.currentProjectId)) ids.push(v.state.currentProjectId);
    console.log('velmora-save ' + i);
  }
  return ids.length;`;

// Every index entry names a project file that parses as that project.
function assertInStep(home, when) {
  const index = readIndex(home);
  for (const entry of index) {
    const path = projectFile(home, entry.id);
    assert.ok(existsSync(path), `${when}: ${entry.id} is listed but its file is missing`);
    const rec = JSON.parse(readFileSync(path, 'utf8'));
    assert.equal(rec.id, entry.id, when);
  }
  return index.length;
}

test('kill -9 at random moments during 50 saves never leaves the index naming a missing or unreadable project', { timeout: 900_000 }, async (t) => {
  const home = makeHome('store-kill-');
  seedProjects(home, [project({ id: 'proj_1', title: 'Seed', slideCount: 1 })]);
  let done = 0;
  let kills = 0;
  for (let round = 0; round < 8 && done < SAVES; round++) {
    let seen = -1;
    let child = null;
    let killed = false;
    const killAfter = 150 + Math.floor(Math.random() * 1500);
    let timer = null;
    let output = '';
    const run = await runHost({
      home,
      timeoutMs: 240_000,
      args: ['--console'],
      script: saveLoop(done, SAVES),
      onStart: (c) => { child = c; },
      onOutput: (text) => {
        output += text;
        for (const m of output.matchAll(/velmora-save (\d+)\n/g)) seen = Math.max(seen, Number(m[1]));
        // the first save of the round is done: kill at a random moment after it
        if (seen >= done && !timer && round < 6) {
          timer = setTimeout(() => {
            const pid = testhostPid(child.pid);
            if (pid) {
              process.kill(pid, 'SIGKILL');
              killed = true;
            }
          }, killAfter);
        }
      },
    });
    clearTimeout(timer);
    if (killed) kills += 1;
    else assert.equal(run.json?.ok, true, JSON.stringify(run.json) + run.stderr.slice(-1500));
    done = Math.max(done, seen + 1);
    assertInStep(home, `round ${round}, ${killed ? `killed ${killAfter} ms after save ${done - 1}` : 'ended'}`);
  }
  assert.equal(done, SAVES, 'every save ran');
  assert.ok(kills >= 1, 'at least one round was killed');
  t.diagnostic(`${kills} kills during ${SAVES} saves`);
  // a last start lists every project of the index and opens each
  const check = await runHost({
    home,
    script: `${HELPERS}
      await v.storeReady();
      await v.whenProjectsWritten();
      await new Promise((r) => setTimeout(r, 300));
      const each = [];
      for (const id of cardIds()) {
        await v.loadProject(id);
        each.push([id, v.state.currentProjectId === id, v.course().slides.length > 0]);
        v.discardAndExit();
      }
      return { opened: each, damaged: document.querySelectorAll('.project-card.damaged').length };`,
  });
  assert.equal(check.json?.ok, true, check.json?.error);
  assert.equal(check.json.result.damaged, 0);
  assert.equal(check.json.result.opened.length, assertInStep(home, 'at the end'));
  for (const [id, ok, slides] of check.json.result.opened) assert.ok(ok && slides, id);
});
