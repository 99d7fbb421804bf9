// What the host does with the page's web traffic: downloads saved into the
// downloads folder, outside links handed to the URL opener (the test
// executable records them on stderr instead of launching), and bridge calls
// from frames or pages that are not the Builder page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeHome, runHost } from './host.mjs';

const opened = (stderr) =>
  stderr.split('\n').filter((l) => l.startsWith('velmora-testhost: open-address ')).map((l) => l.slice(31));

test('exporting the same blob twice saves "name.zip", then "name (1).zip"', async () => {
  const run = await runHost({
    script: `
      const B = window.__HOST_BRIDGE__;
      const exportZip = (text) => {
        const a = document.createElement('a');
        a.href = URL.createObjectURL(new Blob([text], { type: 'application/zip' }));
        a.download = 'name.zip';
        document.body.append(a);
        a.click();
        a.remove();
      };
      // The downloads folder may be read through the bridge: wait for the file.
      const saved = async (name, want) => {
        for (let i = 0; i < 200; i++) {
          try {
            if (await B.invoke('fs', 'readTextFile', { path: name, options: { baseDir: 7 } }) === want) return true;
          } catch { /* not there yet */ }
          await new Promise((r) => setTimeout(r, 50));
        }
        return false;
      };
      const events = [];
      addEventListener('velmora-download', (e) => events.push(e.detail));
      const told = async (n) => { while (events.length < n) await new Promise((r) => setTimeout(r, 50)); };
      exportZip('first export');
      const first = await saved('name.zip', 'first export');
      exportZip('second export');
      const second = await saved('name (1).zip', 'second export');
      await told(2);
      return { first, second, href: location.href, events };`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json) + run.stderr);
  const { events, ...rest } = run.json.result;
  assert.deepEqual(rest, { first: true, second: true, href: 'velmora://localhost/builder.html' });
  assert.deepEqual(events, [
    { name: 'name.zip', path: join(run.home.downloadsDir, 'name.zip'), ok: true },
    { name: 'name (1).zip', path: join(run.home.downloadsDir, 'name (1).zip'), ok: true },
  ], 'the page is told where each download went');
  const folder = run.home.downloadsDir;
  assert.deepEqual(readdirSync(folder).sort(), ['name (1).zip', 'name.zip']);
  assert.equal(readFileSync(join(folder, 'name.zip'), 'utf8'), 'first export');
  assert.equal(readFileSync(join(folder, 'name (1).zip'), 'utf8'), 'second export');
});

test('a download that cannot be saved is reported to the page as failed', async () => {
  const home = makeHome('download-fail-');
  // The downloads folder is a file: no name can be reserved in it.
  rmSync(home.downloadsDir, { recursive: true });
  writeFileSync(home.downloadsDir, 'not a folder');
  const run = await runHost({
    home,
    script: `
      const events = [];
      addEventListener('velmora-download', (e) => events.push(e.detail));
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob(['zip'], { type: 'application/zip' }));
      a.download = 'course.zip';
      a.click();
      for (let i = 0; i < 100 && !events.length; i++) await new Promise((r) => setTimeout(r, 50));
      return { events, href: location.href };`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json) + run.stderr);
  assert.equal(run.json.result.href, 'velmora://localhost/builder.html');
  assert.deepEqual(run.json.result.events, [{ name: 'course.zip', path: '', ok: false, error: 'Not a directory [ENOTDIR]' }]);
  assert.equal(readFileSync(home.downloadsDir, 'utf8'), 'not a folder');
});

// WebKit suggests no name for a blob the page gave none (a link without a download
// attribute, an empty one, a script navigation): the host refuses it and says why,
// rather than saving a file called "download".
test('a blob download the page gave no name is refused and reported, not saved', async () => {
  const run = await runHost({
    script: `
      const events = [];
      addEventListener('velmora-download', (e) => events.push(e.detail));
      const told = async (n) => { for (let i = 0; i < 100 && events.length < n; i++) await new Promise((r) => setTimeout(r, 50)); };
      const blob = (text) => URL.createObjectURL(new Blob([text], { type: 'application/zip' }));
      const click = (download) => {
        const a = document.createElement('a');
        a.href = blob('zip');
        if (download !== undefined) a.download = download;
        document.body.append(a);
        a.click();
        a.remove();
      };
      click();
      await told(1);
      click('');
      await told(2);
      location.href = blob('zip');
      await told(3);
      click('named.zip');
      await told(4);
      return { events, href: location.href };`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json) + run.stderr);
  const refused = { name: '', path: '', ok: false, error: 'the page gave the download no file name' };
  const folder = run.home.downloadsDir;
  assert.deepEqual(run.json.result, {
    events: [refused, refused, refused, { name: 'named.zip', path: join(folder, 'named.zip'), ok: true }],
    href: 'velmora://localhost/builder.html',
  });
  assert.deepEqual(readdirSync(folder), ['named.zip']);
  assert.equal(run.stderr.match(/download of blob:velmora:\/\/localhost\/[\w-]+ dropped: the page gave the download no file name/g)?.length, 3);
});

