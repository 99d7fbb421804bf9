// Small stored projects for the store, dashboard and preview tests: solid-colour PNG
// slides made here, and Project records in their stored form.
import { encodeRgbPng } from '../fixtures/png.mjs';

// A width × height PNG of one colour, as a data URL.
export function pngDataUrl(width, height, [r, g, b] = [200, 80, 40]) {
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x++) row.set([r, g, b], 1 + x * 3);
  const raw = Buffer.concat(Array.from({ length: height }, () => row));
  return 'data:image/png;base64,' + encodeRgbPng(width, height, raw).toString('base64');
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

// What the browser store holds once its writes are done: the records in list order,
// each slide with its image as a data URL.
export const stored = (page) => page.evaluate(async () => {
  await window.velmora.whenProjectsWritten();
  const db = await new Promise((resolve, reject) => {
    const request = indexedDB.open('velmora');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  try {
    if (!db.objectStoreNames.contains('records')) return [];
    const tx = db.transaction(['summaries', 'records']);
    const all = (name) => new Promise((resolve) => {
      const request = tx.objectStore(name).getAll();
      request.onsuccess = () => resolve(request.result);
    });
    const [summaries, records] = await Promise.all([all('summaries'), all('records')]);
    // slide images (values with a Blob of their bytes) are read back into data URLs
    const text = (blob) => new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.onerror = () => reject(reader.error);
      reader.readAsDataURL(blob);
    });
    for (const record of records.filter((r) => Array.isArray(r.slides))) {
      record.slides = await Promise.all((record.slides || []).map(async (slide) => {
        if (!(slide?.image?.blob instanceof Blob)) return slide;
        const { image, ...rest } = slide;
        return { ...rest, dataUrl: await text(image.blob) };
      }));
    }
    const byId = new Map(records.map((r) => [r.id, r]));
    return summaries.sort((a, b) => a.place - b.place).map((s) => byId.get(s.id) ?? { missing: s.id });
  } finally {
    db.close();
  }
});
