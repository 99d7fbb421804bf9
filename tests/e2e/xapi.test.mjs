// The Course player against a checking LRS on 127.0.0.1: statement form, headers,
// progressed page numbers, completed once for the learner's record, and an LRS that is not
// there.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './browser.mjs';
import { servePackage, coursePlayer, startLrs, giveLearner, webOptions } from './package-kit.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

const AUTH = 'Basic dXNlcjpzZWNyZXQ=';
const PAGE_EXT = 'http://id.tincanapi.com/extension/page';
let env;
let lrs;

before(async () => {
  env = await launch();
  lrs = await startLrs({ auth: AUTH });
});

after(async () => {
  await env?.close();
  await lrs?.close();
});

async function waitFor(cond, what) {
  for (let i = 0; i < 100 && !cond(); i++) await new Promise((r) => setTimeout(r, 50));
  assert.ok(cond(), what);
}

test('statements are valid, carry the headers, page numbers as numbers, and one completed for the learner', async () => {
  const title = 'Fire <safety> & "you"';
  const html = coursePlayer(generateViewerHtml, {
    title, hotspots: [[], [], []], anim: 'slide',
    options: webOptions({ endpoint: lrs.endpoint, auth: AUTH, activityId: 'urn:velmora:course:proj_1' }),
  });
  const pkg = await servePackage({ 'index.html': html }, 'xapi-');
  const page = await env.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const url = `${pkg.url}/index.html`;
  await page.goto(url);
  assert.equal(await giveLearner(page, 'Ann Lee', 'ann@example.com'), true, 'no learner from a launch or an LMS: the course asks');
  for (const n of [2, 3]) {
    await page.click('#nextBtn');
    await page.waitForFunction((k) => document.getElementById('pageInfo').textContent === `${k} / 3`, n);
  }
  await page.click('#prevBtn'); // page 2
  await page.click('#nextBtn'); // page 3 again: completion holds again, no second completed
  await waitFor(() => lrs.received.length === 7, `7 statements, got ${lrs.received.length}`);

  for (const r of lrs.received) assert.deepEqual(r.problems, [], r.body);
  const verbs = lrs.received.map((r) => r.statement.verb.display['en-US']);
  assert.deepEqual(verbs.filter((v) => v !== 'progressed'), ['launched', 'completed']);
  const progressed = lrs.received.filter((r) => r.statement.verb.display['en-US'] === 'progressed');
  assert.deepEqual(progressed.map((r) => r.statement.result.extensions[PAGE_EXT]).sort(), [1, 2, 2, 3, 3]);
  // the number is a JSON number in the text that went over the wire
  assert.ok(progressed.some((r) => r.body.includes(`"${PAGE_EXT}":3}`)));

  const s = lrs.received.find((r) => r.statement.verb.display['en-US'] === 'completed').statement;
  assert.deepEqual(Object.keys(s), ['id', 'actor', 'verb', 'object', 'timestamp', 'result']);
  assert.match(s.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.deepEqual(s.actor, { name: 'Ann Lee', mbox: 'mailto:ann@example.com' });
  assert.equal(s.verb.id, 'http://adlnet.gov/expapi/verbs/completed');
  assert.deepEqual(s.object, {
    id: 'urn:velmora:course:proj_1', objectType: 'Activity',
    definition: { name: { en: title }, type: 'http://adlnet.gov/expapi/activities/course' },
  });
  assert.deepEqual(s.result, { completion: true });
  assert.equal(new Set(lrs.received.map((r) => r.statement.id)).size, lrs.received.length, 'one id per statement');
  assert.match(s.timestamp, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  for (const r of lrs.received) {
    assert.equal(r.headers['x-experience-api-version'], '1.0.3');
    assert.equal(r.headers.authorization, AUTH);
  }

  // a new load: the learner remembered, the course reopened at the last page, and no second
  // completed (the learner's record has it)
  lrs.received.length = 0;
  await page.reload();
  await page.waitForFunction(() => document.getElementById('pageInfo').textContent === '3 / 3');
  await waitFor(() => lrs.received.length === 3, `3 statements, got ${lrs.received.length}`);
  await page.waitForTimeout(300);
  assert.equal(await page.isVisible('#whoDialog'), false);
  assert.deepEqual(lrs.received.map((r) => [r.statement.verb.display['en-US'], (r.statement.result || { extensions: {} }).extensions[PAGE_EXT]]),
    [['launched', undefined], ['progressed', 1], ['progressed', 3]]);
  assert.ok(lrs.received.every((r) => r.statement.actor.mbox === 'mailto:ann@example.com'));
  assert.deepEqual(errors, []);
  await page.close();
  await pkg.close();
});

test('an LRS that cannot be reached changes nothing for the learner', async () => {
  const html = coursePlayer(generateViewerHtml, {
    hotspots: [[], []],
    options: webOptions({ endpoint: 'http://127.0.0.1:9/xapi', auth: 'Basic x' }, { completion: 'open' }),
  });
  const pkg = await servePackage({ 'index.html': html }, 'xapi-down-');
  const page = await env.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${pkg.url}/index.html`);
  await giveLearner(page);
  await page.click('#nextBtn');
  await page.waitForFunction(() => document.getElementById('pageInfo').textContent === '2 / 2');
  await page.waitForTimeout(300);
  assert.deepEqual(errors, []);
  await page.close();
  await pkg.close();
});
