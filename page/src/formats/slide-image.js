// A slide's image as the course record holds it: { blob, type, crc, width, height }, a
// Blob of the image file's bytes, their MIME type, their CRC-32 (the export stores the
// Blob in its archive with it, unread) and the pixel size the header states (0 × 0 where
// it states none). Data URLs of images are read here, for the edges that keep text (the
// desktop project file, projects stored by earlier versions). Pure apart from Blob.
import { crc32 } from './crc32.js';
import { sniffImage } from './image-header.js';

const isCrc = (v) => Number.isInteger(v) && v >= 0 && v <= 0xffffffff;
const isSide = (v) => Number.isInteger(v) && v >= 0;

// True for a value of the slide image's shape.
export function isSlideImage(v) {
  return v !== null && typeof v === 'object' && typeof Blob === 'function' && v.blob instanceof Blob
    && typeof v.type === 'string' && isCrc(v.crc) && isSide(v.width) && isSide(v.height);
}

// The image of `bytes` (a Uint8Array of the whole file). The type and size come from the
// header; bytes of another format keep `type` (the type they were given as) and no size.
// `crc` is taken as given where the maker of the bytes knows it.
export function imageOfBytes(bytes, { type = '', crc } = {}) {
  const info = sniffImage(bytes);
  const kind = info ? info.type : type;
  return {
    blob: new Blob([bytes], { type: kind }),
    type: kind,
    crc: isCrc(crc) ? crc : crc32(bytes),
    width: info ? info.width : 0,
    height: info ? info.height : 0,
  };
}

const DATA_URL = /^data:([^,;]*)((?:;[^,;]*)*),/i;

function base64Bytes(text) {
  // fromBase64 skips white space itself
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
  const bin = atob(text);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  return bytes;
}

// Percent-escapes are bytes; every other character stands for itself (Latin-1).
function percentBytes(text) {
  const out = [];
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '%' && /^[0-9a-f]{2}$/i.test(text.slice(i + 1, i + 3))) {
      out.push(parseInt(text.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      out.push(text.charCodeAt(i) & 0xff);
    }
  }
  return Uint8Array.from(out);
}

// The image a data URL holds, or null when the text is not a data URL or its base64
// does not decode. `crc` is taken as given where the text was stored with it.
export function imageOfDataUrl(dataUrl, crc) {
  if (typeof dataUrl !== 'string') return null;
  const head = DATA_URL.exec(dataUrl);
  if (!head) return null;
  const body = dataUrl.slice(head[0].length);
  let bytes;
  try {
    bytes = /;base64$/i.test(head[2]) ? base64Bytes(body) : percentBytes(body);
  } catch {
    return null;
  }
  return imageOfBytes(bytes, { type: head[1].toLowerCase(), crc });
}
