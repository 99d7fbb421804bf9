// Moving a projects file of the earlier form (one JSON list of whole Project records) to
// one file per project and the index. The original is first copied beside it, then the
// project files are written, and only then does the index replace the original. A
// migration cut short leaves the original list in place, so the next start runs it again
// from the beginning over whatever it had written; nothing is deleted on the way.
import { readText, writeText, fileExists, makeDir } from './app-files.js';
import { INDEX_FILE, RECORDS_DIR, recordPath, indexJson } from './index-file.js';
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

// Runs the whole migration of `list` (read from `text`); resolves with the summaries of
// the new index, rejects with the first failure (the original then stays as it was).
export async function migrateProjectList(list, text) {
  const plan = planMigration(list);
  await makeDir(RECORDS_DIR);
  await backUpOriginal(text);
  for (const { record } of plan) await writeText(recordPath(record.id), JSON.stringify(record));
  const summaries = plan.map((p) => p.summary);
  await writeText(INDEX_FILE, indexJson(summaries));
  return summaries;
}
