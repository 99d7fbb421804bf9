import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildProjectRecord, hasMp4Hotspot, parseProjectList, newProjectId,
} from '../../page/src/store/record.js';
import { settleSave, placeSummary, withoutSummary, readSummary, isProjectId } from '../../page/src/store/summary.js';
import { defaultExportSettings, normaliseExportSettings, derivedActivityId } from '../../page/src/model/export-settings.js';
import { checkProjectRecord } from '../../page/src/store/record-check.js';
import { readSlideImages, textForm } from '../../page/src/store/slide-images.js';
import { imageOfBytes } from '../../page/src/formats/slide-image.js';
import { crc32 } from '../../page/src/formats/crc32.js';
import { recordText } from '../../page/src/store/index-file.js';
import { readFileSync } from 'node:fs';

const PNG = readFileSync(new URL('../fixtures/slide-600x300.png', import.meta.url));
const PNG_URL = `data:image/png;base64,${PNG.toString('base64')}`;
const pngImage = () => imageOfBytes(new Uint8Array(PNG));
const bytesOf = async (blob) => Buffer.from(await blob.arrayBuffer());

const MEMBERS = ['id', 'title', 'subtitle', 'slides', 'hotspots', 'transcripts', 'selectedAnimation',
  'createdAt', 'updatedAt', 'thumbnail', 'hasMp4Warning', 'exportSettings'];

function course() {
  return {
    id: 'proj_1700000000000',
    title: 'Safety <101>',
    subtitle: '',
    slides: [{ id: 's1', name: 'a.png', file: { fake: 'handle' }, image: pngImage() }],
    hotspots: { s1: [{ x: 10, y: 20, label: 'Go', type: 'quiz', options: [{ text: 'a', correct: true }] }] },
    transcripts: { s1: 'hello' },
    selectedAnimation: 'flip',
    updatedAt: '2025-01-02T03:04:05.006Z',
    thumbnail: null,
    hasMp4Warning: false,
  };
}

test('the stored record has its members in order, in JSON too, and copies the maps', () => {
  const c = course();
  const { record: rec } = settleSave([], buildProjectRecord(c), '2025-01-02T03:04:05.007Z');
  assert.deepEqual(Object.keys(rec), MEMBERS);
  assert.deepEqual(Object.keys(JSON.parse(JSON.stringify(rec))), MEMBERS);
  assert.deepEqual(rec.slides, [{ id: 's1', name: 'a.png', image: c.slides[0].image }]);
  assert.equal(rec.createdAt, '2025-01-02T03:04:05.007Z');
  // later edits of the open course do not reach the record
  c.hotspots.s1[0].options[0].text = 'changed';
  c.transcripts.s1 = 'changed';
  assert.equal(rec.hotspots.s1[0].options[0].text, 'a');
  assert.equal(rec.transcripts.s1, 'hello');
});

test('an empty title is stored as Untitled and a missing thumbnail as null', () => {
  const rec = buildProjectRecord({ ...course(), title: '', thumbnail: undefined });
  assert.equal(rec.title, 'Untitled');
  assert.equal(rec.thumbnail, null);
  assert.equal(newProjectId(1700000000123), 'proj_1700000000123');
});

test('saving again keeps id, createdAt and place; a new project is appended', () => {
  const listed = ['proj_1', 'proj_2', 'proj_3'].map((id, i) => ({
    id, title: id, subtitle: '', slideCount: 1, createdAt: `${id}-created`, updatedAt: 'u', thumbnail: null, place: i * 2,
  }));
  const again = buildProjectRecord({ ...course(), id: 'proj_2', title: 'New', updatedAt: 'later' });
  const { record, summary } = settleSave(listed, again, 'now');
  assert.deepEqual(Object.keys(record), MEMBERS);
  assert.equal(record.createdAt, 'proj_2-created');
  assert.deepEqual(summary, {
    id: 'proj_2', title: 'New', subtitle: '', slideCount: 1, createdAt: 'proj_2-created', updatedAt: 'later',
    thumbnail: null, place: 2,
  });
  const list = placeSummary(listed, summary);
  assert.deepEqual(list.map((p) => [p.id, p.title]), [['proj_1', 'proj_1'], ['proj_2', 'New'], ['proj_3', 'proj_3']]);
  const fresh = settleSave(list, buildProjectRecord({ ...course(), id: 'proj_4' }), 'now');
  assert.equal(fresh.record.createdAt, 'now');
  assert.equal(fresh.summary.place, 5, 'after the highest place');
  const added = placeSummary(list, fresh.summary);
  assert.deepEqual(added.map((p) => p.id), ['proj_1', 'proj_2', 'proj_3', 'proj_4']);
  assert.deepEqual(withoutSummary(added, 'proj_2').map((p) => p.id), ['proj_1', 'proj_3', 'proj_4']);
});

