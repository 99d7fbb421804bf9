// A PNG writer for rendered pages: the RGBA pixels that getImageData gives become an
// 8-bit PNG of the very same pixels (RGB where every pixel is opaque, as drawn pages
// are; RGBA otherwise), deflated by the engine's own CompressionStream. The rows go
// unfiltered: on drawn pages (flat colour and text) that deflates smallest and costs
// nothing to make.
//
// Self-contained: the PNG workers are started from this function's source text, so it
// refers to nothing outside itself.
export function makePngWriter() {
  const CRC_TABLE = new Int32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    CRC_TABLE[n] = c;
  }
  const crc32 = (bytes, from, to) => {
    let c = -1;
    for (let i = from; i < to; i++) c = (c >>> 8) ^ CRC_TABLE[(c ^ bytes[i]) & 0xff];
    return ~c;
  };
  const put32 = (bytes, at, value) => {
    bytes[at] = value >>> 24;
    bytes[at + 1] = value >>> 16;
    bytes[at + 2] = value >>> 8;
    bytes[at + 3] = value;
  };
  // length, type, data, CRC of type and data
  const chunk = (type, data) => {
    const out = new Uint8Array(12 + data.length);
    put32(out, 0, data.length);
    for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    put32(out, 8 + data.length, crc32(out, 4, 8 + data.length));
    return out;
  };
  const isOpaque = (rgba) => {
    for (let i = 3; i < rgba.length; i += 4) if (rgba[i] !== 255) return false;
    return true;
  };
  // Rows with their filter byte (0, none) before each.
  const rows = (rgba, width, height, channels) => {
    const stride = width * channels + 1;
    const out = new Uint8Array(stride * height);
    if (channels === 4) {
      for (let y = 0; y < height; y++) out.set(rgba.subarray(y * width * 4, (y + 1) * width * 4), y * stride + 1);
      return out;
    }
    for (let y = 0; y < height; y++) {
      let from = y * width * 4;
      let to = y * stride + 1;
      for (let x = 0; x < width; x++, from += 4, to += 3) {
        out[to] = rgba[from];
        out[to + 1] = rgba[from + 1];
        out[to + 2] = rgba[from + 2];
      }
    }
    return out;
  };
  const deflate = async (bytes) => {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  };
  const SIGNATURE = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

  // A Blob of type image/png holding `rgba` (width * height * 4 bytes, straight alpha).
  return async function encodePng(rgba, width, height) {
    if (!(width > 0 && height > 0) || rgba.length !== width * height * 4) {
      throw new Error(`no pixels for a ${width} x ${height} image`);
    }
    const channels = isOpaque(rgba) ? 3 : 4;
    const header = new Uint8Array(13);
    put32(header, 0, width);
    put32(header, 4, height);
    header[8] = 8; // bits per sample
    header[9] = channels === 3 ? 2 : 6; // colour type: RGB or RGBA
    const data = await deflate(rows(rgba, width, height, channels));
    return new Blob([SIGNATURE, chunk('IHDR', header), chunk('IDAT', data), chunk('IEND', new Uint8Array(0))],
      { type: 'image/png' });
  };
}
