// Menu items act on the window and the page: Edit goes to the web view as
// an editing command, About shows the product name and version.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runHost } from './host.mjs';

test('Edit > Select All selects the page; About names Velmora 1.5.0', async () => {
  const run = await runHost({
    args: ['--action', 'win.select-all', '--action', 'app.about'],
    script: 'return getSelection().toString().trim().length',
  });
  assert.equal(run.code, 0, run.stderr);
  assert.ok(run.json.result > 0, 'the page has a selection');
  assert.deepEqual(run.json.report.dialogs, [
    { kind: 'about', programName: 'Velmora', version: '1.5.0', transientForMain: true },
  ]);
});

test('without a menu action the page has no selection and no dialog is open', async () => {
  const run = await runHost({ script: 'return getSelection().toString().length' });
  assert.equal(run.json.result, 0);
  assert.deepEqual(run.json.report.dialogs, []);
});