test('a stored summary is read in the shape the dashboard draws; ids that could name another file are refused', () => {
  const good = { id: 'proj_17', title: 'T', subtitle: 'S', slideCount: 3, createdAt: 'c', updatedAt: 'u',
    thumbnail: 'data:image/jpeg;base64,AA', place: 4 };
  assert.deepEqual(readSummary(good, 0), { summary: good, problem: null });
  // members of the wrong type are read as empty
  assert.deepEqual(readSummary({ id: 'proj_1', title: 5, slideCount: -1, thumbnail: 'javascript:x', updatedAt: 7 }, 9).summary,
    { id: 'proj_1', title: '', subtitle: '', slideCount: 0, createdAt: null, updatedAt: null, thumbnail: null, place: 9 });
  for (const id of ['../../../.bashrc', 'proj_1/../../x', 'proj_1.json', 'proj_', 'PROJ_1', 'proj_1\u0000', 'proj_1 ', ' proj_1', `proj_${'9'.repeat(65)}`]) {
    assert.equal(isProjectId(id), false, id);
    assert.equal(readSummary({ ...good, id }, 0).problem, 'the project id is not valid', id);
  }
  for (const entry of [null, 'proj_1', [], { title: 'no id' }, { id: 42 }]) assert.equal(readSummary(entry, 0), null);
});

test('the MP4 flag looks at every hotspot whatever its type now', () => {
  const cases = [
    [{}, false],
    [{ s1: [] }, false],
    [{ s1: [{ type: 'video', videoType: 'mp4', videoSrc: '' }] }, false],
    [{ s1: [{ type: 'video', videoType: 'youtube', videoSrc: 'https://youtu.be/x' }] }, false],
    [{ s1: [{ type: 'video', videoType: 'mp4', videoSrc: 'intro.mp4' }] }, true],
    // once MP4 with a file, then retyped as a quiz: the fields stay and still count
    [{ s1: [], s2: [{ type: 'text' }, { type: 'quiz', videoType: 'mp4', videoSrc: 'a.mp4' }] }, true],
    [{ s1: null }, false],
  ];
  for (const [map, want] of cases) assert.equal(hasMp4Hotspot(map), want, JSON.stringify(map));
});

test('a stored list is read only when it is a JSON array', () => {
  assert.deepEqual(parseProjectList('[{"id":"proj_1"}]'), { ok: true, list: [{ id: 'proj_1' }] });
  for (const text of ['', 'not json', '{"id":1}', 'null', '[1,2']) {
    assert.deepEqual(parseProjectList(text), { ok: false, list: [] }, text);
  }
});

