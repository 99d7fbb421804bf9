// The player page's Content-Security-Policy as the generator writes it: the digest of its
// script (checked against Node's own SHA-256 of the text a browser hashes), what it lets
// the page request and embed for each package type, and the digest function on the text
// shapes the page holds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { sha256, base64 } from '../../page/src/formats/sha256.js';
import { packageOptions } from '../../page/src/export/records.js';
import { generateViewerHtml, playerHelpers } from './player-assets.mjs';

const nodeDigest = (pieces) => {
  const h = createHash('sha256');
  // each piece on its own, as the export encodes them
  for (const p of pieces) h.update(Buffer.from(new TextEncoder().encode(p)));
  return h.digest('base64');
};

test('the digest equals SHA-256 of the UTF-8 bytes over block edges, characters of every width and split pieces', () => {
  const cases = [
    [], [''], ['abc'], ['a'.repeat(55)], ['a'.repeat(56)], ['a'.repeat(64)], ['a'.repeat(63), 'bc'],
    ['é€\u{1f600}\u07ff\u0800\uffff'], ['\ud800x', 'y\udc00', '\ud83d'],
    // a surrogate pair across the 16384-character chunks the digest encodes at a time
    ['x'.repeat(16383) + '\u{1f600}' + 'y'.repeat(20000)], ['\u{1f600}'.repeat(9000)],
    ['data:image/png;base64,' + 'QUJD'.repeat(300000)],
  ];
  for (const pieces of cases) {
    assert.equal(base64(sha256(pieces)), nodeDigest(pieces), JSON.stringify(pieces).slice(0, 40));
  }
  assert.equal(base64(new Uint8Array([1, 2])), 'AQI=');
  assert.equal(base64(new Uint8Array([1])), 'AQ==');
});

const PNG = 'data:image/png;base64,iVBORw0KGgo=';

// A course with the given hotspots on its one page, for a package type through the
// export's own option records.
function player(packageFor, { hotspots = [], images = { 0: 'slides/a.png' }, endpoint = 'https://lrs.example:8443/xapi/', lrsOn = true } = {}) {
  const rules = { completion: 'lastpage', assessment: false, passText: '80', resume: true };
  const options = packageOptions(packageFor, rules, {
    enabled: lrsOn, endpoint, auth: 'Basic a2V5', activityId: 'urn:velmora:course:p1',
  });
  const manifest = { title: 'T', subtitle: '', animation: 'fade', pages: [{ type: 'cover', slides: [{ index: 0, filename: 'a.png', hotspots, transcript: '' }] }] };
  const args = ['T <&>', 'S', manifest, images, 'fade', options, { 0: 'Text é \u{1f600} \r\n' }, { sizes: { 0: [4, 3] } }];
  return { html: generateViewerHtml(...args) };
}

function policyOf(html) {
  const metas = html.match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/g) || [];
  assert.equal(metas.length, 1, 'one policy');
  const text = /content="([^"]*)"/.exec(metas[0])[1];
  assert.ok(html.indexOf(metas[0]) < html.indexOf('<link'), 'the policy comes before anything loaded');
  return Object.fromEntries(text.split(';').map((d) => d.trim().split(/\s+/)).map(([name, ...values]) => [name, values]));
}

// The text of the script element that runs, as the browser's parser hands it to the digest.
const scriptText = (html) => /<script>([^]*?)<\/script>/.exec(html)[1].replace(/\r\n?/g, '\n');

const VIDEO = (videoType, videoSrc) => ({ x: 1, y: 1, label: 'v', type: 'video', videoType, videoSrc });

test('every package type, with slides/ or inline images: its one script by digest, nothing inline or remote besides', () => {
  for (const packageFor of ['scorm12', 'scorm2004', 'cmi5', 'web']) {
    for (const images of [{ 0: 'slides/a.png' }, { 0: PNG }]) {
      const { html } = player(packageFor, { images });
      const p = policyOf(html);
      const what = `${packageFor} ${images[0].slice(0, 6)}`;
      assert.deepEqual(p['default-src'], ["'none'"], what);
      assert.deepEqual(p['script-src'], [`'sha256-${nodeDigest([scriptText(html)])}'`], what);
      assert.deepEqual(p['style-src'], ["'unsafe-inline'"], what);
      assert.deepEqual(p['img-src'], ["'self'", 'data:'], what);
      assert.deepEqual(p['media-src'], ["'self'"], what);
      assert.deepEqual(p['base-uri'], ["'none'"], what);
      assert.deepEqual(p['form-action'], ["'none'"], what);
      // the one script that runs; the course data is a block of JSON the browser never runs
      assert.equal(html.match(/<script>/g).length, 1, what);
      assert.deepEqual(html.match(/<script[^>]*>/g), ['<script type="application/json" id="velmora-course">', '<script>'], what);
    }
  }
});

test('requests go only to the LRS the package reports to', () => {
  const cases = [
    // SCORM or a web course without an LRS of the author's: no request at all
    ['scorm12', { lrsOn: false }, ["'none'"]],
    ['web', { lrsOn: false }, ["'none'"]],
    // the exported LRS, and an LRS the launch names together with its own key
    ['scorm2004', {}, ['https://lrs.example:8443', 'https:', 'http:']],
    ['web', { endpoint: 'http://127.0.0.1:9/xapi' }, ['http://127.0.0.1:9', 'https:', 'http:']],
    ['web', { endpoint: '' }, ['https:', 'http:']],
    ['web', { endpoint: 'xapi/' }, ["'self'", 'https:', 'http:']],
    // cmi5: the LMS names the LRS at launch; the exported endpoint plays no part
    ['cmi5', {}, ['https:', 'http:']],
  ];
  for (const [packageFor, opts, expected] of cases) {
    assert.deepEqual(policyOf(player(packageFor, opts).html)['connect-src'], expected, `${packageFor} ${JSON.stringify(opts)}`);
  }
});

test('frames only from the video hosts the hotspots embed, the same hosts the lightbox builds addresses for', () => {
  const h = playerHelpers();
  const youtube = VIDEO('youtube', 'https://youtu.be/abc');
  const vimeo = VIDEO('vimeo', 'https://vimeo.com/123');
  const cases = [
    [[], ["'none'"]],
    [[VIDEO('mp4', 'a.mp4'), { ...youtube, type: 'quiz' }, { ...vimeo, type: 'text' }], ["'none'"]],
    [[youtube], ['https://www.youtube.com']],
    [[vimeo, youtube, { ...youtube, type: undefined }], ['https://www.youtube.com', 'https://player.vimeo.com']],
  ];
  for (const [hotspots, expected] of cases) {
    const frames = policyOf(player('web', { hotspots }).html)['frame-src'];
    assert.deepEqual(frames, expected, JSON.stringify(hotspots));
    for (const spot of hotspots.filter((s) => s.type === 'video' || s.type === undefined)) {
      const embed = h.getEmbedUrl(spot);
      if (embed !== 'about:blank') assert.ok(frames.includes(new URL(embed).origin), embed);
    }
  }
});
