// The exported package's layout, as an author gets it from the Builder: slide images
// only under slides/ (every one kept when names repeat), a light index.html that shows
// every page from file:// and over HTTP, and the "Single-file player" option that keeps
// the images inside index.html.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openBuilder, tempDir } from './browser.mjs';
import { pngBytes, readArchive, servePackage, axeFaults } from './package-kit.mjs';

let env;
let page;
const SOURCES = [
  // [folder, file name, width, height, colour]
  ['a', 'slide.png', 320, 180, [200, 60, 60]],
  ['b', 'slide.png', 180, 320, [60, 160, 60]],
  ['c', 'Slide.PNG', 300, 300, [60, 60, 200]],
  ['d', 'slide_2.png', 240, 180, [200, 200, 60]],
];
const STORED = ['slide.png', 'slide_3.png', 'Slide_4.PNG', 'slide_2.png'];
let files;

before(async () => {
  env = await launch();
  page = await openBuilder(env);
  const dir = tempDir('package-fixtures-');
  files = SOURCES.map(([folder, name, w, h, rgb], i) => {
    mkdirSync(join(dir, folder));
    const path = join(dir, folder, name);
    writeFileSync(path, pngBytes(w, h, rgb, i));
    return path;
  });
  await page.click('.new-project-btn');
  await page.fill('#bookTitle', 'Layout');
  for (const [i, path] of files.entries()) {
    await page.setInputFiles('#fileInput', [path]);
    await page.waitForFunction((n) => window.velmora.course().slides.length === n, i + 1);
  }
  // the small images the package's placeholders are made of
  await page.waitForFunction(() => window.velmora.course().slides.every((s) => s.thumbUrl));
  await page.click('.step-tab[data-step="5"]');
});

after(async () => {
  await env?.close();
});

async function exportPackage() {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#exportBtn')]);
  const path = join(tempDir('package-zip-'), download.suggestedFilename());
  await download.saveAs(path);
  await page.waitForFunction(() => !document.getElementById('exportBtn').disabled);
  return readArchive(path);
}

function unpack(zip, only) {
  const dir = tempDir('package-unzipped-');
  for (const [name, bytes] of Object.entries(zip.entries)) {
    if (!bytes || (only && !only.includes(name))) continue;
    mkdirSync(join(dir, name, '..'), { recursive: true });
    writeFileSync(join(dir, name), bytes);
  }
  return dir;
}

// The files the package's imsmanifest.xml lists, and the file entries of its ZIP beside it.
function listedAndPacked(zip) {
  const xml = zip.entries['imsmanifest.xml'].toString('utf8');
  const listed = [...xml.matchAll(/<file href="([^"]*)"\/>/g)].map((m) => decodeURIComponent(m[1].replace(/&amp;/g, '&')));
  return [listed, zip.names.filter((n) => !n.endsWith('/') && n !== 'imsmanifest.xml')];
}

// Turns through every page and reads the size of each slide image as loaded.
async function shownSizes(url) {
  const player = await env.context.newPage();
  const errors = [];
  player.on('pageerror', (e) => errors.push(String(e)));
  await player.goto(url);
  const sizes = [];
  const count = SOURCES.length;
  for (let i = 0; i < count; i++) {
    if (i) await player.click('#nextBtn');
    await player.waitForFunction((n) => document.getElementById('pageInfo').textContent.startsWith(`${n} /`), i + 1);
    const img = await player.waitForFunction(() => {
      const el = document.querySelector('#pc img');
      return el && el.complete && el.naturalWidth > 0 && [el.naturalWidth, el.naturalHeight];
    });
    sizes.push(await img.jsonValue());
    if (i < 2) assert.deepEqual(await axeFaults(player), [], `page ${i + 1} of ${url}`);
  }
  assert.deepEqual(errors, []);
  await player.close();
  return sizes;
}

const EXPECTED_SIZES = SOURCES.map(([, , w, h]) => [w, h]);

