// The desktop back end against a fake host bridge that keeps files in memory: one file
// per project and the index, the migration of the earlier single-file list (also when cut
// short), damaged entries, and the order of writes.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import {
  INDEX, BACKUP, fileOf, fakeHost, freshModule, freshImport, quietly, record, summary, index, inPage,
} from './fake-file-host.mjs';

test('one file per project and an index of summaries: save, save again, open, delete', async () => {
  const host = fakeHost();
  const files = await freshModule();
  assert.deepEqual(await files.openProjectFiles(), { summaries: [], problems: new Map() });
  const a = record('proj_1');
  const b = record('proj_2', { slides: [] });
  assert.equal(await files.writeProjectFile(inPage(a), summary(a, 0)), null);
  assert.equal(await files.writeProjectFile(inPage(b), summary(b, 1)), null);
  assert.ok(host.dirs.has('Velmora/projects'));
  assert.equal(host.files[fileOf('proj_1')], JSON.stringify(a));
  assert.equal(host.files[INDEX], JSON.stringify({ version: 2, projects: [summary(a, 0), summary(b, 1)] }));
  assert.ok(!host.files[INDEX].includes('data:image/png'), 'the index holds no slide');

  // saving again replaces the entry in its place; the project's file is written before the index
  host.calls.length = 0;
  const a2 = { ...a, title: 'Renamed' };
  await files.writeProjectFile(inPage(a2), summary(a2, 0));
  const writes = host.calls.filter((c) => c.op === 'writeTextFile').map((c) => c.path);
  assert.deepEqual(writes, [fileOf('proj_1'), INDEX]);
  assert.deepEqual(index(host).projects.map((s) => [s.id, s.title]), [['proj_1', 'Renamed'], ['proj_2', 'Course proj_2']]);
  assert.deepEqual(await files.readProjectFile('proj_1'), a2);

  // deleting: the index first, then the file
  host.calls.length = 0;
  assert.equal(await files.removeProjectFile('proj_1'), null);
  assert.deepEqual(host.calls.filter((c) => c.op !== 'exists').map((c) => [c.op, c.path]),
    [['writeTextFile', INDEX], ['remove', fileOf('proj_1')]]);
  assert.deepEqual(index(host).projects.map((s) => s.id), ['proj_2']);
  assert.ok(!(fileOf('proj_1') in host.files));

  // a restart reads the index only
  host.calls.length = 0;
  const again = await (await freshModule()).openProjectFiles();
  assert.deepEqual(again.summaries, [summary(b, 1)]);
  assert.deepEqual(host.calls.map((c) => c.path), [INDEX]);
});

test('a failed write leaves the index as it was and a later save still lands', async () => {
  let refuse = (p) => p.startsWith('Velmora/projects/');
  const host = fakeHost({ failWrite: (p) => refuse(p) });
  const files = await freshModule();
  await files.openProjectFiles();
  const a = record('proj_1');
  const log = quietly();
  try {
    // the project's file is refused: the index does not name it
    const error = await files.writeProjectFile(inPage(a), summary(a, 0));
    assert.match(String(error), /Permission denied/);
    assert.equal(log.logged[0][0], files.WRITE_FAILED);
    assert.ok(!(INDEX in host.files));
    // the index is refused after the project's file was written: the old index stays
    refuse = (p) => p === INDEX;
    assert.match(String(await files.writeProjectFile(inPage(a), summary(a, 0))), /Permission denied/);
    assert.ok(!(INDEX in host.files));
    refuse = () => false;
    assert.equal(await files.writeProjectFile(inPage(a), summary(a, 0)), null);
    assert.deepEqual(index(host).projects.map((s) => s.id), ['proj_1']);
  } finally {
    log.restore();
  }
});

test('quick successive saves run in order even when answers come out of order', async () => {
  // the first write answers late: unordered writes would let the oldest index land last
  let first = true;
  const host = fakeHost({ delays: { writeTextFile: () => (first ? ((first = false), 40) : 0) } });
  const files = await freshModule();
  await files.openProjectFiles();
  const saves = [1, 2, 3].map((i) => {
    const r = record(`proj_${i}`);
    return files.writeProjectFile(inPage(r), summary(r, i));
  });
  assert.deepEqual(await Promise.all(saves), [null, null, null]);
  await files.whenProjectFilesWritten();
  assert.deepEqual(index(host).projects.map((s) => s.id), ['proj_1', 'proj_2', 'proj_3']);
  const writes = host.calls.filter((c) => c.op === 'writeTextFile').map((c) => c.path);
  assert.deepEqual(writes, [1, 2, 3].flatMap((i) => [fileOf(`proj_${i}`), INDEX]));
});

