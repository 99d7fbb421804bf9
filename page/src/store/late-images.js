// Full slide images that arrive after their project is opened: the browser's store hands
// the record over with its images as Blobs, the editor shows the course from its small
// images at once, and the full images are read meanwhile. Whatever needs them (saving,
// the export, the full-screen preview) waits for `whenSlideImages()`. A slide taken out
// before its image arrived and put back later (undo) gets the image then.
import { getCourse, commit, courseEpoch, onCourseChange } from '../model/open-course.js';
import { setImages } from '../model/course.js';
import { readImageBlob, forgetImageBlobs } from './image-blobs.js';

// slide id -> data URL, for the course open now
let images = new Map();
let loading = null;

function fill() {
  commit(setImages(getCourse(), images), { kind: 'images' }, { counts: false });
}

// After the next frame and, where the engine says so, once the page's thread is idle (the
// small images of the grid decoded and drawn).
const afterPaint = () => new Promise((resolve) => {
  const then = typeof requestIdleCallback === 'function'
    ? () => requestIdleCallback(() => resolve(), { timeout: 1000 })
    : () => setTimeout(resolve, 0);
  if (typeof requestAnimationFrame !== 'function') then();
  else requestAnimationFrame(then);
});

// Reads the images of the checked record's slides that came as Blobs, once the course
// opened from them is on screen (reading takes the page's thread for a while). Those
// waiting for them wait from the call on. Resolves once they are in the course; rejects
// when one cannot be read (the course then stays without it).
export function loadLateImages(slides) {
  const late = slides.filter((s) => !s.dataUrl && s.image);
  if (late.length === 0) return Promise.resolve();
  const epoch = courseEpoch();
  const run = afterPaint().then(() => Promise.all(late.map(async (s) => {
    try {
      return [s.id, await readImageBlob(s.dataUrlHead, s.image, s.imageCrc)];
    } catch (e) {
      throw new Error(`the image of slide ${slides.indexOf(s) + 1} could not be read (${e?.message ?? e})`, { cause: e });
    }
  }))).then((read) => {
    if (epoch !== courseEpoch()) return;
    images = new Map(read);
    fill();
  });
  loading = run;
  return run;
}

// Settles once the open course has every full image: resolves, or rejects when they
// could not be read.
export function whenSlideImages() {
  return loading ?? Promise.resolve();
}

export function installLateImages() {
  onCourseChange((change) => {
    if (change.kind === 'replaced') {
      images = new Map();
      loading = null;
      forgetImageBlobs();
    } else if (change.kind === 'slides' && change.added && images.size > 0) {
      fill();
    }
  });
}