test('link clicks: new-window and Ctrl/Shift clicks go to the opener, others navigate the view', async () => {
  const run = await runHost({
    script: `
      const link = (href, target) => {
        const a = document.createElement('a');
        a.href = href;
        if (target) a.target = target;
        a.textContent = href;
        document.body.append(a);
        return a;
      };
      // A page handler that runs after the host's (both listen on window in
      // the bubbling phase): it notes whether the host cancelled the click,
      // then stops real navigation away from the page.
      let stop = false;
      let cancelledByHost = null;
      window.addEventListener('click', (e) => { cancelledByHost = e.defaultPrevented; if (stop) e.preventDefault(); });
      const click = (a, init = {}) => {
        cancelledByHost = null;
        a.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, button: 0, ...init }));
        return cancelledByHost;
      };
      const r = {};
      stop = true;
      r.blank = click(link('https://example.com/blank', '_blank'));
      r.ctrl = click(link('https://example.com/ctrl'), { ctrlKey: true });
      r.shift = click(link('mailto:author@example.com'), { shiftKey: true });
      r.tel = click(link('tel:+4930123456', '_blank'));
      r.plainHttps = click(link('https://example.com/plain'));
      r.meta = click(link('https://example.com/meta', '_blank'), { metaKey: true });
      r.alt = click(link('https://example.com/alt', '_blank'), { altKey: true });
      r.middle = click(link('https://example.com/middle', '_blank'), { button: 1 });
      r.javascript = click(link('javascript:void 0', '_blank'));
      r.noHref = click(document.body.appendChild(Object.assign(document.createElement('a'), { target: '_blank' })));
      const cancelled = link('https://example.com/cancelled', '_blank');
      cancelled.addEventListener('click', (e) => e.preventDefault());
      r.cancelledByPage = click(cancelled);
      // Inside a shadow root the anchor is found through the composed path.
      const host = document.createElement('div');
      document.body.append(host);
      const shadowLink = document.createElement('a');
      shadowLink.href = 'https://example.com/shadow';
      shadowLink.target = '_blank';
      const span = document.createElement('span');
      shadowLink.append(span);
      host.attachShadow({ mode: 'open' }).append(shadowLink);
      r.shadow = click(span);
      // An ordinary link navigates the view as usual.
      stop = false;
      r.plainHash = click(link('#chapter-2'));
      r.hash = location.hash;
      await new Promise((resolve) => setTimeout(resolve, 500));
      r.href = location.href;
      return r;`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json) + run.stderr);
  const r = run.json.result;
  assert.deepEqual(
    { blank: r.blank, ctrl: r.ctrl, shift: r.shift, tel: r.tel, shadow: r.shadow },
    { blank: true, ctrl: true, shift: true, tel: true, shadow: true },
    'the host cancelled these clicks');
  assert.deepEqual(
    { plainHttps: r.plainHttps, meta: r.meta, alt: r.alt, middle: r.middle, javascript: r.javascript, noHref: r.noHref },
    { plainHttps: false, meta: false, alt: false, middle: false, javascript: false, noHref: false },
    'the host left these clicks to the web view');
  assert.equal(r.cancelledByPage, true, 'a click the page cancelled stays cancelled and is not opened');
  assert.deepEqual(opened(run.stderr), [
    'https://example.com/blank',
    'https://example.com/ctrl',
    'mailto:author@example.com',
    'tel:+4930123456',
    'https://example.com/shadow',
  ]);
  assert.equal(r.plainHash, false);
  assert.equal(r.hash, '#chapter-2');
  assert.equal(r.href, 'velmora://localhost/builder.html#chapter-2', 'the page stays');
});

test('frames of another origin cannot get a call through', async () => {
  const run = await runHost({
    script: `
      const frameScript = \`
        const out = { bridge: typeof window.__HOST_BRIDGE__ };
        parent.postMessage(out, '*');
      \`;
      const load = (setup) => new Promise((resolve) => {
        const frame = document.createElement('iframe');
        const onMessage = (e) => { if (e.source === frame.contentWindow) { removeEventListener('message', onMessage); resolve(e.data); } };
        addEventListener('message', onMessage);
        setTimeout(() => resolve('never loaded'), 3000);
        setup(frame, '<script>' + frameScript + '<\\/script>');
        document.body.append(frame);
      });
      // A frame's own script is refused by the page's policy, which its inline
      // document inherits.
      const sandboxed = await load((f, html) => { f.sandbox = 'allow-scripts'; f.srcdoc = html; });
      const data = await load((f, html) => { f.src = 'data:text/html,' + encodeURIComponent(html); });
      // So the calls are made here, through the frame's own message handler.
      const frame = document.createElement('iframe');
      frame.srcdoc = '<p>framed</p>';
      await new Promise((resolve) => { frame.onload = resolve; document.body.append(frame); });
      const w = frame.contentWindow;
      const h = w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.velmora;
      const framed = { bridge: typeof w.__HOST_BRIDGE__, handler: typeof h };
      const ask = (message) => h.postMessage(message).then((v) => v, (e) => ({ rejected: String(e) }));
      framed.answers = await Promise.all([
        ask({ service: 'fs', operation: 'mkdir', args: { json: { options: '{"baseDir":14,"recursive":true}' }, text: { path: 'Framed' } } }),
        ask({ token: 'f'.repeat(32), service: 'fs', operation: 'mkdir', args: { json: { options: '{"baseDir":14,"recursive":true}' }, text: { path: 'Framed' } } }),
      ]);
      const exists = await window.__HOST_BRIDGE__.invoke('fs', 'exists', { path: 'Framed', options: { baseDir: 14 } });
      return { sandboxed, data, framed, exists };`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json) + run.stderr);
  const { sandboxed, data, framed, exists } = run.json.result;
  // (the policy's frame-src refuses it before the navigation guard would)
  assert.equal(data, 'never loaded', 'a frame of another origin is not loaded at all');
  assert.equal(sandboxed, 'never loaded', 'a frame the page inserts runs no script of its own');
  assert.equal(framed.bridge, 'undefined', 'the bridge is placed in the top frame only');
  assert.equal(framed.handler, 'object', 'the message handler itself is reachable from every frame');
  assert.deepEqual(framed.answers, [
    { ok: false, error: 'call refused: the call carries no bridge token' },
    { ok: false, error: 'call refused: the bridge token is wrong' },
  ]);
  assert.equal(exists, false, 'nothing ran');
});
