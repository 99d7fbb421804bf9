// The project store in the real window repairing what it finds at start: a move of the
// earlier single-list projects file killed again and again still finishes, each start
// keeping what the last one wrote; an index that lists one id twice shows one card.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, statSync, watch, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, makeHome } from './host.mjs';
import { startDisplay } from './xdisplay.mjs';
import {
  projectsDir, indexFile, projectFile, seedProjects, seedProjectList, readIndex, readProjects, indexText, summaryOf,
} from './projects.mjs';
import { project, hotspot } from '../e2e/store-fixtures.mjs';
// hotspots stored before they had ids get one, from their slide and place, when opened
import { withHotspotIds } from '../../page/src/model/hotspot.js';

// Small records, so that a move of 200 takes a few seconds and the test stays quick.
const COUNT = 200;
const KILLS = 30;
const RECORDS = Array.from({ length: COUNT }, (_, i) => project({
  id: `proj_${1700000000000 + i}`, title: `Course ${i + 1}`, slideCount: 1 + (i % 2), size: [8, 6],
  hotspots: i % 7 === 0 ? { s1: [hotspot({ x: i % 100, y: 30, label: `h${i}`, type: 'text', textContent: `note ${i}` })] } : {},
}));

// The project files complete on disk (a write cut off leaves only its temporary file),
// each with its inode: the host writes a file by renaming a new one over it, so a file
// written again gets another inode.
function writtenFiles(home) {
  const dir = join(projectsDir(home), 'projects');
  if (!existsSync(dir)) return new Map();
  return new Map(readdirSync(dir).filter((f) => /^proj_\d+\.json$/.test(f))
    .map((f) => [f, statSync(join(dir, f), { bigint: true }).ino]));
}

function isMigrated(home) {
  const text = readFileSync(indexFile(home), 'utf8');
  return !text.startsWith('[');
}

// The page's note that the move begins (every start that finds the list makes it).
const MOVE_BEGINS = /Moving \d+ projects from the earlier projects file/;

// A run of the test host on `display` that ends once the store's start-up read (and so
// the move) is done, unless it is killed with SIGKILL `killAfter` ms after the page says
// the move begins. `onEvent(name, ms)` hears the changes in the store's folder, timed
// from the move's beginning.
async function startAndKill(display, home, killAfter, onEvent = () => {}) {
  let child = null;
  let begun = null;
  let output = '';
  let timer = null;
  const watcher = watch(projectsDir(home), (_type, name) => {
    if (begun !== null) onEvent(name, Date.now() - begun);
  });
  try {
    const run = await runHost({
      home,
      display,
      args: ['--console'],
      timeoutMs: 180_000,
      script: 'await window.velmora.storeReady(); return true;',
      onStart: (c) => { child = c; },
      onOutput: (text) => {
        if (begun !== null) return;
        output += text;
        if (!MOVE_BEGINS.test(output)) return;
        begun = Date.now();
        if (killAfter !== null) {
          timer = setTimeout(() => {
            try { process.kill(child.pid, 'SIGKILL'); } catch { /* it ended first */ }
          }, killAfter);
        }
      },
    });
    return { run, killed: run.signal === 'SIGKILL' };
  } finally {
    clearTimeout(timer);
    watcher.close();
    // the web processes it started end with it; make sure before the next start
    try { process.kill(-child.pid, 'SIGKILL'); } catch { /* all gone */ }
  }
}

