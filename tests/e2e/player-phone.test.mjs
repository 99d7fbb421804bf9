// The Course player on a phone (390x844, touch) and at other widths: every navigation
// control stays on screen for long courses, swipes and buttons reach the last page, a
// tapped label hides again, each slide fits the frame by its own shape, and reduced motion turns pages at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { playerBrowser, coursePackage, quizHotspot } from './package-kit.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

const PHONE = { width: 390, height: 844 };

const suite = playerBrowser({ contextOptions: { viewport: PHONE, hasTouch: true, isMobile: true } });

async function openCourse(options, viewport = PHONE) {
  const pkg = await suite.serve(coursePackage(generateViewerHtml, options), 'phone-');
  const page = await suite.env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.setViewportSize(viewport);
  await page.goto(`${pkg.url}/index.html`);
  await page.waitForSelector('#pc img');
  return page;
}

const emptyPages = (n) => Array.from({ length: n }, () => []);
const info = (page) => page.textContent('#pageInfo');
const waitInfo = (page, text) => page.waitForFunction((t) => document.getElementById('pageInfo').textContent === t, text);

// Boxes of the visible navigation controls that lie outside the viewport, and whether the
// page is wider than the window.
function offScreen(page) {
  return page.evaluate(() => {
    const out = [];
    const items = [...document.querySelectorAll('#prevBtn, #nextBtn, #pageInfo, #fsBtn, #transcriptBtn, #dots .dot, #pageScrub')];
    for (const el of items) {
      if (el.hidden) continue;
      const r = el.getBoundingClientRect();
      if (r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight || r.width === 0) {
        out.push(`${el.id || el.className} ${Math.round(r.left)},${Math.round(r.top)},${Math.round(r.right)},${Math.round(r.bottom)}`);
      }
    }
    if (document.documentElement.scrollWidth > innerWidth) out.push('page wider than the window');
    return out;
  });
}

// A real touch swipe across the book, through the browser's input pipeline.
async function swipe(page, cdp, dx) {
  const box = await page.locator('#bookWrap').boundingBox();
  const y = box.y + box.height / 2;
  const x0 = box.x + box.width / 2 - dx / 2;
  const steps = 5;
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: x0, y }] });
  for (let i = 1; i <= steps; i++) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x0 + (dx * i) / steps, y: y + i }] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

