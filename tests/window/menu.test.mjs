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

test('the menu bar follows the page: French labels and the dark variant once the author switches', async () => {
  const run = await runHost({
    script: `velmora.setLanguage('fr');
      document.getElementById('themeToggle').click();
      await velmora.tellWindow();
      return document.documentElement.dataset.theme`,
  });
  assert.equal(run.code, 0, run.stderr);
  assert.equal(run.json.result, 'dark');
  assert.equal(run.json.report.preferDark, true);
  const shape = run.json.report.menu.map((m) => [m.label, m.items.map((i) => i.label)]);
  assert.deepEqual(shape, [
    ['Velmora', ['À propos de Velmora', 'Quitter Velmora']],
    ['Fichier', ['Enregistrer', 'Fermer la fenêtre']],
    ['Édition', ['Annuler', 'Rétablir', 'Couper', 'Copier', 'Coller', 'Tout sélectionner']],
    ['Affichage', ['Plein écran']],
    ['Fenêtre', ['Réduire', 'Agrandir', 'Fermer la fenêtre']],
    ['Aide', ['Premiers pas', 'Raccourcis clavier', 'À propos de Velmora']],
  ]);
});

test('Help > Keyboard Shortcuts and Getting Started open the page\'s dialogs', async () => {
  const waitOpen = (id) => `await new Promise((resolve, reject) => {
      const dialog = document.getElementById('${id}');
      const check = () => dialog.open && resolve();
      new MutationObserver(check).observe(dialog, { attributes: true });
      check();
      setTimeout(() => reject(new Error('${id} did not open')), 10000);
    });`;
  for (const [action, id, heading] of [
    ['win.help-keys', 'shortcutsDialog', 'Keyboard shortcuts'],
    ['win.help-start', 'gettingStartedDialog', 'Getting started'],
  ]) {
    const run = await runHost({
      args: ['--action', action],
      script: `${waitOpen(id)}
        const dialog = document.getElementById('${id}');
        return { heading: dialog.querySelector('h3').textContent, focusInside: dialog.contains(document.activeElement) }`,
    });
    assert.equal(run.code, 0, run.stderr);
    assert.deepEqual(run.json.result, { heading, focusInside: true }, action);
  }
});
