// The format and pixel size of a PNG or JPEG image read from its first bytes, without
// decoding it. Pure.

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
