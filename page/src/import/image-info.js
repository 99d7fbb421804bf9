// What the import knows about sizes before it decodes or draws anything: an image's
// format and pixel size from its first bytes, the limits of decoding and of canvases,
// and the sizes images and PDF pages are brought down to. Pure: no DOM.

// Images whose long side is larger are scaled down to this.
export const MAX_IMAGE_SIDE = 3840;
// PDF pages are drawn at this scale unless the canvas would then pass MAX_CANVAS_SIDE.
export const RENDER_SCALE = 2;
// Canvases stay well inside what every browser engine allocates (Chromium and WebKit
// refuse sides above 32767 or areas above 16384 × 16384) and below 256 MB of pixels.
export const MAX_CANVAS_SIDE = 8192;
// Images with more pixels than a canvas may hold are not decoded at all: the browser
// would refuse them, or hold gigabytes while trying.
export const MAX_DECODE_SIDE = 32767;
export const MAX_DECODE_PIXELS = 16384 * 16384;

// The format and pixel size of an image from its first bytes (formats/image-header.js).
export { sniffImage } from '../formats/image-header.js';

export function tooLargeToDecode({ width, height }) {
  return width > MAX_DECODE_SIDE || height > MAX_DECODE_SIDE || width * height > MAX_DECODE_PIXELS;
}

// The size with its long side brought down to `maxSide`, proportions kept; a size that
// already fits is returned as it is.
export function fitSize(width, height, maxSide) {
  const long = Math.max(width, height);
  if (long <= maxSide) return { width, height };
  const f = maxSide / long;
  return { width: Math.max(1, Math.round(width * f)), height: Math.max(1, Math.round(height * f)) };
}

// The scale to draw a PDF page at, given its size in points at scale 1: RENDER_SCALE, or
// less so that the canvas's long side stays within MAX_CANVAS_SIDE. Null for a page
// without area, which cannot be drawn.
export const pageScale = makePageScale(RENDER_SCALE, MAX_CANVAS_SIDE);

// pageScale for other limits.
export function makePageScale(renderScale, maxSide) {
  return (width, height) => {
    if (!(width > 0 && height > 0) || !Number.isFinite(width) || !Number.isFinite(height)) return null;
    const scale = Math.min(renderScale, maxSide / Math.max(width, height));
    if (Math.floor(width * scale) < 1 || Math.floor(height * scale) < 1) return null;
    return scale;
  };
}
