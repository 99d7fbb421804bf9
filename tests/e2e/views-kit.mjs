// The Builder's views, one after another, for the tests that look at every view in every
// language: a stored course with a slide of each hotspot kind, a way into each view and
// out of it, and the language switch as the author makes it (the menu in the header).
import { project, storageWith, hotspot } from './store-fixtures.mjs';
import { makePdf } from '../fixtures/make-pdf.mjs';
import { languages } from '../../page/src/i18n/translations.js';

export const LANGS = languages.map((l) => l.code);

// Texts of the course itself: they stay whatever the interface language.
export const COURSE_TEXTS = ['Course 101', 'page_1.png', 'page_2.png', 'page_3.png', 'Intro clip', 'Check', 'Note',
  'Course 101 \u2013 SCORM 1.2.zip', 'notes_page_001.png'];

export function courseStorage() {
  return storageWith(project({
    id: 'proj_views', title: 'Course 101', slideCount: 3, size: [320, 180],
    hotspots: {
      s1: [
        hotspot({ x: 20, y: 30, label: 'Intro clip' }),
        hotspot({
          x: 50, y: 50, label: 'Check', type: 'quiz', question: '',
          options: [{ text: '', correct: false }, { text: '', correct: false }, { text: '', correct: false }],
        }),
        hotspot({ x: 70, y: 60, label: 'Note', type: 'text' }),
      ],
    },
  }));
}

// Chooses a language through the header's menu. The menu's own clicks are sent to its
// elements directly, so that a dialog's overlay does not stand in the way.
export async function switchLanguage(page, code) {
  await page.evaluate((c) => {
    document.getElementById('langBtn').click();
    document.querySelector(`#langDropdown [data-lang="${c}"]`).click();
  }, code);
}

const click = (sel) => async (page) => { await page.click(sel); };

// Back to the dashboard, leaving the open course unsaved.
async function leaveCourse(page) {
  await page.click('#backToDashBtn');
  if (await page.locator('#backModal.open').count()) await page.click('#backModal .btn-text-danger');
  await page.waitForSelector('#dashboard .project-card');
}
const step = (n) => click(`.step-tab[data-step="${n}"]`);

// Each view: how to show it from the editor at step 1 (the dashboard from the start) and
// how to leave it for the editor at step 1 again.
export const VIEWS = [
  {
    name: 'dashboard',
    open: async () => {},
    close: async (page) => { await page.locator('#dashboard .project-card').first().click(); },
  },
  { name: 'step 1', open: async () => {}, close: async () => {} },
  {
    // a PDF's progress line and a refused file's notice (they stay while the clock stands)
    name: 'step 1 after an import',
    open: async (page) => {
      await page.setInputFiles('#fileInput', [
        { name: 'notes.pdf', mimeType: 'application/pdf', buffer: Buffer.from(await makePdf([['one']])) },
        { name: 'broken.png', mimeType: 'image/png', buffer: Buffer.from('not an image') },
      ]);
      // the PDF's page has landed and its conversion ended
      await page.waitForFunction(() => document.querySelectorAll('#slideGrid .slide-card').length === 4
        && document.getElementById('pdfCancelBtn').hidden);
    },
    close: async () => {},
  },
  { name: 'step 2', open: step(2), close: step(1) },
  {
    name: 'step 3 with a slide chosen',
    open: async (page) => { await step(3)(page); await page.locator('.hotspot-slide-btn').first().click(); },
    close: step(1),
  },
  { name: 'step 3, slide without hotspots', open: async (page) => { await step(3)(page); await page.locator('.hotspot-slide-btn').nth(1).click(); }, close: step(1) },
  {
    name: 'hotspot dialog: quiz',
    open: async (page) => {
      await step(3)(page);
      await page.locator('.hotspot-slide-btn').first().click();
      await page.locator('#hotspotCanvasWrap .hotspot-beacon').nth(1).click();
    },
    close: async (page) => { await page.click('#hotspotModal .modal-actions .btn-secondary'); await step(1)(page); },
  },
  {
    name: 'hotspot dialog: video',
    open: async (page) => {
      await step(3)(page);
      await page.locator('.hotspot-slide-btn').first().click();
      await page.locator('#hotspotCanvasWrap .hotspot-beacon').first().click();
    },
    close: async (page) => { await page.click('#hotspotModal .modal-actions .btn-secondary'); await step(1)(page); },
  },
  { name: 'step 4', open: step(4), close: step(1) },
  {
    name: 'full-screen preview',
    open: async (page) => { await step(4)(page); await page.click('#fsOpenBtn'); },
    close: async (page) => { await page.click('.fs-close'); await step(1)(page); },
  },
  {
    name: 'step 5 with every setting open',
    open: async (page) => {
      await step(5)(page);
      for (const id of ['#scormToggle', '#scormAssessment', '#xapiToggle']) {
        if (await page.locator(id).isVisible() && !(await page.locator(id).isChecked())) await page.check(id);
      }
    },
    close: step(1),
  },
  {
    name: 'step 5 after an export',
    open: async (page) => {
      await step(5)(page);
      await Promise.all([page.waitForEvent('download'), page.click('#exportBtn')]);
      await page.waitForSelector('#exportResult', { state: 'visible' });
    },
    close: step(1),
  },
  {
    name: 'keyboard shortcuts dialog',
    open: async (page) => { await page.keyboard.press('Control+?'); await page.waitForSelector('#shortcutsDialog[open]'); },
    close: async (page) => { await page.keyboard.press('Escape'); await page.waitForSelector('#shortcutsDialog:not([open])', { state: 'attached' }); },
  },
  {
    name: 'storage-full banner',
    open: async (page) => { await page.evaluate(() => window.velmora.showStorageWarning()); },
    close: click('.storage-warning-close'),
  },
  {
    // the project database refuses the write: the save's failure stays on screen
    name: 'save failure banner',
    open: async (page) => {
      await page.evaluate(() => {
        window.__put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function put() {
          throw new DOMException('write refused', 'UnknownError');
        };
      });
      await page.click('.steps-actions .btn-primary');
      await page.waitForSelector('#saveFailure');
    },
    close: async (page) => {
      await page.evaluate(() => { IDBObjectStore.prototype.put = window.__put; });
      await page.click('.save-failure-close');
    },
  },
  {
    name: 'delete dialog',
    open: click('.steps-actions .btn-danger-outline'),
    close: click('#deleteProjectModal .btn-secondary'),
  },
  {
    name: 'a new course without slides, step 4',
    open: async (page) => { await leaveCourse(page); await page.click('.new-project-btn'); await step(4)(page); },
    close: async (page) => { await leaveCourse(page); await page.locator('#dashboard .project-card').first().click(); },
  },
  {
    name: 'unsaved changes dialog',
    open: async (page) => { await page.fill('#bookSubtitle', 'changed'); await page.click('#backToDashBtn'); },
    close: click('#backModal .btn-secondary'),
  },
];

// Opens the Builder on the stored course, with the dashboard shown. With `clock` the
// page's timers stand still, so that notices stay on screen.
export async function openViews(env, { viewport, clock = false } = {}) {
  const page = await env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  if (viewport) await page.setViewportSize(viewport);
  if (clock) await page.clock.install();
  await page.goto(`${env.url}/builder.html`);
  await page.evaluate((items) => {
    localStorage.clear();
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, courseStorage());
  await page.reload();
  await page.waitForSelector('#dashboard .project-card');
  if (clock) await page.clock.pauseAt(Date.now() + 60000);
  return page;
}
