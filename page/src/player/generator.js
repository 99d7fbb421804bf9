// Writes the Course player page (index.html): the document skeleton, the player's styles,
// the course's data as one JSON block and the player's runtime script. Pure: no DOM. The styles and the script are texts handed in by the
// caller (the page bundle carries them, the script as esbuild bundled it from the modules
// in ./runtime; tests build the same text); the page transitions' styles come from the
// module the Builder preview runs, as does their code, which the script imports. The page
// carries a Content-Security-Policy that admits its own script by digest and no other.
import { escHtml } from '../formats/escape.js';
import { sha256, base64 } from '../formats/sha256.js';
import { transitionCss } from '../preview/transitions.js';
import { playerPolicy } from './policy.js';

// Icons drawn inline, so they show whatever fonts the learner's system has.
const svg = (path) => '<svg viewBox="0 0 24 24" width="22" height="22" aria-hidden="true" focusable="false">'
  + `<path d="${path}" fill="none" stroke="currentColor" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/></svg>`;
const ICONS = {
  prev: svg('M15 5l-7 7 7 7'),
  next: svg('M9 5l7 7-7 7'),
  fullscreen: svg('M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5'),
  transcript: svg('M6 3h9l4 4v14H6zM9 10h7M9 14h7M9 18h4'),
  close: svg('M6 6l12 12M18 6L6 18'),
  zoomIn: svg('M5 12h14M12 5v14'),
  zoomOut: svg('M5 12h14'),
  zoomFit: svg('M9 4H4v5M15 4h5v5M9 20H4v-5M15 20h5v-5M9 9h6v6H9z'),
};

// Compact JSON for a script element: "<" is written as \u003c so no text in the data can
// end the script element or open a comment inside it.
export function scriptJson(value) {
  const json = JSON.stringify(value);
  // the image data never holds "<": skip the replacing pass where it would find nothing
  return json !== undefined && json.includes('<') ? json.replace(/</g, '\\u003c') : json;
}

