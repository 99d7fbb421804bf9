// Export in the Builder, as an author does it: images and a PDF imported, hotspots of
// every kind placed through the dialog, settings chosen in step 5, the ZIP saved and
// taken apart; then the same project reopened (its MP4 now missing), and a failing export.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openBuilder, tempDir } from './browser.mjs';
import { stored } from './store-fixtures.mjs';
import { pngBytes, pdfBytes, readArchive, servePackage, giveLearner } from './package-kit.mjs';
import { courseManifest, imageMap, indexedTranscripts } from '../../page/src/export/records.js';
import { manifestJson, transcriptText, downloadName } from '../../page/src/export/texts.js';
import { pageEntries } from '../../page/src/model/course.js';
import { generateViewerHtml } from '../page/player-assets.mjs';
import { sniffImage } from '../../page/src/formats/image-header.js';
import { validateScormManifest } from '../page/scorm-schema.mjs';

// Author text that would run or break markup if it were not escaped.
const EVIL = '<img src=x onerror="window.__pwned=1"></script><script>window.__pwned=2</script>';
const TITLE = `Safety: ${EVIL}`;
const SUBTITLE = `Part <b>2</b> & more`;
const MP4_NAME = `clip <b>1<b> #&%"q".mp4`;
const PDF_TEXTS = ['Hello <b>world</b> </script> one', 'Second page text'];

let env;
let page;
let files;
let firstIdentifier;
const dialogs = [];

before(async () => {
  env = await launch();
  page = await openBuilder(env);
  page.on('dialog', (d) => { dialogs.push(d.message()); d.accept(); });
  const dir = tempDir('export-fixtures-');
  // a JPEG as the browser encodes it
  const jpgB64 = await page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 320; c.height = 180;
    const g = c.getContext('2d');
    g.fillStyle = '#2266aa'; g.fillRect(0, 0, 320, 180);
    g.fillStyle = '#ffcc00'; g.fillRect(40, 40, 100, 60);
    return c.toDataURL('image/jpeg', 0.9).split(',')[1];
  });
  files = {
    png: join(dir, `cover <i>"q"&.png`),
    jpg: join(dir, 'photo.jpg'),
    pdf: join(dir, 'Intro.PDF'),
    mp4: join(dir, MP4_NAME),
  };
  writeFileSync(files.png, pngBytes(320, 180, [200, 60, 60], 1));
  writeFileSync(files.jpg, Buffer.from(jpgB64, 'base64'));
  writeFileSync(files.pdf, await pdfBytes(PDF_TEXTS));
  writeFileSync(files.mp4, Buffer.from('not really a video, but bytes all the same'));
});

after(async () => {
  await env?.close();
});

async function importSlides() {
  await page.click('.new-project-btn');
  await page.fill('#bookTitle', TITLE);
  await page.fill('#bookSubtitle', SUBTITLE);
  await page.setInputFiles('#fileInput', [files.png, files.jpg]);
  await page.waitForFunction(() => window.velmora.course().slides.length === 2);
  await page.setInputFiles('#fileInput', [files.pdf]);
  await page.waitForFunction(() => window.velmora.course().slides.length === 4, null, { timeout: 20000 });
}

// Places a hotspot on slide `slideNo` (1-based) at a point of its image and fills the dialog.
async function addHotspot(slideNo, at, fill) {
  await page.click(`#hotspotSlideSelect .hotspot-slide-btn:nth-child(${slideNo})`);
  await page.click('#hotspotImg', { position: at });
  await page.waitForSelector('#hotspotModal.open');
  await fill();
  await page.click('#hotspotModal .btn-primary');
  await page.waitForSelector('#hotspotModal:not(.open)', { state: 'attached' });
}

