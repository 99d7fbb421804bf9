// Saving in Chromium: a failed save tells the author why and keeps the course open
// (a fake host bridge rejects the writes as the desktop host does), Ctrl+S saves and
// stays, and stored records of a wrong shape are repaired or refused when opened.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBuilder } from './browser.mjs';
import { project, storageWith, stored, hotspot } from './store-fixtures.mjs';
import { translations } from '../../page/src/i18n/translations.js';

let env;
before(async () => { env = await launch(); });
after(async () => { await env?.close(); });

const PROJECTS = 'Velmora/projects.json';

// A host bridge kept in the page: files in memory, and writes of the projects file
// rejected with window.__failWrite while it is set.
async function openWithFakeHost(files = {}) {
  const page = await env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.addInitScript((initial) => {
    const files = { ...initial };
    window.__files = files;
    window.__failWrite = null;
    window.__HOST_BRIDGE__ = {
      async invoke(service, op, args) {
        await new Promise((r) => setTimeout(r, 5));
        const { path } = args;
        switch (op) {
          case 'readTextFile':
            if (!(path in files)) throw new Error(`read-text failed: ${path}: No such file or directory [ENOENT]`);
            return files[path];
          case 'exists': return path in files;
          case 'mkdir': return null;
          case 'writeTextFile':
            if (window.__failWrite) throw new Error(window.__failWrite);
            files[path] = args.contents;
            return null;
          default: throw new Error(`call refused: ${op}`);
        }
      },
    };
  }, files);
  await page.goto(`${env.url}/builder.html`);
  await page.evaluate(() => window.velmora.storeReady());
  return page;
}

const FILE = '/home/u/.local/share/app.velmora.desktop/Velmora/projects.json';
const en = translations.en;

