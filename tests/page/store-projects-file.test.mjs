// The desktop back end against a fake host bridge that keeps files in memory.
import { test } from 'node:test';
import assert from 'node:assert/strict';

const FILE = 'Velmora/projects.json';

// A file service with the host's operation names. `delays` maps an operation to a
// function giving its answer delay in ms, so answers can arrive out of call order.
// `unreadable` paths exist but refuse readTextFile (as a file the host cannot read);
// `noBytes` makes the byte operations fail.
function fakeHost({ files = {}, delays = {}, failWrite = () => false, unreadable = [], noBytes = false } = {}) {
  const host = { files: { ...files }, calls: [], dirs: new Set() };
  const wait = (op) => new Promise((r) => setTimeout(r, delays[op] ? delays[op]() : 0));
  globalThis.__HOST_BRIDGE__ = {
    async invoke(service, op, args) {
      host.calls.push({ service, op, args });
      await wait(op);
      assert.equal(service, 'fs');
      assert.equal(args.options.baseDir, 14);
      if (op === 'readTextFile') {
        if (!(args.path in host.files)) throw new Error(`failed to read ${args.path}: No such file`);
        if (unreadable.includes(args.path)) throw new Error(`failed to read ${args.path}: Input/output error`);
        return host.files[args.path];
      }
      if (op === 'exists') return args.path in host.files;
      if (op === 'readFile') {
        if (noBytes || !(args.path in host.files)) throw new Error(`failed to read ${args.path}`);
        return new Uint8Array(Buffer.from(host.files[args.path], 'latin1'));
      }
      if (op === 'writeFile') {
        if (noBytes || failWrite(args.path)) throw new Error(`failed to write ${args.path}`);
        assert.ok(args.contents instanceof Uint8Array);
        host.files[args.path] = Buffer.from(args.contents).toString('latin1');
        return null;
      }
      if (op === 'mkdir') {
        assert.equal(args.options.recursive, true);
        host.dirs.add(args.path);
        return null;
      }
      if (op === 'writeTextFile') {
        if (failWrite(args.path)) throw new Error(`failed to write ${args.path}: Permission denied`);
        host.files[args.path] = args.contents;
        return null;
      }
      throw new Error(`unknown operation ${op}`);
    },
  };
  return host;
}

let n = 0;
const freshModule = () => import(`../../page/src/store/projects-file.js?fresh=${n++}`);

function captureErrors() {
  const logged = [];
  const orig = console.error;
  console.error = (...a) => logged.push(a);
  return { logged, restore: () => { console.error = orig; } };
}

test('a missing file reads as an empty list; the first write makes the folder and compact JSON', async () => {
  const host = fakeHost();
  const { readProjectsFile, writeProjectsFile } = await freshModule();
  assert.deepEqual(await readProjectsFile(), []);
  assert.deepEqual(host.files, {}, 'nothing to back up');
  const list = [{ id: 'proj_1', title: 'A', slides: [] }];
  await writeProjectsFile(list);
  assert.ok(host.dirs.has('Velmora'));
  assert.equal(host.files[FILE], JSON.stringify(list));
  assert.ok(!host.files[FILE].includes('\n'));
  const ops = host.calls.map((c) => c.op);
  assert.ok(ops.indexOf('mkdir') < ops.indexOf('writeTextFile'));
});

test('a file that is not a JSON list is copied to a backup before it is overwritten', async () => {
  for (const original of ['{"projects": [', '{"id":"proj_1"}']) {
    const host = fakeHost({ files: { [FILE]: original } });
    const { readProjectsFile, writeProjectsFile } = await freshModule();
    assert.deepEqual(await readProjectsFile(), []);
    const backups = Object.keys(host.files).filter((p) => p !== FILE);
    assert.equal(backups.length, 1);
    assert.match(backups[0], /^Velmora\/projects\.json\.\d+\.bak$/);
    assert.equal(host.files[backups[0]], original);
    assert.equal(host.files[FILE], original, 'reading alone changes nothing');
    await writeProjectsFile([{ id: 'proj_2' }]);
    assert.equal(host.files[FILE], '[{"id":"proj_2"}]');
    assert.equal(host.files[backups[0]], original);
  }
});

test('the backup is a byte copy; without the byte operations the text read is kept', async () => {
  const original = '\xff\xfe not UTF-8 {';
  for (const noBytes of [false, true]) {
    const host = fakeHost({ files: { [FILE]: original }, noBytes });
    const { readProjectsFile } = await freshModule();
    assert.deepEqual(await readProjectsFile(), []);
    const backup = Object.keys(host.files).find((p) => p.endsWith('.bak'));
    assert.equal(host.files[backup], original, `noBytes ${noBytes}`);
  }
});

