// The recovery journal of the desktop back end against a fake host bridge: images
// written once and named by their content, images of the stored project named instead
// of written, images of removed slides removed, and a journal read back to image values.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { fakeHost, freshImport } from './fake-file-host.mjs';
import { imageOfBytes } from '../../page/src/formats/slide-image.js';

const JOURNAL = 'Velmora/recovery/journal.json';
const png = (n) => imageOfBytes(Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, n, n, n]), { type: 'image/png' });
const recordOf = (slides) => ({
  id: 'proj_1', title: 'Draft', subtitle: '', slides: slides.map(([id, image]) => ({ id, name: `${id}.png`, image })),
  hotspots: {}, transcripts: { s1: 'typed text' }, selectedAnimation: 'fade',
});
const bytesOf = async (blob) => Buffer.from(await blob.arrayBuffer());

test('the journal writes each new image once, names stored ones, drops removed ones, and reads back', async () => {
  const host = fakeHost();
  const journal = await freshImport('recovery-journal.js');
  const [kept, added, later] = [png(1), png(2), png(3)];
  const isStored = (image) => image === kept;

  await journal.writeJournal({ projectId: 'proj_1', record: recordOf([['s1', kept], ['s2', added]]), isStored });
  const imageWrites = () => host.calls.filter((c) => c.op === 'writeFile').map((c) => c.path);
  assert.deepEqual(imageWrites(), [journal.imageFileOf(added)]);
  const entry = JSON.parse(host.files[JOURNAL]);
  assert.deepEqual(entry.record.slides.map((s) => [s.id, s.fromProject ?? false, s.imageFile ?? null]),
    [['s1', true, null], ['s2', false, journal.imageFileOf(added)]]);

  // a second write after more edits writes only the new image; the removed slide's goes
  await journal.writeJournal({ projectId: 'proj_1', record: recordOf([['s1', kept], ['s3', later]]), isStored });
  assert.deepEqual(imageWrites(), [journal.imageFileOf(added), journal.imageFileOf(later)]);
  assert.ok(!(journal.imageFileOf(added) in host.files), 'the image of the removed slide is removed');

  // read back (as after a restart): the journal's own images as values, stored ones left to fill
  const reread = await freshImport('recovery-journal.js');
  const found = await reread.readJournal();
  assert.equal(found.projectId, 'proj_1');
  assert.equal(found.record.transcripts.s1, 'typed text');
  const [s1, s3] = found.record.slides;
  assert.deepEqual(s1, { id: 's1', name: 's1.png', fromProject: true, imageCrc: kept.crc });
  assert.deepEqual({ ...s3.image, blob: null }, { ...later, blob: null });
  assert.ok((await bytesOf(s3.image.blob)).equals(await bytesOf(later.blob)));

  // removing it removes the journal and every image it names
  await reread.removeJournal();
  assert.deepEqual(Object.keys(host.files), []);
  assert.equal(await reread.readJournal(), null);
});

test('a journal that cannot be read is reported, not taken for an empty one', async () => {
  for (const text of ['{not json', JSON.stringify({ version: 99, record: { slides: [] } })]) {
    fakeHost({ files: { [JOURNAL]: text } });
    const journal = await freshImport('recovery-journal.js');
    await assert.rejects(journal.readJournal(), undefined, text);
  }
});
