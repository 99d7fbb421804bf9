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

// Runs the whole migration of `list` (read from `text`); resolves with the summaries of
// the new index, rejects with the first failure (the original then stays as it was).
// A project file is written only when its text differs from the planned one: missing,
// cut off, damaged, or holding another version of the record (the list changed since
// the earlier run). Comparing the whole text costs a read, which is much cheaper than the
// write it spares (the host flushes every write to disk), and needs no marker of its own
// that could itself fall out of step with the files.
export async function migrateProjectList(list, text) {
  const plan = planMigration(list);
  await makeDir(RECORDS_DIR);
  await backUpOriginal(text);
  for (const { record } of plan) {
    const path = recordPath(record.id);
    const wanted = recordText(record);
    if ((await storedText(path)) !== wanted) await writeText(path, wanted);
  }
  const summaries = plan.map((p) => p.summary);
  await writeText(INDEX_FILE, indexJson(summaries));
  return summaries;
}
