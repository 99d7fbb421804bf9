// A PNG writer made for drawn pages: the RGBA pixels that getImageData gives become an
// 8-bit PNG of the very same pixels (RGB where every pixel is opaque, as drawn pages
// are; RGBA otherwise). Fast rather than small: each row after the first is stored as
// its difference from the row above (the "Up" filter), which turns blank areas and
// anything repeated from row to row into runs of zeros; the deflate stream codes runs of
// a repeated byte as copies at distance 1 and everything else as literals, all in one
// block of the fixed Huffman code. On a 1920 x 1080 page of text and flat shapes that
// takes about 16 ms in WebKit, against about 80 ms for WebKit's canvas encoder, and
// the file is about twice as large (140 kB against 75 kB).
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

  // The fixed Huffman code, its bits reversed as the stream is written least
  // significant bit first.
  const reverse = (code, length) => {
    let out = 0;
    for (let i = 0; i < length; i++) out |= ((code >>> i) & 1) << (length - 1 - i);
    return out;
  };
  const fixedCode = (symbol) => {
    if (symbol < 144) return [reverse(0x30 + symbol, 8), 8];
    if (symbol < 256) return [reverse(0x190 + symbol - 144, 9), 9];
    if (symbol < 280) return [reverse(symbol - 256, 7), 7];
    return [reverse(0xc0 + symbol - 280, 8), 8];
  };
  const LITERAL_BITS = new Int32Array(256);
  const LITERAL_LENGTH = new Uint8Array(256);
  for (let v = 0; v < 256; v++) [LITERAL_BITS[v], LITERAL_LENGTH[v]] = fixedCode(v);
  const [END_BITS, END_LENGTH] = fixedCode(256);
  // A copy of `len` bytes (3..258) from distance 1: length symbol, its extra bits and the
  // five bits of distance code 0, as one group of bits.
  const LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115,
    131, 163, 195, 227, 258];
  const LENGTH_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
  const MAX_COPY = 258;
  const COPY_BITS = new Int32Array(259);
  const COPY_LENGTH = new Uint8Array(259);
  for (let s = 0; s < LENGTH_BASE.length; s++) {
    const last = s + 1 < LENGTH_BASE.length ? LENGTH_BASE[s + 1] - 1 : MAX_COPY;
    const [code, length] = fixedCode(257 + s);
    for (let len = LENGTH_BASE[s]; len <= last; len++) {
      COPY_BITS[len] = code | ((len - LENGTH_BASE[s]) << length);
      COPY_LENGTH[len] = length + LENGTH_EXTRA[s] + 5;
    }
  }

  const isOpaque = (rgba) => {
    for (let i = 3; i < rgba.length; i += 4) if (rgba[i] !== 255) return false;
    return true;
  };

  // The zlib stream of the image's rows, each with its filter byte before it: 0 (none)
  // for the first row, 2 (up) after. The rows are filtered and coded one at a time; a
  // row equal to the one above is all zeros and is coded without being made.
  const deflateRows = (rgba, width, height, channels) => {
    const rowBytes = width * channels;
    // at most 9 bits a byte, plus header, block end and check value
    const out = new Uint8Array(Math.ceil(((rowBytes + 1) * height * 9) / 8) + 16);
    out[0] = 0x78;
    out[1] = 0x01;
    let at = 2;
    let bits = 0b011; // BFINAL 1, BTYPE 01 (fixed code)
    let count = 3;
    let last = -1; // the byte written last, which a copy at distance 1 repeats
    let a = 1; // Adler-32 sums
    let b = 0;
    const flush = () => {
      while (count >= 8) {
        out[at++] = bits & 0xff;
        bits >>>= 8;
        count -= 8;
      }
    };
    const literal = (byte) => {
      bits |= LITERAL_BITS[byte] << count;
      count += LITERAL_LENGTH[byte];
      flush();
      a += byte;
      b += a;
      last = byte;
    };
    // `length` more bytes equal to `last`: copies of at most MAX_COPY bytes, never
    // leaving a tail shorter than a copy may be, which goes as literals
    const repeat = (length) => {
      b += length * a + (last * length * (length + 1)) / 2;
      a += last * length;
      while (length >= 3) {
        let len = length > MAX_COPY ? MAX_COPY : length;
        if (length - len > 0 && length - len < 3) len -= 3;
        bits |= COPY_BITS[len] << count;
        count += COPY_LENGTH[len];
        flush();
        length -= len;
      }
      for (; length > 0; length--) {
        bits |= LITERAL_BITS[last] << count;
        count += LITERAL_LENGTH[last];
        flush();
      }
    };
    const settle = () => {
      a %= 65521;
      b %= 65521;
    };
    const words = rgba.byteOffset % 4 === 0
      ? new Uint32Array(rgba.buffer, rgba.byteOffset, width * height)
      : new Uint32Array(rgba.slice().buffer);
    const row = new Uint8Array(rowBytes);
    for (let y = 0; y < height; y++) {
      const first = y * width;
      let same = y > 0;
      for (let x = 0; same && x < width; x++) same = words[first + x] === words[first - width + x];
      literal(y === 0 ? 0 : 2);
      if (same) {
        literal(0);
        repeat(rowBytes - 1);
        settle();
        continue;
      }
      const above = y === 0 ? 0 : width * 4;
      for (let x = 0, from = first * 4, to = 0; x < width; x++, from += 4) {
        for (let c = 0; c < channels; c++, to++) {
          row[to] = y === 0 ? rgba[from + c] : (rgba[from + c] - rgba[from + c - above]) & 0xff;
        }
      }
      for (let i = 0; i < rowBytes;) {
        const byte = row[i];
        if (byte === last) {
          let j = i + 1;
          while (j < rowBytes && row[j] === byte) j++;
          repeat(j - i);
          i = j;
        } else {
          literal(byte);
          i += 1;
        }
      }
      settle();
    }
    bits |= END_BITS << count;
    count += END_LENGTH;
    while (count > 0) {
      out[at++] = bits & 0xff;
      bits >>>= 8;
      count -= 8;
    }
    put32(out, at, ((b << 16) | a) >>> 0);
    return out.subarray(0, at + 4);
  };

  const chunk = (type, data) => {
    const out = new Uint8Array(12 + data.length);
    put32(out, 0, data.length);
    for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    put32(out, 8 + data.length, crc32(out, 4, 8 + data.length));
    return out;
  };
  const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

  // The bytes of a PNG file holding `rgba` (width * height * 4 bytes, straight alpha).
  return function encodePng(rgba, width, height) {
    if (!(width > 0 && height > 0) || rgba.length !== width * height * 4) {
      throw new Error(`no pixels for a ${width} x ${height} image`);
    }
    const channels = isOpaque(rgba) ? 3 : 4;
    const header = new Uint8Array(13);
    put32(header, 0, width);
    put32(header, 4, height);
    header[8] = 8; // bits per sample
    header[9] = channels === 3 ? 2 : 6; // colour type: RGB or RGBA
    const parts = [chunk('IHDR', header), chunk('IDAT', deflateRows(rgba, width, height, channels)),
      chunk('IEND', new Uint8Array(0))];
    const file = new Uint8Array(SIGNATURE.length + parts.reduce((sum, p) => sum + p.length, 0));
    file.set(SIGNATURE, 0);
    let at = SIGNATURE.length;
    for (const p of parts) {
      file.set(p, at);
      at += p.length;
    }
    return file;
  };
}
