// The Course player against hostile launches and inserted markup, in Chromium: a cmi5
// return URL that is not http(s) is never followed; a launch's LRS gets statements only
// with the launch's own key, the exported key never leaves for another address, and once
// the launch is read the page may reach no other LRS; the page's policy refuses scripts anyone else inserts, while the player itself (styles,
// images, video, frames) meets no refusal, served over HTTP or opened from its folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { pathToFileURL } from 'node:url';
import { tempDir } from './browser.mjs';
import { playerBrowser, coursePlayer, coursePackage, quizHotspot, startLrs, webOptions, cmi5Options } from './package-kit.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

const suite = playerBrowser();

// A new tab that records its console warnings, page errors, dialogs, every request it
// makes and every refusal of the page's policy.
async function newTab() {
  const page = await suite.env.context.newPage();
  Object.assign(page, { errors: [], warnings: [], requests: [], dialogs: [] });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'warning') page.warnings.push(m.text()); });
  page.on('request', (r) => page.requests.push(`${r.method()} ${r.url()}`));
  page.on('dialog', (d) => {
    page.dialogs.push(d.message());
    d.dismiss().catch(() => {});
  });
  await page.addInitScript(() => {
    window.refusals = [];
    document.addEventListener('securitypolicyviolation', (e) => {
      window.refusals.push(`${e.effectiveDirective} ${e.blockedURI}`);
    });
  });
  return page;
}

async function waitFor(cond, what) {
  for (let i = 0; i < 100 && !(await cond()); i++) await new Promise((r) => setTimeout(r, 50));
  assert.ok(await cond(), what);
}

// ---- cmi5: the return URL ----------------------------------------------------------------
const LMS = 'http://lms.test';

// A cmi5 launch whose LMS (answered by the test) gives `returnURL` in LMS.LaunchData.
async function openCmi5(returnURL) {
  const pkg = await suite.serve({
    'index.html': coursePlayer(generateViewerHtml, {
      hotspots: [[], []], options: cmi5Options('urn:velmora:course:c'),
    }),
  }, 'hostile-cmi5-');
  const page = await newTab();
  page.statements = [];
  await page.route(/^http:\/\/lms\.test\//, (route) => {
    const req = route.request();
    const url = new URL(req.url());
    const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*', 'Access-Control-Allow-Methods': '*' };
    if (req.method() === 'OPTIONS') return route.fulfill({ status: 204, headers: cors });
    const json = (body) => route.fulfill({ status: 200, headers: cors, contentType: 'application/json', body: JSON.stringify(body) });
    if (url.pathname === '/fetch') return json({ 'auth-token': 'dG9rZW4=' });
    if (url.pathname === '/xapi/activities/state') {
      if (url.searchParams.get('stateId') === 'LMS.LaunchData') return json({ launchMode: 'Normal', moveOn: 'Completed', returnURL });
      return route.fulfill({ status: req.method() === 'PUT' ? 204 : 404, headers: cors });
    }
    if (url.pathname === '/xapi/statements') {
      page.statements.push(...JSON.parse(req.postData()).map((s) => s.verb.display['en-US']));
      return json(['id']);
    }
    return route.fulfill({ status: 200, contentType: 'text/html', body: '<p id="back">LMS</p>' });
  });
  const launch = new URLSearchParams({
    endpoint: `${LMS}/xapi/`, fetch: `${LMS}/fetch`, registration: '760e3480-ba55-4991-94b0-01820dbd23a2',
    activityId: 'https://lms.example.com/au/1', actor: JSON.stringify({ account: { homePage: 'https://lms.example.com', name: 'u1' } }),
  });
  const url = `${pkg.url}/index.html?${launch}`;
  await page.goto(url);
  await page.waitForSelector('#pc');
  await waitFor(() => page.statements.includes('initialized'), 'the session started');
  return { page, url };
}

