// Slide images kept in the browser's store as binary Blobs rather than as data URL text.
// The browser then reads a project's record without reading its images (a Blob read
// from IndexedDB is only a handle until its bytes are asked for), so the grid can be
// drawn from the small images at once while the full images follow.
//
// A stored slide holds `image` (the Blob of the image bytes) and `dataUrlHead` (the
// data URL's text up to and including its comma); the data URL read back is that head
// followed by the base64 of the bytes, the same text that was stored. Data URLs that are
// not base64, or whose base64 does not decode, are stored as text, as before.
import { dataUrlBytes } from '../export/data-url.js';

const BASE64_HEAD = /^data:[^,]*;base64,/i;

// The Blob of each data URL stored or read last, so that saving again does not decode
// images the store already holds.
let known = new Map();

async function blobOf(dataUrl, head) {
  const held = known.get(dataUrl);
  if (held) return held;
  const type = head.slice(5, head.indexOf(';'));
  return new Blob([await dataUrlBytes(dataUrl)], { type });
}

// The record as the browser's store keeps it. Members other than the slides' images are
// the record's own.
export async function storedForm(record) {
  const next = new Map();
  const slides = await Promise.all((record.slides || []).map(async (slide) => {
    const head = typeof slide.dataUrl === 'string' ? BASE64_HEAD.exec(slide.dataUrl)?.[0] : undefined;
    if (!head) return slide;
    let image;
    try {
      image = await blobOf(slide.dataUrl, head);
    } catch {
      // base64 that does not decode stays text, as the author's project had it
      return slide;
    }
    next.set(slide.dataUrl, image);
    const { dataUrl, ...rest } = slide;
    return { ...rest, dataUrlHead: head, image };
  }));
  known = next;
  return { ...record, slides };
}

// True for a stored slide whose image is kept as a Blob.
export const hasImageBlob = (slide) => typeof Blob === 'function' && slide?.image instanceof Blob
  && typeof slide.dataUrlHead === 'string' && BASE64_HEAD.test(slide.dataUrlHead);

// The data URL of a stored slide's image Blob. Rejects when the browser cannot read it.
export function readImageBlob(head, image) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const text = String(reader.result);
      const dataUrl = head + text.slice(text.indexOf(',') + 1);
      known.set(dataUrl, image);
      resolve(dataUrl);
    };
    reader.onerror = () => reject(reader.error ?? new Error('the image could not be read'));
    reader.readAsDataURL(image);
  });
}

// Forgets the Blobs held for the project open before.
export function forgetImageBlobs() {
  known = new Map();
}
