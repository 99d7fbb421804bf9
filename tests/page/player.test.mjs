// The Course player page as the generator writes it, and the player's helper functions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { generateViewerHtml, viewerHtmlPieces, playerHelpers, playerScript, playerSay, moduleScript } from './player-assets.mjs';
import { escHtml, xmlText } from '../../page/src/formats/escape.js';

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
  const options = {
    packageFor: 'scorm2004', activityId: 'urn:velmora:course:' + text,
    rules: { completion: 'allpages', assessment: true, passPercent: 75, resume: true },
    lrs: { endpoint: 'https://lrs.example/xapi', auth: 'Basic ' + text },
  };
  const transcripts = { 0: text, 1: '' };
  return { args: [text, text, manifest, images, 'flip', options, transcripts], manifest, images, options, transcripts };
}

// The course data block's text, and the player's script element's text.
function dataOf(html) {
  const m = /<script type="application\/json" id="velmora-course">([^<]*)<\/script>/.exec(html);
  assert.ok(m, 'one course data block');
  return m[1];
}
const scriptOf = (html) => /<script>([^]*?)<\/script>/.exec(html)[1];
// the pages as the course data holds them: the transcripts are in their own map only
const pagesWithoutTranscripts = (pages) => pages.map((p) => ({ ...p, slides: p.slides.map(({ transcript, ...s }) => s) }));

test('the course data: one compact JSON block, data rather than code, reading back as the records, no "<" inside', () => {
  for (const text of ['plain', EVIL]) {
    const c = course(text);
    const html = generateViewerHtml(...c.args, { sizes: { 0: [1920, 1080] }, language: 'fr', thumbs: { 0: 'thumbs/1.jpg' } });
    const data = dataOf(html);
    assert.ok(!data.includes('<'), 'the data holds "<"');
    assert.doesNotMatch(data.replace(/"(?:[^"\\]|\\.)*"/g, '""'), /\s/, 'not compact');
    assert.deepEqual(JSON.parse(data), {
      pages: pagesWithoutTranscripts(c.manifest.pages), images: c.images, anim: 'flip', options: c.options,
      transcripts: c.transcripts, sizes: { 0: [1920, 1080] }, thumbs: { 0: 'thumbs/1.jpg' }, language: 'fr',
    });
    // the data comes before the one script that runs, whose text is the player's alone
    assert.equal(html.match(/<script>/g).length, 1);
    assert.equal(html.match(/<script/gi).length, 2);
    assert.ok(html.indexOf('id="velmora-course"') < html.indexOf('<script>'));
    assert.equal(scriptOf(html), `\n${playerScript.trim()}\n`);
    assert.doesNotThrow(() => new vm.Script(scriptOf(html)));
  }
});

test('the image map, written in pieces, is the same compact JSON; the pieces make the page', () => {
  const c = course();
  const images = {
    10: 'data:b', 2: 'data:a<x', 0: 'data:"q"\u2028', extra: undefined,
    x1: 'back\\slash', x2: 'ctl\u0001', x3: 'astral \ud83d\ude00 é', x4: 'lone \ud800',
  };
  const args = ['T', '', c.manifest, images, 'zoom', c.options, c.transcripts];
  const html = generateViewerHtml(...args);
  const data = dataOf(html);
  assert.ok(data.includes(`"images":${JSON.stringify(images).replace(/</g, '\\u003c')},`));
  assert.deepEqual(JSON.parse(data).images, JSON.parse(JSON.stringify(images)));
  assert.equal(viewerHtmlPieces(...args).join(''), html);
});

test('absent options, transcripts, sizes, placeholders and language become their empty records', () => {
  const c = course();
  c.manifest.pages.forEach((p) => p.slides.forEach((s) => { delete s.transcript; }));
  const data = JSON.parse(dataOf(generateViewerHtml('T', '', c.manifest, c.images, 'fade')));
  assert.deepEqual([data.options, data.transcripts, data.sizes, data.thumbs, data.language],
    [{ packageFor: 'web', activityId: '', rules: {}, lrs: null }, {}, {}, {}, 'en']);
});

