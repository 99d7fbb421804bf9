// Menu items act on the window and the page: Edit goes to the web view as
// an editing command, About shows the product name and version, and the licences.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runHost } from './host.mjs';

test('Edit > Select All selects the page; About names Velmora 1.5.0 and shows the licences', async () => {
  const run = await runHost({
    args: ['--action', 'win.select-all', '--action', 'app.about'],
    script: 'return getSelection().toString().trim().length',
  });
  assert.equal(run.code, 0, run.stderr);
  assert.ok(run.json.result > 0, 'the page has a selection');
  const [about, ...others] = run.json.report.dialogs;
  assert.deepEqual(others, []);
  const { licence, ...shown } = about;
  assert.deepEqual(shown, { kind: 'about', programName: 'Velmora', version: '1.5.0', transientForMain: true });
  // the project's own licence first, then the notices with the shipped licence texts
  assert.match(licence, /^MIT License\n/);
  for (const text of ['PDF.js 3.11.174', 'Apache License\n                           Version 2.0', 'SIL OPEN FONT LICENSE Version 1.1', 'Niels Lohmann']) {
    assert.ok(licence.includes(text), text);
  }
});

test('without a menu action the page has no selection and no dialog is open', async () => {
  const run = await runHost({ script: 'return getSelection().toString().length' });
  assert.equal(run.json.result, 0);
  assert.deepEqual(run.json.report.dialogs, []);
});
