// The dashboard in Chromium: empty state, cards, escaping, the trash button and
// redrawing in another language.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBuilder } from './browser.mjs';
import { project, storageWith, pngDataUrl } from './store-fixtures.mjs';

let env;
before(async () => { env = await launch(); });
after(async () => { await env?.close(); });

const minutesAgo = (m) => new Date(Date.now() - m * 60000).toISOString();

test('no saved projects: heading, New Project without its "+ ", section heading, empty state', async () => {
  const page = await openBuilder(env);
  assert.equal(await page.locator('#dashboard .dash-welcome').textContent(), 'Welcome to Velmora');
  assert.equal(await page.locator('#dashboard .new-project-btn').innerText(), '+\nNew Project');
  assert.equal(await page.locator('#dashboard .new-project-btn span:last-child').textContent(), 'New Project');
  assert.equal(await page.locator('#dashboard .dash-section h2').textContent(), 'Your Projects');
  assert.equal(await page.locator('#dashboard .empty-state .empty-title').textContent(), 'No courses yet');
  assert.equal(await page.locator('#dashboard .empty-state .empty-desc').textContent(),
    'Click "+ New Project" above to create your first course.');
  assert.equal(await page.locator('#dashboard .empty-state svg').count(), 1);
  assert.equal(await page.locator('#dashboard .project-card').count(), 0);
  await page.click('.new-project-btn');
  assert.equal(await page.locator('#step1').isVisible(), true);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('cards follow the list order with title, slide count line, age and thumbnail', async () => {
  const hostile = '"><img src=x onerror="window.pwned=1"><b>Bold</b> & co';
  const projects = [
    project({ id: 'proj_3', title: hostile, slideCount: 1, updatedAt: minutesAgo(5), thumbnail: pngDataUrl(30, 17) }),
    project({ id: 'proj_1', title: '', slideCount: 0, updatedAt: minutesAgo(60 * 30) }),
    { ...project({ id: 'proj_2', title: 'Old', slideCount: 2 }), updatedAt: undefined, slides: undefined },
  ];
  const page = await openBuilder(env, { storage: storageWith(...projects) });
  const cards = page.locator('#dashboard .project-card');
  assert.equal(await cards.count(), 3);
  assert.deepEqual(await page.locator('#dashboard .project-title').allTextContents(), [hostile, 'Untitled', 'Old']);
  assert.deepEqual(await page.locator('#dashboard .project-meta').allTextContents(), [
    '1 slide \u00b7 edited 5m', '0 slides \u00b7 edited 1d', '0 slides \u00b7 edited unknown',
  ]);
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  assert.equal(await page.locator('#dashboard .project-title b').count(), 0);
  assert.equal(await cards.nth(0).locator('.project-thumb img').getAttribute('alt'), 'Thumbnail');
  assert.equal(await cards.nth(1).locator('.project-thumb img').count(), 0);
  assert.equal(await cards.nth(1).locator('.project-thumb').textContent(), '\u{1F4C4}');

  // the grid: at least 200 px columns with 16 px gaps, one line for the title
  const grid = await page.locator('#dashboard .project-grid').evaluate((el) => {
    const s = getComputedStyle(el);
    return [s.columnGap, s.gridTemplateColumns.split(' ').every((w) => parseFloat(w) >= 200)];
  });
  assert.deepEqual(grid, ['16px', true]);
  assert.equal(await cards.nth(0).locator('.project-title').evaluate((el) => getComputedStyle(el).textOverflow), 'ellipsis');
  await page.close();
});

test('the trash button opens the delete dialog, not the project, and shows only under the pointer', async () => {
  const page = await openBuilder(env, { storage: storageWith(project({ id: 'proj_1' })) });
  const card = page.locator('#dashboard .project-card').first();
  const trash = card.locator('.project-delete');
  assert.equal(await trash.evaluate((el) => getComputedStyle(el).opacity), '0');
  assert.equal(await trash.getAttribute('title'), 'Delete');
  await card.hover();
  await page.waitForTimeout(300);
  assert.equal(await trash.evaluate((el) => getComputedStyle(el).opacity), '1');
  await trash.click();
  assert.equal(await page.locator('#deleteProjectModal.open').count(), 1);
  assert.equal(await page.evaluate(() => window.velmora.state.showingDashboard), true);
  assert.equal(await page.evaluate(() => window.velmora.state.currentProjectId), null);
  assert.equal(await page.evaluate(() => window.velmora.state.pendingDeleteProjectId), 'proj_1');
  await page.close();
});

test('switching the language redraws the dashboard at once', async () => {
  const page = await openBuilder(env, {
    storage: storageWith(project({ id: 'proj_1', slideCount: 1, updatedAt: minutesAgo(3) }),
      project({ id: 'proj_2', slideCount: 2, updatedAt: minutesAgo(3) })),
  });
  await page.click('#langSelector button');
  await page.click('.lang-option[data-lang="fr"]');
  assert.equal(await page.locator('#dashboard .dash-welcome').textContent(), 'Bienvenue sur Velmora');
  assert.equal(await page.locator('#dashboard .new-project-btn span:last-child').textContent(), 'Nouveau projet');
  const edited = await page.evaluate(() => window.velmora.t('edited'));
  assert.notEqual(edited, 'edited');
  assert.deepEqual(await page.locator('#dashboard .project-meta').allTextContents(), [
    `1 diapositive \u00b7 ${edited} 3m`, `2 diapositives \u00b7 ${edited} 3m`,
  ]);
  assert.match(await page.locator('#dashboard .project-meta').first().textContent(), /^1 diapositive · /);
  // a reload keeps the language and draws the dashboard in it
  await page.reload();
  assert.equal(await page.locator('#dashboard .dash-welcome').textContent(), 'Bienvenue sur Velmora');
  await page.close();
});
