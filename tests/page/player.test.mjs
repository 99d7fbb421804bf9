// The Course player page as the generator writes it, and the player's helper functions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { generateViewerHtml, viewerHtmlPieces, playerHelpers, playerScript } from './player-assets.mjs';

const EVIL = '</script><script>alert(1)</script><!-- <img src=x onerror="alert(2)"> & \u00a0';

function course(text = 'plain') {
  const hotspot = {
    x: 12.5, y: 40, label: text, type: 'quiz', videoType: 'youtube', videoSrc: '', videoTitle: text,
    textContent: text, question: text, answerType: 'multiple',
    options: [{ text, correct: true }, { text: 'b', correct: false }], feedbackCorrect: text, feedbackIncorrect: text,
  };
  const manifest = {
    title: text, subtitle: text, animation: 'curl',
    pages: [
      { type: 'cover', slides: [{ index: 0, filename: text, hotspots: [hotspot], transcript: text }] },
      { type: 'back', slides: [{ index: 1, filename: 'b.png', hotspots: [], transcript: '' }] },
    ],
  };
  const images = { 0: 'data:image/png;base64,AAAA', 1: 'data:image/png;base64,BBBB' };
  const scorm = { enabled: true, completion: 'allpages', assessment: true, passPercent: 75 };
  const xapi = { enabled: true, endpoint: 'https://lrs.example/xapi', auth: 'Basic ' + text };
  const transcripts = { 0: text, 1: '' };
  return { args: [text, text, manifest, images, 'flip', scorm, transcripts, xapi], manifest, images, scorm, xapi, transcripts };
}

function scriptOf(html) {
  const open = html.indexOf('<script>');
  const close = html.indexOf('</script>');
  return html.slice(open + '<script>'.length, close);
}

const NAMES = ['pages', 'images', 'anim', 'scorm', 'xapi', 'transcriptData'];

test('six one-line data constants, in order, reading back as the records, with no "<" inside', () => {
  for (const text of ['plain', EVIL]) {
    const c = course(text);
    const html = generateViewerHtml(...c.args);
    const lines = scriptOf(html).split('\n').filter((l) => l !== '');
    const expected = [c.manifest.pages, c.images, 'flip', c.scorm, c.xapi, c.transcripts];
    NAMES.forEach((name, i) => {
      const m = new RegExp(`^const ${name} = (.*);$`).exec(lines[i]);
      assert.ok(m, `line ${i}: ${lines[i].slice(0, 60)}`);
      assert.ok(!m[1].includes('<'), `${name} holds "<"`);
      assert.doesNotMatch(m[1].replace(/"(?:[^"\\]|\\.)*"/g, '""'), /\s/, `${name} is not compact`);
      assert.deepEqual(JSON.parse(m[1]), expected[i]);
    });
    // the script element is the only one, and the whole script compiles
    assert.equal(html.match(/<script/gi).length, 1);
    assert.equal(html.match(/<\/script/gi).length, 1);
    assert.doesNotThrow(() => new vm.Script(scriptOf(html)));
  }
});

test('the image map, written in pieces, is the same compact JSON; the pieces make the page', () => {
  const c = course();
  const images = {
    10: 'data:b', 2: 'data:a<x', 0: 'data:"q"\u2028', extra: undefined,
    x1: 'back\\slash', x2: 'ctl\u0001', x3: 'astral \ud83d\ude00 é', x4: 'lone \ud800',
  };
  const args = ['T', '', c.manifest, images, 'zoom', c.scorm, c.transcripts, c.xapi];
  const html = generateViewerHtml(...args);
  const line = scriptOf(html).split('\n')[2];
  assert.equal(line, `const images = ${JSON.stringify(images).replace(/</g, '\\u003c')};`);
  assert.equal(viewerHtmlPieces(...args).join(''), html);
});

test('absent options and transcripts become their empty records', () => {
  const c = course();
  const html = generateViewerHtml('T', '', c.manifest, c.images, 'fade');
  const script = scriptOf(html);
  assert.match(script, /^const scorm = \{"enabled":false\};$/m);
  assert.match(script, /^const xapi = \{"enabled":false\};$/m);
  assert.match(script, /^const transcriptData = \{\};$/m);
});

