// Saves that cannot succeed, and saves cut off: the host rejects a failed
// write naming its cause (the errno name in brackets, which the page turns
// into its message), keeps the old file, and leaves no temporary files,
// also after a kill -9 in the middle of a write. Failed large calls leave
// nothing behind in the host either.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeHome, runHost, testhostPid, residentMiB } from './host.mjs';

const isRoot = process.getuid?.() === 0;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A tmpfs of `size` at `dir` (root only); false when it cannot be mounted.
function mountTmpfs(dir, size) {
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', `size=${size},mode=0755`, 'tmpfs', dir], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}
const unmount = (dir) => { try { execFileSync('umount', [dir], { stdio: 'ignore' }); } catch { /* not mounted */ } };

test('disk full, a read-only folder and projects.json as a folder: rejected with the cause, old file kept', async (t) => {
  const home = makeHome('write-fail-');
  const dirs = ['Full', 'ReadOnly', 'Folder'].map((d) => join(home.appDataDir, d));
  for (const d of dirs) mkdirSync(d, { recursive: true });
  const [full, readOnly, folder] = dirs;
  const mounted = isRoot && mountTmpfs(full, '1m') && mountTmpfs(readOnly, '1m');
  if (!mounted) {
    t.skip('mounting a small tmpfs needs root: disk full and the read-only folder are not exercised');
    unmount(full);
    return;
  }
  try {
    for (const d of dirs) writeFileSync(join(d, 'projects.json'), '["old"]');
    execFileSync('mount', ['-o', 'remount,ro', readOnly]);
    execFileSync('rm', [join(folder, 'projects.json')]);
    mkdirSync(join(folder, 'projects.json'));
    const run = await runHost({
      home,
      script: `
        const B = window.__HOST_BRIDGE__;
        const save = (dir, contents) => B.invoke('fs', 'writeTextFile', { path: dir + '/projects.json', contents, options: { baseDir: 14 } })
          .then(() => 'saved', (e) => e);
        return {
          full: await save('Full', 'x'.repeat(2 * 2 ** 20)),
          fullSmall: await save('Full', '["new"]'),
          readOnly: await save('ReadOnly', '["new"]'),
          folder: await save('Folder', '["new"]'),
        };`,
    });
    assert.equal(run.json?.ok, true, JSON.stringify(run.json?.error) + run.stderr);
    const r = run.json.result;
    const failed = (dir, cause) => `fs.writeTextFile failed for ${join(dir, 'projects.json')}: ${cause}`;
    assert.equal(r.full, failed(full, 'No space left on device [ENOSPC]'));
    assert.equal(r.fullSmall, 'saved', 'the space of the failed write was given back');
    assert.equal(r.readOnly, failed(readOnly, 'Read-only file system [EROFS]'));
    assert.equal(r.folder, failed(folder, 'Is a directory [EISDIR]'));
    assert.equal(readFileSync(join(full, 'projects.json'), 'utf8'), '["new"]');
    assert.equal(readFileSync(join(readOnly, 'projects.json'), 'utf8'), '["old"]');
    assert.ok(readdirSync(join(folder, 'projects.json')).length === 0);
    for (const d of dirs) assert.deepEqual(readdirSync(d), ['projects.json'], `no temporary file in ${d}`);
  } finally {
    unmount(full);
    unmount(readOnly);
  }
});

test('a folder the user may not write to: rejected as no permission', async (t) => {
  if (isRoot) {
    t.skip('root writes anywhere; the read-only file system case above covers this as root');
    return;
  }
  const home = makeHome('write-perm-');
  const dir = join(home.appDataDir, 'Velmora');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'projects.json'), '["old"]');
  chmodSync(dir, 0o500);
  try {
    const run = await runHost({
      home,
      script: `return window.__HOST_BRIDGE__.invoke('fs', 'writeTextFile',
        { path: 'Velmora/projects.json', contents: '[]', options: { baseDir: 14 } }).then(() => 'saved', (e) => e);`,
    });
    assert.equal(run.json?.result, `fs.writeTextFile failed for ${join(dir, 'projects.json')}: Permission denied [EACCES]`);
    assert.equal(readFileSync(join(dir, 'projects.json'), 'utf8'), '["old"]');
  } finally {
    chmodSync(dir, 0o700);
  }
});

