// The policy the Builder page declares in its own markup holds outside the desktop host
// too: served by a static server and opened from file://, the page starts, and a script
// it did not ship (remote, or inline without a hash it names) is refused.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openBuilder, DIST } from './browser.mjs';

let env;
let foreign;
const asked = [];
before(async () => {
  env = await launch();
  foreign = http.createServer((req, res) => {
    asked.push(req.url);
    res.setHeader('content-type', 'text/javascript');
    res.end('window.__foreign = "remote";');
  });
  await new Promise((resolve) => foreign.listen(0, '127.0.0.1', resolve));
});
after(async () => {
  await env?.close();
  foreign?.close();
});

test('over HTTP and from file://, the Builder starts and a foreign script tag is refused', async () => {
  const remote = `http://127.0.0.1:${foreign.address().port}/evil.js`;
  for (const url of [null, pathToFileURL(join(DIST, 'builder.html')).href]) {
    const page = await openBuilder(env, { listed: url === null });
    if (url) await page.goto(url);
    const seen = await page.evaluate(async (src) => {
      const loaded = (script) => new Promise((r) => { script.onload = () => r('load'); script.onerror = () => r('error'); });
      const s = document.createElement('script');
      s.src = src;
      const remoteDone = loaded(s);
      document.head.append(s);
      const inline = document.createElement('script');
      inline.textContent = 'window.__foreign = "inline";';
      document.head.append(inline);
      return { remote: await remoteDone, ran: window.__foreign ?? null, builder: typeof window.velmora?.newProject };
    }, remote);
    assert.deepEqual(seen, { remote: 'error', ran: null, builder: 'function' }, url ?? 'HTTP');
    assert.equal(page.errors.length, 2, `${url ?? 'HTTP'}: the two refusals and nothing else: ${page.errors}`);
    assert.match(page.errors.join('\n'), /evil\.js/);
    await page.close();
  }
  assert.deepEqual(asked, [], 'the remote script was not even asked for');
});
