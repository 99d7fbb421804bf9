// Stored Project records are checked before the editor takes them: shapes whose meaning
// is clear are repaired (null slides and hotspots dropped, a hotspot or transcript map
// that is not a map read as empty, a slide's hotspots that are not a list read as none);
// anything else marks the record as damaged, and the editor refuses to open it. Pure: the
// stored record is never changed, the repaired one is a new object.
import { isSlideImage } from '../formats/slide-image.js';
import { checkedSource } from '../model/slide-name.js';

const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const isId = (v) => (typeof v === 'string' && v !== '') || Number.isFinite(v);
const optionalText = (v) => v === undefined || v === null || typeof v === 'string';

class Damage extends Error {}

function damaged(what) {
  throw new Damage(what);
}

function checkSlide(s, i) {
  if (!isPlainObject(s)) damaged(`slide ${i + 1} is not a slide`);
  if (!isId(s.id)) damaged(`slide ${i + 1} has no id`);
  const name = typeof s.name === 'string' ? s.name : String(s.name ?? '');
  // the store has read the image into its value (slide-images.js) wherever it could
  if (!isSlideImage(s.image)) {
    if (typeof s.dataUrl === 'string' || s.image) damaged(`the image of slide ${i + 1} cannot be read`);
    damaged(`slide ${i + 1} has no image`);
  }
  const slide = { id: s.id, name, image: s.image };
  // where the slide came from, when it says so readably; without it the name serves
  const source = checkedSource(s.source);
  if (source) slide.source = source;
  // the small image is kept only when it is one; otherwise it is made again
  if (typeof s.thumbUrl === 'string' && s.thumbUrl.startsWith('data:image/')) slide.thumbUrl = s.thumbUrl;
  return slide;
}

// A hotspot keeps every member it has; its place must be two numbers.
function checkHotspot(h, where) {
  const x = typeof h.x === 'string' && h.x.trim() !== '' ? Number(h.x) : h.x;
  const y = typeof h.y === 'string' && h.y.trim() !== '' ? Number(h.y) : h.y;
  if (!Number.isFinite(x) || !Number.isFinite(y)) damaged(`a hotspot of ${where} has no place`);
  return { ...h, x, y };
}

function checkHotspots(map) {
  const out = {};
  if (!isPlainObject(map)) return out;
  for (const [slideId, list] of Object.entries(map)) {
    out[slideId] = Array.isArray(list)
      ? list.filter(isPlainObject).map((h) => checkHotspot(h, `slide ${slideId}`))
      : [];
  }
  return out;
}

function checkTranscripts(map) {
  const out = {};
  if (!isPlainObject(map)) return out;
  for (const [slideId, text] of Object.entries(map)) {
    out[slideId] = typeof text === 'string' ? text : '';
  }
  return out;
}

// { ok: true, record } with the repaired record, or { ok: false, problem } naming the
// first damage found.
export function checkProjectRecord(record) {
  try {
    if (!isPlainObject(record)) damaged('the record is not a project');
    if (!isId(record.id)) damaged('the project has no id');
    if (!optionalText(record.title) || !optionalText(record.subtitle)) damaged('the title is not text');
    const slides = record.slides ?? [];
    if (!Array.isArray(slides)) damaged('the slide list is not a list');
    return {
      ok: true,
      record: {
        ...record,
        slides: slides.filter((s) => s !== null && s !== undefined).map(checkSlide),
        hotspots: checkHotspots(record.hotspots),
        transcripts: checkTranscripts(record.transcripts),
        selectedAnimation: typeof record.selectedAnimation === 'string' ? record.selectedAnimation : undefined,
      },
    };
  } catch (e) {
    if (e instanceof Damage) return { ok: false, problem: e.message };
    throw e;
  }
}
