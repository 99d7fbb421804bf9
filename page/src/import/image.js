// JPEG and PNG files to slide images: only bytes that really decode as one of the two
// become a slide; images up to MAX_IMAGE_SIDE keep their own bytes, larger ones are
// scaled down in their own format.
import { sniffImage, tooLargeToDecode, fitSize, MAX_IMAGE_SIDE } from './image-info.js';
import { imageOfBytes } from '../formats/slide-image.js';

export const JPEG_QUALITY = 0.9;

// A file that cannot become a slide: `key` names the translated message, `values` its places.
export class ImportRefusal extends Error {
  constructor(key, values = {}) {
    super(key);
    this.name = 'ImportRefusal';
    this.key = key;
    this.values = values;
  }
}

// The bitmap drawn at `size` and encoded in `type`; null where the canvas could not be
// allocated (it then encodes nothing).
async function drawScaled(bitmap, size, type) {
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  try {
    const ctx = canvas.getContext('2d');
    if (!ctx) return null;
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(bitmap, 0, 0, size.width, size.height);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, type, JPEG_QUALITY));
    return blob && blob.type === type && blob.size > 0 ? new Uint8Array(await blob.arrayBuffer()) : null;
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
}

// Decoding holds a whole bitmap in memory (8000 × 6000 is 192 MB): one image at a time.
let decoding = Promise.resolve();
function oneAtATime(work) {
  const run = decoding.then(work, work);
  decoding = run.catch(() => {});
  return run;
}

// The slide image of one file: { image, scaled } where `image` is its value (the file's
// own bytes, or those of the scaled copy) and `scaled` gives the sizes before and after
// when it was brought down. Throws an ImportRefusal for anything else.
export function prepareImage(file) {
  return oneAtATime(async () => {
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch {
      throw new ImportRefusal('importImageUnreadable');
    }
    const info = sniffImage(bytes);
    if (!info) throw new ImportRefusal('importImageUnreadable');
    if (tooLargeToDecode(info)) {
      throw new ImportRefusal('importImageTooLarge', { width: info.width, height: info.height });
    }
    const blob = new Blob([bytes], { type: info.type });
    let bitmap;
    try {
      bitmap = await createImageBitmap(blob);
    } catch {
      throw new ImportRefusal('importImageUnreadable');
    }
    try {
      const { width, height } = bitmap;
      if (!width || !height) throw new ImportRefusal('importImageUnreadable');
      const size = fitSize(width, height, MAX_IMAGE_SIDE);
      if (size.width === width && size.height === height) return { image: imageOfBytes(bytes, { type: info.type }), scaled: null };
      const scaled = await drawScaled(bitmap, size, info.type);
      if (!scaled) throw new ImportRefusal('importImageTooLarge', { width, height });
      return { image: imageOfBytes(scaled, { type: info.type }), scaled: { width, height, newWidth: size.width, newHeight: size.height } };
    } finally {
      bitmap.close();
    }
  });
}
