// The desktop store against a fake host bridge, where a start-up repairs what it finds:
// a migration of the earlier single list cut short by a kill resumes where it stopped,
// and an index that lists an id more than once is merged into one entry per id, with the
// index as it was kept in a backup.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  INDEX, BACKUP, fileOf, fakeHost, freshModule, quietly, record, summary, index, inPage,
} from './fake-file-host.mjs';
import { mergeRepeatedIds } from '../../page/src/store/summary.js';

// An earlier-form list of four projects; the third's id names no file, so it is stored
// under one made from its creation time.
const LIST = [
  record('proj_1', { title: 'One' }),
  record('proj_2', { title: 'Two' }),
  record('bad id', { title: 'Three', createdAt: '2024-06-01T00:00:00.000Z' }),
  record('proj_4', { title: 'Four' }),
];
const LIST_TEXT = JSON.stringify(LIST);
const IDS = ['proj_1', 'proj_2', `proj_${Date.parse('2024-06-01T00:00:00.000Z')}`, 'proj_4'];
const stored = (i) => JSON.stringify({ ...LIST[i], id: IDS[i] });

const writesOf = (host) => host.calls.filter((c) => c.op === 'writeTextFile').map((c) => c.path);

function assertMigrated(host, when) {
  assert.deepEqual(index(host).projects.map((s) => s.id), IDS, when);
  IDS.forEach((id, i) => assert.equal(host.files[fileOf(id)], stored(i), `${when}: ${id}`));
  assert.equal(host.files[BACKUP], LIST_TEXT, when);
}

test('a migration cut short resumes: only project files that are missing or not what the list holds are written', async () => {
  const changed = JSON.stringify({ ...LIST[1], id: IDS[1], title: 'Two, as an earlier list had it' });
  const cases = [
    // [what the earlier run left, project files the next start writes]
    ['nothing written yet', {}, IDS],
    ['the backup only', { [BACKUP]: LIST_TEXT }, IDS],
    ['some project files', { [BACKUP]: LIST_TEXT, [fileOf(IDS[0])]: stored(0), [fileOf(IDS[2])]: stored(2) }, [IDS[1], IDS[3]]],
    ['every project file, not the index', { [BACKUP]: LIST_TEXT, ...Object.fromEntries(IDS.map((id, i) => [fileOf(id), stored(i)])) }, []],
    ['a file cut off', { [BACKUP]: LIST_TEXT, [fileOf(IDS[0])]: stored(0).slice(0, 40), [fileOf(IDS[1])]: stored(1) }, [IDS[0], IDS[2], IDS[3]]],
    ['a file that is not a record', { [BACKUP]: LIST_TEXT, [fileOf(IDS[0])]: '[]', [fileOf(IDS[1])]: stored(1) }, [IDS[0], IDS[2], IDS[3]]],
    ['a whole record of the project, but not the one the list holds now', { [BACKUP]: LIST_TEXT, [fileOf(IDS[0])]: stored(0), [fileOf(IDS[1])]: changed }, IDS.slice(1)],
    ['another project\'s record under this id', { [BACKUP]: LIST_TEXT, [fileOf(IDS[0])]: stored(3) }, IDS],
  ];
  for (const [what, left, rewritten] of cases) {
    const host = fakeHost({ files: { [INDEX]: LIST_TEXT, ...left } });
    const { summaries } = await (await freshModule()).openProjectFiles();
    assert.deepEqual(summaries.map((s) => s.id), IDS, what);
    const writes = writesOf(host);
    const backup = BACKUP in left ? [] : [BACKUP];
    assert.deepEqual(writes, [...backup, ...rewritten.map(fileOf), INDEX], `${what}: backup first, index last`);
    assertMigrated(host, what);
  }
});