test('cmi5: a return URL that is not http(s) is never followed and runs nothing; an http(s) one is', async () => {
  const marker = 'window.top.document.title="ran";alert("ran")';
  for (const returnURL of [`javascript:${marker}`, `JaVaScRiPt:${marker}`, ` \tjava\nscript:${marker}`,
    `data:text/html,<script>${marker}</script>`]) {
    const { page, url } = await openCmi5(returnURL);
    assert.equal(await page.isVisible('#exitBtn'), false, `${returnURL}: no Exit`);
    // even a click that reaches the button goes nowhere
    await page.evaluate(() => document.getElementById('exitBtn').click());
    await page.waitForTimeout(300);
    assert.equal(page.url(), url, returnURL);
    assert.equal(await page.title(), 'Course', returnURL);
    assert.deepEqual(page.dialogs, [], returnURL);
    assert.ok(page.warnings.some((w) => /return URL/.test(w)), `${returnURL}: a console warning`);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
  // http(s) in any case is still the way back to the LMS
  const { page } = await openCmi5(`${LMS.toUpperCase()}/back`);
  // the launch named the LMS: no other address can be reached from now on
  assert.equal(await page.evaluate(() => fetch('http://other.test/x').then(() => 'sent', () => 'failed')), 'failed');
  assert.deepEqual(await page.evaluate(() => window.refusals), ['connect-src http://other.test/x']);
  await page.click('#exitBtn');
  await page.waitForSelector('#back');
  assert.equal(page.url(), `${LMS}/back`);
  assert.ok(page.statements.includes('terminated'));
  await page.close();
});

// ---- plain xAPI: whose key goes where ------------------------------------------------------
const EXPORTED_KEY = 'Basic ZXhwb3J0ZWQ6a2V5';
const LAUNCH_KEY = 'Basic bGF1bmNoOmtleQ==';

test('a launch LRS without its own key gets nothing; with its own key it gets every statement with that key only', async () => {
  const exported = await startLrs();
  const named = await startLrs();
  const pkg = await suite.serve({
    'index.html': coursePlayer(generateViewerHtml, {
      hotspots: [[], []],
      options: webOptions({ endpoint: exported.endpoint, auth: EXPORTED_KEY, activityId: 'urn:velmora:course:x' }),
    }),
  }, 'hostile-xapi-');
  const namedOrigin = new URL(named.endpoint).origin;
  // launch query → [LRS that gets the statements, the key they carry]
  const cases = [
    [{ endpoint: named.endpoint }, exported, EXPORTED_KEY],
    [{ endpoint: named.endpoint, auth: '' }, exported, EXPORTED_KEY],
    // a key without an address is not sent to the exported LRS either
    [{ auth: LAUNCH_KEY }, exported, EXPORTED_KEY],
    [{ endpoint: named.endpoint, auth: LAUNCH_KEY }, named, LAUNCH_KEY],
  ];
  try {
    for (const [n, [query, lrs, key]] of cases.entries()) {
      const what = JSON.stringify(query);
      exported.received.length = 0;
      named.received.length = 0;
      const page = await newTab();
      // a learner of their own per case: each starts the course afresh
      const actor = JSON.stringify({ mbox: `mailto:case${n}@example.com` });
      await page.goto(`${pkg.url}/index.html?${new URLSearchParams({ ...query, actor })}`);
      await page.waitForSelector('#pc');
      await page.click('#nextBtn');
      // launched, progressed 1 and 2, completed
      await waitFor(() => lrs.received.length === 4, `${what}: 4 statements, got ${lrs.received.length}`);
      await page.waitForTimeout(200);
      const other = lrs === named ? exported : named;
      assert.equal(other.received.length, 0, `${what}: the other LRS got ${other.received.length}`);
      assert.deepEqual(lrs.received.map((r) => r.headers.authorization), [key, key, key, key], what);
      for (const r of lrs.received) assert.deepEqual(r.problems, [], what);
      if (lrs === exported) {
        // not even a preflight to the address the launch named
        assert.deepEqual(page.requests.filter((r) => r.includes(namedOrigin)), [], what);
        if (query.endpoint) assert.ok(page.warnings.some((w) => /without its own auth/.test(w)), `${what}: a warning`);
      }
      // once the launch is read, the page may reach only the LRS chosen
      const probe = (url) => page.evaluate((u) => fetch(u, { method: 'POST', body: '{}' }).then(() => 'sent', () => 'failed'), url);
      assert.equal(await probe(`${other.endpoint}/statements`), 'failed', what);
      assert.deepEqual(await page.evaluate(() => window.refusals), [`connect-src ${other.endpoint}/statements`], what);
      assert.equal(other.received.length, 0, what);
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  } finally {
    await exported.close();
    await named.close();
  }
});

// ---- the page's policy ---------------------------------------------------------------------
// Inserts a script from the package's folder, one from another server, an inline one and
// an inline handler; returns what ran (after a moment) and what the policy refused.
async function insertForeign(page, remote) {
  await page.evaluate((src) => {
    const add = (el) => document.head.appendChild(el);
    const local = document.createElement('script');
    local.src = 'foreign.js';
    add(local);
    const far = document.createElement('script');
    far.src = src;
    add(far);
    const inline = document.createElement('script');
    inline.textContent = 'window.ran.push("inline")';
    add(inline);
    document.body.insertAdjacentHTML('beforeend', '<img src="data:," onerror="window.ran.push(\'handler\')">');
  }, remote);
  await page.waitForTimeout(500);
  return page.evaluate(() => ({ ran: window.ran, refusals: window.refusals }));
}

const FOREIGN = { 'foreign.js': 'window.ran.push("foreign.js")' };

// A server of someone else's that hands out a script and counts who asked for it.
async function foreignServer() {
  const hits = [];
  const server = createServer((req, res) => {
    hits.push(req.url);
    res.writeHead(200, { 'Content-Type': 'text/javascript' }).end('window.ran.push("evil.js")');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const close = () => new Promise((r) => {
    server.close(r);
    server.closeAllConnections();
  });
  return { url: `http://127.0.0.1:${server.address().port}/evil.js`, hits, close };
}

test('scripts inserted into the player are refused; the same insertion runs in a page without the policy', async () => {
  const other = await foreignServer();
  try {
    const pkg = await suite.serve({
      'index.html': coursePlayer(generateViewerHtml, { hotspots: [[]] }),
      'plain.html': '<!DOCTYPE html><title>plain</title><p>no policy</p>',
      ...FOREIGN,
    }, 'hostile-csp-');
    const page = await newTab();
    await page.addInitScript(() => { window.ran = []; });
    await page.goto(`${pkg.url}/plain.html`);
    const control = await insertForeign(page, other.url);
    assert.deepEqual([...control.ran].sort(), ['evil.js', 'foreign.js', 'handler', 'inline'], 'the probe runs without a policy');
    assert.equal(other.hits.length, 1);

    await page.goto(`${pkg.url}/index.html`);
    await page.waitForSelector('#pc');
    const { ran, refusals } = await insertForeign(page, other.url);
    assert.deepEqual(ran, []);
    assert.deepEqual([...refusals].sort(), [
      'script-src-attr inline', `script-src-elem ${other.url}`, `script-src-elem ${pkg.url}/foreign.js`, 'script-src-elem inline',
    ].sort());
    assert.equal(other.hits.length, 1, 'the player never asked the other server');
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    await other.close();
  }
});

// A course that uses everything the player shows: style attributes (hotspot places, quiz
// buttons, feedback shown and hidden), slide images from slides/, an MP4 from videos/, a
// YouTube frame and the transcript.
function fullCourse() {
  const text = { x: 70, y: 30, label: 'Note', type: 'text', textContent: 'Some text' };
  const video = { x: 30, y: 70, label: 'Clip', type: 'video', videoType: 'mp4', videoSrc: 'clip.mp4', videoTitle: 'Clip' };
  const youtube = { x: 70, y: 70, label: 'Tube', type: 'video', videoType: 'youtube', videoSrc: 'https://youtu.be/dQw4w9WgXcQ' };
  return {
    ...coursePackage(generateViewerHtml, {
      hotspots: [[quizHotspot(25, 40, { answerType: 'multiple', correct: [true, false] }), text, video, youtube], []],
      transcripts: { 0: 'Page one text' },
    }),
    'videos/clip.mp4': Buffer.alloc(64),
    ...FOREIGN,
  };
}

async function useEverything(page) {
  await page.waitForFunction(() => [...document.querySelectorAll('#pc img')].every((i) => i.complete && i.naturalWidth > 0));
  const left = await page.$eval('.beacon.quiz-beacon', (b) => getComputedStyle(b).left);
  const width = await page.$eval('#pc .slide-wrap', (w) => w.getBoundingClientRect().width);
  assert.ok(Math.abs(parseFloat(left) - width * 0.25) < 2, `the marker's style attribute places it: ${left} of ${width}`);
  await page.click('.beacon.quiz-beacon');
  assert.equal(await page.$eval('.quiz-check-btn', (b) => getComputedStyle(b).paddingLeft), '32px');
  assert.equal(await page.isVisible('#quizFeedback'), false, 'the feedback waits, hidden by its style attribute');
  await page.click('.quiz-check-label >> nth=0');
  await page.click('.quiz-check-btn');
  assert.equal(await page.isVisible('#quizFeedback'), true);
  await page.click('#lbClose');
  await page.click('.beacon.text-beacon');
  assert.equal(await page.$eval('#lbContent > div', (d) => getComputedStyle(d).whiteSpace), 'pre-wrap');
  await page.click('#lbClose');
  await page.click('.beacon[aria-label="Clip (video)"]');
  // its bytes are no video: the message and the link stand in for it
  await page.waitForSelector('#lbContent .video-failed a[href="videos/clip.mp4"]');
  await page.click('#lbClose');
  await page.click('.beacon[aria-label="Tube (video)"]');
  await page.waitForSelector('#lbContent iframe[src^="https://www.youtube.com/embed/"]');
  await page.click('#lbClose');
  await page.click('#transcriptBtn');
  await page.click('#lbClose');
  await page.click('#nextBtn');
  await page.waitForFunction(() => document.getElementById('pageInfo').textContent === '2 / 2');
  await page.waitForFunction(() => [...document.querySelectorAll('#pc img')].every((i) => i.complete && i.naturalWidth > 0));
}

test('the player meets no refusal of its own, over HTTP and from its folder, and refuses foreign scripts in both', async () => {
  const files = fullCourse();
  const pkg = await suite.serve(files, 'hostile-full-');
  const dir = tempDir('hostile-folder-');
  for (const [name, body] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    writeFileSync(join(dir, name), body);
  }
  for (const url of [`${pkg.url}/index.html`, pathToFileURL(join(dir, 'index.html')).href]) {
    const page = await newTab();
    await page.addInitScript(() => { window.ran = []; });
    await page.goto(url);
    await page.waitForSelector('#pc');
    await useEverything(page);
    assert.deepEqual(await page.evaluate(() => window.refusals), [], url);
    const { ran, refusals } = await insertForeign(page, 'http://127.0.0.1:9/evil.js');
    assert.deepEqual(ran, [], url);
    assert.equal(refusals.length, 4, `${url}: ${refusals}`);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});
