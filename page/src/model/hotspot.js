// Hotspot records: ids, defaults, positions in percent, the one-line summary shown in the
// hotspot list and what a hotspot needs before it can be saved. Pure, apart from the
// random source that new ids are drawn from.

import { isVideoAddress, isMp4File } from '../formats/video-address.js';

// ---- hotspot ids ------------------------------------------------------------------------
// Every hotspot has an id, unique within its course, that stays with it through edits,
// moves, slide reorders, saves and reopening. LMS reports name a quiz by it, so it must
// never pass to another hotspot. A new hotspot gets "h" and eight random base-36
// characters: the stored project keeps no counter, so a counter raised from the ids that
// survive on reopening would hand out the id of a deleted hotspot again; a random token
// does not depend on what survived. Hotspots of earlier records get an id made from their
// slide's id and their place on it ("s3-2"), so that opening the same record twice gives
// them the same ids even when it is not saved between; the "-" keeps these apart from the
// random ones. Either form is a plain token, valid inside a SCORM identifier and a URN.
const HOTSPOT_ID = /^[A-Za-z0-9][A-Za-z0-9_-]{0,63}$/;

export const isHotspotId = (v) => typeof v === 'string' && HOTSPOT_ID.test(v);

function randomToken(random) {
  let out = '';
  for (let i = 0; i < 8; i++) out += Math.floor(random() * 36).toString(36);
  return out;
}

function cryptoRandom() {
  const c = globalThis.crypto;
  if (c && typeof c.getRandomValues === 'function') return c.getRandomValues(new Uint32Array(1))[0] / 2 ** 32;
  return Math.random();
}

// A new id that is not in `taken` (a Set of the course's ids).
export function newHotspotId(taken, random = cryptoRandom) {
  for (;;) {
    const id = 'h' + randomToken(random);
    if (!taken.has(id)) return id;
  }
}

// Every id of the course's hotspots.
export function hotspotIds(hotspots) {
  const ids = new Set();
  for (const list of Object.values(hotspots || {})) {
    if (Array.isArray(list)) for (const h of list) if (h && isHotspotId(h.id)) ids.add(h.id);
  }
  return ids;
}

// The hotspot map with an id on every hotspot: ids are kept where they are valid and not
// already used earlier in the map; a missing, invalid or repeated one is replaced by an id
// made from the slide id and the hotspot's place. Deterministic; the map is returned
// as it is when nothing changes, otherwise changed lists are new.
export function withHotspotIds(hotspots) {
  if (!hotspots || typeof hotspots !== 'object') return hotspots;
  const taken = hotspotIds(hotspots);
  const seen = new Set();
  let out = hotspots;
  for (const [slideId, list] of Object.entries(hotspots)) {
    if (!Array.isArray(list)) continue;
    let next = list;
    list.forEach((h, i) => {
      if (!h || typeof h !== 'object') return;
      if (isHotspotId(h.id) && !seen.has(h.id)) {
        seen.add(h.id);
        return;
      }
      const base = (String(slideId).replace(/[^A-Za-z0-9]/g, '').slice(0, 24) || 'x') + '-' + (i + 1);
      let id = base;
      for (let n = 2; taken.has(id) || seen.has(id); n++) id = base + '-' + n;
      seen.add(id);
      taken.add(id);
      if (next === list) next = list.slice();
      next[i] = { ...h, id };
    });
    if (next !== list) {
      if (out === hotspots) out = { ...hotspots };
      out[slideId] = next;
    }
  }
  return out;
}

// A hotspot with every field at its default, at x, y (percent), with the given id.
export function newHotspot(x, y, id) {
  return {
    id,
    x,
    y,
    label: '',
    type: 'video',
    videoType: 'youtube',
    videoSrc: '',
    videoTitle: '',
    textContent: '',
    question: '',
    answerType: 'single',
    options: [
      { text: '', correct: false },
      { text: '', correct: false },
    ],
    feedbackCorrect: '',
    feedbackIncorrect: '',
  };
}

// Percent rounded to two decimal places, as a number.
export function roundPct(value) {
  return Math.round(value * 100) / 100;
}