test('a list changed between two cut-short runs: its records replace what the earlier run wrote, and its text is backed up too', async () => {
  const first = fakeHost({ files: { [INDEX]: LIST_TEXT }, crashAfterWrites: 3 });
  const log = quietly();
  try {
    await (await freshModule()).openProjectFiles();
  } finally {
    log.restore();
  }
  assert.deepEqual(Object.keys(first.files).sort(), [INDEX, BACKUP, fileOf(IDS[0]), fileOf(IDS[1])].sort());
  // an earlier version of the app saved again meanwhile: project two changed, one was deleted
  const changedList = [{ ...LIST[1], title: 'Two again' }, LIST[2], LIST[3]];
  const changedText = JSON.stringify(changedList);
  const host = fakeHost({ files: { ...first.files, [INDEX]: changedText } });
  await (await freshModule()).openProjectFiles();
  assert.deepEqual(index(host).projects.map((s) => [s.id, s.title]), [[IDS[1], 'Two again'], [IDS[2], 'Three'], [IDS[3], 'Four']]);
  assert.equal(JSON.parse(host.files[fileOf(IDS[1])]).title, 'Two again');
  assert.equal(host.files[BACKUP], LIST_TEXT, 'the first backup is kept');
  const dated = Object.keys(host.files).filter((p) => /^Velmora\/projects\.json\.\d+\.bak$/.test(p));
  assert.deepEqual(dated.map((p) => host.files[p]), [changedText]);
  assert.equal(host.files[fileOf(IDS[0])], stored(0), 'a file the list no longer names is left alone');
});

test('starts cut short after the same number of writes each time still finish, each one further than the last', async () => {
  // enough projects that the move checks and writes them in several groups
  const many = Array.from({ length: 40 }, (_, i) => record(`proj_${i + 1}`, { title: `P${i + 1}` }));
  const text = JSON.stringify(many);
  let files = { [INDEX]: text };
  const written = [];
  const log = quietly();
  try {
    for (let start = 0; start < 20 && files[INDEX] === text; start++) {
      const host = fakeHost({ files, crashAfterWrites: 3 });
      await (await freshModule()).openProjectFiles();
      files = host.files;
      written.push(Object.keys(files).filter((p) => p.startsWith('Velmora/projects/')).length);
    }
  } finally {
    log.restore();
  }
  // the backup takes the first start's first write; then three project files a start
  assert.deepEqual(written, [2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 32, 35, 38, 40]);
  assert.deepEqual(JSON.parse(files[INDEX]).projects.map((s) => s.title), many.map((r) => r.title));
  many.forEach((r) => assert.equal(files[fileOf(r.id)], JSON.stringify(r)));
});

test('an id listed more than once keeps its last saved entry, in that entry\'s place; entries that show no card stay', () => {
  const at = (id, updatedAt, title = `${id} ${updatedAt}`) => ({ ...summary(record(id, { updatedAt, title }), 0) });
  const a1 = at('proj_a', '2025-01-01T00:00:00.000Z');
  const a2 = at('proj_a', '2025-03-01T00:00:00.000Z');
  const a3 = at('proj_a', '2025-02-01T00:00:00.000Z');
  const b = at('proj_b', '2025-01-05T00:00:00.000Z');
  const same1 = at('proj_c', '2025-01-01T00:00:00.000Z', 'first listed');
  const same2 = at('proj_c', '2025-01-01T00:00:00.000Z', 'listed after');
  const undated = at('proj_d', 'never');
  const dated = at('proj_d', '2020-01-01T00:00:00.000Z');
  const odd1 = { ...a1, id: 'not a project id' };
  const odd2 = { ...a2, id: 'not a project id' };
  const cases = [
    ['no id listed twice', [a1, b], [a1, b], []],
    ['the later entry is newer', [a1, b, a2], [b, a2], [a1]],
    ['the earlier entry is newer', [a2, b, a1], [a2, b], [a1]],
    ['three entries', [a1, a2, a3], [a2], [a1, a3]],
    ['equal times: the first listed', [same1, b, same2], [same1, b], [same2]],
    ['a time that cannot be read counts as oldest', [undated, dated], [dated], [undated]],
    ['ids that name no file are merged as well', [odd1, odd2], [odd2], [odd1]],
    ['entries that show no card are not merged', [null, a1, { title: 'no id' }, null, { title: 'no id' }], [null, a1, { title: 'no id' }, null, { title: 'no id' }], []],
  ];
  for (const [what, entries, kept, dropped] of cases) {
    assert.deepEqual(mergeRepeatedIds(entries), { entries: kept, dropped }, what);
  }
});