test('every failed save names its cause, keeps the course open and the file as it was', async () => {
  const page = await openWithFakeHost({ [PROJECTS]: JSON.stringify([project({ id: 'proj_1', title: 'Earlier' })]) });
  // the projects, as the page keeps them after start-up: nothing of them may change below
  const earlier = await page.evaluate(() => JSON.stringify(window.__files));
  await page.click('.new-project-btn');
  await page.fill('#bookTitle', 'Unlucky course');
  const cases = [
    [`write-text failed: ${FILE}: No space left on device [ENOSPC]`, en.saveFailedDiskFull],
    [`write-text failed: ${FILE}: Disk quota exceeded [EDQUOT]`, en.saveFailedDiskFull],
    [`write-text failed: ${FILE}: Permission denied [EACCES]`, en.saveFailedNoPermission],
    [`write-text failed: ${FILE}: Read-only file system [EROFS]`, en.saveFailedNoPermission],
    [`write-text failed: ${FILE}: Is a directory [EISDIR]`, en.saveFailedNotAFile],
    [`write-text failed: ${FILE}: Too many levels of symbolic links [ELOOP]`, en.saveFailedNotAFile],
    [`fs.writeTextFile refused: ${FILE} is outside the allowed folders`, en.saveFailedNotAFile],
    ['call refused: a text argument holds a lone surrogate [EILSEQ]', en.saveFailedText],
    ['write-text failed: the disk caught fire [EIO]', `${en.saveFailedOther} write-text failed: the disk caught fire [EIO]`],
  ];
  for (const [rejection, cause] of cases) {
    // the banner stays up from the case before: this case is seen once its text is set
    await page.evaluate((r) => {
      window.__failWrite = r;
      window.__bannerSet = false;
      new MutationObserver((records, observer) => {
        if (!records.some((m) => m.target.closest?.('#saveFailure') || [...m.addedNodes].some((n) => n.id === 'saveFailure'))) return;
        window.__bannerSet = true;
        observer.disconnect();
      }).observe(document.body, { childList: true, subtree: true });
    }, rejection);
    await page.click('.steps-actions >> text=Save & Exit');
    await page.waitForFunction(() => window.__bannerSet && !window.velmora.state.savingInProgress);
    assert.equal(await page.textContent('#saveFailure .save-failure-text'), `${cause} ${en.saveFailedKept}`, rejection);
    const view = await page.evaluate(() => ({
      dashboard: window.velmora.state.showingDashboard,
      title: document.getElementById('bookTitle').value,
      unsaved: window.velmora.hasUnsavedChanges(),
      saving: window.velmora.state.savingInProgress,
    }));
    assert.deepEqual(view, { dashboard: false, title: 'Unlucky course', unsaved: true, saving: false }, rejection);
    assert.equal(await page.evaluate(() => JSON.stringify(window.__files)), earlier);
  }
  assert.equal(await page.locator('#saveFailure').count(), 1, 'one banner, its text replaced');

  // the banner follows the interface language
  await page.evaluate(() => { window.__failWrite = `write-text failed: x: No space left on device [ENOSPC]`; });
  await page.evaluate(() => window.velmora.setLanguage('de'));
  await page.keyboard.press('Control+s');
  await page.waitForFunction((t) => document.querySelector('#saveFailure .save-failure-text')?.textContent === t,
    `${translations.de.saveFailedDiskFull} ${translations.de.saveFailedKept}`);
  await page.evaluate(() => window.velmora.setLanguage('en'));

  // once the disk has room again the same course saves and the banner goes
  await page.evaluate(() => { window.__failWrite = null; });
  await page.click('.steps-actions >> text=Save & Exit');
  await page.waitForFunction(() => window.velmora.state.showingDashboard);
  assert.equal(await page.locator('#saveFailure').count(), 0);
  const { projects } = JSON.parse(await page.evaluate((p) => window.__files[p], PROJECTS));
  assert.deepEqual(projects.map((p) => p.title), ['Earlier', 'Unlucky course']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the quit question: a failed Save & Quit stays; Discard quits; nothing changed quits at once', async () => {
  const page = await openWithFakeHost();
  const quit = () => page.evaluate(() => {
    window.__velmoraPage.requestQuit().then((v) => { window.__quit = v; });
  });
  const answer = () => page.waitForFunction(() => typeof window.__quit === 'boolean').then(() =>
    page.evaluate(() => { const v = window.__quit; delete window.__quit; return v; }));

  assert.equal(await page.evaluate(() => window.__velmoraPage.requestQuit()), true, 'dashboard: nothing to ask');
  await page.click('.new-project-btn');
  assert.equal(await page.evaluate(() => window.__velmoraPage.requestQuit()), true, 'a new empty course: nothing to ask');

  await page.fill('#bookTitle', 'Asked');
  await page.evaluate(() => { window.__failWrite = 'write-text failed: x: Permission denied [EACCES]'; });
  await quit();
  await page.waitForSelector('#quitModal.open');
  await page.click('#quitSaveBtn');
  assert.equal(await answer(), false, 'a failed save keeps the application open');
  assert.equal(await page.$eval('#quitModal', (m) => m.classList.contains('open')), false);
  assert.match(await page.textContent('#saveFailure'), new RegExp(en.saveFailedNoPermission));

  await quit();
  await page.waitForSelector('#quitModal.open');
  await page.keyboard.press('Escape');
  assert.equal(await answer(), false, 'Escape is Cancel');

  await quit();
  await page.waitForSelector('#quitModal.open');
  await page.click('#quitDiscardBtn');
  assert.equal(await answer(), true);
  assert.equal(await page.evaluate((p) => window.__files[p] ?? null, PROJECTS), null, 'Discard wrote nothing');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('in a browser, Ctrl+S saves, says "Saved" and stays; the back button then leaves without asking', async () => {
  const page = await openBuilder(env);
  await page.click('.new-project-btn');
  await page.fill('#bookTitle', 'Browser course');
  await page.keyboard.press('Control+s');
  await page.waitForFunction(() => document.getElementById('saveNotice')?.textContent === 'Saved');
  assert.deepEqual((await stored(page)).map((p) => p.title), ['Browser course']);
  assert.equal(await page.evaluate(() => window.velmora.state.showingDashboard), false);

  await page.click('#backToDashBtn');
  assert.equal(await page.evaluate(() => document.getElementById('backModal').classList.contains('open')), false);
  assert.equal(await page.isVisible('#dashboard'), true);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('stored records of a wrong shape open repaired; damaged ones are refused with a message', async () => {
  const good = project({ id: 'proj_ok', slideCount: 2 });
  const repairable = {
    ...project({ id: 'proj_fix', title: 'Fixable', slideCount: 2 }),
    hotspots: { s1: 'not a list', s2: [null, hotspot({ label: 'kept' }), 7] },
    transcripts: 'not a map',
  };
  repairable.slides = [null, ...repairable.slides, null];
  const damaged = [
    { ...project({ id: 'proj_bad1', title: 'Bad slides' }), slides: 'abc' },
    { ...project({ id: 'proj_bad2', title: 'Bad slide' }), slides: [5] },
    { ...project({ id: 'proj_bad3', title: 'Bad place', slideCount: 1 }), hotspots: { s1: [hotspot({ x: '"><img>' })] } },
  ];
  const page = await openBuilder(env, { storage: storageWith(good, repairable, ...damaged) });
  const messages = [];
  page.on('dialog', (d) => { messages.push(d.message()); d.dismiss(); });

  await page.evaluate(() => window.velmora.loadProject('proj_fix'));
  const opened = await page.evaluate(() => {
    const s = window.velmora.state;
    const c = window.velmora.course();
    return { slides: c.slides.map((x) => x.id), hotspots: c.hotspots, transcripts: c.transcripts,
      title: document.getElementById('bookTitle').value, editor: !s.showingDashboard };
  });
  assert.deepEqual(opened.slides, ['s1', 's2']);
  assert.deepEqual(opened.hotspots.s1, []);
  assert.deepEqual(opened.hotspots.s2.map((h) => h.label), ['kept']);
  assert.deepEqual(opened.transcripts, {});
  assert.equal(opened.title, 'Fixable');
  assert.equal(opened.editor, true);
  // the repaired course works in every step
  for (const step of [2, 3, 4, 5]) await page.click(`.step-tab[data-step="${step}"]`);
  await page.evaluate(() => window.velmora.selectHotspotSlide('s2'));
  assert.equal(await page.locator('#hotspotCanvasWrap .hotspot-beacon').count(), 1);
  assert.equal(await page.evaluate(() => window.velmora.hasUnsavedChanges()), false, 'opening is no change');

  await page.evaluate(() => { window.velmora.discardAndExit(); });
  for (const rec of damaged) {
    const before = messages.length;
    await page.evaluate((id) => window.velmora.loadProject(id), rec.id);
    await page.waitForFunction(() => true);
    assert.equal(messages.length, before + 1, `${rec.title}: a message`);
    assert.match(messages.at(-1), new RegExp(`^${en.projectDamaged}`));
    assert.equal(await page.evaluate(() => window.velmora.state.showingDashboard), true, `${rec.title}: not opened`);
  }
  // refusing changes nothing stored
  assert.deepEqual((await stored(page)).map((p) => p.id), ['proj_ok', 'proj_fix', 'proj_bad1', 'proj_bad2', 'proj_bad3']);
  assert.deepEqual(page.errors, []);
  await page.close();
});
