// Shared set-up of the browser tests: one Debian Chromium per test file through
// playwright-core, the built page served from dist/ on 127.0.0.1.
import { chromium } from 'playwright-core';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './server.mjs';

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const DIST = join(ROOT, 'dist');
export const TMP = join(ROOT, 'build', 'tmp');
mkdirSync(TMP, { recursive: true });
process.env.TMPDIR = TMP;

export function tempDir(prefix) {
  return mkdtempSync(join(TMP, prefix));
}

// `contextOptions` are playwright's (a phone: viewport, hasTouch, isMobile).
export async function launch({ root = DIST, contextOptions = {} } = {}) {
  const server = await serve(root);
  const context = await chromium.launchPersistentContext(tempDir('chromium-'), {
    executablePath: '/usr/bin/chromium', headless: true, acceptDownloads: true,
    viewport: { width: 1280, height: 860 }, ...contextOptions,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  return {
    context,
    url: server.url,
    async close() {
      await context.close();
      await server.close();
    },
  };
}

// Opens the Builder page in a fresh tab whose local storage starts empty but for
// `storage` and whose project database and recovery journal start empty; reloads of that tab keep what the
// page stored. `before` (a function) runs in the page before its own scripts, at every
// load. Uncaught page errors and the page policy's refusals are collected in page.errors.
// Unless `listed` is false, returns once the dashboard has read the stored projects.
export async function openBuilder(env, { storage = {}, before = null, listed = true } = {}) {
  const page = await env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error' && /Content Security Policy/.test(m.text())) page.errors.push(m.text());
  });
  await page.addInitScript((items) => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    localStorage.clear();
    // the page's open requests wait until the deletions are done
    indexedDB.deleteDatabase('velmora');
    indexedDB.deleteDatabase('velmora-recovery');
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, storage);
  if (before) await page.addInitScript(before);
  await page.goto(`${env.url}/builder.html`);
  if (listed) await page.waitForFunction(() => document.querySelector('#dashboard .dash-loading') === null);
  return page;
}
