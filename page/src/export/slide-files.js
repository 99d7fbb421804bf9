// The slide images as files of the package: one distinct name per slide under slides/
// and the relative address the player loads each one from; the slides' small placeholders
// under thumbs/. Pure: no DOM.
import { imageOfDataUrl } from '../formats/slide-image.js';

function splitExtension(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ''];
}

// One file name per slide, in slide order. A name that no other slide uses stays as it
// is; where names repeat, the first keeps it and later ones get "_2", "_3", ... before the
// extension, skipping names that other slides hold. Names are compared without regard to
// case, since the package is often unzipped on file systems that ignore it.
export function uniqueSlideNames(names) {
  const key = (n) => n.toLowerCase();
  const taken = new Set(names.map(key));
  const seen = new Set();
  return names.map((name) => {
    if (!seen.has(key(name))) {
      seen.add(key(name));
      return name;
    }
    const [stem, ext] = splitExtension(name);
    let n = 2;
    while (taken.has(key(`${stem}_${n}${ext}`))) n++;
    const unique = `${stem}_${n}${ext}`;
    taken.add(key(unique));
    seen.add(key(unique));
    return unique;
  });
}

// The address of a stored slide relative to index.html.
export function slideAddress(fileName) {
  return 'slides/' + encodeURIComponent(fileName);
}

// Each slide's pixel size, as its image states it ([width, height]; none where unknown).
// A slide without an image fails the export here, before any work.
export function slideSizes(slides) {
  const sizes = {};
  slides.forEach((slide, i) => {
    if (!slide.image) throw new Error(`slide ${i + 1} (${slide.name}) has no image`);
    const { width, height } = slide.image;
    if (width > 0 && height > 0) sizes[String(i)] = [width, height];
  });
  return sizes;
}

const THUMB_EXTENSIONS = { 'image/jpeg': '.jpg', 'image/png': '.png', 'image/webp': '.webp' };

// The slides' placeholders as files, in slide order: for a slide with a small image (its
// `thumbUrl`), `thumbs/<slide number>.jpg` (the extension of its type) and the image as
// the package takes it (Blob and CRC); null for a slide without one, or whose data URL
// does not decode to an image the player can show.
export function slideThumbs(slides) {
  return slides.map((slide, i) => {
    const image = typeof slide.thumbUrl === 'string' ? imageOfDataUrl(slide.thumbUrl) : null;
    const ext = image && image.blob.size > 0 ? THUMB_EXTENSIONS[image.type] : null;
    return ext ? { path: `thumbs/${i + 1}${ext}`, image } : null;
  });
}

// Slide position to the placeholder's address, for the slides that have one.
export function thumbMap(thumbFiles) {
  const map = {};
  thumbFiles.forEach((t, i) => { if (t) map[String(i)] = t.path; });
  return map;
}
