// Small stored projects for the store, dashboard and preview tests: solid-colour PNG
// slides made here, and Project records in their stored form.
import { deflateSync } from 'node:zlib';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

// A width × height PNG of one colour, as a data URL.
export function pngDataUrl(width, height, [r, g, b] = [200, 80, 40]) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 2; // RGB
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x++) row.set([r, g, b], 1 + x * 3);
  const raw = Buffer.concat(Array.from({ length: height }, () => row));
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0)),
  ]);
  return 'data:image/png;base64,' + png.toString('base64');
}

export function hotspot(fields = {}) {
  return {
    x: 50, y: 50, label: '', type: 'video', videoType: 'youtube', videoSrc: '', videoTitle: '',
    textContent: '', question: '', answerType: 'single',
    options: [{ text: '', correct: false }, { text: '', correct: false }],
    feedbackCorrect: '', feedbackIncorrect: '', ...fields,
  };
}

// A stored Project record with `slideCount` slides s1..sN (or the ids given).
export function project({
  id = 'proj_1000', title = 'Course', subtitle = '', slideIds = null, slideCount = 3,
  hotspots = {}, selectedAnimation = 'curl', createdAt = '2025-01-01T10:00:00.000Z',
  updatedAt = '2025-01-01T10:00:00.000Z', thumbnail = null, hasMp4Warning = false, size = [160, 90],
} = {}) {
  const ids = slideIds || Array.from({ length: slideCount }, (_, i) => `s${i + 1}`);
  const slides = ids.map((sid, i) => ({
    id: sid, name: `page_${i + 1}.png`, dataUrl: pngDataUrl(size[0], size[1], [40 * i % 255, 120, 200]),
  }));
  const hs = Object.fromEntries(ids.map((sid) => [sid, hotspots[sid] || []]));
  const transcripts = Object.fromEntries(ids.map((sid, i) => [sid, `text ${i + 1}`]));
  return {
    id, title, subtitle, slides, hotspots: hs, transcripts, selectedAnimation, createdAt, updatedAt,
    thumbnail, hasMp4Warning,
  };
}

export const storageWith = (...projects) => ({ velmora_projects: JSON.stringify(projects) });

export const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('velmora_projects') || 'null'));