test('a file that exists but cannot be read is backed up before the first write', async () => {
  const host = fakeHost({ files: { [FILE]: '[{"id":"proj_kept"}]' }, unreadable: [FILE] });
  const { readProjectsFile, writeProjectsFile } = await freshModule();
  assert.deepEqual(await readProjectsFile(), []);
  const backup = Object.keys(host.files).find((p) => p.endsWith('.bak'));
  assert.equal(host.files[backup], '[{"id":"proj_kept"}]');
  await writeProjectsFile([{ id: 'proj_new' }]);
  assert.equal(host.files[FILE], '[{"id":"proj_new"}]');
});

test('while the backup cannot be written, the unreadable file is not overwritten', async () => {
  let refuse = true;
  const host = fakeHost({ files: { [FILE]: 'garbage' }, failWrite: (p) => refuse && p !== FILE });
  const { readProjectsFile, writeProjectsFile, WRITE_FAILED } = await freshModule();
  const log = captureErrors();
  try {
    assert.deepEqual(await readProjectsFile(), []);
    await writeProjectsFile([{ id: 'proj_1' }]);
    assert.equal(host.files[FILE], 'garbage');
    assert.ok(log.logged.some((a) => a[0] === WRITE_FAILED));
    refuse = false;
    await writeProjectsFile([{ id: 'proj_1' }]);
    assert.equal(host.files[FILE], '[{"id":"proj_1"}]');
    const backup = Object.keys(host.files).find((p) => p.endsWith('.bak'));
    assert.equal(host.files[backup], 'garbage');
  } finally {
    log.restore();
  }
});

test('a failed write is logged and a later write still lands', async () => {
  let refuse = true;
  const host = fakeHost({ failWrite: () => refuse });
  const { writeProjectsFile } = await freshModule();
  const log = captureErrors();
  try {
    await writeProjectsFile([{ id: 'proj_1' }]);
    assert.equal(log.logged.length, 1);
    assert.equal(log.logged[0][0], 'Failed to save projects to filesystem:');
    assert.match(String(log.logged[0][1]), /Permission denied/);
    refuse = false;
    await writeProjectsFile([{ id: 'proj_2' }]);
    assert.equal(host.files[FILE], '[{"id":"proj_2"}]');
  } finally {
    log.restore();
  }
});

test('quick successive saves end with the newest list even when answers come out of order', async () => {
  // the first mkdir answers late, later ones at once: unordered writes would let the
  // oldest list land last
  let first = true;
  const host = fakeHost({ delays: { mkdir: () => (first ? ((first = false), 40) : 0) } });
  const { writeProjectsFile } = await freshModule();
  const done = [];
  for (let i = 1; i <= 5; i++) done.push(writeProjectsFile([{ id: `proj_${i}` }]));
  await Promise.all(done);
  assert.equal(host.files[FILE], '[{"id":"proj_5"}]');
  const written = host.calls.filter((c) => c.op === 'writeTextFile').map((c) => c.args.contents);
  assert.equal(written.at(-1), '[{"id":"proj_5"}]');
  assert.ok(written.length <= 2, `only the newest waiting list is written next (${written.length})`);
});

test('a save started before the start-up read completed waits for it', async () => {
  let release;
  const gate = new Promise((r) => { release = r; });
  const stored = [{ id: 'proj_old', title: 'Earlier' }];
  const host = fakeHost({ files: { [FILE]: JSON.stringify(stored) } });
  const realInvoke = globalThis.__HOST_BRIDGE__.invoke;
  globalThis.__HOST_BRIDGE__.invoke = async (s, op, args) => {
    if (op === 'readTextFile') await gate;
    return realInvoke(s, op, args);
  };
  const saved = await import(`../../page/src/store/saved-projects.js?fresh=${n++}`);
  const read = saved.startStore();
  assert.equal(saved.isDesktopHost(), true);
  const order = [];
  saved.whenStoreReady(() => {
    order.push('save');
    saved.setSavedProjects([...saved.getSavedProjects(), { id: 'proj_new' }]);
  });
  order.push('before read');
  release();
  await read;
  await new Promise((r) => setTimeout(r, 20));
  assert.deepEqual(order, ['before read', 'save']);
  assert.deepEqual(JSON.parse(host.files[FILE]).map((p) => p.id), ['proj_old', 'proj_new']);
  // once read, a change runs at once
  let ranAtOnce = false;
  saved.whenStoreReady(() => { ranAtOnce = true; });
  assert.equal(ranAtOnce, true);
});
