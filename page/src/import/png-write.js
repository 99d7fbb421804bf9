// A PNG writer made for drawn pages: the RGBA pixels that getImageData gives become an
// 8-bit PNG of the very same pixels (RGB where every pixel is opaque, as drawn pages
// are; RGBA otherwise).
// Each row after the first (Sub) is filtered Sub, Up or Paeth, whichever leaves bytes
// nearest zero, as libpng chooses. Pages are mostly rows equal to the one above (Up,
// all zeros) and pixels equal to their neighbours (zeros whatever the filter); both are
// found by comparing whole pixels and cost next to nothing. The deflate stream codes runs of a repeated byte as copies
// at distance 1 and everything else as literals, in blocks of a Huffman code made for
// each block's own counts (a block every 8K tokens or so).
// Measured in WebKit (bench/png-write.mjs) on 1920 x 1080 slide pages of text and
// shapes: 8 to 10 ms a page for 82 kB, where the earlier writer (Up filter alone, one
// block of the fixed code) took 8 to 9 ms for 144 kB and WebKit's own encoder makes
// 76 kB; on a page covered by a picture, 72 to 88 ms for 1.3 MB (earlier: 58 ms for
// 3.3 MB). Searching for copies at other distances, as zlib does, makes pages of text
// about a fifth smaller again; it is left out for the time it would take.
import { crc32 } from '../formats/crc32.js';