// The same text as scriptJson(map) for a map of strings, in pieces (one per member), so
// that the image map, the largest part of the page, is never copied into one string.
// A string that JSON writes as it is, between quotes (no quote, backslash, "<", control
// character or surrogate): the data URL of an image is passed on without a copy.
const PLAIN_STRING = /^[^"\\<\x00-\x1f\ud800-\udfff]*$/;

function scriptJsonPieces(map) {
  const pieces = ['{'];
  let first = true;
  for (const key of Object.keys(map)) {
    const v = map[key];
    const value = typeof v === 'string' && PLAIN_STRING.test(v) ? ['"', v, '"'] : [scriptJson(v)];
    if (value[0] === undefined) continue;
    pieces.push(`${first ? '' : ','}${scriptJson(key)}:`, ...value);
    first = false;
  }
  pieces.push('}');
  return pieces;
}

// A language tag as BCP 47 writes one (letters, digits, hyphens); "en" otherwise.
export function courseLanguageTag(tag) {
  const s = String(tag ?? '').trim();
  return /^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$/.test(s) ? s : 'en';
}

// The cover's placeholder, then its image, are asked for while the page itself still
// arrives (unless they are inline).
function firstImagePreload(manifest, images, thumbs) {
  const first = manifest.pages[0] && manifest.pages[0].slides[0];
  const links = [];
  for (const map of [thumbs, images]) {
    const src = first && map && map[first.index];
    if (typeof src === 'string' && src && !src.startsWith('data:')) links.push(`<link rel="preload" as="image" href="${escHtml(src)}">`);
  }
  return links;
}

// The first slide as the page arrives, before the course data and the script behind it:
// its placeholder and its image (both preloaded) in the slide's shape, busy, with the
// spinner, so that a long page on a slow network shows the course at once. The player
// draws its page over it, with its loading status in words. None when the images are
// inline or the slide's size is unknown.
function bootSlide(manifest, images, thumbs, sizes) {
  const first = manifest.pages[0] && manifest.pages[0].slides[0];
  const key = first ? String(first.index) : null;
  const src = key !== null && images && images[key];
  const size = key !== null && sizes && sizes[key];
  if (typeof src !== 'string' || !src || src.startsWith('data:')) return '';
  if (!Array.isArray(size) || !(size[0] > 0) || !(size[1] > 0)) return '';
  const thumb = thumbs && typeof thumbs[key] === 'string' && thumbs[key]
    ? `<img class="slide-thumb" src="${escHtml(thumbs[key])}" alt="" aria-hidden="true">` : '';
  return `<div class="slide-wrap sized boot-slide" aria-busy="true" style="--ar:${Number(size[0] / size[1])}">`
    + `<img class="page-slide single" src="${escHtml(src)}" alt="">${thumb}`
    + '<div class="slide-status" aria-hidden="true"><span class="slide-spinner"></span></div></div>';
}

const hasTranscript = (slide) => slide && typeof slide === 'object' && typeof slide.transcript === 'string';
const indexKey = (slide) => (typeof slide.index === 'number' || typeof slide.index === 'string' ? String(slide.index) : null);

// Each transcript is written once: in the map by slide position, which every reader of the
// player takes it from, and not again with its slide in the pages. A slide's own
// transcript fills the map where the map has none for it.
function pagesAndTranscripts(pages, transcripts) {
  const map = { ...(transcripts && typeof transcripts === 'object' ? transcripts : {}) };
  const slideOf = (slide) => {
    const key = hasTranscript(slide) ? indexKey(slide) : null;
    if (key === null) return slide;
    const { transcript, ...rest } = slide;
    if (!map[key]) map[key] = transcript;
    return rest;
  };
  const out = Array.isArray(pages)
    ? pages.map((p) => (p && Array.isArray(p.slides) ? { ...p, slides: p.slides.map(slideOf) } : p))
    : pages;
  return { pages: out, transcripts: map };
}

// The id of the course data's script element (read by runtime/course-data.js).
export const COURSE_DATA_ID = 'velmora-course';

// The options of a page made without any: a web course that reports nowhere.
const NO_TRACKING = { packageFor: 'web', activityId: '', rules: {}, lrs: null };

// The course's data as the player reads it: one JSON object in a script element of type
// application/json, which the browser keeps as text and never runs (so the page's policy
// has nothing to admit for it). In pieces, the image map's data URLs passed on as they are.
function courseDataPieces(manifest, images, anim, options, transcriptMap, { sizes, thumbs, language, videos }) {
  const member = (name, pieces) => [`${scriptJson(name)}:`, ...pieces];
  const { pages, transcripts } = pagesAndTranscripts(manifest.pages, transcriptMap);
  return [
    '{',
    ...member('pages', [scriptJson(pages)]), ',',
    ...member('images', images && typeof images === 'object' ? scriptJsonPieces(images) : [scriptJson(images ?? null)]), ',',
    ...member('anim', [scriptJson(anim === undefined || anim === null ? 'curl' : String(anim))]), ',',
    ...member('options', [scriptJson(options || NO_TRACKING)]), ',',
    ...member('transcripts', [scriptJson(transcripts)]), ',',
    ...member('sizes', [scriptJson(sizes || {})]), ',',
    ...member('thumbs', [scriptJson(thumbs || {})]), ',',
    ...member('language', [scriptJson(language)]),
    // the preview's chosen videos by name (object URLs); a package has them in videos/
    ...(videos ? [',', ...member('videos', [scriptJson(videos)])] : []),
    '}',
  ];
}

// The text of the page's script element, between its tags: the HTML parser turns every
// CR LF and CR into LF before the browser takes the digest.
function playerScriptElementText(script) {
  return `\n${script.trim().replace(/\r\n?/g, '\n')}\n`;
}

// The base64 SHA-256 digest that admits the player's script in a policy: the page's own,
// and the Builder's, whose full-screen preview shows the player in a frame of its own
// making (a frame that takes its maker's policy as well as its own).
export function playerScriptDigest(script) {
  return base64(sha256([playerScriptElementText(script)]));
}

// `generateViewerHtml` returns the page as one text; `viewerHtmlPieces` returns the same
// text as a list of pieces whose concatenation is that text.
export function makeViewerGenerator({ script, styles }) {
  const sheet = `${styles.trim()}\n${transitionCss('v').trim()}`;
  const scriptText = playerScriptElementText(script);
  const scriptHash = playerScriptDigest(script);
  // `options`: the record the export makes (export/records.js packageOptions):
  // { packageFor, activityId, rules, lrs }.
  // `layout.sizes` maps slide positions to [width, height] in pixels: the player keeps its
  // book frame at the largest slide's shape and each slide's box at its own.
  // `layout.language`: the course's language tag, the page's `lang` and the language of
  // the player's own texts. `layout.thumbs` maps slide positions to the addresses of their
  // placeholders (thumbs/), shown while the sharp image loads. `layout.videos` (the
  // Builder's preview only): video file name to the address the player plays it from.
  function viewerHtmlPieces(title, subtitle, manifest, images, anim, options, transcripts, layout) {
    const language = courseLanguageTag(layout && layout.language);
    const heading = escHtml(title) + (subtitle ? ` &mdash; ${escHtml(subtitle)}` : '');
    const thumbs = layout && layout.thumbs;
    const data = courseDataPieces(manifest, images, anim, options, transcripts,
      { sizes: layout && layout.sizes, thumbs, language, videos: layout && layout.videos });
    const policy = playerPolicy({ scriptHashes: [scriptHash], pages: manifest.pages, options: options || NO_TRACKING });
    const head = [
      '<!DOCTYPE html>',
      `<html lang="${escHtml(language)}">`,
      '<head>',
      '<meta charset="UTF-8">',
      // first, so that it covers everything the page loads
      `<meta http-equiv="Content-Security-Policy" content="${escHtml(policy)}">`,
      '<meta name="viewport" content="width=device-width, initial-scale=1.0">',
      `<title>${escHtml(title)}</title>`,
      // no icon to fetch: the first slide has the network to itself
      '<link rel="icon" href="data:,">',
      ...firstImagePreload(manifest, images, thumbs),
      `<style>\n${sheet}\n</style>`,
      '</head>',
      '<body>',
      `<header class="book-head"><h1 class="book-title">${heading}</h1></header>`,
      '<main class="book-wrap" id="bookWrap" tabindex="-1" aria-label="Course pages">'
        + `${bootSlide(manifest, images, thumbs, layout && layout.sizes)}</main>`,
      // the learner's results on the last page of an assessed course (runtime/results.js)
      '<section class="results" id="resultsPanel" aria-labelledby="resultsHeading" hidden></section>',
      '<nav class="nav-bar" id="navBar" aria-label="Page navigation">'
        + `<button type="button" class="nav-btn" id="prevBtn" aria-label="Previous page">${ICONS.prev}</button>`
        + '<div class="dots" id="dots" role="group" aria-label="Go to page"></div>'
        + `<button type="button" class="nav-btn" id="nextBtn" aria-label="Next page">${ICONS.next}</button>`
        + '<span class="page-info" id="pageInfo"></span>'
        // labelled in the course's language by the player (zoom.js, jump.js)
        + '<form class="goto" id="gotoForm" novalidate><label class="sr-only" for="gotoInput" id="gotoLabel"></label><input type="text" class="goto-input" id="gotoInput"'
        + ' inputmode="numeric" autocomplete="off" enterkeyhint="go" aria-describedby="gotoError">'
        + '<p class="goto-error" id="gotoError" role="alert" hidden></p></form>'
        + `<button type="button" class="nav-btn zoom-btn" id="zoomOutBtn">${ICONS.zoomOut}</button>`
        + `<button type="button" class="nav-btn zoom-btn" id="zoomInBtn">${ICONS.zoomIn}</button>`
        + `<button type="button" class="nav-btn zoom-btn" id="zoomFitBtn">${ICONS.zoomFit}</button>`
        + `<button type="button" class="nav-btn tr-btn" id="transcriptBtn" aria-label="Transcript" title="Transcript" hidden>${ICONS.transcript}</button>`
        + `<button type="button" class="fs-btn" id="fsBtn" aria-label="Full screen" title="Full screen">${ICONS.fullscreen}</button>`
        // shown by a cmi5 launch that names a page to return to
        + '<button type="button" class="nav-btn exit-btn" id="exitBtn" hidden>Exit</button>'
        + '</nav>',
      '<div class="sr-only" id="announcer" aria-live="polite" aria-atomic="true"></div>',
      '<div class="lightbox" id="lightbox" role="dialog" aria-modal="true" aria-label="Dialog">'
        + `<button type="button" class="lb-close" id="lbClose" aria-label="Close">${ICONS.close}</button>`
        + '<div class="lb-title" id="lbTitle"></div>'
        + '<div class="lb-content" id="lbContent"></div>'
        + '</div>',
      `<script type="application/json" id="${COURSE_DATA_ID}">`,
    ].join('\n');
    return [head, ...data, `</script>\n<script>${scriptText}</script>\n</body>\n</html>\n`];
  }

  function generateViewerHtml(...args) {
    return viewerHtmlPieces(...args).join('');
  }

  return { generateViewerHtml, viewerHtmlPieces };
}
