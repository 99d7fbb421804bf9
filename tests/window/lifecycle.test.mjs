// Start, stop and restart: closing the window, start-up failures, and the
// page's local storage across a restart.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, makeHome } from './host.mjs';

test('closing the main window ends the process with status 0', async () => {
  const run = await runHost({ script: 'return document.readyState', args: ['--close-window'] });
  assert.equal(run.code, 0, run.stderr);
  assert.equal(run.json?.ok, true);
  assert.equal(run.json.result, 'complete');
});

test('local storage (theme, language) survives a restart', async () => {
  const home = makeHome('restart-');
  const first = await runHost({
    home,
    script: `localStorage.setItem('velmora_theme', 'dark');
             localStorage.setItem('velmora_lang', 'de');
             return localStorage.length;`,
  });
  assert.equal(first.code, 0, first.stderr);
  assert.equal(first.json?.ok, true, JSON.stringify(first.json));

  const second = await runHost({
    home,
    script: `return [localStorage.getItem('velmora_theme'), localStorage.getItem('velmora_lang')];`,
  });
  assert.equal(second.code, 0, second.stderr);
  assert.deepEqual(second.json?.result, ['dark', 'de']);

  const fresh = await runHost({ script: `return localStorage.getItem('velmora_theme');` });
  assert.equal(fresh.json?.result, null, 'another home starts without stored settings');
});

test('start-up failures stop with status 101 and a message, without a window', async (t) => {
  const cases = [
    { name: 'start-up thread', args: ['--fail-startup', 'thread'],
      message: /^unable to create thread with 8MiB stack$/m },
    { name: 'configuration context', args: ['--fail-startup', 'context'],
      message: /^failed to build the Velmora configuration context: .*\/builder\.html/m },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const run = await runHost({ script: 'return 1', args: c.args });
      assert.equal(run.code, 101);
      assert.match(run.stderr, c.message);
      assert.equal(run.json, null, 'no page was loaded');
    });
  }
  await t.test('building the window (site-data folder cannot be made)', async () => {
    const home = makeHome('broken-');
    const notAFolder = join(home.home, 'not-a-folder');
    writeFileSync(notAFolder, '');
    const run = await runHost({ home, script: 'return 1', env: { XDG_DATA_HOME: notAFolder } });
    assert.equal(run.code, 101);
    assert.match(run.stderr, /^error while running Velmora: cannot create folder .*not-a-folder\/app\.velmora\.desktop: Not a directory$/m);
    assert.equal(run.json, null, 'no window stayed to load the page');
  });
});

test('test driver: a failing script is reported, a snapshot is a PNG of the web view', async () => {
  const home = makeHome('driver-');
  const shot = join(home.tmpDir, 'shot.png');
  const failing = await runHost({ home, script: `throw new Error('on purpose')`, args: ['--snapshot', shot] });
  assert.equal(failing.code, 0);
  assert.equal(failing.json.ok, false);
  assert.match(failing.json.error, /on purpose/);

  const png = readFileSync(shot);
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)],
    [failing.json.report.viewWidth, failing.json.report.viewHeight]);
});
