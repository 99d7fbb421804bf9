// Names, transcripts and progress sentences of the PDF import. Pure.

// The file name less a final ".pdf" in any letter case.
export function pdfBaseName(fileName) {
  return String(fileName).replace(/\.pdf$/i, '');
}

// base_page_007.png; four and more digits stay whole (base_page_1234.png).
export function pdfSlideName(base, pageNumber) {
  return `${base}_page_${String(pageNumber).padStart(3, '0')}.png`;
}

// How far, in font sizes, the baseline may move before the text counts as a new line
// (superscripts and subscripts stay on their line), how far down a new line must start
// to leave an empty line before it (headings, blank lines in code), and how wide a gap
// between two items must be to read as a blank.
const NEW_LINE_SHIFT = 0.5;
const EMPTY_LINE_DROP = 1.8;
const BLANK_GAP = 0.15;

// Where an item sits, measured along its own baseline and across it, so that rotated
// pages read like upright ones. Null for items without a transform.
function placement(item) {
  const m = item.transform;
  if (!Array.isArray(m) || m.length < 6) return null;
  const scale = Math.hypot(m[0], m[1]);
  const ux = scale ? m[0] / scale : 1;
  const uy = scale ? m[1] / scale : 0;
  const along = m[4] * ux + m[5] * uy;
  const width = Number(item.width) || 0;
  return {
    start: along,
    end: along + width,
    // positive across the baseline means further up the page
    across: m[5] * ux - m[4] * uy,
    size: Number(item.height) || Math.hypot(m[2], m[3]) || scale,
  };
}

// The separator between the text so far and the next item: a line break, an empty line
// before a new line, a blank between items apart on one line, or nothing when they touch.
function separator(prev, next, breakMarked) {
  if (!prev || !next) return breakMarked ? '\n' : ' ';
  const size = Math.max(prev.size, next.size) || 1;
  const shift = prev.across - next.across;
  if (breakMarked || Math.abs(shift) > NEW_LINE_SHIFT * size) {
    return shift > EMPTY_LINE_DROP * size ? '\n\n' : '\n';
  }
  const gap = Math.max(next.start - prev.end, prev.start - next.end);
  return gap > BLANK_GAP * size ? ' ' : '';
}

// A line ending in a letter and a hyphen, followed by a line that starts in lower case,
// holds a word broken at the line end. A soft hyphen always marks one.
const BROKEN_WORD = /\p{L}[-\u2010]$/u;
const SOFT_HYPHEN_END = /\u00ad$/;

function joinBrokenWords(lines) {
  const out = [];
  for (const line of lines) {
    const last = out.length ? out[out.length - 1] : '';
    if (line && (SOFT_HYPHEN_END.test(last) || (BROKEN_WORD.test(last) && /^\p{Ll}/u.test(line)))) {
      out[out.length - 1] = last.slice(0, -1) + line;
    } else {
      out.push(line);
    }
  }
  return out;
}

// Dot leaders (". . . . ." in tables of contents) and other runs of three or more dots
// or middle dots, blanks allowed between them. A leader stands apart from the words
// beside it; a plain "..." keeps its place.
const DOT_RUN = /[.\u00b7](?:[ \u00a0]?[.\u00b7]){2,}/g;
const dotRun = (run) => (/\s/.test(run) ? ' \u2026 ' : '\u2026');

// The text of a page as lines that read like the page: a line ends where pdf.js marks an
// end of line or where the baseline moves; items that touch are joined without a blank;
// words broken by a hyphen at a line end are joined; dot runs become one "…"; white
// space inside a line is one blank; empty lines are kept single and never at either end.
export function pageText(items) {
  let text = '';
  let prev = null;
  let breakMarked = false;
  for (const item of items || []) {
    if (!item || typeof item.str !== 'string') continue;
    const here = placement(item);
    if (item.str !== '') {
      if (text !== '') text += separator(prev, here, breakMarked);
      breakMarked = false;
      text += item.str;
      // A blank item carries no font size; it only widens the line.
      if (here && item.str.trim() === '' && prev) prev = { ...prev, end: Math.max(prev.end, here.end) };
      else if (here) prev = here;
      else prev = null;
    }
    if (item.hasEOL) breakMarked = true;
  }
  const lines = text.split(/\r\n|[\n\r\u2028\u2029]/)
    .map((line) => line.replace(DOT_RUN, dotRun).replace(/\s+/g, ' ').trim());
  const joined = joinBrokenWords(lines).join('\n');
  return joined.replace(/\n{3,}/g, '\n\n').trim();
}

export function progressSentence(i, n, t) {
  return `${t('convertingPage')} ${i} ${t('of')} ${n}...`;
}

export function doneSentence(slideCount, transcribed, t) {
  return resultSentence('donePages', slideCount, transcribed, t);
}

// The line of a document stopped by the author or by a page that failed: how many of its
// pages were added before it stopped.
export function stoppedSentence(slideCount, transcribed, t) {
  return resultSentence('stoppedPages', slideCount, transcribed, t);
}

function resultSentence(key, slideCount, transcribed, t) {
  return `${t(key)} — ${slideCount} ${t('pagesAdded')}, ${transcribed} ${t('withExtractedText')}`;
}

// A translated text with {name} places filled in; unknown places stay as they are.
export function fillText(template, values) {
  return String(template).replace(/\{(\w+)\}/g, (whole, name) => (
    Object.hasOwn(values, name) ? String(values[name]) : whole));
}
