// A slide-like PNG for the benchmarks: flat background, a title block and a band of noise,
// so that every seed gives a different image of a realistic size.
import { encodeRgbPng } from '../../tests/fixtures/png.mjs';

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
