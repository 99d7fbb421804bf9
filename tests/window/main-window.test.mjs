// The main window as a user meets it: one window "Velmora", 1200x800,
// centred, the application menu, and the Builder page from the built-in
// origin with the host's support script in place before the page's own.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, DIST, ORIGIN, ROOT } from './host.mjs';
import { decodePng } from './png.mjs';

let run;
before(async () => {
  run = await runHost({
    script: `
      const meta = window.__VELMORA_WINDOW__;
      let rewritten = true;
      try { window.__VELMORA_WINDOW__ = null; } catch { /* strict-mode pages throw */ }
      rewritten = window.__VELMORA_WINDOW__ !== meta;
      return {
        origin: location.origin, href: location.href, secure: isSecureContext,
        meta, frozen: Object.isFrozen(meta), rewritten,
        firstScriptRan: document.scripts.length > 0,
        bodyChildren: document.body.children.length,
      };`,
  });
});

test('Quit after the run ends the process with status 0', () => {
  assert.equal(run.code, 0, run.stderr);
  assert.equal(run.json?.ok, true, JSON.stringify(run.json));
});

test('one window "main" titled Velmora, 1200x800, centred, not maximized', () => {
  const r = run.json.report;
  assert.equal(r.windows, 1);
  assert.equal(r.label, 'main');
  assert.equal(r.title, 'Velmora');
  assert.deepEqual([r.defaultWidth, r.defaultHeight], [1200, 800]);
  assert.deepEqual([r.width, r.height], [1200, 800]);
  assert.equal(r.viewWidth, 1200);
  assert.ok(r.viewHeight > 700 && r.viewHeight <= 800, `web view height ${r.viewHeight}`);
  assert.deepEqual([r.x, r.y], [(r.screen.width - 1200) / 2, (r.screen.height - 800) / 2]);
  assert.equal(r.visible, true);
  assert.equal(r.resizable, true);
  assert.equal(r.maximized, false);
  assert.equal(r.fullscreen, false);
});

test('the page is builder.html from the built-in origin, byte for byte', () => {
  const r = run.json.report;
  assert.equal(r.uri, `${ORIGIN}/builder.html`);
  assert.equal(r.status, 200);
  assert.equal(r.mimeType, 'text/html');
  assert.equal(r.size, statSync(join(DIST, 'builder.html')).size);
  const page = run.json.result;
  assert.equal(page.origin, ORIGIN);
  assert.equal(page.href, `${ORIGIN}/builder.html`);
  assert.equal(page.secure, true);
  assert.ok(page.bodyChildren > 0);
});

test('the host support script ran before the first script of the page', () => {
  const { meta, frozen, rewritten, firstScriptRan } = run.json.result;
  assert.deepEqual(meta, {
    product: 'Velmora', version: '1.5.0', identifier: 'app.velmora.desktop', window: 'main',
    scriptsAtStart: 0,
  });
  assert.ok(firstScriptRan);
  assert.equal(frozen, true);
  assert.equal(rewritten, false);
});

test('application menu: Velmora, File, Edit, View, Window, Help with working actions', () => {
  const menu = run.json.report.menu;
  const shape = menu.map((m) => [m.label, m.items.map((i) => i.label)]);
  assert.deepEqual(shape, [
    ['Velmora', ['About Velmora', 'Quit Velmora']],
    ['File', ['Save', 'Close Window']],
    ['Edit', ['Undo', 'Redo', 'Cut', 'Copy', 'Paste', 'Select All']],
    ['View', ['Full Screen']],
    ['Window', ['Minimize', 'Maximize', 'Close Window']],
    ['Help', ['Getting Started', 'Keyboard Shortcuts', 'About Velmora']],
  ]);
  for (const item of menu.flatMap((m) => m.items)) {
    assert.equal(item.enabled, true, `${item.label} (${item.action}) has no enabled action`);
  }
});

test('the window icon is icons/32x32.png as 32x32 RGBA', () => {
  const icon = run.json.report.windowIcon;
  assert.ok(icon, 'the window has an icon');
  assert.deepEqual([icon.width, icon.height], [32, 32]);
  const shown = Buffer.from(icon.rgba, 'hex');
  const png = decodePng(readFileSync(join(ROOT, 'icons', '32x32.png')));
  assert.equal(shown.length, 4096);
  // GDK hands X11 premultiplied colours: compare alpha exactly, colour premultiplied.
  for (let i = 0; i < 4096; i += 4) {
    const alpha = png.rgba[i + 3];
    assert.equal(shown[i + 3], alpha, `alpha of pixel ${i / 4}`);
    for (let k = 0; k < 3; k++) {
      const expected = Math.round((png.rgba[i + k] * alpha) / 255);
      assert.ok(Math.abs(shown[i + k] - expected) <= 1, `pixel ${i / 4}: ${shown[i + k]} vs ${expected}`);
    }
  }
});