test('a move of 200 projects killed at varying moments, up to 30 times: each start keeps what the earlier wrote, the move finishes, and every project opens', { timeout: 1_200_000 }, async (t) => {
  const display = await startDisplay();
  try {
    // How long a move of these projects takes here, measured on a copy: from the page's
    // note that it begins until the index replaces the list.
    const sample = makeHome('store-move-time-');
    seedProjectList(sample, RECORDS);
    let length = null;
    await startAndKill(display.name, sample, null, (name, ms) => {
      if (name === 'projects.json' && length === null) length = ms;
    });
    assert.ok(length !== null && isMigrated(sample), 'the sample move completed');
    assert.deepEqual(readProjects(sample), RECORDS);
    t.diagnostic(`a whole move takes ${length} ms`);

    // Each start is killed anywhere from the move's beginning to 90 % of its length (the
    // first before 40 %, so that the move is surely cut short once), so a start that
    // began the move afresh would hardly ever reach its end; up to 30 starts, until one
    // finishes the move before its kill. Every project file a start finds must be kept as
    // it is, not written again.
    const home = makeHome('store-move-kills-');
    const original = seedProjectList(home, RECORDS);
    const starts = [];
    let before = new Map();
    while (starts.length < KILLS && !starts.at(-1)?.done) {
      const killAfter = Math.floor((starts.length === 0 ? 0.1 + Math.random() * 0.3 : Math.random() * 0.9) * length);
      const { run, killed } = await startAndKill(display.name, home, killAfter);
      assert.ok(killed || run.json?.ok, `start ${starts.length + 1}: ${JSON.stringify(run.json)}`);
      const after = writtenFiles(home);
      for (const [name, inode] of before) {
        assert.equal(after.get(name), inode, `start ${starts.length + 1} kept ${name} as an earlier start wrote it`);
      }
      starts.push({ killAfter: killed ? killAfter : null, written: after.size, done: isMigrated(home) });
      before = after;
    }
    t.diagnostic(`project files after each start (kill moment): ${
      starts.map((s) => `${s.written} (${s.killAfter === null ? 'not killed' : `${s.killAfter} ms`})`).join(', ')}`);
    assert.ok(starts.at(-1).done, `the move finished within ${KILLS} killed starts`);
    assert.ok(starts[0].killAfter !== null && !starts[0].done, 'the first kill cut the move short');
    assert.equal(readFileSync(join(projectsDir(home), 'projects.json.bak'), 'utf8'), original);

    // the next start lists every project, and each opens with its content
    const check = await runHost({
      home,
      display: display.name,
      timeoutMs: 300_000,
      script: `
        const v = window.velmora;
        await v.storeReady();
        const cards = [...document.querySelectorAll('#dashboard .project-card')]
          .map((c) => [c.dataset.id, c.querySelector('.project-title').textContent]);
        const damaged = document.querySelectorAll('.project-card.damaged').length;
        // one project after another in the editor (going back to the dashboard each time
        // would redraw 200 cards each time)
        const opened = [];
        for (const [id] of cards) {
          await v.loadProject(id);
          const c = v.course();
          const slides = await Promise.all(c.slides.map(async (s) => [s.id, s.name, await v.imageDataUrl(s.image)]));
          opened.push({ id: v.state.currentProjectId, title: document.getElementById('bookTitle').value,
            slides, hotspots: c.hotspots, transcripts: c.transcripts });
        }
        return { cards, opened, damaged };`,
    });
    assert.equal(check.json?.ok, true, JSON.stringify(check.json) + check.stderr.slice(-1500));
    const { cards, opened, damaged } = check.json.result;
    assert.equal(damaged, 0);
    assert.deepEqual(cards.map(([id, title]) => `${id} ${title}`).sort(), RECORDS.map((r) => `${r.id} ${r.title}`).sort());
    const byId = new Map(RECORDS.map((r) => [r.id, r]));
    for (const got of opened) {
      const rec = byId.get(got.id);
      assert.deepEqual(got, {
        id: rec.id, title: rec.title, slides: rec.slides.map((s) => [s.id, s.name, s.dataUrl]),
        hotspots: withHotspotIds(rec.hotspots), transcripts: rec.transcripts,
      });
    }
    assert.equal(opened.length, COUNT);
    assert.deepEqual(readProjects(home), RECORDS);
  } finally {
    await display.stop();
  }
});

test('an index that lists one id twice shows one card, opens the newest, and keeps the index as it was in a backup', async () => {
  const home = makeHome('store-twice-');
  const newer = project({ id: 'proj_1', title: 'Newer', slideCount: 2, updatedAt: '2025-03-01T10:00:00.000Z' });
  const older = project({ id: 'proj_1', title: 'Older', slideCount: 1, updatedAt: '2025-02-01T10:00:00.000Z' });
  const other = project({ id: 'proj_2', title: 'Other', slideCount: 1, updatedAt: '2025-01-01T10:00:00.000Z' });
  // the project's file holds its last save
  seedProjects(home, [newer, other]);
  const original = JSON.stringify({ version: 2, projects: [summaryOf(newer, 0), summaryOf(other, 1), summaryOf(older, 2)] });
  writeFileSync(indexFile(home), original);
  const run = await runHost({
    home,
    script: `
      const v = window.velmora;
      await v.storeReady();
      await v.whenProjectsWritten();
      const cards = [...document.querySelectorAll('#dashboard .project-card')]
        .map((c) => [c.dataset.id, c.querySelector('.project-title').textContent]);
      document.querySelector('#dashboard .project-card[data-id="proj_1"] .project-open').click();
      while (v.state.showingDashboard) await new Promise((r) => setTimeout(r, 10));
      return { cards, id: v.state.currentProjectId, title: document.getElementById('bookTitle').value,
        slides: v.course().slides.length };`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json) + run.stderr.slice(-1500));
  const r = run.json.result;
  assert.deepEqual(r.cards, [['proj_1', 'Newer'], ['proj_2', 'Other']]);
  assert.deepEqual([r.id, r.title, r.slides], ['proj_1', 'Newer', 2]);
  const backups = readdirSync(projectsDir(home)).filter((f) => f.endsWith('.bak'));
  assert.equal(backups.length, 1);
  assert.match(backups[0], /^projects\.json\.\d+\.bak$/);
  assert.equal(readFileSync(join(projectsDir(home), backups[0]), 'utf8'), original);
  assert.equal(readFileSync(indexFile(home), 'utf8'), indexText([newer, other]));
  assert.deepEqual(readIndex(home).map((s) => s.title), ['Newer', 'Other']);
  assert.equal(readFileSync(projectFile(home, 'proj_1'), 'utf8'), JSON.stringify(newer), 'the project file is untouched');
});
