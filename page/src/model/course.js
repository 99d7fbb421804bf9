// The course record and the operations on it. Pure: every operation takes a course and
// returns a new one (the records it does not change are shared), and never touches the
// page. The page list is derived from the slides whenever it is needed; it is not kept.
//
// Course: { title, subtitle, slides, hotspots, transcripts, videoFiles, transition,
//           exportSettings, slideIdCounter }
// Slide:  { id, name, file, image, thumbUrl, source? }; image is { blob, type, crc, width,
//         height } (formats/slide-image.js), or null for a slide without a readable image;
//         thumbUrl is the small image as a data URL; source, where the import knew it, is
//         where the slide came from (slide-name.js), which names it to the author
import { checkedSource } from './slide-name.js';
import { newHotspot, newHotspotId, hotspotIds, withHotspotIds } from './hotspot.js';

export const TRANSITIONS = ['curl', 'fade', 'slide', 'flip', 'zoom', 'none'];

export function emptyCourse() {
  return {
    title: '',
    subtitle: '',
    slides: [],
    hotspots: {},
    transcripts: {},
    videoFiles: {},
    transition: 'curl',
    exportSettings: null,
    slideIdCounter: 0,
  };
}

// The number inside a slide id: its first "s" removed, the rest read as a decimal
// integer; null when the rest is not one.
export function slideIdNumber(id) {
  const rest = String(id ?? '').replace('s', '');
  return /^\d+$/.test(rest) ? Number(rest) : null;
}

// The counter raised to the highest id number among the slides; never lowered.
export function raisedCounter(slides, counter) {
  let n = counter;
  for (const slide of slides || []) {
    const k = slideIdNumber(slide && slide.id);
    if (k !== null && k > n) n = k;
  }
  return n;
}

// One page entry per slide, in slide order: the first is the cover, the last (when it is
// not also the first) the back cover.
export function pageEntries(slides) {
  const last = slides.length - 1;
  return slides.map((_, i) => ({
    type: i === 0 ? 'cover' : i === last ? 'back' : 'single',
    slideIndices: [i],
  }));
}

export const titleOf = (course) => String(course.title ?? '').trim();
export const subtitleOf = (course) => String(course.subtitle ?? '').trim();

// The hotspot list of a slide; a slide without one has none.
export function hotspotsOf(course, slideId) {
  const list = course.hotspots[slideId];
  return Array.isArray(list) ? list : [];
}

export const slideById = (course, id) => course.slides.find((s) => s.id === id) || null;

// Slides whose transcript is not empty, over the whole course.
export function countTranscribed(transcripts) {
  return Object.values(transcripts || {}).filter((text) => typeof text === 'string' && text !== '').length;
}

// Appends new slides ({ name, file, image, thumbUrl, transcript }), each with the next
// id from the counter, an empty hotspot list and its transcript. Returns the course and
// the new slides.
export function addSlides(course, items) {
  let counter = course.slideIdCounter;
  const added = items.map(({ name, file = null, image = null, thumbUrl = null, source = null }) => {
    counter += 1;
    const slide = { id: 's' + counter, name, file, image, thumbUrl };
    if (source) slide.source = source;
    return slide;
  });
  const hotspots = { ...course.hotspots };
  const transcripts = { ...course.transcripts };
  added.forEach((slide, i) => {
    hotspots[slide.id] = [];
    transcripts[slide.id] = items[i].transcript ?? '';
  });
  return {
    course: { ...course, slides: [...course.slides, ...added], hotspots, transcripts, slideIdCounter: counter },
    added,
  };
}

// Takes the slide at idx out with its hotspots and transcript; `removed` holds what
// restoreSlide needs to put it back. The counter keeps its value. Null for an index
// outside the list.
export function removeSlideAt(course, idx) {
  if (!Number.isInteger(idx) || idx < 0 || idx >= course.slides.length) return null;
  const { course: next, removed } = removeSlidesById(course, [course.slides[idx].id]);
  return { course: next, removed: removed[0] };
}

// Puts a removed slide back at its place (or at the end when the list is shorter now).
export function restoreSlide(course, { slide, index, hotspots, transcript }) {
  if (course.slides.some((s) => s.id === slide.id)) return course;
  const slides = course.slides.slice();
  slides.splice(Math.min(index, slides.length), 0, slide);
  return {
    ...course,
    slides,
    hotspots: { ...course.hotspots, [slide.id]: Array.isArray(hotspots) ? hotspots : [] },
    transcripts: { ...course.transcripts, [slide.id]: transcript ?? '' },
  };
}

// Takes out the slides of the given ids, as removeSlideAt does one: `removed` lists what
// restoreSlides needs, in course order. Null when none of them is in the course.
export function removeSlidesById(course, ids) {
  const gone = new Set(ids);
  const removed = [];
  course.slides.forEach((slide, index) => {
    if (gone.has(slide.id)) removed.push({ slide, index, hotspots: course.hotspots[slide.id], transcript: course.transcripts[slide.id] });
  });
  if (removed.length === 0) return null;
  const hotspots = { ...course.hotspots };
  const transcripts = { ...course.transcripts };
  for (const { slide } of removed) {
    delete hotspots[slide.id];
    delete transcripts[slide.id];
  }
  return { course: { ...course, slides: course.slides.filter((s) => !gone.has(s.id)), hotspots, transcripts }, removed };
}

// Puts back slides taken out together; each lands at its old place, as the earlier ones
// are back before it.
export function restoreSlides(course, removed) {
  return [...removed].sort((a, b) => a.index - b.index).reduce(restoreSlide, course);
}

