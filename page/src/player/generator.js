// Writes the Course player page (index.html): the document skeleton, the player's styles,
// six one-line data constants and the player's runtime script. Pure: no DOM. The styles
// and the runtime are text files handed in by the caller (the page bundle imports them
// as text; tests read them from disk).
import { escHtml } from '../export/escape.js';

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

// `generateViewerHtml` returns the page as one text; `viewerHtmlPieces` returns the same
// text as a list of pieces whose concatenation is that text.
export function makeViewerGenerator({ script, styles }) {
  function viewerHtmlPieces(title, subtitle, manifest, images, anim, scorm, transcripts, xapi) {
    const constant = (name, pieces) => [`const ${name} = `, ...pieces, ';\n'];
    const heading = escHtml(title) + (subtitle ? ` &mdash; ${escHtml(subtitle)}` : '');
    const head = [
      '<!DOCTYPE html>',
      '<html lang="en">',
      '<head>',
      '<meta charset="UTF-8">',
      '<meta name="viewport" content="width=device-width, initial-scale=1.0">',
      `<title>${escHtml(title)}</title>`,
      `<style>\n${styles.trim()}\n</style>`,
      '</head>',
      '<body>',
      `<div class="book-title">${heading}</div>`,
      '<div class="book-wrap" id="bookWrap"></div>',
      '<div class="nav-bar">'
        + '<button type="button" class="nav-btn" id="prevBtn">\u25C0</button>'
        + '<div class="dots" id="dots"></div>'
        + '<button type="button" class="nav-btn" id="nextBtn">\u25B6</button>'
        + '<span class="page-info" id="pageInfo"></span>'
        + '<button type="button" class="fs-btn" id="fsBtn" title="Fullscreen">\u26F6</button>'
        + '</div>',
      '<div class="lightbox" id="lightbox">'
        + '<button type="button" class="lb-close" id="lbClose">\u00D7</button>'
        + '<div class="lb-title" id="lbTitle"></div>'
        + '<div class="lb-content" id="lbContent"></div>'
        + '</div>',
      '<script>',
      '',
    ].join('\n');
    return [
      head,
      ...constant('pages', [scriptJson(manifest.pages)]),
      ...constant('images', images && typeof images === 'object' ? scriptJsonPieces(images) : [scriptJson(images)]),
      ...constant('anim', [scriptJson(anim === undefined || anim === null ? 'curl' : String(anim))]),
      ...constant('scorm', [scriptJson(scorm || { enabled: false })]),
      ...constant('xapi', [scriptJson(xapi || { enabled: false })]),
      ...constant('transcriptData', [scriptJson(transcripts || {})]),
      `${script.trim()}\n</script>\n</body>\n</html>\n`,
    ];
  }

  function generateViewerHtml(...args) {
    return viewerHtmlPieces(...args).join('');
  }

  return { generateViewerHtml, viewerHtmlPieces };
}
