// A crash of the window (kill -9) after unsaved edits: the next start asks, and Recover,
// answered from the keyboard, brings back the edited course, with the images the stored
// project holds read from it and only the new image taken from the journal.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, makeHome, testhostPid } from './host.mjs';
import { openSession, PAGE_HELPERS, THREE_SLIDES } from './session.mjs';

const EDIT_THEN_WAIT = `${PAGE_HELPERS}
  ${THREE_SLIDES}
  const title = document.getElementById('bookTitle');
  title.value = 'Stored';
  title.dispatchEvent(new Event('input', { bubbles: true }));
  if (!(await v.saveAndStay())) throw new Error('the project was not stored');
  const c = document.createElement('canvas');
  c.width = 200; c.height = 400;
  c.getContext('2d').fillRect(0, 0, 200, 400);
  v.appendSlide({ name: 'd', image: v.imageOf(c.toDataURL('image/png')) }, 'typed text of d');
  v.removeSlide(1);
  title.value = 'Edited after saving';
  title.dispatchEvent(new Event('input', { bubbles: true }));
  console.log('velmora-edited');
  await sleep(120000);`;

test('kill -9 after unsaved edits: the next start offers them, and Recover brings them back', { timeout: 300_000 }, async () => {
  const home = makeHome('recovery-');
  const dir = join(home.appDataDir, 'Velmora', 'recovery');
  const journal = join(dir, 'journal.json');
  let child = null;
  let killed = false;
  let poll = null;
  const run = await runHost({
    home,
    script: EDIT_THEN_WAIT,
    args: ['--console'],
    timeoutMs: 120_000,
    onStart: (c) => { child = c; },
    onOutput: (text) => {
      if (!text.includes('velmora-edited') || poll) return;
      poll = setInterval(() => {
        if (!existsSync(journal) || !JSON.parse(readFileSync(journal, 'utf8')).record.title.startsWith('Edited')) return;
        clearInterval(poll);
        process.kill(testhostPid(child.pid), 'SIGKILL');
        killed = true;
      }, 100);
    },
  });
  clearInterval(poll);
  assert.ok(killed, `the journal was written before the kill: ${run.stderr.slice(-1500)}`);
  const entry = JSON.parse(readFileSync(journal, 'utf8'));
  assert.deepEqual(entry.record.slides.map((s) => [s.name, s.fromProject === true]), [['a', true], ['c', true], ['d', false]]);
  assert.equal(readdirSync(join(dir, 'images')).length, 1, 'only the new image is written beside the journal');

  const s = await openSession({
    home,
    script: `${PAGE_HELPERS}
      await until(() => document.getElementById('recoveryDialog').open);
      const asked = document.getElementById('recoveryText').textContent;
      const focused = document.activeElement.id;
      setInterval(() => report({
        asked, focused, editor: !v.state.showingDashboard, title: document.getElementById('bookTitle').value,
        slides: v.course().slides.map((x) => [x.name, x.image.width, x.image.height]),
        transcript: v.course().transcripts[v.course().slides[2]?.id] ?? null,
        unsaved: v.hasUnsavedChanges(), dialog: document.getElementById('recoveryDialog').open,
      }), 200);
      return true;`,
  });
  try {
    assert.equal((await s.ready)?.ok, true);
    const asking = await s.message((m) => m.dialog);
    assert.match(asking.asked, /Edited after saving.*3 slides/);
    assert.equal(asking.focused, 'recoveryOpenBtn');
    await s.key('Return');
    const back = await s.message((m) => !m.dialog && m.editor, 20_000, s.messages.length);
    assert.ok(back, 'the recovered course is in the editor');
    assert.equal(back.title, 'Edited after saving');
    assert.deepEqual(back.slides, [['a', 320, 180], ['c', 320, 180], ['d', 200, 400]]);
    assert.equal(back.transcript, 'typed text of d');
    assert.equal(back.unsaved, true);
  } finally {
    await s.close();
  }
});
