// Where the export's ZIP lands in the real window, and what the author reads when it
// cannot: a title too long for a file name exports under its shortened name, and a
// download that fails names the file and the system's cause in the line under the
// checklist, leaving nothing half-written behind.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeHome, runHost } from './host.mjs';
import { downloadName } from '../../page/src/export/texts.js';
import { readArchive } from '../e2e/package-kit.mjs';

// Page script: a course of one slide titled `title` (and `videoBytes` of MP4, when given),
// exported `times` times; returns what the host told the page and the line it shows.
const exportScript = (title, { times = 1, videoBytes = 0 } = {}) => `
  await window.velmora.storeReady();
  window.velmora.newProject();
  window.velmora.edit((c) => ({ ...c, title: ${JSON.stringify(title)} }));
  const canvas = document.createElement('canvas');
  canvas.width = 320; canvas.height = 180;
  canvas.getContext('2d').fillRect(10, 10, 100, 100);
  window.velmora.appendSlide({ name: 'one.png', image: window.velmora.imageOf(canvas.toDataURL('image/png')) }, '');
  if (${videoBytes}) {
    const video = new File([new Uint8Array(${videoBytes}).fill(7)], 'clip.mp4', { type: 'video/mp4' });
    window.velmora.edit((c, ops) => ops.addVideoFile(c, 'clip.mp4', video));
  }
  const downloads = [];
  for (let i = 0; i < ${times}; i++) {
    const told = new Promise((r) => addEventListener('velmora-download', (e) => r(e.detail), { once: true }));
    await window.velmora.exportZip();
    downloads.push(await Promise.race([told, new Promise((r) => setTimeout(() => r('no answer'), 30000))]));
  }
  return { downloads, line: document.getElementById('exportResultText').textContent };`;

test('a 252-character title exports under its name cut to 200 bytes, a second export beside it', async () => {
  const title = 'Sicherheit am Arbeitsplatz – Grundlagen für alle Mitarbeitenden '.repeat(4).slice(0, 252);
  assert.equal(title.length, 252);
  const name = downloadName(title, 'scorm12');
  assert.equal(Buffer.byteLength(name), 200);
  const run = await runHost({ script: exportScript(title, { times: 2 }) });
  assert.equal(run.json?.ok, true, JSON.stringify(run.json?.error) + run.stderr.slice(-1500));
  const second = name.replace(/\.zip$/, ' (1).zip');
  const folder = run.home.downloadsDir;
  assert.deepEqual(run.json.result, {
    downloads: [
      { name, path: join(folder, name), ok: true },
      { name: second, path: join(folder, second), ok: true },
    ],
    line: `Saved as ${second}`,
  });
  assert.deepEqual(readdirSync(folder).sort(), [name, second].sort());
  for (const file of [name, second]) assert.match((await readArchive(join(folder, file))).test, /No errors detected/);
});

test('a download that cannot be saved shows the file and the cause', async () => {
  const cases = [
    {
      what: 'the downloads folder is a file',
      prepare(home) {
        rmSync(home.downloadsDir, { recursive: true });
        writeFileSync(home.downloadsDir, 'not a folder');
      },
      cause: 'Not a directory [ENOTDIR]',
      left: (home) => assert.equal(readFileSync(home.downloadsDir, 'utf8'), 'not a folder'),
    },
    {
      // a file system of 256 KiB, mounted in a mount namespace of the run's own
      what: 'the disk fills while the ZIP is written',
      wrap: ['unshare', '-m', 'sh', '-c', 'mount -t tmpfs -o size=256k velmora-full "$HOME/Downloads" && exec "$@"', 'sh'],
      videoBytes: 2 << 20,
      cause: 'No space left on device [ENOSPC]',
      left: (home) => assert.deepEqual(readdirSync(home.downloadsDir), [], 'the part written is removed'),
    },
  ];
  for (const c of cases) {
    const home = makeHome('download-fail-');
    c.prepare?.(home);
    const run = await runHost({ home, wrap: c.wrap, script: exportScript('Safety course', { videoBytes: c.videoBytes }) });
    assert.equal(run.json?.ok, true, `${c.what}: ${JSON.stringify(run.json?.error)} ${run.stderr.slice(-1500)}`);
    const { downloads: [told], line } = run.json.result;
    assert.equal(told.ok, false, c.what);
    assert.equal(told.name, 'Safety course \u2013 SCORM 1.2.zip', c.what);
    assert.equal(told.error, c.cause, c.what);
    assert.equal(line, `The ZIP could not be saved: Safety course \u2013 SCORM 1.2.zip (${told.error})`, c.what);
    c.left(home);
  }
});
