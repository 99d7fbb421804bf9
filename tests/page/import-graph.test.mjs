// The Builder page's modules import one another without a cycle, and folders import only
// the folders below them: a walk over the static imports of page/src, reporting the
// first cycle found and every folder-to-folder import the layering does not allow.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join, dirname, resolve, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const src = resolve(dirname(fileURLToPath(import.meta.url)), '../../page/src');

function jsFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = join(dir, e.name);
    if (e.isDirectory()) return jsFiles(p);
    return e.name.endsWith('.js') ? [p] : [];
  });
}

// Relative imports and re-exports of a module, as absolute paths.
export function importsOf(file) {
  const text = readFileSync(file, 'utf8');
  const found = [];
  for (const m of text.matchAll(/^\s*(?:import|export)\s[^'"]*?from\s*['"](\.[^'"]+)['"]|^\s*import\s*['"](\.[^'"]+)['"]/gm)) {
    found.push(resolve(dirname(file), m[1] || m[2]));
  }
  return found.filter((p) => p.endsWith('.js'));
}

export function findCycle(graph) {
  const state = new Map();
  const stack = [];
  const visit = (node) => {
    state.set(node, 'open');
    stack.push(node);
    for (const next of graph.get(node) || []) {
      if (state.get(next) === 'open') return [...stack.slice(stack.indexOf(next)), next];
      if (!state.has(next)) {
        const cycle = visit(next);
        if (cycle) return cycle;
      }
    }
    stack.pop();
    state.set(node, 'done');
    return null;
  };
  for (const node of graph.keys()) {
    if (!state.has(node)) {
      const cycle = visit(node);
      if (cycle) return cycle;
    }
  }
  return null;
}

test('the cycle finder finds a cycle and passes a tree', () => {
  assert.deepEqual(findCycle(new Map([['a', ['b']], ['b', ['c']], ['c', ['a']]])), ['a', 'b', 'c', 'a']);
  assert.equal(findCycle(new Map([['a', ['b', 'c']], ['b', ['c']], ['c', []]])), null);
});

test('page/src has no import cycle', () => {
  const graph = new Map(jsFiles(src).map((f) => [f, importsOf(f)]));
  assert.ok(graph.size > 30, 'the walk sees the page modules');
  const cycle = findCycle(graph);
  assert.equal(cycle && cycle.map((p) => relative(src, p)).join(' -> '), null);
});

// What each folder may import (besides itself). `base` is dom.js and state.js, `app` the
// start-up (main.js, page-actions.js). The file formats and the views' tools import
// nothing above them, the model only the formats; the store keeps to records and formats, never a view; the
// session, shell and dashboard follow one another downwards only.
const LAYERS = {
  base: [],
  model: ['formats'],
  view: [],
  formats: [],
  store: ['model', 'formats'],
  i18n: ['base', 'model', 'view'],
  session: ['base', 'model', 'store', 'i18n'],
  shell: ['base', 'model', 'store', 'i18n', 'session'],
  dashboard: ['base', 'model', 'view', 'store', 'i18n', 'session', 'shell'],
  preview: ['base', 'model', 'view', 'store', 'i18n', 'shell'],
  player: ['formats', 'preview'],
  // the Course player's own script, bundled on its own: nothing in the page imports it
  'player/runtime': ['formats', 'preview'],
  arrange: ['base', 'model', 'view', 'formats', 'i18n', 'shell'],
  hotspots: ['base', 'model', 'view', 'i18n', 'shell', 'arrange'],
  import: ['base', 'model', 'formats', 'store', 'i18n', 'arrange'],
  export: ['base', 'model', 'view', 'formats', 'store', 'i18n', 'shell', 'player'],
  app: ['base', 'model', 'view', 'store', 'i18n', 'session', 'shell', 'dashboard', 'preview', 'arrange', 'hotspots',
    'import', 'export'],
};

const folderOf = (file) => {
  const parts = relative(src, file).split('/');
  if (parts[0] === 'player' && parts[1] === 'runtime' && parts.length > 2) return 'player/runtime';
  if (parts.length > 1) return parts[0];
  return ['main.js', 'page-actions.js'].includes(parts[0]) ? 'app' : 'base';
};

// Imports between folders that the table does not allow, as "file -> file" lines.
export function forbiddenImports(graph, layers = LAYERS) {
  const found = [];
  for (const [file, imports] of graph) {
    const from = folderOf(file);
    for (const to of imports) {
      const target = folderOf(to);
      if (target !== from && !(layers[from] || []).includes(target)) {
        found.push(`${relative(src, file)} -> ${relative(src, to)}`);
      }
    }
  }
  return found;
}

test('the layering check names an import the table does not allow', () => {
  const at = (p) => join(src, p);
  const graph = new Map([
    [at('store/a.js'), [at('model/b.js'), at('shell/c.js')]],
    [at('model/b.js'), []],
    [at('shell/c.js'), [at('store/a.js'), at('dom.js')]],
    [at('player/generator.js'), [at('player/runtime/helpers.js'), at('formats/escape.js')]],
    [at('player/runtime/helpers.js'), [at('formats/escape.js'), at('player/policy.js')]],
  ]);
  assert.deepEqual(forbiddenImports(graph), [
    'store/a.js -> shell/c.js', 'player/generator.js -> player/runtime/helpers.js', 'player/runtime/helpers.js -> player/policy.js',
  ]);
});

test('page/src folders import only what the layering allows; every folder is in the table', () => {
  const graph = new Map(jsFiles(src).map((f) => [f, importsOf(f)]));
  assert.deepEqual(forbiddenImports(graph), []);
  const folders = new Set([...graph.keys()].map(folderOf));
  assert.deepEqual([...folders].filter((f) => !(f in LAYERS)), []);
});
