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

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

const u16 = (b, i) => (b[i] << 8) | b[i + 1];
const u32 = (b, i) => ((b[i] << 24) >>> 0) + (b[i + 1] << 16) + (b[i + 2] << 8) + b[i + 3];

function pngInfo(bytes) {
  // signature, then the IHDR chunk: length, "IHDR", width, height
  if (bytes.length < 24) return { type: 'image/png', width: 0, height: 0 };
  const isHeader = bytes[12] === 0x49 && bytes[13] === 0x48 && bytes[14] === 0x44 && bytes[15] === 0x52;
  if (!isHeader) return { type: 'image/png', width: 0, height: 0 };
  return { type: 'image/png', width: u32(bytes, 16), height: u32(bytes, 20) };
}

// Start-of-frame markers of every JPEG coding (C0–CF less DHT C4, JPG C8 and DAC CC).
const isFrameMarker = (m) => m >= 0xc0 && m <= 0xcf && m !== 0xc4 && m !== 0xc8 && m !== 0xcc;

function jpegInfo(bytes) {
  let i = 2;
  while (i + 3 < bytes.length) {
    if (bytes[i] !== 0xff) break;
    const marker = bytes[i + 1];
    if (marker === 0xff) { i += 1; continue; } // fill byte
    if (marker === 0xd8 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { i += 2; continue; }
    if (marker === 0xd9 || marker === 0xda) break; // end of image or scan data before any frame
    if (isFrameMarker(marker)) {
      if (i + 8 >= bytes.length) break;
      return { type: 'image/jpeg', width: u16(bytes, i + 7), height: u16(bytes, i + 5) };
    }
    i += 2 + u16(bytes, i + 2);
  }
  return { type: 'image/jpeg', width: 0, height: 0 };
}

// The format of an image from its first bytes, with the pixel size its header states
// (0 × 0 when the header is cut short), or null for anything but PNG and JPEG, whatever
// the file's name or reported type.
export function sniffImage(bytes) {
  if (!bytes || bytes.length < 3) return null;
  if (PNG_SIGNATURE.every((b, i) => bytes[i] === b)) return pngInfo(bytes);
  if (bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return jpegInfo(bytes);
  return null;
}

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