async function placeHotspots() {
  await page.click('.step-tab[data-step="3"]');
  await addHotspot(1, { x: 40, y: 30 }, async () => {
    await page.fill('#modalLabel', `Video ${EVIL}`);
    await page.selectOption('#modalVideoType', 'youtube');
    await page.fill('#modalVideoSrc', 'https://www.youtube.com/watch?v=abc_DEF-123');
    await page.fill('#modalVideoTitle', `Title ${EVIL}`);
  });
  await addHotspot(1, { x: 200, y: 100 }, async () => {
    await page.fill('#modalLabel', 'Note');
    await page.click('#typeTextBtn');
    await page.fill('#modalTextContent', `Line one ${EVIL}\n  line two`);
  });
  // the dialog asks for a label, but projects stored before it did may hold one without
  await page.evaluate(() => window.velmora.edit((c, ops) => ops.updateHotspot(c, c.slides[0].id, 1, { label: '' })));
  await addHotspot(2, { x: 100, y: 90 }, async () => {
    await page.fill('#modalLabel', `Quiz ${EVIL}`);
    await page.click('#typeQuizBtn');
    await page.fill('#modalQuestion', `Which? ${EVIL}`);
    await page.fill('#quizOpt0', `Right ${EVIL}`);
    await page.fill('#quizOpt1', 'Wrong');
    await page.check('#quizOptionsList .quiz-option-row:nth-child(1) input[name="quizCorrect"]');
    await page.fill('#modalFeedbackCorrect', `Yes ${EVIL}`);
  });
  await addHotspot(3, { x: 60, y: 60 }, async () => {
    await page.fill('#modalLabel', 'Film');
    await page.selectOption('#modalVideoType', 'mp4');
    await page.setInputFiles('#modalVideoFile', files.mp4);
  });
}

// What the page holds, for computing the expected files in Node.
function snapshot() {
  return page.evaluate(async () => {
    const course = window.velmora.course();
    return {
      slides: await Promise.all(course.slides.map(async ({ id, name, image, thumbUrl }) => ({
        id, name, dataUrl: await window.velmora.imageDataUrl(image), size: [image.width, image.height], thumbUrl,
      }))),
      hotspots: course.hotspots,
      transcripts: course.transcripts,
      animation: course.transition,
      videoNames: Object.keys(course.videoFiles),
    };
  });
}

// Exports with the button and saves the download; when none comes, the failure names what
// the page said meanwhile (its alerts, which are dismissed as they come).
async function exportAndSave() {
  const said = [];
  const onDialog = (d) => { said.push(d.message()); d.dismiss().catch(() => {}); };
  page.on('dialog', onDialog);
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 60_000 }).catch((e) => {
      throw new Error(`no download (${e.message.split('\n')[0]}); the page said: ${said.join(' | ') || 'nothing'}`);
    }),
    page.click('#exportBtn'),
  ]).finally(() => page.off('dialog', onDialog));
  const path = join(tempDir('export-zip-'), download.suggestedFilename());
  await download.saveAs(path);
  await page.waitForFunction(() => !document.getElementById('exportBtn').disabled);
  return { path, name: download.suggestedFilename() };
}

