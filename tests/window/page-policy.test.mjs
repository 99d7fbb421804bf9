// The Builder page's content-security policy in the real window: script the page did
// not ship (a remote script tag, an inline script or handler it has no hash for) never
// runs, while the Builder itself, its workers from blob: included, imports and exports
// with no refusal on the console.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { runHost } from './host.mjs';
import { makePdf } from '../fixtures/make-pdf.mjs';

// A server on this machine, as an attacker's would be: it counts what it is asked for.
async function scriptServer() {
  const asked = [];
  const server = http.createServer((req, res) => {
    asked.push(req.url);
    res.setHeader('content-type', 'text/javascript');
    res.end('window.__foreign = "remote";');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { asked, origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

test('a foreign script tag never runs, while PDF and image import, fonts and export work under the policy', async () => {
  const server = await scriptServer();
  const pdf = Buffer.from(await makePdf([['Policy', 'page one'], ['page two']])).toString('base64');
  try {
    const run = await runHost({
      args: ['--console', '--timeout-ms', '110000'],
      timeoutMs: 120_000,
      script: `
        console.log('policy test: foreign scripts follow');
        const violations = [];
        document.addEventListener('securitypolicyviolation', (e) => violations.push([e.effectiveDirective, e.blockedURI]));
        const foreign = {};
        // what an injection would insert: a remote script, an inline script, an inline handler
        const remote = document.createElement('script');
        remote.src = '${server.origin}/evil.js';
        const remoteDone = new Promise((r) => { remote.onload = () => r('load'); remote.onerror = () => r('error'); });
        document.head.append(remote);
        foreign.remote = await Promise.race([remoteDone, new Promise((r) => setTimeout(() => r('pending'), 5000))]);
        const inline = document.createElement('script');
        inline.textContent = 'window.__foreign = "inline";';
        document.head.append(inline);
        const img = document.createElement('div');
        img.innerHTML = '<img src="data:," onerror="window.__foreign = \\'handler\\'">';
        document.body.append(img);
        await new Promise((r) => setTimeout(r, 300));
        foreign.ran = window.__foreign ?? null;

        // the Builder's own work: workers made from blob: draw and encode the pages
        const workers = [];
        const PageWorker = window.Worker;
        window.Worker = class extends PageWorker {
          constructor(url, ...rest) { super(url, ...rest); workers.push(String(url).split(':')[0]); }
        };
        window.velmora.newProject();
        window.velmora.edit((c) => ({ ...c, title: 'Policy' }));
        const bytes = Uint8Array.from(atob('${pdf}'), (c) => c.charCodeAt(0));
        window.velmora.handleFiles([new File([bytes], 'Policy.pdf', { type: 'application/pdf' })]);
        const line = document.getElementById('pdfProgressText');
        while (!/^(Done|Stopped)/.test(line.textContent)) await new Promise((r) => setTimeout(r, 50));
        const canvas = document.createElement('canvas');
        canvas.width = 64; canvas.height = 48;
        canvas.getContext('2d').fillRect(8, 8, 20, 20);
        const png = await new Promise((r) => canvas.toBlob(r, 'image/png'));
        window.velmora.handleFiles([new File([png], 'Square.png', { type: 'image/png' })]);
        while (window.velmora.course().slides.length < 3) await new Promise((r) => setTimeout(r, 50));
        await document.fonts.load('600 16px Inter');
        const saved = new Promise((r) => addEventListener('velmora-download', (e) => r(e.detail), { once: true }));
        await window.velmora.exportZip();
        const download = await Promise.race([saved, new Promise((r) => setTimeout(() => r('no download'), 30000))]);
        return { foreign, violations, line: line.textContent, slides: window.velmora.course().slides.map((s) => s.name),
          workers: [...new Set(workers)], font: document.fonts.check('600 16px Inter'), download,
          result: document.getElementById('exportResultText').textContent };`,
    });
    assert.equal(run.json?.ok, true, JSON.stringify(run.json?.error) + run.stderr.slice(-2000));
    const r = run.json.result;
    assert.deepEqual(r.foreign, { remote: 'error', ran: null }, 'no foreign script ran');
    assert.deepEqual(server.asked, [], 'the remote script was not even asked for');
    assert.deepEqual(new Set(r.violations.map(([directive, uri]) => `${directive} ${uri}`)), new Set([
      `script-src-elem ${server.origin}/evil.js`, 'script-src-elem inline', 'script-src-attr inline',
    ]));
    assert.equal(r.line, 'Done — 2 pages added, 2 with extracted text');
    assert.deepEqual(r.slides, ['Policy_page_001.png', 'Policy_page_002.png', 'Square.png']);
    assert.ok(r.workers.includes('blob'), `workers made from blob: ran (${r.workers})`);
    assert.equal(r.font, true, 'the Inter typeface loaded from the built-in origin');
    assert.equal(r.download.ok, true, JSON.stringify(r.download));
    assert.equal(r.result, 'Saved as Policy \u2013 SCORM 1.2.zip');
    // The console names no refusal while the page starts, and afterwards only those of
    // the foreign scripts (refusals inside workers show only there).
    const console = run.stderr.split('\n');
    const marker = console.findIndex((l) => l.includes('policy test: foreign scripts follow'));
    assert.ok(marker > 0, 'the console was written to stderr');
    const refusals = console.map((l, i) => [i, l]).filter(([, l]) => /Content Security Policy/.test(l));
    assert.ok(refusals.length > 0);
    for (const [i, l] of refusals) {
      assert.ok(i > marker, `refused while the page started: ${l}`);
      assert.match(l, /evil\.js|its hash, its nonce, or 'unsafe-inline'|an inline event handler/, l);
    }
  } finally {
    server.close();
  }
});