// A long transcript is in the page once, whether the export hands it over in the map, with
// its slide in the pages, or both; the map keeps the one it has.
test('each transcript is written once: in the map by slide position, not again with its slide', () => {
  const long = 'Photosynthesis turns light into sugar. '.repeat(200);
  const cases = [
    { name: 'map and slide', map: { 0: long, 1: '' }, slide: long, want: { 0: long, 1: '' } },
    { name: 'slide only', map: undefined, slide: long, want: { 0: long, 1: '' } },
    { name: 'map only', map: { 0: long }, slide: undefined, want: { 0: long, 1: '' } },
    { name: 'map wins', map: { 0: 'edited', 1: '' }, slide: long, want: { 0: 'edited', 1: '' } },
  ];
  for (const { name, map, slide, want } of cases) {
    const c = course();
    c.manifest.pages[0].slides[0].transcript = slide;
    if (slide === undefined) delete c.manifest.pages[0].slides[0].transcript;
    const html = generateViewerHtml('T', '', c.manifest, c.images, 'fade', null, map);
    const data = JSON.parse(dataOf(html));
    assert.deepEqual(data.transcripts, want, name);
    assert.ok(data.pages.every((p) => p.slides.every((s) => !('transcript' in s))), name);
    const once = name === 'map wins' ? 0 : 1;
    assert.equal(html.split(long.trim()).length - 1, once, `${name}: the long text appears ${once} time(s)`);
  }
});

test('the player reads the course data once from its block, and says so when the block is missing or broken', () => {
  const script = moduleScript('player/runtime/course-data.js', 'courseData');
  const c = course();
  const page = generateViewerHtml(...c.args, { sizes: { 1: [4, 3] }, language: 'fr' });
  // a document that holds only the data block, or none
  const run = (text) => {
    const block = text === null ? null : { textContent: text };
    const context = vm.createContext({ document: { getElementById: (id) => (id === 'velmora-course' ? block : null) } });
    vm.runInContext(script, context);
    return { data: context.courseData, block };
  };
  const { data, block } = run(dataOf(page));
  // (the values come from another realm: compared as JSON)
  const plain = (v) => JSON.parse(JSON.stringify(v));
  assert.deepEqual(
    plain([data.pages, data.images, data.anim, data.transcripts, data.slideSizes, data.courseLanguage, data.packageFor, data.activityId, data.rules, data.lrsOptions]),
    [pagesWithoutTranscripts(c.manifest.pages), c.images, 'flip', c.transcripts, { 1: [4, 3] }, 'fr', 'scorm2004', c.options.activityId, c.options.rules, c.options.lrs]);
  assert.equal(data.say('exitCourse'), 'Quitter le cours');
  assert.equal(block.textContent, '', 'the text is let go once read');
  // a page made without options: a web course that reports nowhere
  const bare = run(dataOf(generateViewerHtml('T', '', c.manifest, c.images, 'fade'))).data;
  assert.deepEqual(plain([bare.packageFor, bare.rules, bare.lrsOptions]), ['web', {}, null]);
  for (const [text, message] of [[null, /holds no course data/], ['{"pages":', /course data is not valid JSON/]]) {
    assert.throws(() => run(text), message);
  }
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
  // text and attribute values: the four characters that end them become references
  assert.equal(escHtml('a & <b> "q" \'s\u00a0'), 'a &amp; &lt;b&gt; &quot;q&quot; \'s\u00a0');
  assert.equal(escHtml(undefined), '');
  assert.equal(xmlText('A\u0001B\ud800 <&>'), 'AB &lt;&amp;&gt;');

  const embeds = [
    ['youtube', 'https://youtu.be/dQw4w9WgXcQ?t=3', 'https://www.youtube.com/embed/dQw4w9WgXcQ?autoplay=1'],
    ['youtube', 'https://www.youtube.com/watch?v=ab_C-1xyz_0', 'https://www.youtube.com/embed/ab_C-1xyz_0?autoplay=1'],
    ['youtube', 'https://www.youtube.com/watch?feature=share&v=XyZ12XyZ12a&t=1', 'https://www.youtube.com/embed/XyZ12XyZ12a?autoplay=1'],
    // not a video id (they are 11 characters)
    ['youtube', 'https://www.youtube.com/watch?v=ab_C-1', 'about:blank'],
    ['youtube', 'https://www.youtube.com/watch?v=', 'about:blank'],
    ['youtube', 'https://example.com/video', 'about:blank'],
    ['vimeo', 'https://vimeo.com/76979871', 'https://player.vimeo.com/video/76979871?autoplay=1'],
    ['vimeo', 'https://player.vimeo.com/video/76979871', 'https://player.vimeo.com/video/76979871?autoplay=1'],
    ['vimeo', 'https://vimeo.com/channels/staff/123', 'https://player.vimeo.com/video/123?autoplay=1'],
    ['vimeo', 'https://vimeo.com/channels/staff', 'about:blank'],
    ['mp4', 'https://youtu.be/abc', 'about:blank'],
    [undefined, 'https://youtu.be/abc', 'about:blank'],
  ];
  for (const [videoType, videoSrc, url] of embeds) assert.equal(h.getEmbedUrl({ videoType, videoSrc }), url, videoSrc);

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

  for (const [size, shape] of [[[1600, 900], 16 / 9], [[0, 900], null], [null, null], [['a', 2], null]]) {
    assert.equal(h.shapeOf(size), shape, JSON.stringify(size));
  }
  // the book keeps the free space unless the bar takes more than a quarter of the room;
  // then it grows to the slide's full-width height, never past the room
  for (const [free, room, width, aspect, want] of [
    [700, 800, 1200, 16 / 9, 700], // a desktop window
    [300, 360, 820, 16 / 9, 300], // a phone on its side, compact bar
    [250, 390, 620, 16 / 9, 364], // 200 % browser zoom: the bar wraps
    [60, 180, 300, 16 / 9, 180], // 400 %: the room caps it
    [60, 180, 300, null, 60], // shape unknown
    [250, 390, 620, 0.7, 390], // a portrait slide takes the room
  ]) assert.equal(h.bookHeight({ free, room, width, pad: 16, aspect }), want, `${free} of ${room}`);

  assert.deepEqual([...h.neighbours(0, 1)], []);
  assert.deepEqual([...h.neighbours(0, 5)], [1, 2]);
  assert.deepEqual([...h.neighbours(4, 5)], [3]);
  assert.deepEqual([...h.neighbours(2, 5)], [3, 1, 4]);
});