test('kill -9 in the middle of writes, then a start: no temporary files remain, only ours are removed', async () => {
  const home = makeHome('write-kill-');
  const dir = join(home.appDataDir, 'Velmora');
  mkdirSync(dir, { recursive: true });
  // A file of its own: the page's store, starting meanwhile, writes only its index.
  writeFileSync(join(dir, 'kill.json'), '["before"]');
  let child;
  const first = runHost({
    home,
    args: ['--console'],
    onStart: (c) => { child = c; },
    onOutput: () => {},
    script: `
      const B = window.__HOST_BRIDGE__;
      const text = JSON.stringify(['y'.repeat(40 * 2 ** 20)]);
      console.log('velmora-kill-test writing');
      for (;;) await B.invoke('fs', 'writeTextFile', { path: 'Velmora/kill.json', contents: text, options: { baseDir: 14 } });`,
  });
  // Wait until writes are running, then kill the host at once.
  let pid = null;
  for (let i = 0; i < 200 && !pid; i++) {
    await sleep(100);
    pid = child && testhostPid(child.pid);
  }
  assert.ok(pid, 'the test executable was found');
  await sleep(6000);
  process.kill(pid, 'SIGKILL');
  await first;
  const after = readFileSync(join(dir, 'kill.json'), 'utf8');
  assert.ok(after === '["before"]' || after.length === 40 * 2 ** 20 + 4, 'the file is whole: old or new');
  // What an interrupted write leaves where the file system has no unnamed
  // temporary files, beside names that are not ours.
  writeFileSync(join(dir, '.velmora-write-Ab12Cd'), 'cut off');
  mkdirSync(join(dir, 'Nested'));
  writeFileSync(join(dir, 'Nested', '.velmora-write-000000'), 'cut off');
  writeFileSync(join(dir, '.velmora-write-notours'), 'not our name');
  writeFileSync(join(home.documentsDir, '.velmora-write-Ab12Cd'), 'not our folder');
  const leftBefore = readdirSync(dir).filter((f) => f.startsWith('.velmora-write-'));

  const second = await runHost({
    home,
    script: `await new Promise((r) => setTimeout(r, 500)); return true;`,
  });
  assert.equal(second.json?.ok, true, second.stderr);
  assert.deepEqual(readdirSync(dir).sort(), ['.velmora-write-notours', 'Nested', 'kill.json'],
    `left before the start: ${leftBefore}`);
  assert.deepEqual(readdirSync(join(dir, 'Nested')), []);
  assert.ok(existsSync(join(home.documentsDir, '.velmora-write-Ab12Cd')), 'only the application folder is cleaned');
  assert.match(second.stderr, /removed .*\.velmora-write-Ab12Cd, left by an interrupted write/);
});

