// The edit history of the open course: the records before each of the author's edits
// (undo) and the ones undone since (redo). Records share what they do not change, so a
// step costs little beyond the slides and images it alone holds; the history keeps the
// last LIMIT steps. Typing in one field is one step while it goes on (pauses shorter
// than TYPING_PAUSE_MS). Pure: the open course (open-course.js) keeps the history value.

export const LIMIT = 200;
export const TYPING_PAUSE_MS = 1500;

export const emptyHistory = () => ({ past: [], future: [] });

const sameKeys = (a = [], b = []) => a.length === b.length && a.every((k, i) => k === b[i]);

// The history once `before` was left by the edit `change` at time `at` (ms).
export function recorded(history, before, change, at) {
  const typing = change.kind === 'fields' && change.typed === true;
  const last = history.past[history.past.length - 1];
  if (typing && last && last.typing && sameKeys(last.keys, change.keys) && at - last.at < TYPING_PAUSE_MS) {
    // the same run of typing: the step keeps the record from before its first key
    return { past: [...history.past.slice(0, -1), { ...last, at }], future: [] };
  }
  const step = { course: before, typing, keys: change.keys, at };
  return { past: [...history.past, step].slice(-LIMIT), future: [] };
}

// The history once an edit that belongs to the last step (`next` is the record after it)
// is made: the step stays as it was, and goes when the two together changed nothing (a
// hotspot placed and its dialog cancelled).
export function joined(history, next) {
  const last = history.past[history.past.length - 1];
  if (last && changesBetween(last.course, next).length === 0) return { past: history.past.slice(0, -1), future: [] };
  return { past: history.past, future: [] };
}

// What the restored record takes over from the open one: the small images made since
// (they are derived from the slide's image) and the slide counter, which never goes back
// so that a slide id is never handed out twice.
function carried(restored, open) {
  const thumbs = new Map(open.slides.filter((s) => s.thumbUrl).map((s) => [s.id, s.thumbUrl]));
  let slides = restored.slides;
  if (thumbs.size && slides.some((s) => !s.thumbUrl && thumbs.has(s.id))) {
    slides = slides.map((s) => (!s.thumbUrl && thumbs.has(s.id) ? { ...s, thumbUrl: thumbs.get(s.id) } : s));
  }
  const counter = Math.max(restored.slideIdCounter || 0, open.slideIdCounter || 0);
  if (slides === restored.slides && counter === restored.slideIdCounter) return restored;
  return { ...restored, slides, slideIdCounter: counter };
}

// One step back: { history, course }, or null when there is nothing to undo.
export function undone(history, open) {
  const step = history.past[history.past.length - 1];
  if (!step) return null;
  return {
    history: { past: history.past.slice(0, -1), future: [...history.future, open] },
    course: carried(step.course, open),
  };
}

// One step forward again: { history, course }, or null when nothing was undone.
export function redone(history, open) {
  const next = history.future[history.future.length - 1];
  if (!next) return null;
  const step = { course: open, typing: false, keys: undefined, at: 0 };
  return {
    history: { past: [...history.past, step].slice(-LIMIT), future: history.future.slice(0, -1) },
    course: carried(next, open),
  };
}

// Two lists of the same records (a list made anew may hold them all again).
const sameItems = (a, b) => a === b || (Array.isArray(a) && Array.isArray(b) && a.length === b.length
  && a.every((item, i) => item === b[i]));

const FIELDS = ['title', 'subtitle', 'transition', 'exportSettings', 'videoFiles'];

// The changes that lead from record `a` to record `b`, as the views take them: the slide
// list's, each kept slide's hotspots', and the fields' (a slide that comes or goes brings
// or takes its hotspots and transcript with it).
export function changesBetween(a, b) {
  const out = [];
  const before = a.slides.map((s) => s.id);
  const after = b.slides.map((s) => s.id);
  const was = new Set(before);
  const kept = after.filter((id) => was.has(id));
  if (a.slides !== b.slides) {
    const is = new Set(after);
    const added = after.filter((id) => !was.has(id));
    const removed = before.filter((id) => !is.has(id));
    const keptBefore = before.filter((id) => is.has(id));
    const moved = kept.filter((id, i) => keptBefore[i] !== id);
    const change = { kind: 'slides' };
    if (added.length) change.added = added;
    if (removed.length) change.removed = removed;
    if (moved.length) change.moved = moved;
    out.push(change);
  }
  if (a.hotspots !== b.hotspots) {
    for (const id of kept) if (!sameItems(a.hotspots[id], b.hotspots[id])) out.push({ kind: 'hotspots', id });
  }
  const keys = FIELDS.filter((k) => a[k] !== b[k]);
  if (a.transcripts !== b.transcripts && kept.some((id) => a.transcripts[id] !== b.transcripts[id])) keys.push('transcripts');
  if (keys.length) out.push({ kind: 'fields', keys });
  return out;
}