test('a course built in the Builder exports a complete, stored ZIP whose files are exact', async () => {
  await importSlides();
  await placeHotspots();

  await page.click('.step-tab[data-step="5"]');
  const stats = await page.$$eval('#exportStats .export-stat', (els) => els.map((e) => `${e.querySelector('.lbl').textContent}=${e.querySelector('.num').textContent}`));
  assert.deepEqual(stats, ['Slides=4', 'Pages=4', 'Hotspots=4', 'Transcribed=2']);

  // panels follow their switches
  // the options follow the package choice: SCORM 1.2 for a new course
  assert.equal(await page.inputValue('#packageFor'), 'scorm12');
  assert.equal(await page.isVisible('#scormOptions'), true);
  await page.selectOption('#packageFor', 'web');
  assert.equal(await page.isVisible('#scormOptions'), false);
  await page.selectOption('#packageFor', 'scorm12');
  assert.equal(await page.isVisible('#scormOptions'), true);
  await page.check('input[name="scormCompletion"][value="allpages"]');
  await page.check('#scormAssessment');
  assert.equal(await page.isVisible('#assessmentOptions'), true);
  await page.fill('#scormPassPercent', '75.9');
  await page.check('#xapiToggle');
  await page.fill('#xapiEndpoint', ' https://lrs.example.com/xapi ');
  await page.fill('#xapiAuth', ' Basic dTpw ');

  // every slide has its small image by now, and the package its placeholder
  await page.waitForFunction(() => window.velmora.course().slides.every((s) => s.thumbUrl));
  // the button shows its work, and comes back
  // (its download is awaited here, so that it cannot be taken for the next export's)
  const [, during] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => {
    const p = window.velmora.exportZip();
    const btn = document.getElementById('exportBtn');
    const seen = { text: btn.textContent, disabled: btn.disabled };
    return p.then(() => seen);
  })]);
  assert.deepEqual(during, { text: 'Generating...', disabled: true });

  const { path, name } = await exportAndSave();
  assert.equal(name, downloadName(TITLE, 'scorm12'));
  assert.equal(await page.textContent('#exportBtn'), 'Export ZIP Package');
  assert.equal(await page.isEnabled('#exportBtn'), true);

  const snap = await snapshot();
  assert.deepEqual(snap.videoNames, [MP4_NAME]);
  const pdfSlides = snap.slides.filter((s) => /^Intro_page_00\d\.png$/.test(s.name));
  assert.equal(pdfSlides.length, 2);

  const zip = await readArchive(path);
  assert.deepEqual(zip.names, [
    'index.html', 'manifest.json', 'transcript.txt', 'imsmanifest.xml', 'slides/',
    ...snap.slides.map((s) => `slides/${s.name}`), 'thumbs/', ...snap.slides.map((s, i) => `thumbs/${i + 1}.jpg`),
    'videos/', `videos/${MP4_NAME}`, 'videos/README.txt',
  ]);
  for (const [entry, method] of Object.entries(zip.methods)) assert.equal(method, 'stor', entry);
  assert.equal(Object.keys(zip.methods).length, zip.names.length);
  assert.match(zip.test, /No errors detected/);

  // images: the very bytes of the imported files, PDF pages as rendered
  const bytesOf = (dataUrl) => Buffer.from(dataUrl.split(',')[1], 'base64');
  for (const s of snap.slides) assert.ok(zip.entries[`slides/${s.name}`].equals(bytesOf(s.dataUrl)), s.name);
  assert.ok(zip.entries[`slides/${snap.slides.find((s) => s.name.endsWith('.png') && s.name.startsWith('cover')).name}`].equals(readFileSync(files.png)));
  assert.ok(zip.entries['slides/photo.jpg'].equals(readFileSync(files.jpg)));
  snap.slides.forEach((s, i) => assert.ok(zip.entries[`thumbs/${i + 1}.jpg`].equals(bytesOf(s.thumbUrl)), `placeholder of ${s.name}`));
  assert.ok(zip.entries[`videos/${MP4_NAME}`].equals(readFileSync(files.mp4)));
  assert.equal(zip.entries['videos/README.txt'].toString('utf8'), 'Video files are included in this folder.\n');

  // texts, recomputed from the page's records
  const pages = pageEntries(snap.slides);
  const manifest = courseManifest({ title: TITLE, subtitle: SUBTITLE, animation: snap.animation, pages, ...snap });
  assert.equal(zip.entries['manifest.json'].toString('utf8'), manifestJson(manifest));
  const parsed = JSON.parse(zip.entries['manifest.json'].toString('utf8'));
  assert.deepEqual(parsed.pages.map((p) => p.type), ['cover', 'single', 'single', 'back']);
  assert.deepEqual(parsed.pages.flatMap((p) => p.slides[0].hotspots.map((h) => h.type)), ['video', 'text', 'quiz', 'video']);
  // every hotspot keeps the fields of the other types
  assert.deepEqual(Object.keys(parsed.pages[0].slides[0].hotspots[0]), ['id', 'x', 'y', 'label', 'type', 'videoType', 'videoSrc', 'videoTitle', 'textContent', 'question', 'answerType', 'options', 'feedbackCorrect', 'feedbackIncorrect']);
  const transcript = zip.entries['transcript.txt'].toString('utf8');
  assert.equal(transcript, transcriptText(TITLE, SUBTITLE, snap.slides, snap.transcripts));
  assert.match(transcript, /--- Slide \d: Intro_page_001\.png ---\nHello <b>world<\/b> <\/script> one\n/);

  const xml = zip.entries['imsmanifest.xml'].toString('utf8');
  // the course got its project id at the export: the identifier and activity id follow it
  const projectId = await page.evaluate(() => window.velmora.state.currentProjectId);
  assert.match(projectId, /^proj_\d+$/);
  assert.match(xml, new RegExp(`identifier="velmora-${projectId}"`));
  firstIdentifier = /identifier="(velmora-[^"]+)"/.exec(xml)[1];
  assert.match(xml, /<adlcp:masteryscore>75<\/adlcp:masteryscore>/);
  const listed = [...xml.matchAll(/<file href="([^"]*)"\/>/g)].map((m) => decodeURIComponent(m[1].replace(/&amp;/g, '&')));
  assert.deepEqual(listed, zip.names.filter((n) => !n.endsWith('/') && n !== 'imsmanifest.xml'));
  const valid = validateScormManifest(xml);
  assert.ok(valid.valid, valid.output);

  // index.html is exactly the player for these records: images by address into slides/,
  // with each slide's pixel size and placeholder
  const fileNames = snap.slides.map((s) => s.name);
  const sizes = Object.fromEntries(snap.slides.map((s, i) => {
    const { width, height } = sniffImage(bytesOf(s.dataUrl));
    assert.deepEqual(s.size, [width, height], `the size the page holds for ${s.name} is its header's`);
    return [String(i), [width, height]];
  }));
  assert.deepEqual(sizes['0'], [320, 180]);
  const expectedHtml = generateViewerHtml(TITLE, SUBTITLE, manifest, imageMap(snap.slides, { fileNames }), snap.animation,
    {
      packageFor: 'scorm12', activityId: `urn:velmora:course:${projectId}`,
      rules: { completion: 'allpages', assessment: true, passPercent: 75, resume: true },
      lrs: { endpoint: 'https://lrs.example.com/xapi', auth: 'Basic dTpw' },
    },
    indexedTranscripts(snap.slides, snap.transcripts),
    { sizes, thumbs: Object.fromEntries(snap.slides.map((s, i) => [String(i), `thumbs/${i + 1}.jpg`])) });
  assert.equal(zip.entries['index.html'].toString('utf8'), expectedHtml);
  // each transcript is in the page once, as the course data writes text
  const pageText = zip.entries['index.html'].toString('utf8');
  for (const text of Object.values(snap.transcripts).filter(Boolean)) {
    assert.equal(pageText.split(JSON.stringify(text).slice(1, -1).replace(/</g, '\\u003c')).length - 1, 1, text);
  }

  // checklist: one video included
  assert.equal(await page.textContent('#exportChecklist h3'), 'Ready to upload!');
  assert.equal(await page.textContent('#exportChecklist p'), '1 video(s) are included in the ZIP. Upload directly to your LMS.');

  // the exported player shows the author's text as text and runs none of it
  const pkg = await servePackage(Object.fromEntries(Object.entries(zip.entries).filter(([, v]) => v)), 'export-player-');
  const player = await env.context.newPage();
  const errors = [];
  player.on('pageerror', (e) => errors.push(String(e)));
  // the embed players are outside this closed network: answer for them
  await player.route(/^https:\/\/(www\.youtube\.com|player\.vimeo\.com)\//, (r) => r.fulfill({ contentType: 'text/html', body: '<p>embed</p>' }));
  await player.goto(`${pkg.url}/index.html`);
  // outside an LMS the package's xAPI asks who is taking the course
  await player.waitForSelector('#whoDialog');
  assert.equal(await giveLearner(player), true);
  assert.equal(await player.textContent('.book-title'), `${TITLE} \u2014 ${SUBTITLE}`);
  assert.equal(await player.title(), TITLE);
  assert.equal(await player.textContent('.beacon:nth-of-type(1) .b-label'), `Video ${EVIL}`);
  assert.equal(await player.textContent('.beacon.text-beacon .b-label'), 'Text');
  await player.click('.beacon.text-beacon');
  assert.equal(await player.textContent('#lbTitle'), 'Info');
  assert.equal(await player.textContent('#lbContent'), `Line one ${EVIL}\n  line two`);
  await player.keyboard.press('Escape');
  await player.click('.beacon:not(.text-beacon)');
  assert.equal(await player.textContent('#lbTitle'), `Title ${EVIL}`);
  assert.equal(await player.getAttribute('#lbContent iframe', 'src'), 'https://www.youtube.com/embed/abc_DEF-123?autoplay=1');
  await player.click('#lbClose');
  await player.click('#nextBtn');
  await player.waitForFunction(() => document.getElementById('pageInfo').textContent === '2 / 4');
  assert.equal(await player.textContent('.beacon.quiz-beacon .b-label'), `Quiz ${EVIL}`);
  await player.click('.beacon.quiz-beacon');
  assert.equal(await player.textContent('.quiz-question'), `Which? ${EVIL}`);
  assert.deepEqual(await player.$$eval('.quiz-opt-btn', (els) => els.map((e) => e.textContent)), [`Right ${EVIL}`, 'Wrong']);
  await player.click('.quiz-opt-btn >> nth=0');
  assert.equal(await player.textContent('#quizFeedback'), `Yes ${EVIL}`);
  await player.click('#quizContinue');
  await player.click('#nextBtn');
  await player.waitForFunction(() => document.getElementById('pageInfo').textContent === '3 / 4');
  await player.click('.beacon');
  // the bytes of the test's MP4 are no video: the link to the file stands in for the player
  await player.waitForSelector('#lbContent .video-failed');
  assert.equal(await player.getAttribute('#lbContent .video-failed a', 'href'), 'videos/clip%20%3Cb%3E1%3Cb%3E%20%23%26%25%22q%22.mp4');
  assert.equal(await player.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(errors, []);
  await player.close();
  await pkg.close();
});

