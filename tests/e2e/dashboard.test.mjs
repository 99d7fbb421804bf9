// The dashboard in Chromium: empty state, cards, escaping, the trash button, redrawing
// in another language, and the details of loading, keyboard, order and the delete dialog.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBuilder } from './browser.mjs';
import { project, storageWith, pngDataUrl, stored } from './store-fixtures.mjs';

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

test('cards show title, slide count line, age and thumbnail, most recently edited first', async () => {
  const hostile = '"><img src=x onerror="window.pwned=1"><b>Bold</b> & co';
  const projects = [
    { ...project({ id: 'proj_2', title: 'Old', slideCount: 2 }), updatedAt: undefined, slides: undefined },
    project({ id: 'proj_1', title: '', slideCount: 0, updatedAt: minutesAgo(60 * 30) }),
    project({ id: 'proj_3', title: hostile, slideCount: 1, updatedAt: minutesAgo(5), thumbnail: pngDataUrl(30, 17) }),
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
  // the order shown is the display's own: the stored list keeps the order of first saving
  assert.deepEqual((await stored(page)).map((p) => p.id), ['proj_2', 'proj_1', 'proj_3']);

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
  const at = minutesAgo(3);
  const page = await openBuilder(env, {
    storage: storageWith(project({ id: 'proj_1', slideCount: 1, updatedAt: at }),
      project({ id: 'proj_2', slideCount: 2, updatedAt: at })),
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

// Holds the project database's answer to the page's open request until the page calls
// window.releaseProjects(): the dashboard meanwhile has nothing read.
function holdProjectRead() {
  let release;
  const gate = new Promise((r) => { release = r; });
  window.releaseProjects = release;
  const open = IDBFactory.prototype.open;
  IDBFactory.prototype.open = function (...args) {
    const request = open.apply(this, args);
    let handler = null;
    Object.defineProperty(request, 'onsuccess', { get: () => handler, set: (fn) => { handler = fn; } });
    request.addEventListener('success', (e) => gate.then(() => handler?.call(request, e)));
    return request;
  };
}

const focusedCard = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return [el.closest('.project-card')?.dataset.id ?? null, el.className];
});
const dialogText = (page) => page.locator('#deleteProjectText').textContent();

// Each case starts from a dashboard with these two projects (B edited last) and returns
// what it saw.
const DETAILS = [
  ['a loading state until the projects are read, never the empty state', { before: holdProjectRead, listed: false }, async (page) => {
    await page.waitForSelector('#dashboard .dash-loading');
    await page.waitForTimeout(600);
    const meanwhile = await page.evaluate(() => [
      document.querySelector('#dashboard .dash-loading')?.textContent, document.querySelectorAll('#dashboard .empty-state, #dashboard .project-card').length,
    ]);
    await page.evaluate(() => window.releaseProjects());
    await page.waitForSelector('#dashboard .project-card');
    return [meanwhile, await page.locator('#dashboard .dash-loading').count()];
  }, [['Loading your courses…', 0], 0]],

  ['cards are reached by Tab, Enter opens one, its trash button is reached separately', {}, async (page) => {
    await page.waitForSelector('#dashboard .project-card');
    await page.focus('#dashboard .new-project-btn');
    const seen = [];
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('Tab');
      seen.push(await focusedCard(page));
    }
    // Enter on a trash button asks, and does not open
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    const asked = [await page.locator('#deleteProjectModal.open').count(), await page.evaluate(() => window.velmora.state.showingDashboard)];
    await page.click('#deleteProjectModal >> text=Cancel');
    await page.focus('#dashboard .project-card[data-id="proj_1"] .project-open');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#step1', { state: 'visible' });
    return [seen, asked, await page.evaluate(() => window.velmora.state.currentProjectId)];
  }, [[['proj_2', 'project-open'], ['proj_2', 'project-delete'], ['proj_1', 'project-open']], [1, true], 'proj_1']],

  ['newest edited first, and a save brings a project to the front without moving it in storage', {}, async (page) => {
    await page.waitForSelector('#dashboard .project-card');
    const before = await page.locator('#dashboard .project-title').allTextContents();
    await page.locator('#dashboard .project-card[data-id="proj_1"] .project-title').click();
    await page.click('.steps-actions >> text=Save & Exit');
    await page.waitForFunction(() => window.velmora.state.showingDashboard && !window.velmora.state.savingInProgress);
    return [before, await page.locator('#dashboard .project-title').allTextContents(), (await stored(page)).map((p) => p.id)];
  }, [['B <2>', 'A & co'], ['A & co', 'B <2>'], ['proj_1', 'proj_2']]],

  ['the delete dialog names the project, from a card and from the editor, in the current language', {}, async (page) => {
    await page.waitForSelector('#dashboard .project-card');
    const trash = (id) => page.locator(`#dashboard .project-card[data-id="${id}"] .project-delete`);
    await trash('proj_2').focus();
    await page.keyboard.press('Enter');
    const fromCard = await dialogText(page);
    await page.click('#deleteProjectModal >> text=Cancel');
    await page.click('#langSelector button');
    await page.click('.lang-option[data-lang="de"]');
    await trash('proj_1').focus();
    await page.keyboard.press('Enter');
    const german = await dialogText(page);
    await page.click('#deleteProjectModal .btn-secondary');
    await page.locator('#dashboard .project-card[data-id="proj_1"] .project-title').click();
    await page.fill('#bookTitle', 'Renamed "here"');
    await page.click('.steps-actions .btn-danger-outline');
    return [fromCard, german, await dialogText(page)];
  }, [
    'Are you sure you want to delete “B <2>”? This action cannot be undone.',
    'Möchten Sie „A & co“ wirklich löschen? Diese Aktion kann nicht rückgängig gemacht werden.',
    'Möchten Sie „Renamed "here"“ wirklich löschen? Diese Aktion kann nicht rückgängig gemacht werden.',
  ]],
];

for (const [name, options, observe, expected] of DETAILS) {
  test(`dashboard: ${name}`, async () => {
    const page = await openBuilder(env, {
      ...options,
      storage: storageWith(project({ id: 'proj_1', title: 'A & co', updatedAt: minutesAgo(90) }),
        project({ id: 'proj_2', title: 'B <2>', updatedAt: minutesAgo(10) })),
    });
    assert.deepEqual(await observe(page), expected);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}
