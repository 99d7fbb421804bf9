// The Builder's views, one after another, for the tests that look at every view in every
// language: a stored course with a slide of each hotspot kind, a way into each view and
// out of it, and the language switch as the author makes it (the menu in the header).
import { project, storageWith, hotspot } from './store-fixtures.mjs';
import { languages } from '../../page/src/i18n/translations.js';

export const LANGS = languages.map((l) => l.code);

// Texts of the course itself: they stay whatever the interface language.
export const COURSE_TEXTS = ['Course 101', 'page_1.png', 'page_2.png', 'page_3.png', 'Intro clip', 'Check', 'Note'];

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
    name: 'delete dialog',
    open: click('.steps-actions .btn-danger-outline'),
    close: click('#deleteProjectModal .btn-secondary'),
  },
  {
    name: 'unsaved changes dialog',
    open: async (page) => { await page.fill('#bookSubtitle', 'changed'); await page.click('#backToDashBtn'); },
    close: click('#backModal .btn-secondary'),
  },
];

// Opens the Builder on the stored course, with the dashboard shown.
export async function openViews(env, openBuilder, viewport) {
  const page = await openBuilder(env, { storage: courseStorage() });
  if (viewport) await page.setViewportSize(viewport);
  await page.waitForSelector('#dashboard .project-card');
  return page;
}