test('an index listing an id twice: one card, the index as it was in a backup written before the merged index', async () => {
  const older = record('proj_1', { title: 'Older', updatedAt: '2025-01-01T00:00:00.000Z' });
  const newer = record('proj_1', { title: 'Newer', updatedAt: '2025-02-01T00:00:00.000Z' });
  const other = record('proj_2');
  const original = JSON.stringify({ version: 2, projects: [summary(older, 0), summary(other, 1), summary(newer, 2)] });
  const host = fakeHost({
    files: { [INDEX]: original, [fileOf('proj_1')]: JSON.stringify(newer), [fileOf('proj_2')]: JSON.stringify(other) },
  });
  const files = await freshModule();
  const warned = [];
  const warn = console.warn;
  console.warn = (m) => warned.push(m);
  try {
    const { summaries } = await files.openProjectFiles();
    assert.deepEqual(summaries.map((s) => [s.id, s.title]), [['proj_2', 'Course proj_2'], ['proj_1', 'Newer']]);
    await files.whenProjectFilesWritten();
  } finally {
    console.warn = warn;
  }
  const backups = Object.keys(host.files).filter((p) => p.endsWith('.bak'));
  assert.equal(backups.length, 1);
  assert.match(backups[0], /^Velmora\/projects\.json\.\d+\.bak$/);
  assert.equal(host.files[backups[0]], original);
  const writes = host.calls.filter((c) => c.op.startsWith('write')).map((c) => c.path);
  assert.deepEqual(writes, [backups[0], INDEX]);
  assert.deepEqual(index(host).projects, [summary(other, 1), summary(newer, 2)]);
  assert.match(warned.join('\n'), new RegExp(`proj_1 more than once.*${backups[0].replace(/\./g, '\\.')}`));
  assert.equal((await files.readProjectFile('proj_1')).title, 'Newer');

  // the next start has nothing to merge and writes nothing
  host.calls.length = 0;
  const again = await freshModule();
  await again.openProjectFiles();
  await again.whenProjectFilesWritten();
  assert.deepEqual(host.calls.map((c) => c.op), ['readTextFile']);
});

test('while the backup of an index with a repeated id cannot be written, the index is left as it was', async () => {
  const older = record('proj_1', { title: 'Older', updatedAt: '2025-01-01T00:00:00.000Z' });
  const newer = record('proj_1', { title: 'Newer', updatedAt: '2025-02-01T00:00:00.000Z' });
  const original = JSON.stringify({ version: 2, projects: [summary(older, 0), summary(newer, 1)] });
  let refuse = true;
  const host = fakeHost({ files: { [INDEX]: original }, failWrite: (p) => refuse && p.endsWith('.bak') });
  const files = await freshModule();
  const log = quietly();
  try {
    assert.deepEqual((await files.openProjectFiles()).summaries.map((s) => s.title), ['Newer']);
    await files.whenProjectFilesWritten();
    assert.equal(host.files[INDEX], original);
    const rec = record('proj_2');
    assert.ok(await files.writeProjectFile(inPage(rec), summary(rec, 2)), 'a save fails while the backup cannot be written');
    assert.equal(host.files[INDEX], original);
    refuse = false;
    assert.equal(await files.writeProjectFile(inPage(rec), summary(rec, 2)), null);
  } finally {
    log.restore();
  }
  assert.deepEqual(index(host).projects.map((s) => s.title), ['Newer', 'Course proj_2']);
  const backups = Object.keys(host.files).filter((p) => p.endsWith('.bak'));
  assert.deepEqual(backups.map((p) => host.files[p]), [original]);
});