// A projects file of the earlier form: whole records in one list, including a record
// whose id could name a path, a repeated id, and an entry that is no record.
const OLD = [
  record('proj_100', { title: 'First' }),
  record('../../escape', { title: 'Odd id', createdAt: '2024-06-01T00:00:00.000Z' }),
  record('proj_100', { title: 'Same id again', createdAt: 'not a date' }),
  null,
  record('proj_300', { title: 'Last', thumbnail: 'data:image/jpeg;base64,/9j/' }),
];
const OLD_TEXT = JSON.stringify(OLD);
const MIGRATED_IDS = ['proj_100', `proj_${Date.parse('2024-06-01T00:00:00.000Z')}`, 'proj_0', 'proj_300'];

function assertMigrated(host) {
  assert.equal(host.files[BACKUP], OLD_TEXT, 'the backup holds the original');
  const { version, projects } = index(host);
  assert.equal(version, 2);
  assert.deepEqual(projects.map((s) => s.id), MIGRATED_IDS);
  assert.deepEqual(projects.map((s) => s.title), ['First', 'Odd id', 'Same id again', 'Last']);
  assert.deepEqual(projects.map((s) => s.place), [0, 1, 2, 3]);
  assert.equal(projects[3].thumbnail, 'data:image/jpeg;base64,/9j/');
  const kept = OLD.filter(Boolean);
  MIGRATED_IDS.forEach((id, i) => {
    assert.deepEqual(JSON.parse(host.files[fileOf(id)]), { ...kept[i], id }, `the whole record of ${id}`);
  });
  const stray = Object.keys(host.files).filter((p) => ![INDEX, BACKUP, ...MIGRATED_IDS.map(fileOf)].includes(p));
  assert.deepEqual(stray, []);
}

test('an earlier projects file is backed up, split into one file per project, and only then replaced', async () => {
  const host = fakeHost({ files: { [INDEX]: OLD_TEXT } });
  const files = await freshModule();
  const { summaries, problems } = await files.openProjectFiles();
  assert.deepEqual(summaries.map((s) => s.id), MIGRATED_IDS);
  assert.equal(problems.size, 0);
  assertMigrated(host);
  const writes = host.calls.filter((c) => c.op === 'writeTextFile').map((c) => c.path);
  assert.equal(writes[0], BACKUP);
  assert.equal(writes.at(-1), INDEX);
  assert.deepEqual((await files.readProjectFile('proj_300')).slides, OLD[4].slides);
  assert.equal((await files.readProjectFile('proj_100')).title, 'First');

  // the next start finds the index and leaves the backup alone
  host.calls.length = 0;
  await (await freshModule()).openProjectFiles();
  assert.deepEqual(host.calls.map((c) => [c.op, c.path]), [['readTextFile', INDEX]]);
});

test('a migration cut short at any point is run again at the next start; nothing is lost', async () => {
  // writes in order: backup, four project files, the index
  const cases = [
    ['after the backup', 1],
    ['after some project files', 3],
    ['before the index', 5],
  ];
  for (const [when, writes] of cases) {
    const host = fakeHost({ files: { [INDEX]: OLD_TEXT }, crashAfterWrites: writes });
    const log = quietly();
    try {
      await (await freshModule()).openProjectFiles();
    } finally {
      log.restore();
    }
    assert.equal(host.files[INDEX], OLD_TEXT, `${when}: the original is still in place`);
    assert.equal(host.files[BACKUP], OLD_TEXT, when);
    // restart against the files as the crash left them
    const restarted = fakeHost({ files: host.files });
    const { summaries } = await (await freshModule()).openProjectFiles();
    assert.deepEqual(summaries.map((s) => s.id), MIGRATED_IDS, when);
    assertMigrated(restarted);
  }
});

