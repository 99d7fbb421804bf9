// Shared steps of the authoring browser tests: a fresh course, files chosen through the
// upload zone's file input, waiting for imports to land.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT } from './browser.mjs';

export const FIXTURES = join(ROOT, 'tests', 'fixtures');
export const fixture = (name) => join(FIXTURES, name);

// A file for setInputFiles under any name: { name, mimeType, buffer }.
export function asFile(path, name, mimeType) {
  return { name, mimeType, buffer: readFileSync(path) };
}

export async function newCourse(page, title = 'Course') {
  await page.evaluate(() => window.newProject());
  await page.fill('#bookTitle', title);
}

export const slideCount = (page) => page.evaluate(() => window.velmora.state.slides.length);

export async function chooseFiles(page, files) {
  await page.setInputFiles('#fileInput', files);
}

// Chooses files and waits until the course holds `total` slides.
export async function addSlides(page, files, total) {
  await chooseFiles(page, files);
  await page.waitForFunction((n) => window.velmora.state.slides.length === n, total);
}

// Waits for the progress line to end a conversion (done or error) and returns it.
export async function conversionResult(page) {
  await page.waitForFunction(() => /^(Done|Error)/.test(document.getElementById('pdfProgressText').textContent));
  return page.textContent('#pdfProgressText');
}

export function courseSummary(page) {
  return page.evaluate(() => {
    const { slides, hotspots, transcripts, pages } = window.velmora.state;
    return {
      ids: slides.map((s) => s.id),
      names: slides.map((s) => s.name),
      transcripts: slides.map((s) => transcripts[s.id]),
      hotspots: slides.map((s) => hotspots[s.id]),
      pages: pages.map((p) => p.type),
    };
  });
}
