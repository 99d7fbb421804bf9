// The bytes that a slide's data URL encodes, read without building them more than once:
// base64 content is decoded straight into a buffer the caller hands out (the export
// reuses its buffers from slide to slide), and the image header alone can be read from
// the first few kilobytes. Other data URLs are fetched. Invalid content throws.

// base64 characters decoded for a header: a multiple of four, 3 KB of bytes
const HEADER_CHARS = 4096;

function base64Of(dataUrl) {
  const comma = dataUrl.indexOf(',');
  if (comma > 0 && /;base64$/i.test(dataUrl.slice(0, comma))) return dataUrl.slice(comma + 1);
  return null;
}

// Decodes base64 text into `target` (long enough for it) and returns the part written.
function decodeInto(b64, target) {
  if (typeof target.setFromBase64 === 'function') {
    const { read, written } = target.setFromBase64(b64);
    if (read !== b64.length) throw new Error('the image data did not fit its buffer');
    return target.subarray(0, written);
  }
  const bin = atob(b64);
  for (let i = 0; i < bin.length; i++) target[i] = bin.charCodeAt(i);
  return target.subarray(0, bin.length);
}

// The most bytes that base64 text of this length may decode to.
const maxDecoded = (b64) => Math.ceil(b64.length / 4) * 3;

async function fetched(dataUrl) {
  const res = await fetch(dataUrl);
  if (!res.ok) throw new Error('the image data could not be read');
  return new Uint8Array(await res.arrayBuffer());
}

// The whole content. `take(n)` gives a Uint8Array of at least n bytes to decode into.
export async function dataUrlBytes(dataUrl, take = (n) => new Uint8Array(n)) {
  const b64 = base64Of(dataUrl);
  if (b64 === null) return fetched(dataUrl);
  return decodeInto(b64, take(maxDecoded(b64)));
}

// The first bytes of the content (at least the first 3 KB where there are as many),
// enough for the header of a PNG and of most JPEGs.
export async function dataUrlHead(dataUrl) {
  const b64 = base64Of(dataUrl);
  if (b64 === null) return fetched(dataUrl);
  const head = b64.length > HEADER_CHARS ? b64.slice(0, HEADER_CHARS) : b64;
  return decodeInto(head, new Uint8Array(maxDecoded(head)));
}
