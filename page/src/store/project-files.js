// The desktop back end: one file per project and the index of summaries (see
// index-file.js), through the host's file service. Start-up reads the index only;
// opening reads one project file; a save writes the project's file and then the index;
// a deletion writes the index and then removes the project's file. Writes run one after
// another and each index written lists only projects whose files are complete (the host
// replaces a file at once), so the index never names a project that is not there. A
// project file keeps each slide's image as a data URL (`dataUrl`): the slides' image
// values are written as text here and read back by slide-images.js.
import {
  readText, writeText, readBytes, writeBytes, removeFile, makeDir, fileExists, failureText, isMissingFile,
} from './app-files.js';
import { INDEX_FILE, RECORDS_DIR, recordPath, recordText, indexJson, readIndexText } from './index-file.js';
import { migrateProjectList } from './file-migration.js';
import { planMigration } from './migration-plan.js';
import { listEntries, mergeRepeatedIds, placeSummary, withoutSummary, isProjectId } from './summary.js';
import { textForm } from './slide-images.js';

export const WRITE_FAILED = 'Failed to save projects to filesystem:';

// The index as last read or written: its entries in list order, kept as stored (an
// entry that cannot be shown is written back unchanged).
let entries = [];
// An earlier-form projects file whose migration failed at start-up: its planned records
// are served from memory, and every write first runs the migration again.
let unmigrated = null; // { list, text, plan }
// Set while an index file that could not be read, or one whose entries were merged, is
// not yet safe in a backup; it is not overwritten meanwhile. `text` is what the read
// returned, if anything.
let unsafeOriginal = null;
let tail = Promise.resolve(null);

// Copies the index beside itself, byte for byte where the host can, else as the text
// that was read. Resolves with the backup's path, or null when there was nothing to keep.
async function secureOriginal() {
  if (unsafeOriginal === null) return null;
  const path = `${INDEX_FILE}.${Date.now()}.bak`;
  try {
    await writeBytes(path, await readBytes(INDEX_FILE));
  } catch (e) {
    if (typeof unsafeOriginal.text !== 'string') throw e;
    await writeText(path, unsafeOriginal.text);
  }
  unsafeOriginal = null;
  return path;
}

async function protectOriginal(text) {
  unsafeOriginal = { text };
  try {
    await secureOriginal();
  } catch (e) {
    console.error('Failed to back up the unreadable projects file:', e);
  }
}

async function migrate(list, text) {
  try {
    entries = await migrateProjectList(list, text);
    unmigrated = null;
  } catch (e) {
    console.error('Moving the projects into one file each failed; the projects file is kept as it was:', e);
    const plan = planMigration(list);
    unmigrated = { list, text, plan };
    entries = plan.map((p) => p.summary);
  }
}

const listing = () => listEntries(entries);

// An index that lists an id more than once gets one card per id (mergeRepeatedIds). The
// index as it was goes to a backup first and only then does the merged index replace
// it, so no dropped entry is lost and the next start has nothing to merge. Not awaited:
// the list is shown meanwhile, and every later write queues behind this one.
function mergeRepeated(text, read) {
  const { entries: merged, dropped } = mergeRepeatedIds(read);
  entries = merged;
  if (dropped.length === 0) return;
  unsafeOriginal = { text };
  enqueue(async () => {
    const backup = await secureOriginal();
    await writeText(INDEX_FILE, indexJson(entries));
    const ids = [...new Set(dropped.map((e) => e.id))];
    console.warn(`The projects index listed ${ids.join(', ')} more than once; each keeps its last saved entry, `
      + `and the index as it was is kept in ${backup}.`);
  });
}

// Start-up: reads the index, migrating a projects file of the earlier form first and
// merging ids listed more than once. Any failure gives an empty list; an index that is
// there but unreadable is first backed up.
export async function openProjectFiles() {
  entries = [];
  let text;
  try {
    text = await readText(INDEX_FILE);
  } catch {
    if (await fileExists(INDEX_FILE)) await protectOriginal(undefined);
    return listing();
  }
  const read = readIndexText(text);
  if (read.kind === 'index') mergeRepeated(text, read.entries);
  else if (read.kind === 'list') await migrate(read.list, text);
  else if (read.kind === 'unreadable') await protectOriginal(text);
  return listing();
}

// The ids among `ids` whose project file is not there.
export async function missingProjectFiles(ids) {
  const found = await Promise.all(ids.map((id) => (unmigrated || !isProjectId(id) ? true : fileExists(recordPath(id)))));
  return ids.filter((_, i) => !found[i]);
}

// One project's whole record; rejects with the reason when its file is missing or does
// not hold a project. The file's name is the project's id.
export async function readProjectFile(id) {
  const held = unmigrated?.plan.find((p) => p.record.id === id);
  if (held) return held.record;
  const path = recordPath(id);
  let text;
  try {
    text = await readText(path);
  } catch (e) {
    throw new Error(isMissingFile(e) ? 'the project file is missing' : `the project file cannot be read: ${failureText(e)}`, { cause: e });
  }
  let record;
  try {
    record = JSON.parse(text);
  } catch {
    throw new Error('the project file does not hold a project');
  }
  if (record === null || typeof record !== 'object' || Array.isArray(record)) {
    throw new Error('the project file does not hold a project');
  }
  return { ...record, id };
}

async function beforeWriting() {
  if (unmigrated) await migrate(unmigrated.list, unmigrated.text);
  if (unmigrated) throw new Error('the projects could not be moved into one file each; nothing was changed');
  await secureOriginal();
}

// Runs write tasks one after another. Resolves, never rejects, with null once the task
// completed or with its failure (also logged).
function enqueue(task) {
  const run = tail.then(task).then(() => null, (e) => {
    console.error(WRITE_FAILED, e);
    return e ?? new Error('write failed');
  });
  tail = run;
  return run;
}

// Stores a record and its summary: the project's file, then the index.
export function writeProjectFile(record, summary) {
  return enqueue(async () => {
    await beforeWriting();
    await makeDir(RECORDS_DIR);
    await writeText(recordPath(record.id), recordText(await textForm(record)));
    const next = placeSummary(entries, summary);
    await writeText(INDEX_FILE, indexJson(next));
    entries = next;
  });
}

// Deletes a project: its index entry, then its file. An entry whose id forms no file
// name only leaves the index.
export function removeProjectFile(id) {
  return enqueue(async () => {
    await beforeWriting();
    const next = withoutSummary(entries, id);
    await writeText(INDEX_FILE, indexJson(next));
    entries = next;
    if (!isProjectId(id)) return;
    try {
      await removeFile(recordPath(id));
    } catch (e) {
      if (!isMissingFile(e)) console.error('The project file could not be removed:', e);
    }
  });
}

// Settles when every write started so far has completed or failed.
export function whenProjectFilesWritten() {
  return tail.then(() => undefined);
}

export const fileBackend = {
  listSummaries: openProjectFiles,
  findMissing: missingProjectFiles,
  readRecord: readProjectFile,
  writeRecord: writeProjectFile,
  removeRecord: removeProjectFile,
  whenWritten: whenProjectFilesWritten,
};
