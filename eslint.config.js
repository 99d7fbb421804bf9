// ESLint for the Builder page and the Course player's modules, the host's page scripts and
// the tests and benchmarks.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['dist/**', 'build/**', 'build-sanitize/**', 'node_modules/**'] },
  js.configs.recommended,
  {
    rules: {
      // `catch (e) {}` and rest siblings that drop members are how the code says "not used"
      'no-unused-vars': ['error', { caughtErrors: 'none', ignoreRestSiblings: true }],
      // the escapers and the ZIP writer match control characters on purpose
      'no-control-regex': 'off',
    },
  },
  {
    // the Builder page: ES modules in the browser
    files: ['page/src/**/*.js'],
    languageOptions: { sourceType: 'module', globals: { ...globals.browser } },
  },
  {
    // the import's workers and what only they run
    files: ['page/src/import/*-worker.js', 'page/src/import/encoding.js'],
    languageOptions: { globals: { ...globals.worker } },
  },
  {
    // the host's page scripts: classic scripts
    files: ['src/gtk/*.js'],
    languageOptions: {
      sourceType: 'script',
      globals: { ...globals.browser, pdfjsLib: 'readonly' },
    },
    rules: { 'no-unused-vars': ['error', { vars: 'local', caughtErrors: 'none', ignoreRestSiblings: true }] },
  },
  {
    files: ['page/*.mjs', 'icons/*.mjs', 'tests/**/*.{js,mjs}', 'bench/**/*.{js,mjs}', 'eslint.config.js'],
    // functions that tests hand to a page name what the page holds: the Builder's test
    // interface and the player's page turns
    languageOptions: {
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser, velmora: 'readonly', go: 'readonly', goTo: 'readonly' },
    },
  },
];
