// The six transitions as the built page runs them: in the Builder preview and in the player
// that the Builder exports, each turn plays its keyframes for their time and holds
// navigation exactly as long as its lock (on a fake clock).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launch, openBuilder, tempDir } from './browser.mjs';
import { project, storageWith } from './store-fixtures.mjs';
import { readArchive, servePackage, courseData, editCourseData } from './package-kit.mjs';

let env;
let exported; // the files of a package exported by the built Builder page
const servers = [];

before(async () => {
  env = await launch();
  const page = await openBuilder(env, { storage: storageWith(project({ id: 'proj_1', slideCount: 3 })) });
  await page.locator('#dashboard .project-card').first().click();
  await page.click('.step-tab[data-step="5"]');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#exportBtn')]);
  const file = join(tempDir('transitions-'), 'course.zip');
  await download.saveAs(file);
  exported = (await readArchive(file)).entries;
  await page.close();
});

after(async () => {
  for (const s of servers) await s.close();
  await env?.close();
});

// Per transition: the animations a forward turn starts (keyframes and milliseconds, at
// once and, for the flip, when its first half ends), and how long navigation is held.
// Keyframe names carry each side's prefix: "anim" in the Builder, "v" in the player.
const TRANSITIONS = [
  { anim: 'curl', lock: 650, now: ['curlShadowFade 650', 'curlTurn 650'], after: [] },
  { anim: 'flip', lock: 260, now: ['transition:opacity 250', 'transition:transform 250'], after: ['*Flip 550'] },
  { anim: 'slide', lock: 0, now: ['*SlideL 450'], after: [] },
  { anim: 'zoom', lock: 0, now: ['*Zoom 450'], after: [] },
  { anim: 'fade', lock: 0, now: ['*Fade 500'], after: [] },
  { anim: 'none', lock: 0, now: [], after: [] },
];

// Where each side shows its page and its controls.
const SURFACES = {
  preview: { prefix: 'anim', stage: '#inlineStage', next: '#inlineNext', info: '#inlinePageInfo' },
  player: { prefix: 'v', stage: '#bookWrap', next: '#nextBtn', info: '#pageInfo' },
};

// The running animations in the stage: "keyframes ms", or "transition:property ms".
const running = (page, stage) => page.evaluate((sel) => document.getAnimations()
  .filter((a) => a.playState === 'running' && a.effect.target.closest(sel))
  .map((a) => (a.animationName ? a.animationName : `transition:${a.transitionProperty}`)
    + ` ${a.effect.getTiming().duration}`)
  // the markers' pulse and the loading status of an image not yet decoded are no part of a turn
  .filter((s) => !/Pulse|^slideSpin |^slideStatusIn /.test(s))
  .sort(), stage);

// One Builder page for all the preview's turns: choosing a transition and jumping back to
// the first page by its dot (jumps never animate) starts each case afresh.
let builderPage = null;

async function previewPage(anim) {
  if (!builderPage) builderPage = await openPreview();
  await builderPage.clock.runFor(1000);
  await builderPage.selectOption('#animSelect', anim);
  await builderPage.locator('#inlineDots .ild').first().click();
  return builderPage;
}

async function openPreview() {
  const page = await env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.clock.install();
  await page.goto(`${env.url}/builder.html`);
  await page.evaluate((items) => { localStorage.clear(); localStorage.setItem('velmora_projects', items); },
    storageWith(project({ id: 'proj_1', slideCount: 3 })).velmora_projects);
  await page.reload();
  await page.locator('#dashboard .project-card').first().click();
  await page.click('.step-tab[data-step="4"]');
  await page.clock.pauseAt(Date.now() + 60000);
  return page;
}

async function playerPage(anim) {
  const files = { ...exported };
  files['index.html'] = editCourseData(exported['index.html'].toString('utf8'), (data) => ({ ...data, anim }));
  assert.equal(courseData(files['index.html']).anim, anim);
  const pkg = await servePackage(Object.fromEntries(Object.entries(files).filter(([, v]) => v)), 'transitions-');
  servers.push(pkg);
  const page = await env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.clock.install();
  await page.goto(`${pkg.url}/index.html`);
  await page.waitForSelector('#pc');
  await page.clock.pauseAt(Date.now() + 60000);
  return page;
}

for (const [side, s] of Object.entries(SURFACES)) {
  test(`${side}: every transition plays its keyframes and holds navigation for its lock only`, async () => {
    const named = (list) => list.map((x) => x.replace('*', s.prefix)).sort();
    for (const { anim, lock, now, after: later } of TRANSITIONS) {
      const page = side === 'preview' ? await previewPage(anim) : await playerPage(anim);
      await page.click(s.next);
      assert.deepEqual(await running(page, s.stage), named(now), `${anim}: animations of the turn`);
      // a second turn inside the lock is refused; at its end the first turn has landed
      if (lock) {
        await page.clock.runFor(lock - 1);
        await page.click(s.next);
        assert.equal(await page.textContent(s.info), '1 / 3', `${anim}: held until ${lock} ms`);
        await page.clock.runFor(1);
        assert.deepEqual(await running(page, s.stage), named(later), `${anim}: animations after the lock`);
      }
      assert.equal(await page.textContent(s.info), '2 / 3', anim);
      await page.click(s.next);
      await page.clock.runFor(lock);
      assert.equal(await page.textContent(s.info), '3 / 3', `${anim}: free after ${lock} ms`);
      assert.deepEqual(page.errors, [], anim);
      if (side === 'player') await page.close();
    }
  });
}

test('preview with reduced motion: the page changes at once, the curl and flip still hold navigation', async () => {
  for (const { anim, lock } of TRANSITIONS) {
    const page = await previewPage(anim);
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.click('#inlineNext');
    assert.equal(await page.textContent('#inlinePageInfo'), '2 / 3', anim);
    assert.equal(await page.locator('#inlineStage .curl-stack').count(), 0, anim);
    assert.equal(await page.getAttribute('#inlinePW', 'class'), 'fs-page-wrap', `${anim}: no entry class`);
    assert.equal(await page.getAttribute('#inlinePW', 'style'), null, `${anim}: no flip`);
    await page.click('#inlineNext');
    assert.equal(await page.textContent('#inlinePageInfo'), lock ? '2 / 3' : '3 / 3', anim);
    if (lock) {
      await page.clock.runFor(lock);
      await page.click('#inlineNext');
      assert.equal(await page.textContent('#inlinePageInfo'), '3 / 3', anim);
    }
    assert.deepEqual(page.errors, [], anim);
  }
  await builderPage.close();
});
