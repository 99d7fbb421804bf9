// The slide images as files of the package: one distinct name per slide under slides/,
// the relative address the player loads each one from, and the pixel size read from the
// image's header (the player sizes its book frame from it). Pure: no DOM.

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

function u32(bytes, at) {
  return ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
}

function u16(bytes, at) {
  return (bytes[at] << 8) | bytes[at + 1];
}

// SOF markers carry the frame size; C4 (DHT), C8 (JPG) and CC (DAC) share the range.
const isStartOfFrame = (m) => m >= 0xc0 && m <= 0xcf && m !== 0xc4 && m !== 0xc8 && m !== 0xcc;

// [width, height] of a PNG or JPEG image from its bytes, or null when the header cannot
// be read.
export function imageSize(bytes) {
  if (!bytes || bytes.length < 24) return null;
  if (bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47) {
    const w = u32(bytes, 16);
    const h = u32(bytes, 20);
    return w > 0 && h > 0 ? [w, h] : null;
  }
  if (bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  let at = 2;
  while (at + 9 < bytes.length) {
    if (bytes[at] !== 0xff) return null;
    const marker = bytes[at + 1];
    if (marker === 0xff) { at++; continue; }
    if (marker === 0xd8 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { at += 2; continue; }
    if (isStartOfFrame(marker)) {
      const h = u16(bytes, at + 5);
      const w = u16(bytes, at + 7);
      return w > 0 && h > 0 ? [w, h] : null;
    }
    if (marker === 0xd9 || marker === 0xda) return null;
    at += 2 + u16(bytes, at + 2);
  }
  return null;
}
