// The Project record and the saved-projects list: building a record from the open
// course, placing it in the list, and reading a stored list. Pure: no DOM.

import { normaliseExportSettings } from '../export/settings.js';

// A full, independent copy of plain JSON data (maps of hotspots and transcripts).
export function deepCopy(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

// True when some hotspot of some slide names a chosen MP4 file, whatever its type now.
export function hasMp4Hotspot(hotspots) {
  for (const list of Object.values(hotspots || {})) {
    if (!Array.isArray(list)) continue;
    for (const h of list) {
      if (h && h.videoType === 'mp4' && typeof h.videoSrc === 'string' && h.videoSrc !== '') return true;
    }
  }
  return false;
}

export function newProjectId(nowMs) {
  return `proj_${nowMs}`;
}

// The Project record of a save, members in their stored order. `createdAt` is left
// empty here; placeRecord sets it from the list. `exportSettings` never holds the xAPI
// auth key.
export function buildProjectRecord({
  id, title, subtitle, slides, hotspots, transcripts, selectedAnimation, updatedAt, thumbnail,
  hasMp4Warning, exportSettings,
}) {
  return {
    id,
    title: title || 'Untitled',
    subtitle: subtitle || '',
    slides: (slides || []).map((s) => (typeof s.thumbUrl === 'string'
      ? { id: s.id, name: s.name, dataUrl: s.dataUrl, thumbUrl: s.thumbUrl }
      : { id: s.id, name: s.name, dataUrl: s.dataUrl })),
    hotspots: deepCopy(hotspots || {}),
    transcripts: deepCopy(transcripts || {}),
    selectedAnimation,
    createdAt: null,
    updatedAt,
    thumbnail: thumbnail ?? null,
    hasMp4Warning: Boolean(hasMp4Warning),
    exportSettings: normaliseExportSettings(exportSettings),
  };
}

// Puts a record into the list: a record with the same id is replaced in place and its
// createdAt carried over; a new one is appended with createdAt = nowIso. Returns a new list.
export function placeRecord(list, record, nowIso) {
  const next = list.slice();
  const at = next.findIndex((p) => p && p.id === record.id);
  if (at >= 0) {
    next[at] = { ...record, createdAt: next[at].createdAt ?? nowIso };
  } else {
    next.push({ ...record, createdAt: nowIso });
  }
  return next;
}

export function withoutProject(list, id) {
  return list.filter((p) => !(p && String(p.id) === String(id)));
}

// Reads stored list text. `ok` is false when the text is not a JSON array; the list is
// then empty.
export function parseProjectList(text) {
  try {
    const list = JSON.parse(text);
    if (Array.isArray(list)) return { ok: true, list };
  } catch {
    // not JSON
  }
  return { ok: false, list: [] };
}

// The JSON text of a list, the same as JSON.stringify(list). Records are never changed
// once built or read (saving replaces a record by a new one), so the text of each
// record is kept and only new records are serialised: saving one project of many does
// not re-encode the images of all the others.
const recordText = new WeakMap();

export function listJson(list) {
  const parts = list.map((rec) => {
    if (rec === null || typeof rec !== 'object') return JSON.stringify(rec) ?? 'null';
    let text = recordText.get(rec);
    if (text === undefined) {
      text = JSON.stringify(rec);
      recordText.set(rec, text);
    }
    return text;
  });
  return `[${parts.join(',')}]`;
}
