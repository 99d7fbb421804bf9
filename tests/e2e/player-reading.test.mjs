// The Course player for reading and finding one's way, with real input in Chromium: zoom
// by wheel, buttons, keys, double click and pinch, and a pan that turns no page; Home,
// End, Page Up, Page Down and the "Go to page" field in a long course; each slide fitted
// by its own shape; browser zoom that makes the slide no smaller.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { playerBrowser, coursePackage, quizHotspot, axeFaults } from './package-kit.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

const PHONE = { width: 390, height: 844 };
const desk = playerBrowser();
const phone = playerBrowser({ contextOptions: { viewport: PHONE, hasTouch: true, isMobile: true } });

const emptyPages = (n) => Array.from({ length: n }, () => []);

async function openCourse(suite, options, viewport) {
  const pkg = await suite.serve(coursePackage(generateViewerHtml, options), 'reading-');
  const page = await suite.env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  if (viewport) await page.setViewportSize(viewport);
  await page.goto(`${pkg.url}/index.html`);
  await page.waitForFunction(() => document.querySelector('#pc img')?.complete);
  return page;
}

const info = (page) => page.textContent('#pageInfo');
const waitInfo = (page, text) => page.waitForFunction((t) => document.getElementById('pageInfo').textContent === t, text);
const zoomOf = async (page) => Number(await page.getAttribute('#bookWrap', 'data-zoom'));
// where the slide's image is drawn, in CSS pixels of the viewport
const slideBox = (page) => page.$eval('#pc img', (img) => {
  const r = img.getBoundingClientRect();
  return { x: r.x, y: r.y, w: r.width, h: r.height };
});

test('zoom by Ctrl + wheel up to 2.5x, by buttons and keys; a drag pans and turns no page', async () => {
  const page = await openCourse(desk, { hotspots: [[quizHotspot(50, 50)], [], []], size: () => [1600, 900] });
  const fit = await slideBox(page);
  const book = await page.locator('#bookWrap').boundingBox();
  const cx = book.x + book.width / 2;
  const cy = book.y + book.height / 2;

  // the wheel with Control held, over a point right of the centre: that point stays put
  await page.mouse.move(cx + 200, cy);
  await page.keyboard.down('Control');
  for (let i = 0; i < 12; i++) await page.mouse.wheel(0, -120);
  await page.keyboard.up('Control');
  await page.waitForFunction(() => document.getElementById('bookWrap').dataset.zoom === '2.5');
  const zoomed = await slideBox(page);
  assert.ok(Math.abs(zoomed.w / fit.w - 2.5) < 0.01, `${zoomed.w} against ${fit.w}`);
  const spotBefore = (cx + 200 - fit.x) / fit.w;
  const spotAfter = (cx + 200 - zoomed.x) / zoomed.w;
  assert.ok(Math.abs(spotBefore - spotAfter) < 0.01, `the point under the pointer moved: ${spotBefore} ${spotAfter}`);
  assert.equal(await page.isDisabled('#zoomInBtn'), true);
  assert.deepEqual(await axeFaults(page), [], 'zoomed');

  // a mouse drag moves the slide; the page stays and the quiz marker under it opens nothing
  await page.mouse.move(cx, cy);
  await page.mouse.down();
  await page.mouse.move(cx - 150, cy - 40, { steps: 6 });
  await page.mouse.up();
  const panned = await slideBox(page);
  assert.ok(Math.abs(panned.x - zoomed.x + 150) < 2 && Math.abs(panned.y - zoomed.y + 40) < 2, JSON.stringify({ zoomed, panned }));
  assert.equal(await info(page), '1 / 3');
  assert.equal(await page.isVisible('#lightbox'), false);

  // while zoomed the arrows move the slide, Page Down still turns the page (which opens at fit)
  await page.keyboard.press('ArrowLeft');
  assert.ok((await slideBox(page)).x > panned.x, 'ArrowLeft moves the slide');
  assert.equal(await info(page), '1 / 3');
  await page.keyboard.press('PageDown');
  await waitInfo(page, '2 / 3');
  assert.equal(await zoomOf(page), 1);

  // keys and buttons step; Fit and 0 go back
  const cases = [
    ['key', '+', 1.25], ['key', '=', 1.5], ['key', '-', 1.25], ['key', '0', 1],
    ['button', '#zoomInBtn', 1.25], ['button', '#zoomInBtn', 1.5], ['button', '#zoomOutBtn', 1.25], ['button', '#zoomFitBtn', 1],
  ];
  for (const [kind, what, want] of cases) {
    if (kind === 'key') await page.keyboard.press(what);
    else await page.click(what);
    assert.equal(await zoomOf(page), want, `${kind} ${what}`);
  }
  assert.equal(await page.isDisabled('#zoomOutBtn'), true, 'at fit nothing to zoom out');
  assert.equal(await page.getAttribute('#zoomInBtn', 'aria-label'), 'Zoom in');

  // a double click toggles 2x and fit; at fit the arrows turn pages again
  await page.mouse.dblclick(cx, cy);
  assert.equal(await zoomOf(page), 2);
  await page.mouse.dblclick(cx, cy);
  assert.equal(await zoomOf(page), 1);
  await page.keyboard.press('ArrowRight');
  await waitInfo(page, '3 / 3');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Touch through the browser's input pipeline: one finger from (x0, y) by dx, or two fingers
// moving apart from the centre.
async function swipe(cdp, x0, y, dx) {
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: x0, y }] });
  for (let i = 1; i <= 5; i++) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x0 + (dx * i) / 5, y }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

