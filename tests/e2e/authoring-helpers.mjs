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
  await page.evaluate(() => window.velmora.newProject());
  await page.fill('#bookTitle', title);
}

export const slideCount = (page) => page.evaluate(() => window.velmora.course().slides.length);

export async function chooseFiles(page, files) {
  await page.setInputFiles('#fileInput', files);
}

// Chooses files and waits until the course holds `total` slides.
export async function addSlides(page, files, total) {
  await chooseFiles(page, files);
  await page.waitForFunction((n) => window.velmora.course().slides.length === n, total);
}

// Waits for the progress line to end a conversion (done or stopped) and returns it.
export async function conversionResult(page) {
  await page.waitForFunction(() => /^(Done|Stopped)/.test(document.getElementById('pdfProgressText').textContent));
  return page.textContent('#pdfProgressText');
}

export function courseSummary(page) {
  return page.evaluate(() => {
    const { slides, hotspots, transcripts } = window.velmora.course();
    const pages = window.velmora.pages();
    return {
      ids: slides.map((s) => s.id),
      names: slides.map((s) => s.name),
      transcripts: slides.map((s) => transcripts[s.id]),
      hotspots: slides.map((s) => hotspots[s.id]),
      pages: pages.map((p) => p.type),
    };
  });
}

// The import notices on screen (errors and notes about single files).
export const importNotices = (page) => page.$$eval('#importNotices .import-notice', (rows) => rows.map((r) => r.textContent));

// Waits until `count` import notices are on screen and returns their texts.
export async function waitForNotices(page, count = 1) {
  await page.waitForFunction((n) => document.querySelectorAll('#importNotices .import-notice').length >= n, count);
  return importNotices(page);
}

// Records in the page when each import notice appears and goes: window.__notices holds
// { text, shown, gone } with performance.now() times.
export async function watchNotices(page) {
  await page.evaluate(() => {
    window.__notices = [];
    const rows = new Map();
    new MutationObserver((records) => {
      const now = performance.now();
      for (const r of records) {
        for (const n of r.addedNodes) {
          const entry = { text: n.textContent, shown: now, gone: null };
          rows.set(n, entry);
          window.__notices.push(entry);
        }
        for (const n of r.removedNodes) if (rows.has(n)) rows.get(n).gone = now;
      }
    }).observe(document.getElementById('importNotices'), { childList: true });
  });
}

// Waits until `count` notices have been shown (watchNotices first) and returns their
// texts, those already gone included.
export async function noticesSeen(page, count = 1) {
  await page.waitForFunction((n) => window.__notices.length >= n, count);
  return page.evaluate(() => window.__notices.map((n) => n.text));
}

// Waits until every recorded notice has gone and returns [text, ms on screen] of each.
export async function noticeLifetimes(page, timeout = 10000) {
  await page.waitForFunction(() => window.__notices.length > 0 && window.__notices.every((n) => n.gone !== null), null, { timeout });
  return page.evaluate(() => window.__notices.map((n) => [n.text, Math.round(n.gone - n.shown)]));
}
