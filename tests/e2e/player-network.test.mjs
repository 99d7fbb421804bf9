// The Course player on a slow or broken network, in Chromium with its network emulated:
// the slide's placeholder shows at once with a loading status until the sharp image is
// there; an image that fails gives way to a message with "Try again", and is asked for
// again when the browser is back online; an MP4 the browser cannot play gives way to a
// message and a link to the file, and its captions file, where it has one, is its track.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { playerBrowser, coursePackage, axeFaults } from './package-kit.mjs';
import { encodeRgbPng } from '../fixtures/png.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

const suite = playerBrowser();

// A PNG of noise: it does not compress, so on a slow network it takes its time.
function noisePng(width, height) {
  const raw = randomBytes((1 + width * 3) * height);
  for (let y = 0; y < height; y++) raw[y * (1 + width * 3)] = 0;
  return encodeRgbPng(width, height, raw, 1);
}

const marker = { x: 85, y: 15, label: 'Note', type: 'text', textContent: 'Some text' };
const clip = { x: 20, y: 20, label: 'Clip', type: 'video', videoType: 'mp4', videoSrc: 'clip one.mp4', videoTitle: 'Clip' };
const captioned = {
  x: 60, y: 80, label: 'Talk', type: 'video', videoType: 'mp4', videoSrc: 'talk.mp4', captionsSrc: 'talk fr.vtt', videoTitle: 'Talk',
};
const CAPTIONS = 'WEBVTT\n\n00:00.000 --> 00:05.000\nBonjour \u00e0 tous\n';

// A French course of six pages with placeholders; page 2 has a marker, page 1 an MP4
// whose bytes are no video.
async function openCourse({ beforeLoad = async () => {}, cover = null, transcripts = {} } = {}) {
  const files = coursePackage(generateViewerHtml, {
    hotspots: [[clip, captioned], [marker], [], [], [], []], thumbs: true, size: () => [600, 400], language: 'fr', transcripts,
  });
  files['videos/talk fr.vtt'] = CAPTIONS;
  if (cover) files['slides/p0.png'] = cover;
  files['videos/clip one.mp4'] = Buffer.from('these bytes are not a video');
  const pkg = await suite.serve(files, 'network-');
  const page = await suite.env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await beforeLoad(page, cdp);
  await page.goto(`${pkg.url}/index.html`, { waitUntil: 'commit' });
  return { page, cdp };
}

const sharpShown = (page) => page.waitForFunction(() => {
  const img = document.querySelector('#pc .page-slide');
  const wrap = img && img.parentElement;
  return img && img.complete && img.naturalWidth > 0 && !wrap.querySelector('.slide-thumb, .slide-status, .slide-failed')
    && !wrap.hasAttribute('aria-busy');
});

