// Project summaries: the few members of a Project record that the dashboard shows, kept
// apart from the records so that listing projects never reads their slides. Both back
// ends store them (the index file in the desktop host, an object store in a browser).
// Pure: no DOM, no storage.

// Ids are made by the page as "proj_" followed by a number. They also name the
// project's file, so an id read from storage must be "proj_" followed by letters,
// digits, "_" or "-" (never a dot or a slash); any other is refused.
const PROJECT_ID = /^proj_[A-Za-z0-9_-]{1,64}$/;

export function isProjectId(id) {
  return typeof id === 'string' && PROJECT_ID.test(id);
}

const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const textOrNull = (v) => (typeof v === 'string' ? v : null);

// The summary of a record. `place` orders the list: the order of first saving.
export function summaryOf(record, place) {
  return {
    id: record.id,
    title: typeof record.title === 'string' ? record.title : '',
    subtitle: typeof record.subtitle === 'string' ? record.subtitle : '',
    slideCount: Array.isArray(record.slides) ? record.slides.length : 0,
    createdAt: textOrNull(record.createdAt),
    updatedAt: textOrNull(record.updatedAt),
    thumbnail: textOrNull(record.thumbnail),
    place,
  };
}

// Reads one stored summary into the shape the dashboard draws. `problem` is set (and the
// project cannot be opened) when the entry is not a summary or its id is not one the
// page makes; such an entry still shows what it can. Null for entries that show nothing.
export function readSummary(entry, fallbackPlace) {
  if (!isPlainObject(entry)) return null;
  if (typeof entry.id !== 'string' || entry.id === '') return null;
  const count = Number.isSafeInteger(entry.slideCount) && entry.slideCount >= 0 ? entry.slideCount : 0;
  const summary = {
    id: entry.id,
    title: typeof entry.title === 'string' ? entry.title : '',
    subtitle: typeof entry.subtitle === 'string' ? entry.subtitle : '',
    slideCount: count,
    createdAt: textOrNull(entry.createdAt),
    updatedAt: textOrNull(entry.updatedAt),
    thumbnail: typeof entry.thumbnail === 'string' && entry.thumbnail.startsWith('data:image/') ? entry.thumbnail : null,
    place: Number.isFinite(entry.place) ? entry.place : fallbackPlace,
  };
  return isProjectId(entry.id) ? { summary, problem: null } : { summary, problem: 'the project id is not valid' };
}

// What the dashboard lists of stored entries: the summaries that show something, in the
// entries' order, and the problem of each that cannot be opened, by id.
export function listEntries(entries) {
  const summaries = [];
  const problems = new Map();
  entries.forEach((entry, i) => {
    const read = readSummary(entry, i);
    if (!read) return;
    summaries.push(read.summary);
    if (read.problem) problems.set(read.summary.id, read.problem);
  });
  return { summaries, problems };
}

// When a project was last saved, in ms; one without a readable time counts as the oldest.
export function savedAtMs(summary) {
  const ms = Date.parse(summary.updatedAt);
  return Number.isFinite(ms) ? ms : -Infinity;
}

// Stored entries with one entry per id. An id listed more than once has one project
// file, so its entries would show cards that all open the same record: the entry saved
// last (savedAtMs; of equal times the first listed) stays in its own place and the others are dropped, returned
// in `dropped` for the caller to keep elsewhere. Entries that show no card are left as
// they are.
export function mergeRepeatedIds(entries) {
  const kept = new Map();
  entries.forEach((entry, i) => {
    if (!readSummary(entry, i)) return;
    const held = kept.get(entry.id);
    if (held === undefined || savedAtMs(entry) > savedAtMs(entries[held])) kept.set(entry.id, i);
  });
  const merged = [];
  const dropped = [];
  entries.forEach((entry, i) => {
    const shown = readSummary(entry, i) !== null;
    (!shown || kept.get(entry.id) === i ? merged : dropped).push(entry);
  });
  return { entries: merged, dropped };
}

export function nextPlace(summaries) {
  let max = -1;
  for (const s of summaries) if (Number.isFinite(s?.place) && s.place > max) max = s.place;
  return max + 1;
}

// A save of `record` against the listed summaries: the record with its createdAt (kept
// from the listed summary, else `nowIso`) and its summary, which keeps the listed place
// or takes the next one.
export function settleSave(summaries, record, nowIso) {
  const listed = summaries.find((s) => s && s.id === record.id);
  const settled = { ...record, createdAt: listed?.createdAt ?? nowIso };
  return { record: settled, summary: summaryOf(settled, listed ? listed.place : nextPlace(summaries)) };
}

// The list with `summary` in place of the entry with its id, or appended. A new list.
export function placeSummary(list, summary) {
  const next = list.slice();
  const at = next.findIndex((s) => s && s.id === summary.id);
  if (at >= 0) next[at] = summary;
  else next.push(summary);
  return next;
}

export function withoutSummary(list, id) {
  return list.filter((s) => !(s && String(s.id) === String(id)));
}

export function byPlace(a, b) {
  return a.place - b.place;
}