test('a backup left from an earlier migration with other content is kept and a second one written', async () => {
  const host = fakeHost({ files: { [INDEX]: OLD_TEXT, [BACKUP]: '[{"id":"proj_9"}]' } });
  await (await freshModule()).openProjectFiles();
  assert.equal(host.files[BACKUP], '[{"id":"proj_9"}]');
  const dated = Object.keys(host.files).filter((p) => /^Velmora\/projects\.json\.\d+\.bak$/.test(p));
  assert.equal(dated.length, 1);
  assert.equal(host.files[dated[0]], OLD_TEXT);
});

test('while the migration cannot run the projects open from memory and saves fail without touching the file', async () => {
  let refuse = true;
  const host = fakeHost({ files: { [INDEX]: OLD_TEXT }, failWrite: (p) => refuse && p === BACKUP });
  const files = await freshModule();
  const log = quietly();
  try {
    const { summaries } = await files.openProjectFiles();
    assert.deepEqual(summaries.map((s) => s.id), MIGRATED_IDS);
    assert.equal((await files.readProjectFile('proj_300')).title, 'Last');
    const rec = record('proj_5');
    assert.ok(await files.writeProjectFile(inPage(rec), summary(rec, 4)));
    assert.equal(host.files[INDEX], OLD_TEXT);
    // once the backup can be written, the next save migrates first
    refuse = false;
    assert.equal(await files.writeProjectFile(inPage(rec), summary(rec, 4)), null);
  } finally {
    log.restore();
  }
  assert.deepEqual(index(host).projects.map((s) => s.id), [...MIGRATED_IDS, 'proj_5']);
  assert.equal(host.files[BACKUP], OLD_TEXT);
});

test('damaged entries: a missing or unreadable project file and an id that names no file', async () => {
  const good = record('proj_1');
  const entries = [summary(good, 0), summary(record('proj_2'), 1), summary(record('proj_3'), 2),
    { ...summary(record('proj_4'), 3), id: '../../../.config/autostart/x' }];
  const host = fakeHost({
    files: {
      [INDEX]: JSON.stringify({ version: 2, projects: entries }),
      [fileOf('proj_1')]: JSON.stringify(good),
      [fileOf('proj_3')]: '{"id":"proj_3","slides":[{"id"',
    },
  });
  const files = await freshModule();
  const { summaries, problems } = await files.openProjectFiles();
  assert.deepEqual(summaries.map((s) => s.id), entries.map((e) => e.id), 'every entry shows a card');
  assert.deepEqual([...problems], [['../../../.config/autostart/x', 'the project id is not valid']]);
  assert.deepEqual(await files.missingProjectFiles(['proj_1', 'proj_2', 'proj_3']), ['proj_2']);
  assert.deepEqual(await files.readProjectFile('proj_1'), good);
  const cases = [
    ['proj_2', /the project file is missing/],
    ['proj_3', /does not hold a project/],
    ['../../../.config/autostart/x', /refused to form a file name/],
  ];
  for (const [id, reason] of cases) await assert.rejects(files.readProjectFile(id), reason, id);

  // deleting entries whose file is missing or which name no file leaves the index only
  host.calls.length = 0;
  assert.equal(await files.removeProjectFile('proj_2'), null);
  assert.equal(await files.removeProjectFile('../../../.config/autostart/x'), null);
  assert.deepEqual(index(host).projects.map((s) => s.id), ['proj_1', 'proj_3']);
  assert.deepEqual(host.calls.filter((c) => c.op === 'remove').map((c) => c.path), [fileOf('proj_2')]);
});

