// The Course player writes every value of the stored course into markup escaped: a
// crafted record (hotspot positions that are not numbers, an image address that closes
// its attribute, a slide index that is markup) shows nothing but the course and runs
// nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './browser.mjs';
import { servePackage, pngDataUrl, quizHotspot } from './package-kit.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

let env;

before(async () => {
  env = await launch();
});

after(async () => {
  await env?.close();
});

const RUN = (n) => `window.__pwned=${n}`;

test('crafted x, y, image address and slide index run nothing', async () => {
  const image = pngDataUrl(160, 90, [90, 120, 200], 1);
  const badImage = `${image}" onerror="${RUN(1)}" x="`;
  const hotspots = [
    { ...quizHotspot(10, 10), x: `1%;background:url(x)" onmouseover="${RUN(2)}" data-x="`, y: '<img src=x onerror=' + RUN(3) + '>' },
    { ...quizHotspot(40, 40), x: 40, y: `40%"><img src=x onerror="${RUN(4)}"><b x="` },
    { x: { toString: null }, y: [5], label: 'odd', type: 'text', textContent: 't' },
  ];
  const pages = [
    { type: 'cover', slides: [{ index: 0, filename: 'a.png', hotspots, transcript: '' }] },
    { type: 'back', slides: [{ index: `1"><img src=x onerror="${RUN(5)}">`, filename: 'b.png', hotspots: [quizHotspot(50, 50)], transcript: '' }] },
  ];
  const images = { 0: badImage, [`1"><img src=x onerror="${RUN(5)}">`]: `javascript:${RUN(6)}` };
  const html = generateViewerHtml('Crafted', '', { pages }, images, 'none',
    { enabled: false, completion: 'lastpage', assessment: false, passPercent: 80 }, {}, { enabled: false });
  const pkg = await servePackage({ 'index.html': html }, 'crafted-');
  const page = await env.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${pkg.url}/index.html`);
  await page.waitForSelector('#pc');

  // one image, three markers, no element the record smuggled in
  assert.equal(await page.locator('#pc img').count(), 1);
  assert.equal(await page.getAttribute('#pc img', 'src'), badImage);
  assert.equal(await page.locator('.beacon').count(), 3);
  for (const el of await page.$$('#pc *')) {
    const attrs = await el.evaluate((e) => [...e.attributes].map((a) => a.name));
    assert.deepEqual(attrs.filter((a) => a.startsWith('on')), []);
  }
  // a position that is not a number places nothing strange
  assert.deepEqual(await page.$$eval('.beacon', (els) => els.map((e) => e.getAttribute('style'))),
    ['left:NaN%;top:NaN%', 'left:40%;top:NaN%', 'left:NaN%;top:NaN%']);
  // the markers still open (they may overlap where they could not be placed), and the
  // quiz still answers
  await page.locator('.beacon').nth(1).dispatchEvent('click');
  await page.click('.quiz-opt-btn >> nth=0');
  await page.click('#quizContinue');
  await page.click('#nextBtn');
  await page.waitForFunction(() => document.getElementById('pageInfo').textContent === '2 / 2');
  assert.equal(await page.locator('#pc img').count(), 1);
  assert.equal(await page.locator('.beacon').count(), 1);
  await page.click('.beacon');
  await page.click('.quiz-opt-btn >> nth=0');
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(errors, []);
  await page.close();
  await pkg.close();
});