async function pinchOut(cdp, x, y, from, to) {
  const points = (d) => [{ x: x - d, y, id: 1 }, { x: x + d, y, id: 2 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(from) });
  for (let i = 1; i <= 6; i++) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points(from + ((to - from) * i) / 6) });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

test('on a touch screen: a pinch zooms, a swipe then pans; at fit a swipe turns; the browser zoomed turns nothing', async () => {
  const page = await openCourse(phone, { hotspots: emptyPages(4), size: () => [1600, 900] });
  const cdp = await page.context().newCDPSession(page);
  const book = await page.locator('#bookWrap').boundingBox();
  const cx = book.x + book.width / 2;
  const cy = book.y + book.height / 2;

  await pinchOut(cdp, cx, cy, 30, 90);
  const z = await zoomOf(page);
  assert.ok(z > 2.4 && z <= 2.5, `pinch zoom ${z}`);
  const before = await slideBox(page);
  await swipe(cdp, cx + 60, cy, -120);
  assert.equal(await info(page), '1 / 4', 'a swipe on a zoomed slide turns no page');
  const after = await slideBox(page);
  assert.ok(after.x < before.x - 60, `the slide moved with the finger: ${before.x} -> ${after.x}`);

  // a double tap goes back to fit; then a swipe turns the page
  for (let i = 0; i < 2; i++) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: cx, y: cy }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }
  await page.waitForFunction(() => document.getElementById('bookWrap').dataset.zoom === '1');
  await swipe(cdp, cx + 100, cy, -200);
  await waitInfo(page, '2 / 4');

  // the browser's own pinch zoom (the visual viewport scaled): a sideways drag turns nothing
  await cdp.send('Emulation.setPageScaleFactor', { pageScaleFactor: 2 });
  await page.waitForFunction(() => window.visualViewport.scale > 1.5);
  await swipe(cdp, 300, 300, -200);
  assert.equal(await info(page), '2 / 4');
  await cdp.send('Emulation.setPageScaleFactor', { pageScaleFactor: 1 });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a long course by keyboard: Home, End, Page Up/Down and Go to page; a jump loads no page on the way', async () => {
  const page = await openCourse(desk, { hotspots: emptyPages(300) });
  await page.locator('#bookWrap').focus();
  for (const [key, want] of [['End', '300 / 300'], ['PageUp', '299 / 300'], ['Home', '1 / 300'], ['PageDown', '2 / 300']]) {
    await page.keyboard.press(key);
    await waitInfo(page, want);
  }

  // the field is named in the course's language; bad numbers are refused with a message and
  // stay in the field to be mended
  assert.equal(await page.locator('#gotoInput').getAttribute('aria-describedby'), 'gotoError');
  assert.equal(await page.evaluate(() => document.getElementById('gotoInput').labels[0].textContent), 'Go to page');
  for (const bad of ['0', '301', 'abc', '2.5', '', '-4']) {
    await page.fill('#gotoInput', bad);
    await page.press('#gotoInput', 'Enter');
    assert.equal(await page.isVisible('#gotoError'), true, bad);
    assert.equal(await page.textContent('#gotoError'), 'Enter a page number from 1 to 300.');
    assert.equal(await page.getAttribute('#gotoInput', 'aria-invalid'), 'true');
    assert.equal(await page.inputValue('#gotoInput'), bad);
    assert.equal(await info(page), '2 / 300', `${bad} goes nowhere`);
  }
  // keys typed in the field do not turn pages
  await page.press('#gotoInput', 'End');
  await page.press('#gotoInput', 'ArrowRight');
  assert.equal(await info(page), '2 / 300');

  // Tab to the field, type, Enter: page 250 in a few keys
  await page.locator('#pageInfo').click();
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'gotoInput');
  await page.keyboard.type(' 250 ');
  await page.keyboard.press('Enter');
  await waitInfo(page, '250 / 300');
  assert.equal(await page.isVisible('#gotoError'), false);
  assert.equal(await page.inputValue('#gotoInput'), '');
  await page.waitForFunction(() => performance.getEntriesByType('resource').some((e) => e.name.endsWith('/p250.png')));
  const fetched = await page.evaluate(() => performance.getEntriesByType('resource')
    .map((e) => e.name.split('/').pop()).filter((n) => /^p\d+\.png$/.test(n)));
  const far = fetched.map((n) => Number(n.slice(1, -4))).filter((i) => i > 3 && i < 248);
  assert.deepEqual(far, [], `pages on the way were fetched: ${fetched}`);
  for (const n of ['p249.png', 'p248.png', 'p250.png']) assert.ok(fetched.includes(n), `${n} of ${fetched}`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The slide's drawn box and the free space it may take (the book less its padding).
const fitted = (page) => page.evaluate(() => {
  const book = document.getElementById('bookWrap');
  const s = getComputedStyle(book);
  const img = document.querySelector('#pc img').getBoundingClientRect();
  return {
    w: img.width, h: img.height,
    roomW: book.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight),
    roomH: book.clientHeight - parseFloat(s.paddingTop) - parseFloat(s.paddingBottom),
  };
});