// Moves the slides of the given ids, in their order in the course, so that they stand
// together from `at`, an index into the list of the other slides (clamped to it). Null
// when nothing moves.
export function placeSlides(course, ids, at) {
  const moving = new Set(ids);
  const block = course.slides.filter((s) => moving.has(s.id));
  if (block.length === 0 || !Number.isInteger(at)) return null;
  const rest = course.slides.filter((s) => !moving.has(s.id));
  const where = Math.max(0, Math.min(at, rest.length));
  const slides = [...rest.slice(0, where), ...block, ...rest.slice(where)];
  if (slides.every((s, i) => s === course.slides[i])) return null;
  return { ...course, slides };
}

// Where a block dragged onto the target slide lands, as moveSlide puts one: into the
// place the target had, so after it when it stood behind the block's first slide, before
// it otherwise. { at, after }: `at` the index into the list of the other slides, `after`
// the side of the target. Null when the target is part of the block.
export function dropPlace(course, ids, targetId) {
  const moving = new Set(ids);
  if (moving.has(targetId)) return null;
  const first = course.slides.findIndex((s) => moving.has(s.id));
  const target = course.slides.findIndex((s) => s.id === targetId);
  if (first < 0 || target < 0) return null;
  const inRest = course.slides.filter((s) => !moving.has(s.id)).findIndex((s) => s.id === targetId);
  const after = target > first;
  return { at: after ? inRest + 1 : inRest, after };
}

// Moves the slide at `from` into the place that the slide at `to` had: taken out, then
// inserted at `to` of the shortened list. Null when nothing moves.
export function moveSlide(course, from, to) {
  const n = course.slides.length;
  if (!Number.isInteger(from) || !Number.isInteger(to) || from === to) return null;
  if (!(from >= 0 && from < n && to >= 0 && to < n)) return null;
  const slides = course.slides.slice();
  const [slide] = slides.splice(from, 1);
  slides.splice(to, 0, slide);
  return { ...course, slides };
}

// The slide's small image, made after the slide.
export function setThumb(course, slideId, thumbUrl) {
  const i = course.slides.findIndex((s) => s.id === slideId);
  if (i < 0) return course;
  const slides = course.slides.slice();
  slides[i] = { ...slides[i], thumbUrl };
  return { ...course, slides };
}

function withHotspots(course, slideId, list) {
  return { ...course, hotspots: { ...course.hotspots, [slideId]: list } };
}

// Appends a hotspot with every field at its default at x, y (percent) and a new id to a
// slide of the course; null when the slide is not in it. `random` (0 <= n < 1) is for tests.
export function placeHotspot(course, slideId, x, y, random) {
  if (!slideById(course, slideId)) return null;
  const id = newHotspotId(hotspotIds(course.hotspots), random);
  return withHotspots(course, slideId, [...hotspotsOf(course, slideId), newHotspot(x, y, id)]);
}

// Hotspot idx of a slide with the given fields replaced.
export function updateHotspot(course, slideId, idx, fields) {
  const list = hotspotsOf(course, slideId);
  if (!(Number.isInteger(idx) && idx >= 0 && idx < list.length)) return null;
  const next = list.slice();
  // the id is the hotspot's for good: an edit never changes it
  next[idx] = { ...list[idx], ...fields };
  if ('id' in list[idx]) next[idx].id = list[idx].id;
  return withHotspots(course, slideId, next);
}

export function removeHotspot(course, slideId, idx) {
  const list = hotspotsOf(course, slideId);
  if (!(Number.isInteger(idx) && idx >= 0 && idx < list.length)) return null;
  return withHotspots(course, slideId, list.filter((_, i) => i !== idx));
}

// A video file chosen for "mp4" hotspots, under its bare name; a later choice of the
// same name replaces the earlier one.
export function addVideoFile(course, name, file) {
  return { ...course, videoFiles: { ...course.videoFiles, [name]: file } };
}

// Title, subtitle, transition and export settings as the author set them.
export function setFields(course, fields) {
  const next = { ...course };
  for (const key of ['title', 'subtitle', 'transition', 'exportSettings']) {
    if (key in fields) next[key] = fields[key];
  }
  if (!TRANSITIONS.includes(next.transition)) next.transition = 'curl';
  return next;
}

// A course from a stored Project record (already checked): copies of its slides, hotspot
// and transcript maps; the counter raised above every loaded id; no video files. Hotspots
// without a usable id, or with one an earlier hotspot has, get one (withHotspotIds); the
// next save stores them.
export function courseFromRecord(record, counter = 0) {
  const slides = (Array.isArray(record.slides) ? record.slides : []).map((s) => {
    const slide = {
      id: s.id,
      name: s.name,
      file: null,
      image: s.image ?? null,
      thumbUrl: typeof s.thumbUrl === 'string' && s.thumbUrl.startsWith('data:image/') ? s.thumbUrl : null,
    };
    const source = checkedSource(s.source);
    if (source) slide.source = source;
    return slide;
  });
  const copy = (v) => JSON.parse(JSON.stringify(v && typeof v === 'object' ? v : {}));
  return setFields({
    ...emptyCourse(),
    slides,
    hotspots: withHotspotIds(copy(record.hotspots)),
    transcripts: copy(record.transcripts),
    slideIdCounter: raisedCounter(slides, counter),
  }, {
    title: record.title ?? '',
    subtitle: record.subtitle ?? '',
    transition: record.selectedAnimation || 'curl',
    exportSettings: record.exportSettings ?? null,
  });
}
