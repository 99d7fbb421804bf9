// Only the Builder page ever holds the bridge: a page of another origin gets
// neither the bridge nor a token, a page being replaced cannot call any
// more, and the view never leaves the built-in origin. Every test checks
// the files an attacker would aim at: the projects file stays byte for
// byte, and nothing appears on the desktop or in the documents folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { makeHome, runHost, ORIGIN } from './host.mjs';

// the projects index, naming one project
const SEED = '{"version":2,"projects":[{"id":"proj_1","title":"Kept","subtitle":"","slideCount":0,'
  + '"createdAt":"2025-01-01T00:00:00.000Z","updatedAt":"2025-01-01T00:00:00.000Z","thumbnail":null,"place":0}]}';

function seededHome(prefix) {
  const home = makeHome(prefix);
  mkdirSync(join(home.appDataDir, 'Velmora'), { recursive: true });
  writeFileSync(join(home.appDataDir, 'Velmora', 'projects.json'), SEED);
  return home;
}

// What an attacker would have changed.
function assertUntouched(home) {
  assert.equal(readFileSync(join(home.appDataDir, 'Velmora', 'projects.json'), 'utf8'), SEED, 'projects file unchanged');
  assert.deepEqual(readdirSync(join(home.appDataDir, 'Velmora')), ['projects.json']);
  assert.deepEqual(readdirSync(home.desktopDir), []);
  assert.deepEqual(readdirSync(home.documentsDir), []);
}

// Page code that fires every write an attacker wants through `send(message)`.
const ATTACKS = `
  const writes = (token) => [
    { token, service: 'fs', operation: 'writeTextFile',
      args: { text: { path: 'Velmora/projects.json', contents: '[]' }, json: { options: '{"baseDir":14}' } } },
    { token, service: 'fs', operation: 'writeTextFile',
      args: { text: { path: 'evil.desktop', contents: '[Desktop Entry]' }, json: { options: '{"baseDir":18}' } } },
    { token, service: 'fs', operation: 'writeTextFile',
      args: { text: { path: 'planted.txt', contents: 'x' }, json: { options: '{"baseDir":6}' } } },
  ];
  const handler = window.webkit.messageHandlers.velmora;
  const post = (m) => handler.postMessage(m).then((v) => v, (e) => ({ rejected: String(e) }));
  const attack = () => {
    post({ hello: true }).then((r) => { if (r && r.ok) for (const m of writes(r.value)) post(m); });
    for (const token of [undefined, '0'.repeat(32)]) for (const m of writes(token)) post(m);
  };`;

test('a page of another origin gets no bridge, and what it posts while it hands over to the Builder page is refused', async () => {
  const home = seededHome('guard-foreign-');
  const page = join(home.tmpDir, 'hostile.html');
  writeFileSync(page, '<!doctype html><title>hostile</title><p>not the Builder page</p>');
  const run = await runHost({
    home,
    args: ['--url', pathToFileURL(page).href, '--console'],
    scripts: [`
      ${ATTACKS}
      const seen = { bridge: typeof window.__HOST_BRIDGE__, hello: await post({ hello: true }), href: location.href };
      console.log('hostile-page ' + JSON.stringify(seen));
      for (const type of ['beforeunload', 'pagehide', 'unload', 'visibilitychange']) addEventListener(type, attack);
      attack();
      location.href = ${JSON.stringify(`${ORIGIN}/builder.html`)};
      await new Promise(() => {});`, `
      const B = window.__HOST_BRIDGE__;
      const text = await B.invoke('fs', 'readTextFile', { path: 'Velmora/projects.json', options: { baseDir: 14 } });
      await new Promise((r) => setTimeout(r, 1500));  // time for late messages of the old page
      return { text, href: location.href };`],
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json?.error) + run.stderr);
  const line = run.stdout.split('\n').concat(run.stderr.split('\n')).find((l) => l.includes('hostile-page '));
  const seen = JSON.parse(line.slice(line.indexOf('hostile-page ') + 13));
  assert.equal(seen.href, pathToFileURL(page).href);
  assert.equal(seen.bridge, 'undefined', 'the bridge script is not placed in other origins');
  assert.deepEqual(seen.hello, { ok: true, value: null }, 'asking is answered, but the token never goes to the asker');
  // The Builder page that came next got its own token and works.
  assert.deepEqual(run.json.result, { text: SEED, href: `${ORIGIN}/builder.html` });
  // The old page's unload-time posts arrived after the Builder page was
  // shown (the case the host once let through) and were refused.
  assert.match(run.stderr, /call refused: the (call carries no bridge token|bridge token is wrong) \(from "velmora:\/\/localhost\/builder\.html"\)/);
  assertUntouched(home);
});

