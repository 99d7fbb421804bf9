// Slide images kept in the browser's store as binary Blobs rather than as data URL text.
// The browser then reads a project's record without reading its images (a Blob read
// from IndexedDB is only a handle until its bytes are asked for), so the grid can be
// drawn from the small images at once while the full images follow.
//
// A stored slide holds `image` (the Blob of the image bytes) and `dataUrlHead` (the
// data URL's text up to and including its comma); the data URL read back is that head
// followed by the base64 of the bytes, the same text that was stored. Data URLs that are
// not base64, or whose base64 does not decode, are stored as text, as before. Beside the
// Blob, `imageCrc` keeps the CRC-32 of its bytes where it is known, so that the export
// can put the Blob into its archive as it is (stored-zip.js).
import { dataUrlBytes } from '../formats/data-url.js';
import { crc32 } from '../formats/crc32.js';

const BASE64_HEAD = /^data:[^,]*;base64,/i;

// The Blob (and the CRC, where known) of each data URL stored or read last, so that
// saving again does not decode images the store already holds, and the export can take
// them as they are.
let known = new Map(); // data URL -> { blob, crc }

const isCrc = (v) => Number.isInteger(v) && v >= 0 && v <= 0xffffffff;
// what the map holds for an image: its Blob, and its CRC where one is given
const heldEntry = (blob, crc) => ({ blob, crc: isCrc(crc) ? crc : undefined });

async function blobOf(dataUrl, head) {
  const held = known.get(dataUrl);
  if (held) return held;
  const type = head.slice(5, head.indexOf(';'));
  const bytes = await dataUrlBytes(dataUrl);
  return { blob: new Blob([bytes], { type }), crc: crc32(bytes) };
}

// The record as the browser's store keeps it. Members other than the slides' images are
// the record's own.
export async function storedForm(record) {
  const next = new Map();
  const earlier = new Set(known.keys());
  const slides = await Promise.all((record.slides || []).map(async (slide) => {
    const head = typeof slide.dataUrl === 'string' ? BASE64_HEAD.exec(slide.dataUrl)?.[0] : undefined;
    if (!head) return slide;
    let held;
    try {
      held = await blobOf(slide.dataUrl, head);
    } catch {
      // base64 that does not decode stays text, as the author's project had it
      return slide;
    }
    next.set(slide.dataUrl, held);
    // the CRC goes with the Blob it was read from, never with what the slide carried
    const { dataUrl, imageCrc, ...rest } = slide;
    return { ...rest, dataUrlHead: head, image: held.blob, ...(isCrc(held.crc) ? { imageCrc: held.crc } : {}) };
  }));
  // images held meanwhile (an import going on) are kept too
  for (const [dataUrl, held] of known) if (!earlier.has(dataUrl) && !next.has(dataUrl)) next.set(dataUrl, held);
  known = next;
  return { ...record, slides };
}

// True for a stored slide whose image is kept as a Blob.
export const hasImageBlob = (slide) => typeof Blob === 'function' && slide?.image instanceof Blob
  && typeof slide.dataUrlHead === 'string' && BASE64_HEAD.test(slide.dataUrlHead);

// True for a CRC read back with a stored slide.
export const isImageCrc = isCrc;

// The data URL of a stored slide's image Blob, whose bytes have the CRC `crc` where it was
// stored with it. Rejects when the browser cannot read it.
export function readImageBlob(head, image, crc) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const text = String(reader.result);
      const dataUrl = head + text.slice(text.indexOf(',') + 1);
      known.set(dataUrl, heldEntry(image, crc));
      resolve(dataUrl);
    };
    reader.onerror = () => reject(reader.error ?? new Error('the image could not be read'));
    reader.readAsDataURL(image);
  });
}

// The Blob this store holds with the bytes of `dataUrl`, and their CRC where it is known:
// `{ blob, crc }`, or null.
export function heldImage(dataUrl) {
  return known.get(dataUrl) ?? null;
}

// Holds `blob`, the bytes of `dataUrl` made by an import (whose CRC is `crc` where
// given), for the course open now.
export function holdImage(dataUrl, blob, crc) {
  if (typeof Blob !== 'function' || !(blob instanceof Blob) || known.has(dataUrl)) return;
  known.set(dataUrl, heldEntry(blob, crc));
}

// Keeps the CRC of a held image's bytes, read by whoever needed it; the next save stores it.
export function noteImageCrc(dataUrl, crc) {
  const held = known.get(dataUrl);
  if (held && isCrc(crc)) held.crc = crc;
}

// Forgets the Blobs held for the project open before.
export function forgetImageBlobs() {
  known = new Map();
}