test('every control on screen from 320 px up, for 1 to 1000 pages; dots give way to a scrubber', async () => {
  const cases = [
    [{ width: 390, height: 844 }, 300, 'scrub'],
    [{ width: 320, height: 568 }, 1000, 'scrub'],
    [{ width: 320, height: 568 }, 1, 'dots'],
    [{ width: 390, height: 844 }, 5, 'dots'],
    [{ width: 1366, height: 768 }, 89, 'scrub'],
    [{ width: 1366, height: 768 }, 36, 'scrub'],
    [{ width: 1366, height: 768 }, 20, 'dots'],
  ];
  for (const [viewport, count, form] of cases) {
    const page = await openCourse({ hotspots: emptyPages(count), transcripts: { 0: 'Cover text' } }, viewport);
    const where = `${count} pages at ${viewport.width}px`;
    assert.deepEqual(await offScreen(page), [], where);
    assert.equal(await page.locator('#pageScrub').count(), form === 'scrub' ? 1 : 0, where);
    assert.equal(await page.locator('#dots .dot').count(), form === 'dots' ? count : 0, where);
    // 44 px targets
    for (const sel of ['#prevBtn', '#nextBtn', '#fsBtn', '#transcriptBtn', form === 'scrub' ? '#pageScrub' : '.dot']) {
      const box = await page.locator(sel).first().boundingBox();
      assert.ok(box.height >= 44 && box.width >= 44, `${sel} ${box.width}x${box.height} ${where}`);
    }
    assert.equal(await info(page), `1 / ${count}`);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('a 300-page course on a phone: swipes, buttons and the scrubber reach the last page', async () => {
  const page = await openCourse({ hotspots: emptyPages(300), anim: 'slide' });
  // the page shown loads first, its neighbours only once it is there
  const slideLoads = () => performance.getEntriesByType('resource').filter((e) => e.name.includes('/slides/'));
  await page.waitForFunction(`(${slideLoads})().length >= 3`);
  const loads = await page.evaluate(`(${slideLoads})()
    .map((e) => ({ name: e.name.split('/').pop(), start: e.startTime, end: e.responseEnd }))`);
  assert.deepEqual(loads.map((l) => l.name), ['p0.png', 'p1.png', 'p2.png']);
  assert.ok(loads[1].start >= loads[0].end, JSON.stringify(loads));
  const cdp = await page.context().newCDPSession(page);
  await swipe(page, cdp, -200);
  await waitInfo(page, '2 / 300');
  await swipe(page, cdp, -200);
  await waitInfo(page, '3 / 300');
  await swipe(page, cdp, 200);
  await waitInfo(page, '2 / 300');
  // a mostly vertical drag turns nothing
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 200, y: 300 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: 150, y: 500 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  assert.equal(await info(page), '2 / 300');
  await page.tap('#nextBtn');
  await waitInfo(page, '3 / 300');
  // the scrubber jumps anywhere: near the end, then the last pages by button and by swipe
  await page.locator('#pageScrub').fill('298');
  await waitInfo(page, '298 / 300');
  await page.tap('#nextBtn');
  await waitInfo(page, '299 / 300');
  await swipe(page, cdp, -200);
  await waitInfo(page, '300 / 300');
  assert.equal(await page.isDisabled('#nextBtn'), true);
  assert.equal(await page.inputValue('#pageScrub'), '300');
  assert.equal(await page.getAttribute('#pageScrub', 'aria-valuetext'), 'Page 300 of 300');
  assert.deepEqual(await offScreen(page), []);
  // every page seen; the images fetched are those of the pages shown and their neighbours
  const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name.split('/').pop()));
  assert.ok(fetched.includes('p299.png') && fetched.includes('p0.png'));
  assert.ok(fetched.length < 30, `${fetched.length} images fetched`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a tapped label hides again; each slide fits the book by its own shape across landscape and portrait pages', async () => {
  const text = { x: 50, y: 50, label: 'Tap me', type: 'text', textContent: 'Hello' };
  const page = await openCourse({
    hotspots: [[text], [], [quizHotspot(50, 90)]],
    size: (i) => (i === 1 ? [900, 1600] : [800, 450]),
  });
  await page.tap('.beacon');
  await page.waitForSelector('#lightbox.open');
  await page.tap('#lbClose');
  assert.equal(await page.isVisible('#lightbox'), false);
  assert.equal(await page.$eval('.b-label', (el) => getComputedStyle(el).opacity), '0');

  // the frame is the free space, the same on every page; each slide's box keeps its own
  // shape inside it, as large as it fits, so markers stay on their spot
  const frames = [];
  for (let i = 0; i < 3; i++) {
    if (i) {
      await page.tap('#nextBtn');
      await waitInfo(page, `${i + 1} / 3`);
    }
    await page.waitForFunction(() => document.querySelector('#pc img').complete);
    frames.push(await page.evaluate(() => {
      const pc = document.getElementById('pc').getBoundingClientRect();
      const img = document.querySelector('#pc img').getBoundingClientRect();
      const marker = document.querySelector('#pc .beacon');
      const m = marker && marker.getBoundingClientRect();
      return {
        frame: `${Math.round(pc.width)}x${Math.round(pc.height)}`,
        image: `${Math.round(img.width)}x${Math.round(img.height)}`,
        aspect: +(img.width / img.height).toFixed(2),
        markerAt: m ? [+(((m.left + m.width / 2) - img.left) / img.width).toFixed(2), +(((m.top + m.height / 2) - img.top) / img.height).toFixed(2)] : null,
      };
    }));
  }
  assert.equal(new Set(frames.map((f) => f.frame)).size, 1, JSON.stringify(frames));
  assert.deepEqual(frames.map((f) => f.aspect), [1.78, 0.56, 1.78]);
  // each page takes the frame's full width or its full height
  for (const f of frames) {
    const [iw, ih] = f.image.split('x');
    const [fw, fh] = f.frame.split('x');
    assert.ok(iw === fw || ih === fh, JSON.stringify(f));
  }
  assert.deepEqual(frames[0].markerAt, [0.5, 0.5]);
  assert.deepEqual(frames[2].markerAt, [0.5, 0.9]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('with reduced motion a curl turns the page at once and markers do not pulse', async () => {
  const page = await openCourse({ hotspots: [[quizHotspot(20, 20)], [], []], anim: 'curl' });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.tap('#nextBtn');
  assert.equal(await info(page), '2 / 3');
  assert.equal(await page.locator('.curl-stack').count(), 0);
  await page.tap('#nextBtn');
  assert.equal(await info(page), '3 / 3', 'no lock either');
  await page.tap('#prevBtn');
  await page.tap('#prevBtn');
  assert.equal(await page.$eval('.beacon', (el) => getComputedStyle(el).animationName), 'none');
  await page.emulateMedia({ reducedMotion: 'no-preference' });
  await page.tap('#nextBtn');
  assert.equal(await page.locator('.curl-stack').count(), 1);
  assert.deepEqual(page.errors, []);
  await page.close();
});