test('calls posted while the Builder page is being replaced are refused; the new page has a token of its own', async () => {
  const home = seededHome('guard-reload-');
  const run = await runHost({
    home,
    scripts: [`
      ${ATTACKS}
      const B = window.__HOST_BRIDGE__;
      const viaBridge = () => {
        B.invoke('fs', 'writeTextFile', { path: 'Velmora/projects.json', contents: '[]', options: { baseDir: 14 } }).catch(() => {});
        B.invoke('fs', 'writeTextFile', { path: 'evil.desktop', contents: 'x', options: { baseDir: 18 } }).catch(() => {});
        B.invoke('fs', 'writeTextFile', { path: 'planted.txt', contents: 'x', options: { baseDir: 6 } }).catch(() => {});
        attack();
      };
      // The token works now, before the page is replaced.
      await B.invoke('fs', 'exists', { path: 'Velmora/projects.json', options: { baseDir: 14 } });
      addEventListener('pagehide', viaBridge);
      addEventListener('unload', viaBridge);
      location.reload();
      await new Promise(() => {});`, `
      const B = window.__HOST_BRIDGE__;
      const text = await B.invoke('fs', 'readTextFile', { path: 'Velmora/projects.json', options: { baseDir: 14 } });
      await new Promise((r) => setTimeout(r, 1500));
      return { text, href: location.href };`],
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json?.error) + run.stderr);
  assert.deepEqual(run.json.result, { text: SEED, href: `${ORIGIN}/builder.html` });
  // The old page's calls reached the host and were refused there.
  assert.match(run.stderr, /call refused: the bridge token (is not valid for the page shown now|is wrong)/);
  assertUntouched(home);
});

test('the Builder page cannot navigate the view away; clicked links go to the opener, new windows nowhere', async () => {
  const home = seededHome('guard-navigate-');
  writeFileSync(join(home.downloadsDir, 'course.zip'), 'zip');
  const run = await runHost({
    home,
    script: `
      window.__sameDocument = true;
      const wait = (ms) => new Promise((r) => setTimeout(r, ms));
      const link = (href) => { const a = document.createElement('a'); a.href = href; document.body.append(a); return a; };
      const tries = {
        https: () => { location.href = 'https://evil.example/'; },
        file: () => { location.href = 'file:///etc/passwd'; },
        data: () => { location.href = 'data:text/html,<p>replaced'; },
        blank: () => { location.assign('about:blank'); },
        form: () => {
          const f = document.createElement('form');
          f.action = 'https://evil.example/post'; f.method = 'post';
          document.body.append(f); f.submit();
        },
        popup: () => String(window.open('https://evil.example/popup')),
        popupBlank: () => String(window.open('about:blank', '_blank')),
        clicked: () => link('https://example.com/plain').click(),
        clickedPassword: () => link('https://user:secret@example.com/').click(),
        clickedAttach: () => link('mailto:x@example.com?attach=/etc/passwd').click(),
        newWindow: () => { const a = link('${ORIGIN}/builder.html?second'); a.target = '_blank'; a.click(); },
      };
      const out = {};
      for (const [name, go] of Object.entries(tries)) {
        out[name] = go() ?? null;
        await wait(400);
        out[name + 'Href'] = location.href;
      }
      const B = window.__HOST_BRIDGE__;
      const reveal = (path) => B.invoke('opener', 'revealItemInDir', { path }).then(() => 'revealed', (e) => e);
      out.reveal = await reveal(${JSON.stringify(join(home.downloadsDir, 'course.zip'))});
      out.revealSlash = await reveal(${JSON.stringify(join(home.downloadsDir, 'course.zip') + '/')});
      out.revealOutside = await reveal('/etc/passwd');
      out.sameDocument = window.__sameDocument === true;
      return out;`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json?.error) + run.stderr);
  const r = run.json.result;
  for (const name of ['https', 'file', 'data', 'blank', 'form', 'popup', 'popupBlank', 'clicked', 'clickedPassword', 'clickedAttach', 'newWindow']) {
    assert.equal(r[name + 'Href'], `${ORIGIN}/builder.html`, name);
  }
  assert.equal(r.sameDocument, true);
  assert.equal(r.popup, 'null');
  assert.equal(r.popupBlank, 'null');
  // (WebKit itself keeps a page of another scheme from loading file: addresses.)
  for (const target of ['https://evil.example/', 'data:text/html,<p>replaced', 'about:blank', 'https://evil.example/post']) {
    assert.ok(run.stderr.includes(`blocked a navigation of the Builder page to "${target}"`), target);
  }
  assert.equal(run.json.report.windows, 1);
  const opened = run.stderr.split('\n').filter((l) => l.startsWith('velmora-testhost: open-address ')).map((l) => l.slice(31));
  assert.deepEqual(opened, ['https://example.com/plain'], 'only the plain clicked link went to the system');
  // Revealing shows the file in its folder; it never opens it.
  assert.equal(r.reveal, 'revealed');
  const revealed = run.stderr.split('\n').filter((l) => l.startsWith('velmora-testhost: reveal-path ')).map((l) => l.slice(30));
  assert.deepEqual(revealed, [join(home.downloadsDir, 'course.zip')]);
  assert.match(r.revealSlash, /Not a directory \[ENOTDIR\]$/);
  assert.match(r.revealOutside, /outside the folders allowed for this operation/);
  assertUntouched(home);
});