test('a reopened project names its MP4 as missing in README.txt and the checklist', async () => {
  // Save & Exit, then open the project again: its video file is no longer chosen
  await page.click('.steps-actions >> text=Save & Exit');
  await page.waitForSelector('.project-card');
  await page.click('.project-card');
  await page.waitForFunction(() => window.velmora.course().slides.length === 4);
  await page.click('.step-tab[data-step="5"]');
  // the settings came back with the project; the key was never stored
  assert.deepEqual(await page.evaluate(() => ({
    packageFor: document.getElementById('packageFor').value,
    mode: document.querySelector('input[name="scormCompletion"]:checked').value,
    assessment: document.getElementById('scormAssessment').checked,
    pass: document.getElementById('scormPassPercent').value,
    xapi: document.getElementById('xapiToggle').checked,
    endpoint: document.getElementById('xapiEndpoint').value,
  })), { packageFor: 'scorm12', mode: 'allpages', assessment: true, pass: '75', xapi: true, endpoint: 'https://lrs.example.com/xapi' });
  assert.doesNotMatch(JSON.stringify(await stored(page)), /dTpw/);
  const { path } = await exportAndSave();
  const zip = await readArchive(path);
  // the images as the browser's store handed them back (with the CRCs saved beside them)
  assert.match(zip.test, /No errors detected/);
  const { slides } = await snapshot();
  for (const s of slides) assert.ok(zip.entries[`slides/${s.name}`].equals(Buffer.from(s.dataUrl.split(',')[1], 'base64')), s.name);
  // the same project again: the same package identifier, so the LMS updates its course
  const xml = zip.entries['imsmanifest.xml'].toString('utf8');
  assert.equal(/identifier="(velmora-[^"]+)"/.exec(xml)[1], firstIdentifier);
  assert.deepEqual(zip.names.filter((n) => n.startsWith('videos/')), ['videos/', 'videos/README.txt']);
  assert.equal(zip.entries['videos/README.txt'].toString('utf8'),
    'Video files included in this folder are ready to use.\n\n'
    + 'The following videos were referenced but no file was selected:\n'
    + `  - ${MP4_NAME}\n`
    + 'Add these files to this folder before uploading to your LMS.\n');
  assert.equal(await page.textContent('#exportChecklist h3'), 'Before uploading to your LMS:');
  assert.deepEqual(await page.$$eval('#exportChecklist li', (els) => els.map((e) => e.textContent)), [
    'Unzip the package', `Add the missing MP4 files to the videos/ folder:${MP4_NAME}`, 'Re-zip and upload to your LMS',
  ]);
  assert.equal(await page.textContent('#exportChecklist .checklist-missing'), MP4_NAME);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);

  // a second run cannot start while one is going, even if the button was enabled again
  let downloads = 0;
  const count = () => { downloads++; };
  page.on('download', count);
  await page.evaluate(() => {
    const first = window.velmora.exportZip();
    window.velmora.updateStepStates();
    document.getElementById('exportBtn').click();
    return Promise.all([first, window.velmora.exportZip()]);
  });
  await page.waitForTimeout(300);
  page.off('download', count);
  assert.equal(downloads, 1);
});

test('an export that fails says so and gives the button back', async () => {
  dialogs.length = 0;
  let downloads = 0;
  const count = () => { downloads++; };
  page.on('download', count);
  await page.evaluate(() => { window.velmora.edit((c) => ({ ...c, slides: c.slides.map((s, i) => (i === 1 ? { ...s, image: null } : s)) })); });
  await page.click('#exportBtn');
  await page.waitForFunction(() => document.getElementById('exportBtn').textContent === 'Export ZIP Package');
  assert.equal(await page.isEnabled('#exportBtn'), true);
  assert.equal(dialogs.length, 1);
  assert.match(dialogs[0], /^Export failed: slide 2 \(.+\) has no image$/);
  page.off('download', count);
  assert.equal(downloads, 0);
});

