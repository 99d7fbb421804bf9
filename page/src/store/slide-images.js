// Slide images in stored records. The course holds each image as a value of bytes
// (formats/slide-image.js); the browser's database keeps that value as it is, while the
// desktop project file keeps a data URL per slide (`dataUrl`), as every version of it
// did, so that files written before and after open in both. A record read from either
// store gets image values here, whichever form its slides were stored in:
//   { image: { blob, type, crc, width, height } }   the value itself
//   { dataUrl, imageCrc? }                          text: project files, early browser records
//   { image: Blob, dataUrlHead, imageCrc? }         browser records of the form before the value
// A slide whose image cannot be read keeps what it had; the record check then refuses the
// project, which stays stored as it is.
import { isSlideImage, imageOfDataUrl } from '../formats/slide-image.js';
import { sniffImage } from '../formats/image-header.js';
import { crc32 } from '../formats/crc32.js';
import { blobDataUrl } from '../formats/data-url.js';

// the header of any PNG, and of JPEGs with metadata of up to this size before the frame
const HEADER_BYTES = 64 << 10;
const SLICE_BYTES = 4 << 20;

// The data URL of each image Blob read or written so far: a save writes the text of
// every slide, and an image the author did not change is not encoded again.
const texts = new WeakMap(); // Blob -> data URL

const isCrc = (v) => Number.isInteger(v) && v >= 0 && v <= 0xffffffff;
const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

async function blobCrc(blob) {
  let crc = 0;
  for (let at = 0; at < blob.size; at += SLICE_BYTES) {
    crc = crc32(new Uint8Array(await blob.slice(at, at + SLICE_BYTES).arrayBuffer()), crc);
  }
  return crc;
}

// The value of an image kept as a bare Blob beside the head of its data URL.
async function imageOfHeldBlob(blob, head, crc) {
  const info = sniffImage(new Uint8Array(await blob.slice(0, HEADER_BYTES).arrayBuffer()));
  const declared = /^data:([^,;]*)/i.exec(head)?.[1].toLowerCase() ?? '';
  return {
    blob,
    type: info ? info.type : declared || blob.type,
    crc: isCrc(crc) ? crc : await blobCrc(blob),
    width: info ? info.width : 0,
    height: info ? info.height : 0,
  };
}

async function readSlide(slide) {
  if (!isPlainObject(slide) || isSlideImage(slide.image)) return slide;
  let image = null;
  if (typeof Blob === 'function' && slide.image instanceof Blob && typeof slide.dataUrlHead === 'string') {
    image = await imageOfHeldBlob(slide.image, slide.dataUrlHead, slide.imageCrc);
  } else if (typeof slide.dataUrl === 'string') {
    image = imageOfDataUrl(slide.dataUrl, slide.imageCrc);
    // the text read is the text the next save writes, unless the image changes
    if (image) texts.set(image.blob, slide.dataUrl);
  }
  if (!image) return slide;
  const { dataUrl, dataUrlHead, imageCrc, ...rest } = slide;
  return { ...rest, image };
}

// The image of one slide's data URL (null when it cannot be read).
export { imageOfDataUrl };

// The record with every slide's image as a value. Rejects when the browser cannot read
// a stored Blob.
export async function readSlideImages(record) {
  if (!isPlainObject(record) || !Array.isArray(record.slides)) return record;
  return { ...record, slides: await Promise.all(record.slides.map(readSlide)) };
}

// The data URL of an image value, as a project file keeps it.
export async function dataUrlOf(image) {
  let text = texts.get(image.blob);
  if (text === undefined) {
    text = await blobDataUrl(image.blob);
    texts.set(image.blob, text);
  }
  return text;
}

// The record with its slides as text: { id, name, source?, dataUrl, imageCrc, thumbUrl? }, the
// form of the desktop project file (and of a browser that cannot keep Blobs in its
// database). The CRC spares the next open from reading every image's bytes for it.
export async function textForm(record) {
  const slides = await Promise.all((record.slides || []).map(async ({ id, name, source, image, thumbUrl }) => {
    const slide = { id, name };
    if (source) slide.source = source;
    Object.assign(slide, image ? { dataUrl: await dataUrlOf(image), imageCrc: image.crc } : { dataUrl: null });
    return typeof thumbUrl === 'string' ? { ...slide, thumbUrl } : slide;
  }));
  return { ...record, slides };
}