test('each slide fits by its own shape in a course of landscape and portrait pages', async () => {
  const shapes = [[1600, 900], [900, 1600], [1240, 1754], [1600, 900]];
  for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }, { width: 844, height: 390 }]) {
    const page = await openCourse(desk, { hotspots: [[{ x: 50, y: 50, label: 'Mid', type: 'text', textContent: 'x' }], [], [], []], size: (i) => shapes[i] }, viewport);
    for (let i = 0; i < shapes.length; i++) {
      if (i) {
        await page.click('#nextBtn');
        await waitInfo(page, `${i + 1} / 4`);
        await page.waitForFunction(() => document.querySelector('#pc img').complete);
      }
      const f = await fitted(page);
      const where = `page ${i + 1} at ${viewport.width}x${viewport.height}: ${JSON.stringify(f)}`;
      assert.ok(Math.abs(f.w / f.h - shapes[i][0] / shapes[i][1]) < 0.02, `shape kept, ${where}`);
      // it touches the room on one side and stays inside on the other
      assert.ok(f.w <= f.roomW + 1 && f.h <= f.roomH + 1, `inside, ${where}`);
      assert.ok(f.w >= f.roomW - 2 || f.h >= f.roomH - 2, `as large as it fits, ${where}`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('a phone on its side: the controls share one row and the slide gets most of the height', async () => {
  for (const count of [5, 12, 300]) {
    const page = await openCourse(desk, { hotspots: emptyPages(count), transcripts: { 0: 'Text' }, size: () => [1600, 900] }, { width: 844, height: 390 });
    const where = `${count} pages`;
    const rows = await page.evaluate(() => new Set([...document.querySelectorAll('#navBar > *')]
      .filter((el) => !el.hidden && el.getClientRects().length).map((el) => {
        const r = el.getBoundingClientRect();
        return Math.round((r.top + r.bottom) / 20);
      })).size);
    assert.equal(rows, 1, where);
    const f = await fitted(page);
    assert.ok(f.h >= 0.7 * 390, `slide ${f.h}px high, ${where}`);
    const bar = await page.locator('#navBar').boundingBox();
    assert.ok(bar.y + bar.height <= 390, `bar on screen, ${where}`);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('browser zoom at 200 % and 400 %: the slide is no smaller on screen, the page scrolls down only', async () => {
  // browser zoom at z: the layout viewport is the window over z in CSS pixels, each drawn z
  // device pixels wide
  const measure = async (zoom) => {
    const page = await openCourse(desk, { hotspots: emptyPages(20), transcripts: { 0: 'Text' }, size: () => [1600, 900] });
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: Math.round(1280 / zoom), height: Math.round(860 / zoom), deviceScaleFactor: zoom, mobile: false });
    await page.waitForFunction((w) => innerWidth === w, Math.round(1280 / zoom));
    const f = await fitted(page);
    const sideways = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
    // every control of the bar lies within the page's width and can be scrolled to
    const out = await page.evaluate(() => [...document.querySelectorAll('#navBar > *')]
      .filter((el) => !el.hidden && el.getClientRects().length)
      .filter((el) => { const r = el.getBoundingClientRect(); return r.left < 0 || r.right > innerWidth || r.bottom + scrollY > document.documentElement.scrollHeight; })
      .map((el) => el.id || el.className));
    await page.locator('#nextBtn').click();
    await waitInfo(page, '2 / 20');
    assert.deepEqual(page.errors, []);
    await page.close();
    return { w: f.w * zoom, h: f.h * zoom, sideways, out };
  };
  const base = await measure(1);
  for (const zoom of [2, 4]) {
    const z = await measure(zoom);
    assert.ok(z.w >= 0.97 * base.w, `at ${zoom * 100} %: ${z.w}x${z.h} device px against ${base.w}x${base.h}`);
    assert.equal(z.sideways, 0, `no sideways scroll at ${zoom * 100} %`);
    assert.deepEqual(z.out, [], `controls out of reach at ${zoom * 100} %`);
  }
});
