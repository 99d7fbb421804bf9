// Requests to the built-in origin from inside the page: every file of dist/
// with its content type and the page's content-security policy, the
// fallbacks, and the answer for a missing asset.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { runHost, DIST } from './host.mjs';

function distFiles(dir = DIST) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? distFiles(join(dir, e.name)) : ['/' + relative(DIST, join(dir, e.name))]);
}

const files = distFiles();
// The policy the page declares; the host sends it with every answer.
const policy = /<meta http-equiv="Content-Security-Policy" content="([^"]+)">/.exec(
  readFileSync(join(DIST, 'builder.html'), 'utf8'))[1];
const extra = ['/builder', '/builder.html?lang=de#step-2', '/builder.html/', '/', '/index.html',
  '/Builder.html', '/no%20such%20file.js'];

let answers;
before(async () => {
  const run = await runHost({
    script: `
      const out = {};
      for (const path of ${JSON.stringify([...files, ...extra])}) {
        const r = await fetch('velmora://localhost' + path);
        const bytes = new Uint8Array(await r.arrayBuffer());
        out[path] = {
          status: r.status, type: r.headers.get('content-type'),
          allowOrigin: r.headers.get('access-control-allow-origin'),
          csp: r.headers.get('content-security-policy'),
          size: bytes.length, text: r.status === 200 ? '' : new TextDecoder().decode(bytes),
        };
      }
      return out;`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json) + run.stderr);
  answers = run.json.result;
});

const typeOf = (path) => ({ html: 'text/html', js: 'text/javascript', woff2: 'font/woff2', css: 'text/css' })[
  path.split('.').pop()];

test('every file of dist/ is served whole with its content type', () => {
  assert.ok(files.includes('/builder.html'));
  for (const path of files) {
    const a = answers[path];
    assert.equal(a.status, 200, path);
    assert.equal(a.size, statSync(join(DIST, path)).size, path);
    if (typeOf(path)) assert.equal(a.type, typeOf(path), path);
    assert.equal(a.allowOrigin, 'velmora://localhost', path);
    assert.equal(a.csp, policy, path);
  }
});

test('"/builder", a query and fragment, and one trailing slash find the page', () => {
  const size = statSync(join(DIST, 'builder.html')).size;
  for (const path of ['/builder', '/builder.html?lang=de#step-2', '/builder.html/']) {
    assert.deepEqual([answers[path].status, answers[path].type, answers[path].size], [200, 'text/html', size], path);
  }
});

test('a missing asset answers 500 text/plain naming the path', () => {
  const expected = {
    '/': 'asset not found: index.html',
    '/index.html': 'asset not found: index.html',
    '/Builder.html': 'asset not found: Builder.html',
    '/no%20such%20file.js': 'asset not found: no such file.js',
  };
  for (const [path, text] of Object.entries(expected)) {
    const a = answers[path];
    assert.deepEqual([a.status, a.type, a.text, a.allowOrigin, a.csp], [500, 'text/plain', text, 'velmora://localhost', policy], path);
  }
});