test('24 failed 48 MB calls leave nothing in the host: memory returns and a 30 MB save succeeds', async (t) => {
  let child;
  const marks = {};
  const samples = {};
  const run = runHost({
    args: ['--console', '--timeout-ms', '400000'],
    timeoutMs: 420_000,
    onStart: (c) => { child = c; },
    onOutput: (text) => {
      for (const m of text.matchAll(/velmora-memory-test (\w+)/g)) marks[m[1]] = true;
    },
    script: `
      const B = window.__HOST_BRIDGE__;
      const mark = async (name) => { console.log('velmora-memory-test ' + name); await new Promise((r) => setTimeout(r, 2500)); };
      const opts = { baseDir: 14 };
      await B.invoke('fs', 'mkdir', { path: 'Velmora', options: { ...opts, recursive: true } });
      await mark('start');
      const big = 'z'.repeat(48 * 2 ** 20);
      const failures = [];
      for (let i = 0; i < 24; i++) {
        // The text goes over in parts; then the next argument cannot be packed.
        failures.push(await B.invoke('fs', 'writeTextFile', { path: 'Velmora/projects.json', contents: big,
          options: { ...opts, bad: 10n } }).then(() => 'saved', (e) => e));
      }
      await mark('failed');
      const save = await B.invoke('fs', 'writeTextFile', { path: 'Velmora/projects.json',
        contents: 'q'.repeat(30 * 2 ** 20), options: opts }).then(() => 'saved', (e) => e);
      await mark('saved');
      return { failures: [...new Set(failures)], save };`,
  });
  let pid = null;
  for (let i = 0; i < 3000 && !(marks.saved && samples.saved); i++) {
    await sleep(100);
    pid ??= child && testhostPid(child.pid);
    for (const name of ['start', 'failed', 'saved']) {
      if (marks[name] && !(name in samples) && pid) {
        await sleep(1500);
        samples[name] = residentMiB(pid);
      }
    }
    if (child.exitCode !== null) break;
  }
  const done = await run;
  assert.equal(done.json?.ok, true, JSON.stringify(done.json?.error) + done.stderr.slice(-2000));
  const r = done.json.result;
  assert.equal(r.failures.length, 1);
  assert.match(r.failures[0], /^fs\.writeTextFile: the arguments cannot be sent to the host \(.*BigInt/);
  assert.equal(r.save, 'saved');
  assert.equal(readFileSync(join(done.home.appDataDir, 'Velmora', 'projects.json')).length, 30 * 2 ** 20);
  t.diagnostic(`host memory (MiB): start ${samples.start?.toFixed(0)}, after 24 failed calls ${samples.failed?.toFixed(0)}, after the save ${samples.saved?.toFixed(0)}`);
  assert.ok(samples.start && samples.failed, JSON.stringify(samples));
  // 24 x 48 MB held would be over 1 GB; what remains must be a small part of one call.
  assert.ok(samples.failed - samples.start < 200, `host memory grew from ${samples.start} to ${samples.failed} MiB`);
});

test('a projects file that is not valid UTF-8 is backed up before the page sees it, so a save cannot destroy it', async () => {
  const home = makeHome('write-utf8-');
  const dir = join(home.appDataDir, 'Velmora');
  mkdirSync(dir, { recursive: true });
  // Latin-1 bytes inside a JSON string: the page gets replacement characters.
  const original = Buffer.concat([Buffer.from('[{"id":"proj_1","title":"Kurs f'), Buffer.from([0xfc]),
    Buffer.from('r Anf'), Buffer.from([0xe4]), Buffer.from('nger","slides":[],"hotspots":{},"transcripts":{}}]')]);
  writeFileSync(join(dir, 'projects.json'), original);
  const run = await runHost({
    home,
    script: `
      const v = window.velmora;
      await v.storeReady();
      const titles = v.getSavedProjects().map((p) => p.title);
      v.newProject();
      Object.assign(document.getElementById('bookTitle'), { value: 'Saved after' }).dispatchEvent(new Event('input', { bubbles: true }));
      v.saveAndExit();
      while (v.state.savingInProgress || !v.state.showingDashboard) await new Promise((r) => setTimeout(r, 10));
      await v.whenProjectsWritten();
      return { titles };`,
  });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json?.error) + run.stderr);
  assert.deepEqual(run.json.result.titles, ['Kurs f\uFFFDr Anf\uFFFDnger']);
  const backups = readdirSync(dir).filter((f) => /^projects\.json\.\d+\.bak$/.test(f));
  assert.equal(backups.length, 1, readdirSync(dir).join(', '));
  assert.deepEqual(readFileSync(join(dir, backups[0])), original, 'the bytes as they were');
  assert.match(readFileSync(join(dir, 'projects.json'), 'utf8'), /Saved after/);
});
