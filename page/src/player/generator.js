// Writes the Course player page (index.html): the document skeleton, the player's styles,
// six one-line data constants and the player's runtime script. Pure: no DOM. The styles
// and the runtime are text files handed in by the caller (the page bundle imports them
// as text; tests read them from disk).
import { escHtml } from '../export/escape.js';

// Compact JSON for a script element: "<" is written as \u003c so no text in the data can
// end the script element or open a comment inside it.
export function scriptJson(value) {
  return JSON.stringify(value).replace(/</g, '\\u003c');
}

export function makeViewerGenerator({ script, styles }) {
  return function generateViewerHtml(title, subtitle, manifest, images, anim, scorm, transcripts, xapi) {
    const data = [
      ['pages', manifest.pages],
      ['images', images],
      ['anim', anim === undefined || anim === null ? 'curl' : String(anim)],
      ['scorm', scorm || { enabled: false }],
      ['xapi', xapi || { enabled: false }],
      ['transcriptData', transcripts || {}],
    ].map(([name, value]) => `const ${name} = ${scriptJson(value)};`);
    const heading = escHtml(title) + (subtitle ? ` &mdash; ${escHtml(subtitle)}` : '');
    return [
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
      ...data,
      script.trim(),
      '</script>',
      '</body>',
      '</html>',
      '',
    ].join('\n');
  };
}