test('export settings: stored without the xAPI key; old or damaged records get the defaults', () => {
  const chosen = {
    scorm: { enabled: true, completion: 'allpages', assessment: true, passPercent: 75, resume: false },
    xapi: { enabled: true, endpoint: 'https://lrs.example/xapi', activityId: 'urn:x:1', auth: 'Basic c2VjcmV0' },
    singleFile: true,
  };
  const rec = buildProjectRecord({ ...course(), exportSettings: chosen });
  assert.deepEqual(Object.keys(rec.exportSettings), ['packageFor', 'scorm', 'xapi', 'singleFile', 'language', 'keywords']);
  assert.equal(rec.exportSettings.packageFor, 'scorm12', 'saved before the package choice, with SCORM on');
  assert.deepEqual(rec.exportSettings.xapi, { enabled: true, endpoint: 'https://lrs.example/xapi', activityId: 'urn:x:1' });
  assert.equal(rec.exportSettings.scorm.completion, 'allpages');
  assert.doesNotMatch(JSON.stringify(rec), /c2VjcmV0|auth/);

  const defaults = {
    packageFor: 'web',
    scorm: {
      enabled: false, completion: 'lastpage', completionPercent: 80, assessment: false, passPercent: 80, resume: true, firstAnswerOnly: false,
    },
    xapi: { enabled: false, endpoint: '', activityId: '' },
    singleFile: false,
    language: 'en',
    keywords: '',
  };
  // a new course is a SCORM 1.2 package; a record from before any export setting a web course
  assert.deepEqual(defaultExportSettings(), { ...defaults, packageFor: 'scorm12', scorm: { ...defaults.scorm, enabled: true } });
  for (const old of [undefined, null, 'x', [], {}, { scorm: 5, xapi: null }]) {
    assert.deepEqual(normaliseExportSettings(old), defaults, JSON.stringify(old));
  }
  // member by member: a wrong kind falls back, the rest is kept
  const mixed = normaliseExportSettings({
    scorm: {
      enabled: 'yes', completion: 'sometimes', completionPercent: 101, assessment: true, passPercent: 0, resume: false, firstAnswerOnly: 1,
    },
    xapi: { enabled: true, endpoint: 7, activityId: ' urn:y ' },
    language: 'fr"><x',
    keywords: 4,
  });
  assert.deepEqual(mixed.scorm, {
    enabled: false, completion: 'lastpage', completionPercent: 80, assessment: true, passPercent: 80, resume: false, firstAnswerOnly: false,
  });
  assert.deepEqual([mixed.language, mixed.keywords], ['en', '']);
  const kept = normaliseExportSettings({ scorm: { completion: 'percent', completionPercent: 60, firstAnswerOnly: true }, language: ' pt-BR ', keywords: ' safety, ladders ' });
  assert.deepEqual([kept.scorm.completion, kept.scorm.completionPercent, kept.scorm.firstAnswerOnly, kept.language, kept.keywords],
    ['percent', 60, true, 'pt-BR', 'safety, ladders']);
  assert.deepEqual(mixed.xapi, { enabled: true, endpoint: '', activityId: 'urn:y' });
  // the package choice: kept when known, else from the SCORM switch; the switch follows it
  const cases = [
    [{ packageFor: 'scorm2004', scorm: { enabled: false } }, 'scorm2004', true],
    [{ packageFor: 'cmi5', scorm: { enabled: true } }, 'cmi5', false],
    [{ packageFor: 'web', scorm: { enabled: true } }, 'web', false],
    [{ packageFor: 'scorm12' }, 'scorm12', true],
    [{ packageFor: 'aicc', scorm: { enabled: true } }, 'scorm12', true],
    [{ packageFor: 'SCORM2004', scorm: { enabled: false } }, 'web', false],
  ];
  for (const [raw, packageFor, enabled] of cases) {
    const s = normaliseExportSettings(raw);
    assert.deepEqual([s.packageFor, s.scorm.enabled], [packageFor, enabled], JSON.stringify(raw));
  }
  assert.equal(derivedActivityId('proj_17'), 'urn:velmora:course:proj_17');
  assert.equal(derivedActivityId('proj_17'), derivedActivityId('proj_17'));
});

