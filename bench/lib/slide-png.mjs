// A slide-like PNG for the benchmarks: flat background, a title block and a band of noise,
// so that every seed gives a different image of a realistic size.
import { encodeRgbPng, chunk } from '../../tests/fixtures/png.mjs';

export function slidePng(seed, w = 1920, h = 1080) {
  const row = 1 + w * 3;
  const raw = Buffer.alloc(row * h, 245);
  let rnd = Math.imul(seed, 2654435761) >>> 0;
  for (let y = 0; y < h; y++) {
    raw[y * row] = 0;
    for (let x = 0; x < w; x++) {
      const o = y * row + 1 + x * 3;
      if (y > 120 && y < 220 && x > 100 && x < 1400) { raw[o] = 30; raw[o + 1] = 60; raw[o + 2] = 120; }
      if (y > 300 && y < 340 && x > 100 + (seed % 5) * 60) {
        rnd = (Math.imul(rnd, 1103515245) + 12345) >>> 0;
        raw[o] = rnd >>> 24; raw[o + 1] = (rnd >>> 16) & 255; raw[o + 2] = 200;
      }
    }
  }
  return encodeRgbPng(w, h, raw, 6);
}

// n distinct slide images of a realistic size, as data URLs: a few drawn ones, each copy
// made unique by a text chunk after its header.
export function slideDataUrls(n, bases = 12) {
  const drawn = Array.from({ length: bases }, (_, i) => slidePng(i + 1, 1600, 900));
  return Array.from({ length: n }, (_, i) => {
    const png = drawn[i % bases];
    const unique = chunk('tEXt', Buffer.from(`Comment\0slide ${i}`, 'latin1'));
    return 'data:image/png;base64,' + Buffer.concat([png.subarray(0, 33), unique, png.subarray(33)]).toString('base64');
  });
}