test('slides/ keeps every image under a distinct name; index.html holds no image and shows every page from file:// and HTTP', async () => {
  assert.equal(await page.isChecked('#singleFileToggle'), false, 'off by default');
  const zip = await exportPackage();
  assert.deepEqual(zip.names.filter((n) => n.startsWith('slides/')), ['slides/', ...STORED.map((n) => `slides/${n}`)]);
  STORED.forEach((name, i) => assert.ok(zip.entries[`slides/${name}`].equals(readFileSync(files[i])), name));
  // each slide's placeholder beside them, the small image the Builder made
  const thumbs = await page.evaluate(() => window.velmora.course().slides.map((s) => s.thumbUrl));
  assert.deepEqual(zip.names.filter((n) => n.startsWith('thumbs/')), ['thumbs/', ...STORED.map((n, i) => `thumbs/${i + 1}.jpg`)]);
  thumbs.forEach((url, i) => assert.ok(zip.entries[`thumbs/${i + 1}.jpg`].equals(Buffer.from(url.split(',')[1], 'base64'))));
  const [listed, packed] = listedAndPacked(zip);
  assert.deepEqual(listed, packed);
  assert.ok(listed.includes('thumbs/1.jpg') && listed.includes(`slides/${STORED[0]}`));
  const manifest = JSON.parse(zip.entries['manifest.json'].toString('utf8'));
  assert.deepEqual(manifest.pages.map((p) => p.slides[0].filename), STORED);

  const html = zip.entries['index.html'].toString('utf8');
  assert.doesNotMatch(html, /data:image/);
  for (const path of files) assert.ok(!html.includes(readFileSync(path).toString('base64').slice(0, 40)));
  // the player's script and styles alone (its texts in eight languages included), far below one slide image
  assert.ok(zip.entries['index.html'].length < 160000, `index.html is ${zip.entries['index.html'].length} bytes`);

  const dir = unpack(zip);
  assert.deepEqual(await shownSizes(pathToFileURL(join(dir, 'index.html')).href), EXPECTED_SIZES, 'file://');
  const pkg = await servePackage(Object.fromEntries(Object.entries(zip.entries).filter(([, v]) => v)), 'package-http-');
  assert.deepEqual(await shownSizes(`${pkg.url}/index.html`), EXPECTED_SIZES, 'http');
  await pkg.close();
});

test('the single-file option puts every image into index.html alone, which then runs on its own; the manifest lists only what is packed', async () => {
  await page.check('#singleFileToggle');
  assert.equal(await page.isHidden('#singleFileWarning'), true, 'a small course: no warning');
  const zip = await exportPackage();
  const html = zip.entries['index.html'].toString('utf8');
  for (const path of files) assert.ok(html.includes(`data:image/png;base64,${readFileSync(path).toString('base64')}`));
  // no second copy of the images beside it, nor placeholders
  assert.deepEqual(zip.names.filter((n) => /^(slides|thumbs)\//.test(n)), []);
  assert.doesNotMatch(html, /thumbs\//);
  const [listed, packed] = listedAndPacked(zip);
  assert.deepEqual(listed, packed);
  assert.deepEqual(listed.filter((n) => /^(slides|thumbs)\//.test(n)), []);
  const dir = unpack(zip, ['index.html']);
  assert.deepEqual(await shownSizes(pathToFileURL(join(dir, 'index.html')).href), EXPECTED_SIZES);

  // a slide of 40 MB takes the single-file player past 50 MB: step 5 says so, in the
  // interface language, while the option is on and the slide is there
  await page.evaluate(() => window.velmora.edit((c, ops) => ops.addSlides(c, [{
    name: 'huge.png',
    image: { blob: new Blob([new Uint8Array(40 * 1000 * 1000)], { type: 'image/png' }), type: 'image/png', crc: 0, width: 4000, height: 3000 },
  }]).course));
  await page.waitForSelector('#singleFileWarning', { state: 'visible' });
  assert.match(await page.textContent('#singleFileWarning'), /^The single-file player would be about 54 MB\./);
  await page.evaluate(() => window.velmora.setLanguage('de'));
  assert.match(await page.textContent('#singleFileWarning'), /^Der Player als einzelne Datei wäre etwa 54 MB groß\./);
  await page.evaluate(() => window.velmora.setLanguage('en'));
  await page.uncheck('#singleFileToggle');
  assert.equal(await page.isHidden('#singleFileWarning'), true);
  await page.check('#singleFileToggle');
  await page.waitForSelector('#singleFileWarning', { state: 'visible' });
  await page.evaluate(() => window.velmora.edit((c, ops) => ops.removeSlideAt(c, 4).course));
  assert.equal(await page.isHidden('#singleFileWarning'), true);

  // the choice is saved with the project; a new project starts with it off
  const saveAndExit = async () => {
    await page.click('.steps-actions >> text=Save & Exit');
    await page.waitForSelector('.project-card');
  };
  await saveAndExit();
  await page.click('.project-card');
  await page.waitForFunction(() => window.velmora.course().slides.length === 4);
  assert.equal(await page.isChecked('#singleFileToggle'), true);
  await saveAndExit();
  await page.click('.new-project-btn');
  assert.equal(await page.isChecked('#singleFileToggle'), false);
});
