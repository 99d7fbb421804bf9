// UTF-8 bytes of a text given in pieces, written straight into one buffer: the player page
// is mostly image data, and joining it into one string and encoding that would hold the
// page three times over. Pure: no DOM.
const ASCII = /^[\x00-\x7f]*$/;

export function utf8Join(pieces) {
  const encoder = new TextEncoder();
  // ASCII pieces (the base64 image data) take one byte per unit; others are encoded now
  const parts = pieces.map((p) => (ASCII.test(p) ? p : encoder.encode(p)));
  const size = parts.reduce((n, p) => n + p.length, 0);
  const out = new Uint8Array(size);
  let at = 0;
  for (const p of parts) {
    if (typeof p === 'string') at += encoder.encodeInto(p, out.subarray(at, at + p.length)).written;
    else {
      out.set(p, at);
      at += p.length;
    }
  }
  return out;
}
