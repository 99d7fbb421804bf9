// A fake host bridge for the desktop store's tests: the host's file service with its
// operation names, keeping files in memory; the store's paths, records and summaries to
// seed it, and fresh copies of the store's modules (each holds its state at module level).
import assert from 'node:assert/strict';
import { imageOfDataUrl } from '../../page/src/formats/slide-image.js';
import { crc32 } from '../../page/src/formats/crc32.js';

// the store's notes on its progress would only fill the test output
console.info = () => {};

export const INDEX = 'Velmora/projects.json';
export const BACKUP = 'Velmora/projects.json.bak';
export const fileOf = (id) => `Velmora/projects/${id}.json`;

// A file service with the host's operation names. `delays` maps an operation to a
// function giving its answer delay in ms; `failWrite(path)` refuses a write;
// `unreadable` paths exist but refuse readTextFile; `noBytes` makes the byte operations
// fail. `crashAfterWrites` makes every call after that many completed writes fail, as
// if the process had been killed there: what was written stays, nothing else happens.
export function fakeHost({ files = {}, delays = {}, failWrite = () => false, unreadable = [], noBytes = false, crashAfterWrites = Infinity } = {}) {
  const host = { files: { ...files }, calls: [], dirs: new Set(), writes: 0 };
  const wait = (op) => new Promise((r) => setTimeout(r, delays[op] ? delays[op]() : 0));
  const missing = (path) => new Error(`fs failed for ${path}: No such file or directory [ENOENT]`);
  globalThis.__HOST_BRIDGE__ = {
    async invoke(service, op, args) {
      const gone = () => {
        if (host.writes >= crashAfterWrites) throw new Error('the process is gone');
      };
      gone();
      host.calls.push({ op, path: args.path });
      await wait(op);
      // calls under way when the process went do nothing either
      gone();
      assert.equal(service, 'fs');
      assert.equal(args.options.baseDir, 14);
      assert.ok(!args.path.includes('..') && !args.path.startsWith('/'), `a path stays inside: ${args.path}`);
      if (op === 'readTextFile') {
        if (!(args.path in host.files)) throw missing(args.path);
        if (unreadable.includes(args.path)) throw new Error(`fs failed for ${args.path}: Input/output error [EIO]`);
        return host.files[args.path];
      }
      if (op === 'exists') return args.path in host.files;
      if (op === 'readFile') {
        if (noBytes || !(args.path in host.files)) throw new Error(`failed to read ${args.path}`);
        return new Uint8Array(Buffer.from(host.files[args.path], 'latin1'));
      }
      if (op === 'mkdir') {
        assert.equal(args.options.recursive, true);
        host.dirs.add(args.path);
        return null;
      }
      if (op === 'remove') {
        if (!(args.path in host.files)) throw missing(args.path);
        delete host.files[args.path];
        return null;
      }
      if (op === 'writeTextFile' || op === 'writeFile') {
        if ((op === 'writeFile' && noBytes) || failWrite(args.path)) throw new Error(`failed to write ${args.path}: Permission denied [EACCES]`);
        host.files[args.path] = op === 'writeFile' ? Buffer.from(args.contents).toString('latin1') : args.contents;
        host.writes += 1;
        return null;
      }
      throw new Error(`unknown operation ${op}`);
    },
  };
  return host;
}

let n = 0;
export const freshImport = (name) => import(`../../page/src/store/${name}?fresh=${n++}`);
export const freshModule = () => freshImport('project-files.js');

export function quietly() {
  const logged = [];
  const orig = console.error;
  console.error = (...a) => logged.push(a);
  return { logged, restore: () => { console.error = orig; } };
}

// A project record as this version's file keeps it (each image with the CRC of its bytes).
export const record = (id, fields = {}) => ({
  id, title: `Course ${id}`, subtitle: '', slides: [{ id: 's1', name: 'a.png', dataUrl: 'data:image/png;base64,AAAA', imageCrc: crc32(new Uint8Array(3)) }],
  hotspots: { s1: [{ x: 10, y: 20, label: 'Q', type: 'quiz' }] }, transcripts: { s1: 'text' }, selectedAnimation: 'curl',
  createdAt: '2025-01-01T00:00:00.000Z', updatedAt: '2025-01-02T00:00:00.000Z', thumbnail: null, hasMp4Warning: false,
  ...fields,
});
// A record as the page hands it to the store: the slides' images as values, read from the
// data URLs that `record` gives them as a project file keeps them.
export const inPage = (rec) => ({
  ...rec, slides: rec.slides.map(({ dataUrl, imageCrc, ...slide }) => ({ ...slide, image: imageOfDataUrl(dataUrl, imageCrc) })),
});
export const summary = (rec, place) => ({
  id: rec.id, title: rec.title, subtitle: rec.subtitle, slideCount: rec.slides.length, createdAt: rec.createdAt,
  updatedAt: rec.updatedAt, thumbnail: rec.thumbnail, place,
});
export const index = (host) => JSON.parse(host.files[INDEX]);