test('an index that cannot be read is backed up, byte for byte where possible, before it is overwritten', async () => {
  const cases = [
    ['not JSON', { [INDEX]: '{"version":2,"projects":[' }, {}],
    ['JSON of another shape', { [INDEX]: '{"id":"proj_1"}' }, {}],
    ['not UTF-8, no byte operations', { [INDEX]: '\xff\xfe {' }, { noBytes: true }],
    ['not UTF-8', { [INDEX]: '\xff\xfe {' }, {}],
    ['refused by the host', { [INDEX]: '[{"id":"proj_kept"}]' }, { unreadable: [INDEX] }],
  ];
  for (const [what, files, options] of cases) {
    const original = files[INDEX];
    const host = fakeHost({ files, ...options });
    const store = await freshModule();
    assert.deepEqual((await store.openProjectFiles()).summaries, [], what);
    const backups = Object.keys(host.files).filter((p) => p.endsWith('.bak'));
    assert.equal(backups.length, 1, what);
    assert.match(backups[0], /^Velmora\/projects\.json\.\d+\.bak$/);
    assert.equal(host.files[backups[0]], original, what);
    assert.equal(host.files[INDEX], original, `${what}: reading alone changes nothing`);
    const rec = record('proj_2');
    assert.equal(await store.writeProjectFile(inPage(rec), summary(rec, 0)), null, what);
    assert.deepEqual(index(host).projects.map((s) => s.id), ['proj_2'], what);
  }
});

test('while the backup of an unreadable index cannot be written, the index is not overwritten', async () => {
  let refuse = true;
  const host = fakeHost({ files: { [INDEX]: 'garbage' }, failWrite: (p) => refuse && p.endsWith('.bak') });
  const store = await freshModule();
  const log = quietly();
  try {
    await store.openProjectFiles();
    const rec = record('proj_1');
    assert.ok(await store.writeProjectFile(inPage(rec), summary(rec, 0)));
    assert.equal(host.files[INDEX], 'garbage');
    refuse = false;
    assert.equal(await store.writeProjectFile(inPage(rec), summary(rec, 0)), null);
  } finally {
    log.restore();
  }
  assert.deepEqual(index(host).projects.map((s) => s.id), ['proj_1']);
  assert.equal(host.files[Object.keys(host.files).find((p) => p.endsWith('.bak'))], 'garbage');
});

test('the store: a save before the start-up read completed waits for it and keeps the earlier projects', async () => {
  let release;
  const gate = new Promise((r) => { release = r; });
  const earlier = record('proj_1');
  const host = fakeHost({
    files: { [INDEX]: JSON.stringify({ version: 2, projects: [summary(earlier, 0)] }), [fileOf('proj_1')]: JSON.stringify(earlier) },
  });
  const realInvoke = globalThis.__HOST_BRIDGE__.invoke;
  globalThis.__HOST_BRIDGE__.invoke = async (s, op, args) => {
    if (op === 'readTextFile' && args.path === INDEX) await gate;
    return realInvoke(s, op, args);
  };
  const saved = await freshImport('saved-projects.js');
  const read = saved.startStore();
  assert.equal(saved.isDesktopHost(), true);
  assert.equal(saved.isStoreLoaded(), false);
  const saving = saved.storeRecord({ ...inPage(record('proj_2')), createdAt: null });
  release();
  await read;
  assert.equal(await saving, null);
  assert.deepEqual(index(host).projects.map((s) => [s.id, s.place]), [['proj_1', 0], ['proj_2', 1]]);
  assert.notEqual(JSON.parse(host.files[fileOf('proj_2')]).createdAt, null, 'a first save sets createdAt');
  assert.deepEqual(saved.getSavedProjects().map((s) => s.id), ['proj_1', 'proj_2']);
  // opened with its images as values of the bytes the file's data URLs hold
  const opened = await saved.readStoredRecord('proj_1');
  const { image, ...slide } = opened.record.slides[0];
  assert.deepEqual({ ...opened, record: { ...opened.record, slides: [slide] } },
    { ok: true, record: { ...earlier, slides: [{ id: 's1', name: 'a.png' }] } });
  assert.deepEqual([image.type, image.crc, [...new Uint8Array(await image.blob.arrayBuffer())]], ['image/png', 0xff41d912, [0, 0, 0]]);

  // a missing file found after start-up marks its project damaged, and opening it is refused
  delete host.files[fileOf('proj_1')];
  assert.deepEqual(await saved.readStoredRecord('proj_1'), { ok: false, problem: 'the project file is missing' });
  assert.equal(saved.projectProblem('proj_1'), 'the project file is missing');
  // a deletion drops the card at once and the index follows
  const removing = saved.deleteStoredProject('proj_1');
  assert.deepEqual(saved.getSavedProjects().map((s) => s.id), ['proj_2']);
  assert.equal(await removing, null);
  assert.deepEqual(index(host).projects.map((s) => s.id), ['proj_2']);
});
