// What the build ships beside the page: the project's licence and the notices, which name
// every vendored file and carry each licence text exactly as its package does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { buildPage } from '../../page/build.mjs';

const require = createRequire(import.meta.url);

test('the notices name every vendored file and hold each shipped licence text whole', async () => {
  const out = mkdtempSync(join(tmpdir(), 'velmora-dist-'));
  try {
    await buildPage({ outDir: out, minify: false });
    const notices = readFileSync(join(out, 'THIRD_PARTY_NOTICES.txt'), 'utf8');
    assert.match(readFileSync(join(out, 'LICENSE.txt'), 'utf8'), /^MIT License/);
    for (const file of readdirSync(join(out, 'vendor'))) {
      const named = file.startsWith('inter-latin-') ? 'vendor/inter-latin-*-normal.woff2' : `vendor/${file}`;
      assert.ok(notices.includes(named), `${file} is not named in the notices`);
    }
    for (const licence of ['pdfjs-dist/LICENSE', '@fontsource/inter/LICENSE']) {
      assert.ok(notices.includes(readFileSync(require.resolve(licence), 'utf8').trimEnd()), licence);
    }
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});
