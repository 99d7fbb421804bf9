// Draws the Velmora icon and writes every icon file the build and the
// package use: 32x32.png, 128x128.png, 128x128@2x.png, icon.icns, icon.ico.
// No dependencies: shapes are drawn from signed distances, PNG is written
// with node:zlib, ICO and ICNS wrap PNG images.
//
//   node icons/make-icons.mjs        (rewrites the files next to this script)
import { deflateSync } from 'node:zlib';
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

const mix = (a, b, t) => a.map((v, i) => v + (b[i] - v) * t);
const clamp01 = (v) => Math.min(1, Math.max(0, v));

function roundedRect(x, y, cx, cy, halfW, halfH, r) {
  const qx = Math.abs(x - cx) - halfW + r;
  const qy = Math.abs(y - cy) - halfH + r;
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
}

function segment(x, y, ax, ay, bx, by, r) {
  const px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const h = clamp01((px * dx + py * dy) / (dx * dx + dy * dy));
  return Math.hypot(px - dx * h, py - dy * h) - r;
}

// The artwork in unit coordinates: a rounded square with an indigo-to-teal
// gradient, a white "V" drawn like an open book, and an amber hotspot dot.
function shade(u, v, pixel) {
  const cover = (d) => clamp01(0.5 - d / pixel);
  let rgb = [0, 0, 0];
  let alpha = 0;
  const over = (color, a) => {
    const outA = a + alpha * (1 - a);
    if (outA > 0) rgb = rgb.map((c, i) => (color[i] * a + c * alpha * (1 - a)) / outA);
    alpha = outA;
  };
  const bg = cover(roundedRect(u, v, 0.5, 0.5, 0.44, 0.44, 0.2));
  if (bg > 0) {
    const t = clamp01((u + v) / 2);
    const base = mix([59, 42, 143], [20, 163, 168], t);
    const light = 1 + 0.12 * (1 - v);  // a faint sheen towards the top
    over(base.map((c) => Math.min(255, c * light)), bg);
  }
  const book = Math.min(segment(u, v, 0.29, 0.38, 0.5, 0.73, 0.062),
                        segment(u, v, 0.71, 0.38, 0.5, 0.73, 0.062));
  over([255, 255, 255], cover(book) * bg);
  over([255, 181, 71], cover(Math.hypot(u - 0.5, v - 0.3) - 0.078) * bg);
  return [...rgb, alpha * 255];
}

function render(size) {
  const samples = 4;
  const rgba = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      let acc = [0, 0, 0, 0];
      for (let sy = 0; sy < samples; sy++) {
        for (let sx = 0; sx < samples; sx++) {
          const u = (x + (sx + 0.5) / samples) / size;
          const v = (y + (sy + 0.5) / samples) / size;
          const [r, g, b, a] = shade(u, v, 1 / size);
          acc = [acc[0] + r * a, acc[1] + g * a, acc[2] + b * a, acc[3] + a];
        }
      }
      const n = samples * samples;
      const a = acc[3] / n;
      const o = (y * size + x) * 4;
      rgba[o] = a ? Math.round(acc[0] / acc[3]) : 0;
      rgba[o + 1] = a ? Math.round(acc[1] / acc[3]) : 0;
      rgba[o + 2] = a ? Math.round(acc[2] / acc[3]) : 0;
      rgba[o + 3] = Math.round(a);
    }
  }
  return rgba;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function png(size) {
  const rgba = render(size);
  const raw = Buffer.alloc((size * 4 + 1) * size);
  for (let y = 0; y < size; y++) rgba.copy(raw, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);  // 8-bit RGBA, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// ICO with PNG-compressed images (read by Windows Vista and later).
function ico(images) {
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach(({ size, data }, i) => {
    const e = 6 + 16 * i;
    header.writeUInt8(size >= 256 ? 0 : size, e);
    header.writeUInt8(size >= 256 ? 0 : size, e + 1);
    header.writeUInt16LE(1, e + 4);    // colour planes
    header.writeUInt16LE(32, e + 6);   // bits per pixel
    header.writeUInt32LE(data.length, e + 8);
    header.writeUInt32LE(offset, e + 12);
    offset += data.length;
  });
  return Buffer.concat([header, ...images.map((i) => i.data)]);
}

// ICNS with PNG entries.
function icns(entries) {
  const parts = entries.map(({ type, data }) => {
    const head = Buffer.alloc(8);
    head.write(type, 0, 'ascii');
    head.writeUInt32BE(data.length + 8, 4);
    return Buffer.concat([head, data]);
  });
  const head = Buffer.alloc(8);
  head.write('icns', 0, 'ascii');
  head.writeUInt32BE(8 + parts.reduce((n, p) => n + p.length, 0), 4);
  return Buffer.concat([head, ...parts]);
}

const images = new Map();
const image = (size) => {
  if (!images.has(size)) images.set(size, png(size));
  return images.get(size);
};

writeFileSync(join(here, '32x32.png'), image(32));
writeFileSync(join(here, '128x128.png'), image(128));
writeFileSync(join(here, '128x128@2x.png'), image(256));
writeFileSync(join(here, 'icon.ico'), ico([16, 24, 32, 48, 64, 128, 256].map((size) => ({ size, data: image(size) }))));
writeFileSync(join(here, 'icon.icns'), icns([
  { type: 'ic11', data: image(32) },   // 16x16@2x
  { type: 'ic12', data: image(64) },   // 32x32@2x
  { type: 'ic07', data: image(128) },
  { type: 'ic13', data: image(256) },  // 128x128@2x
  { type: 'ic08', data: image(256) },
  { type: 'ic14', data: image(512) },  // 256x256@2x
  { type: 'ic09', data: image(512) },
]));