test('skeleton: escaped title and subtitle, the fixed elements, no inline handler anywhere', () => {
  const html = generateViewerHtml('A & <b>"T"</b>', 'Sub <i>', ...course().args.slice(2));
  assert.ok(html.startsWith('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="UTF-8">\n'));
  assert.match(html, /<meta name="viewport" content="width=device-width, initial-scale=1.0">/);
  assert.match(html, /<title>A &amp; &lt;b&gt;&quot;T&quot;&lt;\/b&gt;<\/title>/);
  assert.match(html, /<div class="book-title">A &amp; &lt;b&gt;&quot;T&quot;&lt;\/b&gt; &mdash; Sub &lt;i&gt;<\/div>/);
  for (const id of ['bookWrap', 'prevBtn', 'dots', 'nextBtn', 'pageInfo', 'fsBtn', 'lightbox', 'lbClose', 'lbTitle', 'lbContent']) {
    assert.match(html, new RegExp(`id="${id}"`), id);
  }
  assert.match(html, /<button type="button" class="fs-btn" id="fsBtn" title="Fullscreen">\u26F6<\/button>/);
  assert.equal(html.match(/<style>/g).length, 1);
  // no on...= attribute in the markup, nor in the markup that the script builds
  assert.doesNotMatch(html, /\son[a-z]+\s*=/i);
  assert.doesNotMatch(generateViewerHtml('T', '', ...course().args.slice(2)), /book-title">T &mdash;/);
});

test('the player script carries nothing that could end or alter its script element', () => {
  assert.doesNotMatch(playerScript, /<\/script|<!--/i);
});

test('embed addresses, escaping and percentages', () => {
  const h = playerHelpers();

  const embeds = [
    ['youtube', 'https://youtu.be/dQw4w9WgXcQ?t=3', 'https://www.youtube.com/embed/dQw4w9WgXcQ?autoplay=1'],
    ['youtube', 'https://www.youtube.com/watch?v=ab_C-1', 'https://www.youtube.com/embed/ab_C-1?autoplay=1'],
    ['youtube', 'https://www.youtube.com/watch?feature=share&v=XyZ12&t=1', 'https://www.youtube.com/embed/XyZ12?autoplay=1'],
    ['youtube', 'https://www.youtube.com/watch?v=', 'about:blank'],
    ['youtube', 'https://example.com/video', 'about:blank'],
    ['vimeo', 'https://vimeo.com/76979871', 'https://player.vimeo.com/video/76979871?autoplay=1'],
    ['vimeo', 'https://player.vimeo.com/video/76979871', 'about:blank'],
    ['vimeo', 'https://vimeo.com/channels/staff/123', 'about:blank'],
    ['mp4', 'https://youtu.be/abc', 'about:blank'],
    [undefined, 'https://youtu.be/abc', 'about:blank'],
  ];
  for (const [videoType, videoSrc, url] of embeds) assert.equal(h.getEmbedUrl({ videoType, videoSrc }), url, videoSrc);

  assert.equal(h.esc('a & <b> "q" \'s\u00a0'), 'a &amp; &lt;b&gt; "q" \'s&nbsp;');
  assert.equal(h.esc(undefined), '');
  assert.equal(h.escAttr('"<&>'), '&quot;&lt;&amp;&gt;');
  assert.equal(h.encodeName('a b#?%"<.mp4'), 'a%20b%23%3F%25%22%3C.mp4');
  // positions reach markup as numbers only
  for (const [v, n] of [[12.5, 12.5], ['40', 40], ['1%;x"', NaN], [{ toString: null }, NaN], [[5], NaN], [null, NaN]]) {
    assert.ok(Object.is(h.numberOf(v), n), String(n));
  }

  for (const [right, total, pct] of [[1, 8, 13], [2, 3, 67], [3, 4, 75], [4, 5, 80], [7, 40, 18], [0, 3, 0], [3, 3, 100]]) {
    assert.equal(h.percentOf(right, total), pct, `${right}/${total}`);
  }
});
