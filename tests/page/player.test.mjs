// The Course player page as the generator writes it, and the player's helper functions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { generateViewerHtml, viewerHtmlPieces, playerHelpers, playerScript, playerSay } from './player-assets.mjs';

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
  assert.match(html, /<h1 class="book-title">A &amp; &lt;b&gt;&quot;T&quot;&lt;\/b&gt; &mdash; Sub &lt;i&gt;<\/h1>/);
  for (const id of ['bookWrap', 'prevBtn', 'dots', 'nextBtn', 'pageInfo', 'fsBtn', 'lightbox', 'lbClose', 'lbTitle', 'lbContent', 'announcer']) {
    assert.match(html, new RegExp(`id="${id}"`), id);
  }
  // every control is named, and its icon is drawn inline rather than taken from a font
  for (const [id, name] of [['prevBtn', 'Previous page'], ['nextBtn', 'Next page'], ['fsBtn', 'Full screen'], ['transcriptBtn', 'Transcript'], ['lbClose', 'Close']]) {
    const m = new RegExp(`<button [^>]*id="${id}"[^>]*>(.*?)</button>`).exec(html);
    assert.ok(m, id);
    assert.match(m[0], new RegExp(`aria-label="${name}"`), id);
    assert.match(m[1], /^<svg [^>]*aria-hidden="true"[^>]*>.*<\/svg>$/, id);
  }
  assert.doesNotMatch(html, /[\u25C0\u25B6\u26F6]/);
  assert.equal(html.match(/<style>/g).length, 1);
  // no on...= attribute in the markup, nor in the markup that the script builds
  assert.doesNotMatch(html, /\son[a-z]+\s*=/i);
  assert.doesNotMatch(generateViewerHtml('T', '', ...course().args.slice(2)), /book-title">T &mdash;/);
  assert.match(html, /<div class="lightbox" id="lightbox" role="dialog" aria-modal="true"/);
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

test('alt texts, marker order and names, the book frame and the slides fetched next', () => {
  const h = playerHelpers();
  assert.equal(h.altText('', 3, 10), 'Page 3 of 10');
  assert.equal(h.altText('  \n ', 1, 1), 'Page 1 of 1');
  assert.equal(h.altText('Hello\n\n  world ', 1, 2), 'Hello world');
  const long = 'word '.repeat(60);
  const alt = h.altText(long, 1, 2);
  assert.ok(alt.length <= 151 && alt.endsWith('word\u2026'), alt);

  // rows of 5 % top to bottom, then left to right; a marker a little lower on the same row keeps its place
  const spots = [{ x: 80, y: 11 }, { x: 10, y: 60 }, { x: 20, y: 12 }, { x: 50, y: 2 }];
  assert.deepEqual(h.readingOrder(spots).map((s) => `${s.x},${s.y}`), ['50,2', '20,12', '80,11', '10,60']);
  assert.deepEqual(spots.map((s) => s.x), [80, 10, 20, 50], 'the list itself is left alone');

  for (const [spot, name] of [
    [{ type: 'quiz', label: '' }, 'Quiz'], [{ type: 'quiz', label: 'Quiz' }, 'Quiz'],
    [{ type: 'text', label: 'Note' }, 'Note (text)'], [{ type: 'video', label: ' Clip ' }, 'Clip (video)'], [{ label: '' }, 'Video'],
  ]) assert.equal(h.markerName(spot), name);

  assert.equal(h.frameShape({}), null);
  assert.equal(h.frameShape({ 0: [1024, 768], 1: [1240, 1754], 2: [100, 1000], 3: null }), 1240 / 1754);
  assert.deepEqual({ ...h.fitFrame(16 / 9, 1000, 400) }, { width: 711, height: 400 });
  assert.deepEqual({ ...h.fitFrame(16 / 9, 320, 700) }, { width: 320, height: 180 });

  assert.deepEqual([...h.neighbours(0, 1)], []);
  assert.deepEqual([...h.neighbours(0, 5)], [1, 2]);
  assert.deepEqual([...h.neighbours(4, 5)], [3]);
  assert.deepEqual([...h.neighbours(2, 5)], [3, 1, 4]);
});

test('the cover image is preloaded from slides/, never when inline', () => {
  const c = course();
  const html = generateViewerHtml(c.args[0], '', c.manifest, { 0: 'slides/a%20%22b.png', 1: 'slides/b.png' }, 'fade');
  assert.equal(html.match(/<link rel="preload"[^>]*>/g).join(), '<link rel="preload" as="image" href="slides/a%20%22b.png">');
  assert.ok(html.indexOf('rel="preload"') < html.indexOf('</head>'));
  assert.doesNotMatch(generateViewerHtml(...c.args), /rel="preload"/);
});

test('the slide sizes follow the six records as a seventh constant', () => {
  const c = course();
  const html = generateViewerHtml(...c.args, { sizes: { 0: [1920, 1080] } });
  assert.equal(scriptOf(html).split('\n').filter(Boolean)[6], 'const slideSizes = {"0":[1920,1080]};');
  assert.equal(scriptOf(generateViewerHtml(...c.args)).split('\n').filter(Boolean)[6], 'const slideSizes = {};');
});

test('the course language: the page\'s lang, an eighth constant, and the player\'s texts in it', () => {
  const c = course();
  const lines = (layout) => scriptOf(generateViewerHtml(...c.args, layout)).split('\n').filter(Boolean);
  for (const [given, tag] of [['fr', 'fr'], ['pt-BR', 'pt-BR'], [undefined, 'en'], ['"><x', 'en'], ['', 'en']]) {
    const html = generateViewerHtml(...c.args, { language: given });
    assert.match(html, new RegExp(`<html lang="${tag}">`));
    assert.equal(lines({ language: given })[7], `const courseLanguage = ${JSON.stringify(tag)};`);
  }
  // every table holds every English key
  const { tables } = playerSay('en');
  for (const [lang, table] of Object.entries(tables)) {
    assert.deepEqual(Object.keys(table).sort(), Object.keys(tables.en).sort(), lang);
  }
  const cases = [
    ['fr', 'Quitter le cours'], ['fr-CA', 'Quitter le cours'], ['pt', 'Sair do curso'], ['zh-CN', '\u9000\u51fa\u8bfe\u7a0b'],
    ['sv', 'Exit course'], ['en', 'Exit course'],
  ];
  for (const [lang, text] of cases) assert.equal(playerSay(lang).say('exitCourse'), text, lang);
  assert.equal(playerSay('de').say('noSuchKey'), 'noSuchKey');
});
