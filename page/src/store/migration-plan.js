// The records of a project list of the earlier form (one JSON list of whole Project
// records) as they are stored after moving them to the current layouts, in both back
// ends. Pure.
import { isProjectId, summaryOf } from './summary.js';

const isRecordLike = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// A new id for a record whose own cannot be used: from its creation time, the same at
// every run over the same list, and clear of every id the list uses.
function freshId(record, used) {
  let n = Math.floor(Date.parse(record.createdAt));
  if (!Number.isFinite(n) || n < 0) n = 0;
  while (used.has(`proj_${n}`)) n += 1;
  return `proj_${n}`;
}

// The records as they will be stored and their summaries, in list order. Entries
// that are not records carry no project (the backup keeps them); a record whose id is
// missing, not in the page's shape, or taken by an earlier record gets a new id.
export function planMigration(list) {
  const used = new Set(list.filter(isRecordLike).map((r) => r.id).filter(isProjectId));
  const taken = new Set();
  const plan = [];
  for (const rec of list) {
    if (!isRecordLike(rec)) continue;
    let id = rec.id;
    if (!isProjectId(id) || taken.has(id)) {
      id = freshId(rec, used);
      used.add(id);
    }
    taken.add(id);
    const record = 'id' in rec ? { ...rec, id } : { id, ...rec };
    plan.push({ record, summary: summaryOf(record, plan.length) });
  }
  return plan;
}

