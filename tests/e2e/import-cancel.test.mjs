// Stopping a running PDF conversion: the Cancel button beside the progress bar, or
// Escape while the import has focus. Pages converted before stay; none come after.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launch, openBuilder, tempDir } from './browser.mjs';
import { writePdf } from '../fixtures/make-pdf.mjs';
import { newCourse, chooseFiles, conversionResult, courseSummary, slideCount } from './authoring-helpers.mjs';

let env;
let long;

before(async () => {
  long = await writePdf(join(tempDir('cancel-'), 'long.pdf'), Array.from({ length: 60 }, (_, i) => [`page ${i + 1}`]));
  env = await launch();
});

after(async () => {
  await env?.close();
});

const stop = {
  'the Cancel button': (page) => page.click('#pdfCancelBtn'),
  'Escape on the upload zone': async (page) => {
    await page.focus('#uploadZone');
    await page.keyboard.press('Escape');
  },
};

for (const [how, press] of Object.entries(stop)) {
  test(`${how} stops a 60-page import in the middle: pages before stay, none after`, async () => {
    const page = await openBuilder(env);
    await newCourse(page);
    assert.equal(await page.isVisible('#pdfCancelBtn'), false);
    await chooseFiles(page, long);
    await page.waitForFunction(() => window.velmora.course().slides.length >= 3, null, { timeout: 30000 });
    assert.equal(await page.isVisible('#pdfCancelBtn'), true);
    await press(page);
    const line = await conversionResult(page);
    const kept = await slideCount(page);
    assert.ok(kept >= 3 && kept < 60, `${kept} pages kept`);
    assert.equal(line, `Stopped — ${kept} pages added, ${kept} with extracted text`);
    await page.waitForTimeout(1000);
    const course = await courseSummary(page);
    assert.equal(course.names.length, kept, 'nothing lands after the stop');
    assert.deepEqual(course.names, Array.from({ length: kept }, (_, i) => `long_page_${String(i + 1).padStart(3, '0')}.png`));
    assert.deepEqual(course.transcripts, Array.from({ length: kept }, (_, i) => `page ${i + 1}`));
    assert.equal(await page.locator('#slideGrid .slide-card').count(), kept);
    assert.equal(await page.isVisible('#pdfCancelBtn'), false);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('Escape stops nothing while the author types elsewhere or a dialog is open', async () => {
  const page = await openBuilder(env);
  await newCourse(page);
  await chooseFiles(page, long);
  await page.waitForFunction(() => window.velmora.course().slides.length >= 1, null, { timeout: 30000 });
  await page.focus('#bookTitle');
  await page.keyboard.press('Escape');
  await page.evaluate(() => {
    document.activeElement.blur();
    document.getElementById('backModal').classList.add('open');
  });
  await page.keyboard.press('Escape');
  await page.evaluate(() => document.getElementById('backModal').classList.remove('open'));
  assert.equal(await conversionResult(page), 'Done — 60 pages added, 60 with extracted text');
  await page.close();
});