// The cover's placeholder and image are asked for in the head and shown in the book from
// the top of the page on, before the course data; not when inline, nor (shown) without a
// known size.
test('the cover placeholder and image are preloaded and shown before the data, never when inline', () => {
  const c = course();
  const files = { 0: 'slides/a%20%22b.png', 1: 'slides/b.png' };
  const thumbs = { 0: 'thumbs/1.jpg', 1: 'thumbs/2.jpg' };
  const boot = /<main class="book-wrap"[^>]*>(.*?)<\/main>/;
  const cases = [
    { name: 'files', images: files, layout: { sizes: { 0: [4, 3] }, thumbs },
      preload: ['thumbs/1.jpg', 'slides/a%20%22b.png'], shown: ['slides/a%20%22b.png', 'thumbs/1.jpg'] },
    { name: 'no placeholders', images: files, layout: { sizes: { 0: [4, 3] } }, preload: ['slides/a%20%22b.png'], shown: ['slides/a%20%22b.png'] },
    { name: 'size unknown', images: files, layout: { thumbs }, preload: ['thumbs/1.jpg', 'slides/a%20%22b.png'], shown: [] },
    { name: 'inline', images: c.images, layout: { sizes: { 0: [4, 3] } }, preload: [], shown: [] },
  ];
  for (const { name, images, layout, preload, shown } of cases) {
    const html = generateViewerHtml(c.args[0], '', c.manifest, images, 'fade', null, {}, layout);
    assert.deepEqual([...html.matchAll(/<link rel="preload" as="image" href="([^"]*)">/g)].map((m) => m[1]), preload, name);
    assert.ok(preload.length === 0 || html.indexOf('rel="preload"') < html.indexOf('</head>'), name);
    const book = boot.exec(html)[1];
    assert.deepEqual([...book.matchAll(/<img [^>]*src="([^"]*)"/g)].map((m) => m[1]), shown, name);
    if (shown.length) {
      assert.match(book, /^<div class="slide-wrap sized boot-slide" aria-busy="true" style="--ar:1\.3333333333333333">/, name);
      assert.ok(book.includes('<span class="slide-spinner"></span>'), name);
    }
    assert.ok(html.indexOf('</main>') < html.indexOf('id="velmora-course"'), name);
  }
});

test('the course language: the page\'s lang, the data\'s language, and the player\'s texts in it', () => {
  const c = course();
  for (const [given, tag] of [['fr', 'fr'], ['pt-BR', 'pt-BR'], [undefined, 'en'], ['"><x', 'en'], ['', 'en']]) {
    const html = generateViewerHtml(...c.args, { language: given });
    assert.match(html, new RegExp(`<html lang="${tag}">`));
    assert.equal(JSON.parse(dataOf(html)).language, tag);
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
