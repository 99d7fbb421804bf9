// Course player helpers without any page access: numbers for markup, video addresses,
// percentages, alt texts, marker order and the book's height. Text into markup goes
// through formats/escape.js (escHtml), the escaper the generator uses too.
import { embedAddress } from '../../formats/video-address.js';

// A stored number as markup may carry it: anything that is not a number or a numeric
// text becomes NaN, never text of its own.
export function numberOf(v) {
  if (typeof v === 'number') return v;
  return typeof v === 'string' ? Number(v) : NaN;
}

export function getEmbedUrl(h) {
  return embedAddress(h.videoType, h.videoSrc);
}

// A file name as one path segment of an address.
export function encodeName(name) {
  try {
    return encodeURIComponent(name);
  } catch (e) {
    return name;
  }
}

// Right answers over all quizzes in percent, halves rounded up.
export function percentOf(right, total) {
  return Math.round((right * 100) / total);
}

// Alternative text of a slide image: the start of its transcript, else its place in the
// course.
const ALT_MAX = 150;
export function altText(transcript, n, total) {
  const text = String(transcript == null ? '' : transcript).replace(/\s+/g, ' ').trim();
  if (!text) return 'Page ' + n + ' of ' + total;
  if (text.length <= ALT_MAX) return text;
  const cut = text.slice(0, ALT_MAX);
  const space = cut.lastIndexOf(' ');
  return (space > ALT_MAX / 2 ? cut.slice(0, space) : cut) + '\u2026';
}

// Markers in reading order: rows of 5 % of the slide's height, top to bottom, then left
// to right within a row. Returns a new list.
export function readingOrder(hotspots) {
  const row = (h) => Math.floor((Number(h.y) || 0) / 5);
  return hotspots.map((h, i) => [h, i])
    .sort((a, b) => row(a[0]) - row(b[0]) || (Number(a[0].x) || 0) - (Number(b[0].x) || 0) || a[1] - b[1])
    .map((e) => e[0]);
}

// The accessible name of a marker: its label and its kind.
export function markerName(h) {
  const kind = h.type === 'quiz' ? 'Quiz' : h.type === 'text' ? 'Text' : 'Video';
  const label = String(h.label || '').trim();
  return label && label !== kind ? label + ' (' + kind.toLowerCase() + ')' : kind;
}

// A slide's shape from its [width, height] in pixels; null when not known.
export function shapeOf(size) {
  return Array.isArray(size) && size[0] > 0 && size[1] > 0 ? size[0] / size[1] : null;
}

// The book's height: the free space between the title and the bar (`free`), unless the bar
// takes more than a quarter of the room below the title (`room`: browser zoom, large text,
// a short window). Then the book takes what the slide needs at full width, up to that room,
// and the page scrolls down to the bar. `width` and `pad` (top and bottom padding) as the
// book lays them out; `aspect` is the page's slide's shape (null: unknown).
export function bookHeight({ free, room, width, pad, aspect }) {
  if (!aspect || free >= 0.75 * room) return free;
  return Math.max(free, Math.min(room, Math.floor(width / aspect) + pad));
}

// Slides to fetch after the page shown, nearest first: the next, then the previous.
export function neighbours(cur, count) {
  const out = [];
  for (const i of [cur + 1, cur - 1, cur + 2]) if (i >= 0 && i < count) out.push(i);
  return out;
}
