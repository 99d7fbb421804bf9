// The records that an export hands to the Course player and writes into the package:
// the course manifest, the image and transcript maps keyed by slide position, the
// player's option record and the list of MP4 files that hotspots name but nobody chose.
// Pure: no DOM.
import { slideAddress } from './slide-files.js';

// Fields of a hotspot in the order the manifest writes them.
const HOTSPOT_FIELDS = [
  'id', 'x', 'y', 'label', 'type', 'videoType', 'videoSrc', 'captionsSrc', 'videoTitle', 'textContent',
  'question', 'answerType', 'options', 'feedbackCorrect', 'feedbackIncorrect',
];

function has(record, field) {
  return Object.prototype.hasOwnProperty.call(record, field) && record[field] !== undefined;
}

// A copy of one hotspot with every field it has, in the fixed order. Only a missing
// `type` gets a value ("video"); other missing fields stay missing.
export function manifestHotspot(h) {
  const out = {};
  for (const f of HOTSPOT_FIELDS) {
    if (f === 'type') out.type = h.type || 'video';
    else if (f === 'options' && Array.isArray(h.options)) {
      out.options = h.options.map((o) => ({ text: o && o.text, correct: o && o.correct }));
    } else if (has(h, f)) out[f] = h[f];
  }
  return out;
}

function transcriptOf(transcripts, id) {
  const text = transcripts && transcripts[id];
  return typeof text === 'string' ? text : '';
}

function hotspotsOf(hotspots, id) {
  const list = hotspots && hotspots[id];
  return Array.isArray(list) ? list : [];
}

// `fileName` is the slide's file under slides/, its own name unless another slide holds it.
export function manifestSlide(index, slide, hotspots, transcripts, fileName = slide.name) {
  return {
    index,
    filename: fileName,
    hotspots: hotspotsOf(hotspots, slide.id).map(manifestHotspot),
    transcript: transcriptOf(transcripts, slide.id),
  };
}

// The course manifest: title, subtitle, transition and one manifest page per page entry.
// `fileNames` lists the slides' file names in slide order (their own names by default).
export function courseManifest({ title, subtitle, animation, pages, slides, hotspots, transcripts, fileNames }) {
  return {
    title,
    subtitle,
    animation,
    pages: pages.map((p) => ({
      type: p.type,
      slides: p.slideIndices.map((i) => manifestSlide(i, slides[i], hotspots, transcripts, fileNames ? fileNames[i] : slides[i].name)),
    })),
  };
}

// Slide position ("0", "1", ...) to where the player finds the slide's image: the
// relative address of its file under slides/, or its data URL from `inline` (the slides'
// images as data URLs, in slide order, for the single-file player).
export function imageMap(slides, { fileNames, inline = null } = {}) {
  const map = {};
  slides.forEach((s, i) => { map[String(i)] = inline ? inline[i] : slideAddress(fileNames ? fileNames[i] : s.name); });
  return map;
}

// Slide position to the slide's transcript ("" when it has none).
export function indexedTranscripts(slides, transcripts) {
  const map = {};
  slides.forEach((s, i) => { map[String(i)] = transcriptOf(transcripts, s.id); });
  return map;
}

// The pass percentage field: a base-10 integer read from the leading digits (sign
// allowed, decimals dropped); 0 or no number at all means 80. Not clamped.
export function parsePassPercent(text) {
  const n = parseInt(String(text ?? ''), 10);
  return Number.isNaN(n) || n === 0 ? 80 : n;
}

// The share of pages the 'percent' completion asks for: a base-10 integer read from the
// leading digits, kept within 1 to 100; no number at all means 80.
export function parseCompletionPercent(text) {
  const n = parseInt(String(text ?? ''), 10);
  return Number.isNaN(n) ? 80 : Math.min(100, Math.max(1, n));
}

