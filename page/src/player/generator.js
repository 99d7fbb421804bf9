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

// The cover's image is asked for while the page itself still arrives (unless it is inline).
function firstImagePreload(manifest, images) {
  const first = manifest.pages[0] && manifest.pages[0].slides[0];
  const src = first && images && images[first.index];
  return typeof src === 'string' && src && !src.startsWith('data:')
    ? [`<link rel="preload" as="image" href="${escHtml(src)}">`] : [];
}

// The id of the course data's script element (read by runtime/course-data.js).
export const COURSE_DATA_ID = 'velmora-course';

// The options of a page made without any: a web course that reports nowhere.
const NO_TRACKING = { packageFor: 'web', activityId: '', rules: {}, lrs: null };

// The course's data as the player reads it: one JSON object in a script element of type
// application/json, which the browser keeps as text and never runs (so the page's policy
// has nothing to admit for it). In pieces, the image map's data URLs passed on as they are.
function courseDataPieces(manifest, images, anim, options, transcripts, sizes, language) {
  const member = (name, pieces) => [`${scriptJson(name)}:`, ...pieces];
  return [
    '{',
    ...member('pages', [scriptJson(manifest.pages)]), ',',
    ...member('images', images && typeof images === 'object' ? scriptJsonPieces(images) : [scriptJson(images ?? null)]), ',',
    ...member('anim', [scriptJson(anim === undefined || anim === null ? 'curl' : String(anim))]), ',',
    ...member('options', [scriptJson(options || NO_TRACKING)]), ',',
    ...member('transcripts', [scriptJson(transcripts || {})]), ',',
    ...member('sizes', [scriptJson(sizes || {})]), ',',
    ...member('language', [scriptJson(language)]),
    '}',
  ];
}

// `generateViewerHtml` returns the page as one text; `viewerHtmlPieces` returns the same
// text as a list of pieces whose concatenation is that text.
export function makeViewerGenerator({ script, styles }) {
  const sheet = `${styles.trim()}\n${transitionCss('v').trim()}`;
  // the HTML parser turns every CR LF and CR into LF before the browser takes the digest
  const code = script.trim().replace(/\r\n?/g, '\n');
  // the text of the script element, between its tags, and the digest the policy names
  const scriptText = `\n${code}\n`;
  const scriptHash = base64(sha256([scriptText]));
  // `options`: the record the export makes (export/records.js packageOptions):
  // { packageFor, activityId, rules, lrs }.
  // `layout.sizes` maps slide positions to [width, height] in pixels: the player keeps its
  // book frame at the largest slide's shape and each slide's box at its own.
  // `layout.language`: the course's language tag, the page's `lang` and the language of
  // the player's own texts.
  function viewerHtmlPieces(title, subtitle, manifest, images, anim, options, transcripts, layout) {
    const language = courseLanguageTag(layout && layout.language);
    const heading = escHtml(title) + (subtitle ? ` &mdash; ${escHtml(subtitle)}` : '');
    const data = courseDataPieces(manifest, images, anim, options, transcripts, layout && layout.sizes, language);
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
      ...firstImagePreload(manifest, images),
      `<style>\n${sheet}\n</style>`,
      '</head>',
      '<body>',
      `<header class="book-head"><h1 class="book-title">${heading}</h1></header>`,
      '<main class="book-wrap" id="bookWrap" tabindex="-1" aria-label="Course pages"></main>',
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