// Every form a slide's image was ever stored in, read into the image value: the text of
// project files and early browser records, the bare Blob beside its data URL's head (with
// or without a usable CRC), and the value itself.
test('stored slides of every form open with their image bytes, type, CRC and size', async () => {
  const blob = new Blob([PNG], { type: 'image/png' });
  const value = pngImage();
  const cases = [
    ['data URL text', { dataUrl: PNG_URL }],
    ['data URL text with its CRC', { dataUrl: PNG_URL, imageCrc: crc32(PNG) }],
    ['data URL text with CRC -1', { dataUrl: PNG_URL, imageCrc: -1 }],
    ['Blob with its CRC', { image: blob, dataUrlHead: 'data:image/png;base64,', imageCrc: crc32(PNG) }],
    ...['123456', -1, 2 ** 32, 1.5, null, undefined].map((crc) => [
      `Blob with CRC ${crc}`, { image: blob, dataUrlHead: 'data:image/png;base64,', imageCrc: crc }]),
    ['the value', { image: value }],
  ];
  for (const [name, stored] of cases) {
    const read = await readSlideImages({ id: 'p1', slides: [{ id: 's1', name: 'a.png', thumbUrl: 'data:image/jpeg;base64,AA', ...stored }] });
    const { ok, record } = checkProjectRecord(read);
    assert.equal(ok, true, name);
    const [slide] = record.slides;
    assert.deepEqual(Object.keys(slide), ['id', 'name', 'image', 'thumbUrl'], name);
    const { blob: b, ...facts } = slide.image;
    assert.deepEqual(facts, { type: 'image/png', crc: crc32(PNG), width: 600, height: 300 }, name);
    assert.ok((await bytesOf(b)).equals(PNG), name);
  }
  // a stored Blob is taken as it is, not copied
  const read = await readSlideImages({ slides: [{ id: 's1', image: blob, dataUrlHead: 'data:image/png;base64,' }] });
  assert.equal(read.slides[0].image.blob, blob);
});

test('a slide whose image cannot be read, or that has none, makes the record damaged', async () => {
  const cases = [
    [{ dataUrl: 'data:image/png;base64,%%%not-base64' }, 'the image of slide 2 cannot be read'],
    [{ dataUrl: 'https://example.com/a.png' }, 'the image of slide 2 cannot be read'],
    [{ image: { blob: 'not a Blob' } }, 'the image of slide 2 cannot be read'],
    [{ image: new Blob([PNG]) }, 'the image of slide 2 cannot be read'],
    [{}, 'slide 2 has no image'],
  ];
  for (const [stored, problem] of cases) {
    const read = await readSlideImages({ id: 'p1', slides: [{ id: 's1', dataUrl: PNG_URL }, { id: 's2', ...stored }] });
    assert.deepEqual(checkProjectRecord(read), { ok: false, problem }, JSON.stringify(stored));
  }
});

// The desktop project file keeps each slide's image as a data URL, so that files written
// before and after open in both; this version adds the CRC of each image's bytes.
test('a project file keeps data URL text: an earlier file reads and writes back to the same text', async () => {
  const earlier = {
    id: 'proj_1', title: 'T', subtitle: '',
    slides: [{ id: 's1', name: 'a.png', dataUrl: PNG_URL, thumbUrl: 'data:image/jpeg;base64,AA' }, { id: 's2', name: 'b.png', dataUrl: PNG_URL }],
    hotspots: {}, transcripts: {},
  };
  const text = recordText(earlier);
  const { record } = checkProjectRecord(await readSlideImages(JSON.parse(text)));
  const written = JSON.parse(recordText(await textForm({ ...earlier, slides: record.slides })));
  assert.deepEqual(written.slides.map((s) => s.imageCrc), [crc32(PNG), crc32(PNG)]);
  assert.equal(recordText({ ...written, slides: written.slides.map(({ imageCrc, ...s }) => s) }), text);
  // the CRC written is the one the next open takes, without reading the bytes for it
  const wrong = { ...written, slides: written.slides.map((s) => ({ ...s, imageCrc: 7 })) };
  assert.deepEqual((await readSlideImages(wrong)).slides.map((s) => s.image.crc), [7, 7]);
  // an image value written as text and read back has the same bytes and facts
  const image = pngImage();
  const [slide] = (await readSlideImages(JSON.parse(recordText(await textForm({ slides: [{ id: 's1', name: 'a', image }] }))))).slides;
  assert.deepEqual({ ...slide.image, blob: null }, { ...image, blob: null });
  assert.ok((await bytesOf(slide.image.blob)).equals(PNG));
});