// The completion rules the player applies whatever it reports to: the mode, with the share
// of pages for 'percent', and `firstAnswerOnly` when only a quiz's first answer counts for
// the score. Each member is there only when it applies, so the records of courses that
// use neither stay as they were.
function completionRules({ completion, completionPercent, firstAnswerOnly }) {
  const rules = { completion };
  if (completion === 'percent') rules.completionPercent = parseCompletionPercent(completionPercent);
  if (firstAnswerOnly) rules.firstAnswerOnly = true;
  return rules;
}

// The rules of the course for a package choice. An LMS package (SCORM) and cmi5 carry the
// assessment and its pass mark; a web course has no assessment (its completion mode
// still travels: the statements to the author's LRS follow it). `resume` (the player keeps
// the learner's page and answers between launches) is the author's switch in a SCORM
// package; elsewhere the player resumes.
export function playerRules(packageFor, { assessment, passText, resume = true, ...rules }) {
  if (packageFor === 'web') return { ...completionRules(rules), assessment: false, passPercent: 80 };
  const out = { ...completionRules(rules), assessment: !!assessment, passPercent: parsePassPercent(passText) };
  if (packageFor !== 'cmi5') out.resume = resume !== false;
  return out;
}

// The author's own LRS: its statements address and key, or null when switched off.
export function lrsOptions({ enabled, endpoint, auth }) {
  if (!enabled) return null;
  return { endpoint: String(endpoint ?? '').trim(), auth: String(auth ?? '').trim() };
}

// The option record the player gets: what the package is for ('scorm12', 'scorm2004',
// 'cmi5', 'web'), the IRI that names the course in an LRS (the same at every launch), the
// course's rules and the author's LRS. SCORM 1.2 and 2004 report to the LMS's SCORM
// interface, with the author's LRS beside it when switched on; cmi5 reports to the LRS the
// launch names (never the author's); a web course only to the author's LRS.
export function packageOptions(packageFor, rules, lrs) {
  return {
    packageFor,
    activityId: String(lrs.activityId ?? '').trim(),
    rules: playerRules(packageFor, rules),
    lrs: packageFor === 'cmi5' ? null : lrsOptions(lrs),
  };
}

// MP4 names, and names of their captions files, that hotspots refer to (whatever their
// current type) without a chosen file, slide by slide in the hotspot map's order;
// duplicates kept.
export function missingVideos(hotspots, addedNames) {
  const missing = [];
  for (const list of Object.values(hotspots || {})) {
    if (!Array.isArray(list)) continue;
    for (const h of list) {
      if (!h || h.videoType !== 'mp4') continue;
      for (const name of [h.videoSrc, h.captionsSrc]) if (name && !addedNames.has(name)) missing.push(name);
    }
  }
  return missing;
}

// The four counters of step 5, each with the translation key of its caption.
export function exportStats({ slides, pages, hotspots, transcripts }) {
  const hotspotCount = slides.reduce((n, s) => n + hotspotsOf(hotspots, s.id).length, 0);
  const transcribed = Object.values(transcripts || {}).filter((t) => typeof t === 'string' && t !== '').length;
  return [
    { label: 'statSlides', value: slides.length },
    { label: 'statPages', value: pages.length },
    { label: 'statHotspots', value: hotspotCount },
    { label: 'statTranscribed', value: transcribed },
  ];
}

// The single-file player carries every slide image as base64 text: four characters for
// each three bytes, after the data URL's head. Above this size, step 5 warns.
export const SINGLE_FILE_WARN_BYTES = 50 * 1000 * 1000;
const DATA_URL_HEAD = 'data:image/jpeg;base64,'.length;

// The bytes the slide images take inside a single-file player (the rest of the page is
// small beside them).
export function singleFileImageBytes(slides) {
  return slides.reduce((n, s) => {
    const size = s.image && s.image.blob ? s.image.blob.size : 0;
    return n + DATA_URL_HEAD + Math.ceil(size / 3) * 4;
  }, 0);
}