test('slow network: the placeholder fills the slide box with a spoken loading status before the sharp image, which then replaces both', async () => {
  const { page, cdp } = await openCourse({
    cover: noisePng(600, 400),
    // a long transcript makes the page itself take a while
    transcripts: { 2: 'Une longue transcription. '.repeat(16000) },
    beforeLoad: (p, session) => session.send('Network.emulateNetworkConditions', {
      offline: false, latency: 300, downloadThroughput: (3 * 1e6) / 8, uploadThroughput: (3 * 1e6) / 8,
    }),
  });
  // the placeholder shows from the top of the page on, while the rest still arrives
  const early = await page.waitForFunction(() => {
    const thumb = document.querySelector('#bookWrap .slide-thumb');
    if (!thumb || !thumb.complete || !thumb.naturalWidth) return false;
    return { playerDrawn: !!document.getElementById('pc'), busy: thumb.parentElement.getAttribute('aria-busy') };
  }, null, { polling: 50, timeout: 30000 });
  assert.deepEqual(await early.jsonValue(), { playerDrawn: false, busy: 'true' });
  // while the sharp image still arrives: the placeholder is painted, scaled to the slide's
  // box, and the spinner has appeared
  const handle = await page.waitForFunction(() => {
    const img = document.querySelector('#pc .page-slide');
    const thumb = document.querySelector('#pc .slide-thumb');
    const status = document.querySelector('#pc .slide-status');
    if (!img || img.complete || !thumb || !thumb.complete || !thumb.naturalWidth || !status) return false;
    if (getComputedStyle(status).opacity !== '1') return false;
    const box = (el) => el.getBoundingClientRect().toJSON();
    return {
      wrap: box(img.parentElement), thumb: box(thumb), busy: img.parentElement.getAttribute('aria-busy'),
      role: status.getAttribute('role'), said: status.textContent, thumbWidth: thumb.naturalWidth,
    };
  }, null, { polling: 100, timeout: 30000 });
  const loading = await handle.jsonValue();
  assert.equal(loading.busy, 'true');
  assert.equal(loading.role, 'status');
  assert.equal(loading.said, 'Chargement de cette page\u2026');
  assert.equal(loading.thumbWidth, 32, 'the placeholder is the small image');
  for (const side of ['x', 'y', 'width', 'height']) {
    assert.ok(Math.abs(loading.thumb[side] - loading.wrap[side]) < 1, `placeholder ${side}: ${loading.thumb[side]} vs ${loading.wrap[side]}`);
  }
  assert.ok(loading.wrap.width > 300, `the slide's box has the slide's size at once: ${loading.wrap.width}`);
  await sharpShown(page);
  await cdp.detach();
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a failed image: a message with Try again in the slide box, the image hidden behind it, the markers still there; Try again and coming back online load it', async () => {
  const { page, cdp } = await openCourse({
    // page 2's image fails, here and in the fetch ahead of time
    beforeLoad: (p) => p.route('**/slides/p1.png', (route) => route.abort('failed')),
  });
  await sharpShown(page);
  await page.evaluate(() => window.goTo(1));
  await page.waitForSelector('#pc .slide-failed');
  const layout = await page.evaluate(() => {
    const wrap = document.querySelector('#pc .slide-wrap');
    const box = (el) => el.getBoundingClientRect();
    const inside = (a, b) => a.left >= b.left - 0.5 && a.top >= b.top - 0.5 && a.right <= b.right + 0.5 && a.bottom <= b.bottom + 0.5;
    const message = wrap.querySelector('.slide-failed');
    return {
      role: message.getAttribute('role'),
      text: message.querySelector('p').textContent,
      button: message.querySelector('button').textContent,
      messageInSlide: inside(box(message), box(wrap)),
      buttonInMessage: inside(box(message.querySelector('button')), box(message)),
      textAboveButton: box(message.querySelector('p')).bottom <= box(message.querySelector('button')).top,
      image: getComputedStyle(wrap.querySelector('.page-slide')).visibility,
      markers: [...wrap.querySelectorAll('.beacon')].map((b) => getComputedStyle(b).visibility),
      busy: wrap.hasAttribute('aria-busy'),
      status: !!wrap.querySelector('.slide-status'),
    };
  });
  assert.deepEqual(layout, {
    role: 'alert', text: 'Cette page n\u2019a pas pu \u00eatre charg\u00e9e.', button: 'R\u00e9essayer',
    messageInSlide: true, buttonInMessage: true, textAboveButton: true,
    image: 'hidden', markers: ['visible'], busy: false, status: false,
  });
  assert.deepEqual(await axeFaults(page), []);
  // Try again while it still fails: the message comes back
  await page.click('.slide-retry');
  await page.waitForSelector('#pc .slide-failed');
  await page.unroute('**/slides/p1.png');
  await page.click('.slide-retry');
  await sharpShown(page);

  // offline: page 5's image fails; back online, it loads without a click
  await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await page.evaluate(() => window.goTo(4));
  await page.waitForSelector('#pc .slide-failed');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await sharpShown(page);
  assert.equal(await page.evaluate(() => document.getElementById('pageInfo').textContent), '5 / 6');
  await cdp.detach();
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('an MP4 the browser cannot play: a message and a link to the file instead of an empty player; captions as its track', async () => {
  const { page } = await openCourse();
  await sharpShown(page);
  await page.click('.beacon[aria-label="Clip (video)"]');
  await page.waitForSelector('#lbContent .video-failed');
  assert.deepEqual(await page.$eval('#lbContent', (box) => ({
    videos: box.querySelectorAll('video').length,
    role: box.querySelector('.video-failed').getAttribute('role'),
    text: box.querySelector('.video-failed p').textContent,
    link: box.querySelector('.video-failed a').textContent,
    href: box.querySelector('.video-failed a').getAttribute('href'),
  })), {
    videos: 0, role: 'alert', text: 'Cette vid\u00e9o ne peut pas \u00eatre lue ici.',
    link: 'Ouvrir le fichier vid\u00e9o', href: 'videos/clip%20one.mp4',
  });
  // the link reaches the file
  const response = await page.request.get(new URL('videos/clip%20one.mp4', page.url()).href);
  assert.equal(response.status(), 200);
  assert.deepEqual(await axeFaults(page), []);
  await page.keyboard.press('Escape');

  // an MP4 with captions, still arriving: its track in the course's language, shown
  await page.route('**/videos/talk.mp4', () => {});
  await page.click('.beacon[aria-label="Talk (video)"]');
  const handle = await page.waitForFunction(() => {
    const track = document.querySelector('#lbContent video track');
    const cues = track && track.track.cues;
    return track && track.readyState === 2 && cues && cues.length ? {
      kind: track.kind, src: track.getAttribute('src'), srclang: track.srclang, label: track.label,
      mode: track.track.mode, text: cues[0].text,
    } : false;
  });
  assert.deepEqual(await handle.jsonValue(), {
    kind: 'captions', src: 'videos/talk%20fr.vtt', srclang: 'fr', label: 'Sous-titres', mode: 'showing', text: 'Bonjour \u00e0 tous',
  });
  assert.deepEqual(page.errors, []);
  await page.close();
});
