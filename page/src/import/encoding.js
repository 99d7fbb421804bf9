// What every worker that writes slide images holds: the PNG writer, the engine's
// encoder, the slide's small image and the probe of how pages are best encoded. Runs in
// workers only (FileReaderSync, OffscreenCanvas).
// fromBitmap and fromPixels answer with { image, thumbUrl }: image is the slide's image
// value (formats/slide-image.js: the PNG as a Blob, its type, the CRC-32 of its bytes,
// computed here where the bytes are at hand, and its pixel size); thumbUrl is the
// slide's small image (as the grid shows it), made in the worker rather than later from
// its PNG on the page's thread; null where it could not be made.
import { makePngWriter } from './png-write.js';
import { crc32 } from '../formats/crc32.js';
import { THUMB_WIDTH, THUMB_QUALITY } from '../model/thumb-size.js';

// The slide image value of a PNG of width × height pixels: its bytes (a Uint8Array) or
// the engine's Blob of them, whose bytes are read here for the CRC.
export function pngImage(png, width, height) {
  const isBlob = png instanceof Blob;
  const bytes = isBlob ? new Uint8Array(new FileReaderSync().readAsArrayBuffer(png)) : png;
  return { blob: isBlob ? png : new Blob([png], { type: 'image/png' }), type: 'image/png', crc: crc32(bytes), width, height };
}

export const encodePng = makePngWriter();
export const dataUrlOf = (blob) => new FileReaderSync().readAsDataURL(blob);
export async function engineBlob(bitmap) {
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const renderer = canvas.getContext('bitmaprenderer');
  if (!renderer) throw new Error('no bitmaprenderer context');
  renderer.transferFromImageBitmap(bitmap);
  const blob = await canvas.convertToBlob({ type: 'image/png' });
  canvas.width = 0;
  canvas.height = 0;
  if (blob.type !== 'image/png' || blob.size === 0) throw new Error('the image did not encode');
  return blob;
}
export async function thumbOf(source) {
  try {
    const canvas = new OffscreenCanvas(THUMB_WIDTH, Math.max(1, Math.round((source.height * THUMB_WIDTH) / source.width)));
    const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(source, 0, 0, canvas.width, canvas.height);
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: THUMB_QUALITY });
    return blob.type === 'image/jpeg' ? dataUrlOf(blob) : null;
  } catch {
    return null;
  }
}
export async function fromBitmap(bitmap) {
  const { width, height } = bitmap;
  const thumbUrl = await thumbOf(bitmap);
  return { image: pngImage(await engineBlob(bitmap), width, height), thumbUrl };
}
export async function fromPixels(pixels, width, height) {
  const bytes = new Uint8Array(pixels);
  const image = pngImage(encodePng(bytes, width, height), width, height);
  let thumbUrl = null;
  try {
    const full = new OffscreenCanvas(width, height);
    full.getContext('2d', { willReadFrequently: true })
      .putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
    thumbUrl = await thumbOf(full);
  } catch {
    // left to be made later
  }
  return { image, thumbUrl };
}
// How this worker encodes pages, tried on two small bitmaps taken from a canvas, as
// real pages are: 'bitmap' (the engine's encoder on a bitmaprenderer canvas), else
// 'pixels' (png-write.js on pixels read from the other bitmap), else false.
export async function probe([first, second]) {
  if (typeof OffscreenCanvas !== 'function' || typeof FileReaderSync !== 'function') return false;
  try {
    await engineBlob(first);
    return 'bitmap';
  } catch {
    try {
      const canvas = new OffscreenCanvas(second.width, second.height);
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      ctx.drawImage(second, 0, 0);
      const { image } = await fromPixels(ctx.getImageData(0, 0, canvas.width, canvas.height).data.buffer,
        canvas.width, canvas.height);
      return image.blob.size > 0 && 'pixels';
    } catch {
      return false;
    }
  }
}
