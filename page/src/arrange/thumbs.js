// Small images of the slides: each slide gets one (the whole slide, 320 px wide, as a
// JPEG data URL) soon after it is made or opened, one slide at a time. The grid, the
// slide-order list and the hotspot slide selector show it; the full image is kept for
// the places that show the full size.
import { getCourse, commit, courseEpoch, onCourseChange } from '../model/open-course.js';
import { setThumb } from '../model/course.js';
import { imageUrl } from '../view/image-url.js';
import { THUMB_WIDTH, THUMB_QUALITY } from '../model/thumb-size.js';

// The slide's image at the small width where the engine scales while it decodes (away
// from the page's thread), else at its own size.
async function decode(image) {
  if (typeof createImageBitmap === 'function') {
    return createImageBitmap(image.blob, { resizeWidth: THUMB_WIDTH, resizeQuality: 'high' });
  }
  const img = new Image();
  img.src = imageUrl(image);
  await img.decode();
  return img;
}

let canvas = null;

// The small image of one slide image (its value); null when it cannot be decoded.
export async function makeThumb(slideImage) {
  let image;
  try {
    image = await decode(slideImage);
  } catch {
    return null;
  }
  const w = image.width || image.naturalWidth;
  const h = image.height || image.naturalHeight;
  if (!w || !h) return null;
  // one canvas serves every slide: a long course leaves no canvases behind to collect
  canvas ||= document.createElement('canvas');
  canvas.width = THUMB_WIDTH;
  canvas.height = Math.max(1, Math.round((h * THUMB_WIDTH) / w));
  try {
    const ctx = canvas.getContext('2d', { alpha: false });
    // transparent parts of a PNG show on white, as on the slide
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(image, 0, 0, canvas.width, canvas.height);
    const url = canvas.toDataURL('image/jpeg', THUMB_QUALITY);
    return url.startsWith('data:image/jpeg') ? url : null;
  } finally {
    if (typeof image.close === 'function') image.close();
  }
}

const idle = () => new Promise((resolve) => {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(() => resolve(), { timeout: 500 });
  else setTimeout(resolve, 16);
});

// Slides that could not get one are not tried again while the course is open.
let failed = new Set();
let running = false;

async function fillThumbs() {
  if (running) return;
  running = true;
  try {
    for (;;) {
      // the author's input goes first: one image per idle moment
      await idle();
      const slide = getCourse().slides.find((s) => !s.thumbUrl && s.image && !failed.has(s.id));
      if (!slide) break;
      const epoch = courseEpoch();
      const url = await makeThumb(slide.image);
      if (epoch !== courseEpoch()) continue;
      if (!url) {
        failed.add(slide.id);
        continue;
      }
      commit(setThumb(getCourse(), slide.id, url), { kind: 'thumb', id: slide.id }, { counts: false });
    }
  } finally {
    running = false;
  }
}

export function installThumbs() {
  onCourseChange((change) => {
    if (change.kind === 'replaced') failed = new Set();
    if (change.kind !== 'thumb') fillThumbs();
  });
}