// The position of a point inside a box, in percent of the box's width and height
// from its top left corner.
export function pointToPct(pointX, pointY, box) {
  return {
    x: roundPct(((pointX - box.left) / box.width) * 100),
    y: roundPct(((pointY - box.top) / box.height) * 100),
  };
}

// A stored hotspot may lack fields: every reader counts a missing type as "video".
export function hotspotType(h) {
  return (h && h.type) || 'video';
}

const str = (v) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

// The first n characters of a text, with "..." when it was longer.
export function cutText(text, n) {
  const chars = Array.from(str(text));
  return chars.length > n ? chars.slice(0, n).join('') + '...' : chars.join('');
}

// The detail line of a list row, as text. `t` looks up the
// interface texts (kinds, answer types, what is missing).
export function hotspotDetail(h, t) {
  const type = hotspotType(h);
  if (type === 'quiz') {
    const kind = h.answerType === 'multiple' ? t('manyCorrect') : t('oneCorrect');
    const q = str(h.question);
    return `${t('quiz')} (${kind}) ` + (q ? '- ' + cutText(q, 40) : t('noQuestion'));
  }
  if (type === 'text') {
    const text = str(h.textContent);
    return `${t('text')} ` + (text ? '- ' + cutText(text, 50) : t('noContent'));
  }
  const src = str(h.videoSrc);
  const kind = str(h.videoType || 'youtube').toUpperCase();
  return kind + ' ' + (src ? '- ' + cutText(src, 40) : t('noSource'));
}

// The label as shown on a marker and in the list, as text; `t`, when given, names an
// unlabelled one in the interface language.
export function hotspotTitle(h, t) {
  const label = str(h && h.label);
  return label || (t ? t('untitled') : 'Untitled');
}

const blank = (v) => str(v).trim() === '';

// A captions file for an MP4 is WebVTT, named so.
export const isCaptionsFile = (name) => /\.vtt$/i.test(String(name ?? ''));

function videoProblem(h, { chosen = null, held = new Set(), captions = null }) {
  if (h.videoType === 'youtube' || h.videoType === 'vimeo' || !h.videoType) {
    const service = h.videoType || 'youtube';
    if (isVideoAddress(service, h.videoSrc)) return null;
    return { key: service === 'vimeo' ? 'videoNeedsVimeo' : 'videoNeedsYoutube', field: 'videoSrc' };
  }
  if (chosen && !isMp4File(chosen.name, chosen.type)) return { key: 'videoNotMp4', field: 'videoFile', file: chosen.name };
  if (!chosen && !held.has(str(h.videoSrc))) return { key: 'videoNeedsFile', field: 'videoFile' };
  if (captions && !isCaptionsFile(captions.name)) return { key: 'captionsNotVtt', field: 'captionsFile', file: captions.name };
  return null;
}

// Why a hotspot as filled in the dialog cannot be saved yet: the translation key of the
// reason and the field it is about, or null when it can be saved. A learner would
// otherwise get an empty lightbox, a video that does not play, or a quiz where every
// answer is wrong. `video` tells of an MP4 hotspot's file: `chosen` ({ name, type }) when
// one is chosen now, `held`, the names of the course's files, and `captions` ({ name })
// when a captions file is chosen now.
export function hotspotProblem(h, video = {}) {
  if (blank(h.label)) return { key: 'hotspotNeedsLabel', field: 'label' };
  const type = hotspotType(h);
  if (type === 'text' && blank(h.textContent)) return { key: 'hotspotNeedsText', field: 'textContent' };
  if (type === 'video') return videoProblem(h, video);
  if (type !== 'quiz') return null;
  if (blank(h.question)) return { key: 'quizNeedsQuestion', field: 'question' };
  const options = Array.isArray(h.options) ? h.options : [];
  const empty = options.findIndex((o) => blank(o && o.text));
  if (empty >= 0) return { key: 'quizEmptyOption', field: 'option', index: empty };
  if (!options.some((o) => o && o.correct === true)) return { key: 'quizNeedsCorrect', field: 'correct' };
  return null;
}