export function makePngWriter() {
  const put32 = (bytes, at, value) => {
    bytes[at] = value >>> 24;
    bytes[at + 1] = value >>> 16;
    bytes[at + 2] = value >>> 8;
    bytes[at + 3] = value;
  };

  // Copy lengths 3..258: the symbol of each (257..285) and the value of its extra bits.
  const LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115,
    131, 163, 195, 227, 258];
  const LENGTH_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
  const MAX_COPY = 258;
  const COPY_SYMBOL = new Uint16Array(MAX_COPY + 1);
  const COPY_EXTRA = new Uint8Array(MAX_COPY + 1);
  for (let s = 0; s < LENGTH_BASE.length; s++) {
    const last = s + 1 < LENGTH_BASE.length ? LENGTH_BASE[s + 1] - 1 : MAX_COPY;
    for (let len = LENGTH_BASE[s]; len <= last; len++) {
      COPY_SYMBOL[len] = 257 + s;
      COPY_EXTRA[len] = len - LENGTH_BASE[s];
    }
  }
  const LITERAL_SYMBOLS = 286;
  const END = 256;
  const MAX_BITS = 15;
  const MAX_LENGTH_BITS = 7; // of the code that codes the code lengths
  const LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

  // Lengths of a Huffman code for the symbols counted in `counts`, none longer than
  // `limit`. Built as an optimal code, then any code too long is cut to `limit` and
  // codes are lengthened one at a time from the longest one below it until the code
  // fits again; the most frequent symbols get the shortest codes. A lone symbol gets a
  // partner, as a code of one symbol is not complete.
  const huffmanLengths = (counts, limit) => {
    const lengths = new Uint8Array(counts.length);
    const used = [];
    for (let s = 0; s < counts.length; s++) if (counts[s] > 0) used.push(s);
    if (used.length < 2) {
      lengths[used.length && used[0] === 0 ? 1 : 0] = 1;
      if (used.length) lengths[used[0]] = 1;
      return lengths;
    }
    used.sort((p, q) => counts[p] - counts[q] || p - q);
    // leaves in order of weight, then the merged nodes in the order made: both queues
    // stay sorted, so the two lightest nodes are at their heads
    const m = used.length;
    const weight = new Float64Array(2 * m - 1);
    const parent = new Int32Array(2 * m - 1);
    for (let i = 0; i < m; i++) weight[i] = counts[used[i]];
    let leaf = 0;
    let node = m;
    let made = m;
    const lightest = () => (leaf < m && (node >= made || weight[leaf] <= weight[node]) ? leaf++ : node++);
    for (; made < 2 * m - 1; made++) {
      const a = lightest();
      const b = lightest();
      weight[made] = weight[a] + weight[b];
      parent[a] = made;
      parent[b] = made;
    }
    const depth = new Int32Array(2 * m - 1);
    const perLength = new Int32Array(limit + 1);
    for (let i = 2 * m - 3; i >= 0; i--) {
      depth[i] = depth[parent[i]] + 1;
      if (i < m) perLength[Math.min(depth[i], limit)] += 1;
    }
    let kraft = 0;
    for (let l = 1; l <= limit; l++) kraft += perLength[l] << (limit - l);
    for (; kraft > 1 << limit; kraft--) {
      perLength[limit] -= 1;
      for (let l = limit - 1; l > 0; l--) {
        if (perLength[l] > 0) {
          perLength[l] -= 1;
          perLength[l + 1] += 2;
          break;
        }
      }
    }
    for (let l = 1, i = m - 1; l <= limit; l++) {
      for (let k = perLength[l]; k > 0; k--) lengths[used[i--]] = l;
    }
    return lengths;
  };
  // The canonical codes of those lengths, bits reversed as the stream is written least
  // significant bit first.
  const huffmanCodes = (lengths) => {
    const perLength = new Int32Array(MAX_BITS + 1);
    for (const l of lengths) perLength[l] += 1;
    perLength[0] = 0;
    const next = new Int32Array(MAX_BITS + 1);
    for (let l = 1, code = 0; l <= MAX_BITS; l++) {
      code = (code + perLength[l - 1]) << 1;
      next[l] = code;
    }
    const codes = new Int32Array(lengths.length);
    for (let s = 0; s < lengths.length; s++) {
      const l = lengths[s];
      if (l === 0) continue;
      const code = next[l]++;
      let reversed = 0;
      for (let i = 0; i < l; i++) reversed |= ((code >>> i) & 1) << (l - 1 - i);
      codes[s] = reversed;
    }
    return codes;
  };

  const isOpaque = (rgba) => {
    for (let i = 3; i < rgba.length; i += 4) if (rgba[i] !== 255) return false;
    return true;
  };

  // The tokens of a block are gathered before it is written: literal bytes (0..255) and
  // copies from distance 1, as 256 + their length. Blocks end at the first row end
  // after BLOCK_TOKENS tokens: smaller blocks follow the page's parts more closely
  // (text, pictures, blank space), larger ones spend less on code tables.
  const BLOCK_TOKENS = 8192;
  const ADLER = 65521;

  // The array files are put together in, kept from one image to the next as growing it
  // (a picture makes a file of megabytes) costs more than writing it.
  let scratch = new Uint8Array(0);

  // The zlib stream of the image's rows, each with its filter byte before it, written
  // into the scratch array from `start` on, leaving `room` bytes after it. Returns
  // where it ends.
  const deflateRows = (rgba, width, height, channels, start, room) => {
    const rowBytes = width * channels;
    if (scratch.length < start + ((rowBytes * height) >>> 4) + 1024) {
      scratch = new Uint8Array(start + ((rowBytes * height) >>> 4) + 1024);
    }
    let out = scratch;
    out[start] = 0x78;
    out[start + 1] = 0x01;
    let at = start + 2;
    let bits = 0;
    let count = 0;
    const put = (value, length) => {
      bits |= value << count;
      count += length;
      while (count >= 8) {
        out[at++] = bits;
        bits >>>= 8;
        count -= 8;
      }
    };
    const ensure = (bytes) => {
      if (at + bytes <= out.length) return;
      const bigger = new Uint8Array(Math.max(at + bytes, out.length * 2));
      bigger.set(out.subarray(0, at));
      out = bigger;
      scratch = bigger;
    };

    const tokens = new Uint16Array(BLOCK_TOKENS + rowBytes + 1);
    let tokenCount = 0;
    const counts = new Int32Array(LITERAL_SYMBOLS);
    let last = -1; // the byte coded last, which a copy at distance 1 repeats
    let a = 1; // Adler-32 sums
    let b = 0;
    // `length` more bytes equal to `last`: copies of at most MAX_COPY bytes, never
    // leaving a tail shorter than a copy may be, which goes as literals
    const repeat = (length) => {
      b += length * a + (last * length * (length + 1)) / 2;
      a += last * length;
      while (length >= 3) {
        let len = length > MAX_COPY ? MAX_COPY : length;
        if (length - len > 0 && length - len < 3) len -= 3;
        tokens[tokenCount++] = 256 + len;
        counts[COPY_SYMBOL[len]] += 1;
        length -= len;
      }
      for (; length > 0; length--) {
        tokens[tokenCount++] = last;
        counts[last] += 1;
      }
    };
    // A filtered row, its filter byte first. The state lives in locals here, where
    // pictures make a token of nearly every byte.
    const codeRow = (row) => {
      let n = tokenCount;
      let sa = a;
      let sb = b;
      let prior = last;
      for (let i = 0; i <= rowBytes;) {
        const byte = row[i];
        if (byte !== prior) {
          tokens[n++] = byte;
          counts[byte] += 1;
          sa += byte;
          sb += sa;
          prior = byte;
          i += 1;
          continue;
        }
        let j = i + 1;
        while (j <= rowBytes && row[j] === byte) j++;
        tokenCount = n;
        a = sa;
        b = sb;
        last = prior;
        repeat(j - i);
        n = tokenCount;
        sa = a;
        sb = b;
        i = j;
      }
      tokenCount = n;
      last = prior;
      a = sa % ADLER;
      b = sb % ADLER;
    };
    // A row equal to the one above: filter Up and nothing but zeros.
    const codeSameRow = () => {
      tokens[tokenCount++] = 2;
      tokens[tokenCount++] = 0;
      counts[2] += 1;
      counts[0] += 1;
      a += 2;
      b += 2 * a;
      last = 0;
      repeat(rowBytes - 1);
      a %= ADLER;
      b %= ADLER;
    };

    // One block of a dynamic Huffman code for the tokens gathered.
    const copyCodes = new Int32Array(MAX_COPY + 1);
    const copyLengths = new Uint8Array(MAX_COPY + 1);
    const writeBlock = (final) => {
      counts[END] = 1;
      const litLengths = huffmanLengths(counts, MAX_BITS);
      const litCodes = huffmanCodes(litLengths);
      // distance 1 is distance code 0; code 1 is there to make the code complete
      const distLengths = [1, 1];
      let literals = LITERAL_SYMBOLS;
      while (litLengths[literals - 1] === 0) literals--;
      // the code lengths, zeros and repeats run-length coded: symbol, extra value
      const all = [...litLengths.subarray(0, literals), ...distLengths];
      const runs = [];
      const lengthCounts = new Int32Array(19);
      for (let i = 0; i < all.length;) {
        const v = all[i];
        let run = 1;
        while (i + run < all.length && all[i + run] === v) run++;
        if (v === 0 && run >= 3) {
          const n = Math.min(run, 138);
          runs.push(n >= 11 ? 18 : 17, n >= 11 ? n - 11 : n - 3);
          i += n;
        } else if (v !== 0 && run >= 4) {
          const n = Math.min(run - 1, 6);
          runs.push(v, 0, 16, n - 3);
          i += n + 1;
        } else {
          runs.push(v, 0);
          i += 1;
        }
      }
      for (let i = 0; i < runs.length; i += 2) lengthCounts[runs[i]] += 1;
      const lengthLengths = huffmanLengths(lengthCounts, MAX_LENGTH_BITS);
      const lengthCodes = huffmanCodes(lengthLengths);
      let orderCount = 19;
      while (lengthLengths[LENGTH_ORDER[orderCount - 1]] === 0) orderCount--;

      // at most 15 + 5 + 1 bits a token, and the header
      ensure(Math.ceil(((tokenCount + 1) * 21) / 8) + 400);
      put(final ? 0b101 : 0b100, 3); // BFINAL, BTYPE 10 (dynamic code)
      put(literals - 257, 5);
      put(distLengths.length - 1, 5);
      put(orderCount - 4, 4);
      for (let i = 0; i < orderCount; i++) put(lengthLengths[LENGTH_ORDER[i]], 3);
      for (let i = 0; i < runs.length; i += 2) {
        const s = runs[i];
        put(lengthCodes[s], lengthLengths[s]);
        if (s >= 16) put(runs[i + 1], s === 16 ? 2 : s === 17 ? 3 : 7);
      }
      // a copy: its length symbol, extra bits and distance code 0 (a single 0 bit)
      for (let len = 3; len <= MAX_COPY; len++) {
        const s = COPY_SYMBOL[len];
        copyCodes[len] = litCodes[s] | (COPY_EXTRA[len] << litLengths[s]);
        copyLengths[len] = litLengths[s] + LENGTH_EXTRA[s - 257] + 1;
      }
      const bytes = out;
      let to = at;
      let acc = bits;
      let held = count;
      for (let i = 0; i < tokenCount; i++) {
        const t = tokens[i];
        if (t < 256) {
          acc |= litCodes[t] << held;
          held += litLengths[t];
        } else {
          acc |= copyCodes[t - 256] << held;
          held += copyLengths[t - 256];
        }
        while (held >= 8) {
          bytes[to++] = acc;
          acc >>>= 8;
          held -= 8;
        }
      }
      at = to;
      bits = acc;
      count = held;
      put(litCodes[END], litLengths[END]);
      tokenCount = 0;
      counts.fill(0);
    };

    const words = rgba.byteOffset % 4 === 0
      ? new Uint32Array(rgba.buffer, rgba.byteOffset, width * height)
      : new Uint32Array(rgba.slice().buffer);
    // each row filtered three ways, the filter byte first
    const sub = new Uint8Array(rowBytes + 1);
    const up = new Uint8Array(rowBytes + 1);
    const paeth = new Uint8Array(rowBytes + 1);
    for (let y = 0; y < height; y++) {
      if (tokenCount >= BLOCK_TOKENS) writeBlock(false);
      const first = y * width;
      let same = y > 0;
      for (let x = 0; same && x < width; x++) same = words[first + x] === words[first - width + x];
      if (same) {
        codeSameRow();
        continue;
      }
      if (y === 0) {
        sub[0] = 1;
        for (let x = 0, from = 0, to = 1; x < width; x++, from += 4) {
          for (let c = 0; c < channels; c++, to++) sub[to] = rgba[from + c] - (x > 0 ? rgba[from + c - 4] : 0);
        }
        codeRow(sub);
        continue;
      }
      sub.fill(0);
      up.fill(0);
      paeth.fill(0);
      let sumSub = 0;
      let sumUp = 0;
      let sumPaeth = 0;
      const rowAbove = (first - width) * 4;
      for (let x = 0, to = 1; x < width; x++, to += channels) {
        const w = words[first + x];
        // all three filters give zeros where the pixel equals its neighbours
        if (x > 0 && w === words[first + x - 1] && w === words[first - width + x]
          && w === words[first - width + x - 1]) continue;
        for (let c = 0, from = (first + x) * 4, above = rowAbove + x * 4; c < channels; c++) {
          const v = rgba[from + c];
          const left = x > 0 ? rgba[from + c - 4] : 0;
          const over = rgba[above + c];
          const corner = x > 0 ? rgba[above + c - 4] : 0;
          const p = over - corner;
          const q = left - corner;
          const pa = p < 0 ? -p : p;
          const pb = q < 0 ? -q : q;
          const pc = p + q < 0 ? -p - q : p + q;
          const guess = pa <= pb && pa <= pc ? left : pb <= pc ? over : corner;
          const s = (v - left) & 0xff;
          const u = (v - over) & 0xff;
          const t = (v - guess) & 0xff;
          sub[to + c] = s;
          up[to + c] = u;
          paeth[to + c] = t;
          sumSub += s < 128 ? s : 256 - s;
          sumUp += u < 128 ? u : 256 - u;
          sumPaeth += t < 128 ? t : 256 - t;
        }
      }
      // the filter whose bytes are nearest zero (the heuristic of libpng)
      if (sumPaeth < sumUp && sumPaeth < sumSub) {
        paeth[0] = 4;
        codeRow(paeth);
      } else if (sumUp <= sumSub) {
        up[0] = 2;
        codeRow(up);
      } else {
        sub[0] = 1;
        codeRow(sub);
      }
    }
    writeBlock(true);
    if (count > 0) put(0, 8 - count);
    ensure(4 + room);
    put32(out, at, ((b << 16) | a) >>> 0);
    return at + 4;
  };

  const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  // a chunk's length and type at `at`; its data follows and then its CRC
  const chunkHead = (bytes, at, type, length) => {
    put32(bytes, at, length);
    for (let i = 0; i < 4; i++) bytes[at + 4 + i] = type.charCodeAt(i);
  };
  const chunkEnd = (bytes, at, length) => put32(bytes, at + 8 + length, crc32(bytes.subarray(at + 4, at + 8 + length)));

  // The bytes of a PNG file holding `rgba` (width * height * 4 bytes, straight alpha).
  return function encodePng(rgba, width, height) {
    if (!(width > 0 && height > 0) || rgba.length !== width * height * 4) {
      throw new Error(`no pixels for a ${width} x ${height} image`);
    }
    const channels = isOpaque(rgba) ? 3 : 4;
    const dataAt = SIGNATURE.length + 25 + 8; // after the header chunk and the data's chunk head
    const end = deflateRows(rgba, width, height, channels, dataAt, 4 + 12);
    const out = scratch;
    out.set(SIGNATURE, 0);
    chunkHead(out, 8, 'IHDR', 13);
    put32(out, 16, width);
    put32(out, 20, height);
    out.set([8, channels === 3 ? 2 : 6, 0, 0, 0], 24); // 8 bits a sample, RGB or RGBA
    chunkEnd(out, 8, 13);
    chunkHead(out, 33, 'IDAT', end - dataAt);
    chunkEnd(out, 33, end - dataAt);
    chunkHead(out, end + 4, 'IEND', 0);
    chunkEnd(out, end + 4, 0);
    return out.slice(0, end + 16);
  };
}
