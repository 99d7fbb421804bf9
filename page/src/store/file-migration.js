// Moving a projects file of the earlier form (one JSON list of whole Project records) to
// one file per project and the index. The original is first copied beside it, then the
// project files are written, and only then does the index replace the original. A
// migration cut short leaves the original list in place, and the list stays the
// authority: the next start runs the migration again, but keeps every project file an
// earlier run already wrote with the very text this run would write, so each start gets
// further than the last instead of being cut short at the same point again. Nothing is
// deleted on the way.
import { readText, writeText, fileExists, makeDir } from './app-files.js';
import { INDEX_FILE, RECORDS_DIR, recordPath, recordText, indexJson } from './index-file.js';
import { planMigration } from './migration-plan.js';

export const MIGRATION_BACKUP = 'Velmora/projects.json.bak';

// The original text beside the file. A backup already there from an earlier run is kept;
// when it holds something else, this text goes to a second, dated backup.
async function backUpOriginal(text) {
  if (await fileExists(MIGRATION_BACKUP)) {
    let earlier = null;
    try {
      earlier = await readText(MIGRATION_BACKUP);
    } catch {
      // unreadable: keep it and write a dated one
    }
    if (earlier === text) return;
    await writeText(`${INDEX_FILE}.${Date.now()}.bak`, text);
    return;
  }
  await writeText(MIGRATION_BACKUP, text);
}

// The text of a file, or null when it is missing or cannot be read (it is then written
// again, and a file that cannot be written stops the migration there).
async function storedText(path) {
  try {
    return await readText(path);
  } catch {
    return null;
  }
}

// Project files are checked and written up to this many, and up to this much text, at a
// time: the host runs the calls on its worker threads, so they overlap (about four times
// as fast as one by one), while only a few records' texts are held at once.
const AT_ONCE = 16;
const AT_ONCE_CHARS = 32 * 1024 * 1024;

// The planned project files in groups to check and write together, in list order.
function* groups(plan) {
  let group = [];
  let chars = 0;
  for (const { record } of plan) {
    const text = recordText(record);
    if (group.length > 0 && (group.length === AT_ONCE || chars + text.length > AT_ONCE_CHARS)) {
      yield group;
      group = [];
      chars = 0;
    }
    group.push({ path: recordPath(record.id), text });
    chars += text.length;
  }
  if (group.length > 0) yield group;
}

// Settles when every call has; rejects with the first failure.
async function allOf(calls) {
  const failed = (await Promise.allSettled(calls)).find((r) => r.status === 'rejected');
  if (failed) throw failed.reason;
}

// Runs the whole migration of `list` (read from `text`); resolves with the summaries of
// the new index, rejects with the first failure (the original then stays as it was).
// A project file is written only when its text differs from the planned one: missing,
// cut off, damaged, or holding another version of the record (the list changed since
// the earlier run). Comparing the whole text costs a read, which is cheaper than the
// write it spares (the host flushes every write to disk), and needs no marker of its own
// that could itself fall out of step with the files.
export async function migrateProjectList(list, text) {
  const plan = planMigration(list);
  console.info(`Moving ${plan.length} projects from the earlier projects file into one file each`);
  await makeDir(RECORDS_DIR);
  await backUpOriginal(text);
  let kept = 0;
  for (const files of groups(plan)) {
    const stored = await Promise.all(files.map((f) => storedText(f.path)));
    const stale = files.filter((f, i) => stored[i] !== f.text);
    kept += files.length - stale.length;
    await allOf(stale.map((f) => writeText(f.path, f.text)));
  }
  const summaries = plan.map((p) => p.summary);
  await writeText(INDEX_FILE, indexJson(summaries));
  console.info(`Moved ${plan.length} projects into one file each (${kept} kept as an earlier, interrupted move wrote them)`);
  return summaries;
}
