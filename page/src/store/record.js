// The Project record: building one from the open course, and reading a stored list of
// the earlier form. Pure: no DOM.

import { normaliseExportSettings } from '../model/export-settings.js';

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

// The Project record of a save, members in their stored order; each slide's image is its
// value (the desktop project file writes it as text, store/slide-images.js). `createdAt` is left
// empty here; the store sets it from the listed project (settleSave). `exportSettings` never holds the xAPI
// auth key.
export function buildProjectRecord({
  id, title, subtitle, slides, hotspots, transcripts, selectedAnimation, updatedAt, thumbnail,
  hasMp4Warning, exportSettings,
}) {
  return {
    id,
    title: title || 'Untitled',
    subtitle: subtitle || '',
    slides: (slides || []).map((s) => {
      const slide = { id: s.id, name: s.name, image: s.image };
      if (s.source) slide.source = s.source;
      if (typeof s.thumbUrl === 'string') slide.thumbUrl = s.thumbUrl;
      return slide;
    }),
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
