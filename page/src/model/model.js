// The open course's slide records, slide ids and page list. Pure: every function
// works on a course holder shaped like the editor state ({ slides, pages, hotspots,
// transcripts, slideIdCounter }), which is the editor state itself by default.
import { state } from '../state.js';
import { noteChange } from './changes.js';

// The number inside a slide id: its first "s" removed, the rest read as a decimal
// integer; null when the rest is not one.
export function slideIdNumber(id) {
  const rest = String(id ?? '').replace('s', '');
  return /^\d+$/.test(rest) ? Number(rest) : null;
}

// Takes the next slide id from the counter: "s1" after a reset, never one given before.
export function nextSlideId(course = state) {
  course.slideIdCounter += 1;
  return 's' + course.slideIdCounter;
}

// After a project is opened: the counter rises to the highest id number among the
// loaded slides, so later ids never repeat a loaded one. It is never lowered.
export function raiseCounter(slides, course = state) {
  for (const slide of slides || []) {
    const n = slideIdNumber(slide && slide.id);
    if (n !== null && n > course.slideIdCounter) course.slideIdCounter = n;
  }
  return course.slideIdCounter;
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

export function computePages(course = state) {
  course.pages = pageEntries(course.slides);
  return course.pages;
}

// Appends a new slide with its empty hotspot list and its transcript. The page list is
// recomputed by the caller once a whole import has landed.
export function appendSlide({ name, file = null, dataUrl }, transcript = '', course = state) {
  const slide = { id: nextSlideId(course), name, file, dataUrl };
  course.slides.push(slide);
  course.hotspots[slide.id] = [];
  course.transcripts[slide.id] = transcript;
  if (course === state) noteChange();
  return slide;
}

// Takes the slide at idx out of the course with its hotspots and transcript. The counter
// keeps its value.
export function removeSlideAt(idx, course = state) {
  if (!Number.isInteger(idx) || idx < 0 || idx >= course.slides.length) return null;
  const [slide] = course.slides.splice(idx, 1);
  delete course.hotspots[slide.id];
  delete course.transcripts[slide.id];
  computePages(course);
  if (course === state) noteChange();
  return slide;
}

// Moves the slide at `from` into the place that the slide at `to` had: taken out, then
// inserted at `to` of the shortened list. Returns whether anything moved.
export function moveSlide(from, to, course = state) {
  const n = course.slides.length;
  if (from === null || from === undefined || from === to) return false;
  if (!(from >= 0 && from < n && to >= 0 && to < n)) return false;
  const [slide] = course.slides.splice(from, 1);
  course.slides.splice(to, 0, slide);
  computePages(course);
  if (course === state) noteChange();
  return true;
}

// Slides whose transcript is not empty, over the whole course.
export function countTranscribed(transcripts) {
  return Object.values(transcripts || {}).filter((text) => typeof text === 'string' && text !== '').length;
}
