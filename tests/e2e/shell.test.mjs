// The Builder page's shell in Chromium: views at start-up, theme, step marks, export
// enabling, dialogs, the storage-full banner and the interface languages.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBuilder } from './browser.mjs';

let env;
before(async () => { env = await launch(); });
after(async () => { await env?.close(); });

const shown = (page, sel) => page.locator(sel).evaluate((el) => getComputedStyle(el).display !== 'none');

test('start-up shows the dashboard whatever the markup says, in the stored theme', async () => {
  for (const [stored, dark] of [['dark', true], ['light', false], ['DARK', false], [null, false]]) {
    const page = await openBuilder(env, { storage: stored ? { velmora_theme: stored } : {} });
    assert.equal(await shown(page, '#dashboard'), true);
    assert.equal(await shown(page, '#stepsNav'), false);
    assert.equal(await shown(page, '#mainPanel'), false);
    assert.equal(await shown(page, '#backToDashBtn'), false);
    assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-theme')), dark ? 'dark' : null, `stored ${stored}`);
    assert.equal(await page.isChecked('#themeToggle'), dark);
    const bg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(bg, dark ? 'rgb(26, 26, 46)' : 'rgb(240, 242, 245)');
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('the theme switch stores its choice and survives a reload', async () => {
  const page = await openBuilder(env);
  await page.click('.theme-switch');
  assert.equal(await page.evaluate(() => localStorage.getItem('velmora_theme')), 'dark');
  await page.reload();
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
  await page.click('.theme-switch');
  assert.equal(await page.evaluate(() => localStorage.getItem('velmora_theme')), 'light');
  await page.close();
});

test('step marks follow visited steps and the current step', async () => {
  const page = await openBuilder(env);
  await page.evaluate(() => velmora.showEditor());
  const marks = () => page.$$eval('.step-tab', (tabs) => tabs.filter((t) => t.classList.contains('completed')).map((t) => Number(t.dataset.step)));
  const cases = [[5, [1]], [2, [1]], [4, [1, 2]], [1, []], [3, [1, 2]]];
  for (const [step, want] of cases) {
    await page.click(`.step-tab[data-step="${step}"]`);
    assert.deepEqual(await marks(), want, `after step ${step}`);
    assert.equal(await page.$eval('.step-panel.active', (p) => p.id), `step${step}`);
    assert.equal(await page.$$eval('.step-panel', (ps) => ps.filter((p) => getComputedStyle(p).display !== 'none').length), 1);
  }
  // the reset clears the marks, makes step 1 current and keeps the view
  await page.evaluate(() => velmora.resetAllState());
  assert.deepEqual(await marks(), []);
  assert.equal(await page.$eval('.step-tab.active', (t) => t.dataset.step), '1');
  await page.close();
});

test('export is enabled exactly with a title and slides', async () => {
  const page = await openBuilder(env);
  await page.evaluate(() => velmora.showEditor());
  const enabled = () => page.isEnabled('#exportBtn');
  await page.type('#bookTitle', 'A');
  assert.equal(await enabled(), false, 'title without slides');
  await page.fill('#bookTitle', '');
  await page.evaluate(() => { velmora.appendSlide({ name: 'a.png', image: velmora.imageOf('data:image/png;base64,') }); });
  assert.equal(await enabled(), false, 'slides without title');
  await page.type('#bookTitle', 'C');
  assert.equal(await enabled(), true, 'first character enables');
  await page.press('#bookTitle', 'Backspace');
  assert.equal(await enabled(), false, 'deleting it disables');
  await page.type('#bookTitle', '   ');
  assert.equal(await enabled(), false, 'blanks only');
  await page.close();
});

test('the back button asks only after a change; its dialog closes only through its own buttons', async () => {
  const page = await openBuilder(env);
  const open = () => page.$eval('#backModal', (m) => m.classList.contains('open'));
  await page.click('.new-project-btn');
  await page.click('#backToDashBtn');
  assert.equal(await open(), false, 'nothing changed: no question');
  assert.equal(await shown(page, '#dashboard'), true, 'straight back to the dashboard');

  await page.click('.new-project-btn');
  await page.fill('#bookTitle', 'kept until discard');
  await page.click('#backToDashBtn');
  assert.equal(await open(), true, 'a changed title asks');
  await page.mouse.click(5, 5);
  await page.keyboard.press('Escape');
  assert.equal(await open(), true);
  await page.click('#backModal [data-i18n="cancel"]');
  assert.equal(await open(), false);
  assert.equal(await shown(page, '#mainPanel'), true, 'Cancel keeps the editor');
  await page.click('#backToDashBtn');
  await page.click('#backModal [data-i18n="discard"]');
  assert.equal(await open(), false);
  assert.equal(await shown(page, '#dashboard'), true);
  assert.equal(await page.inputValue('#bookTitle'), '', 'Discard resets the editor');
  await page.close();
});

test('the storage-full banner shows once and again after closing', async () => {
  const page = await openBuilder(env);
  const count = () => page.locator('#storageWarning').count();
  await page.evaluate(() => { velmora.showStorageWarning(); velmora.showStorageWarning(); });
  assert.equal(await count(), 1);
  assert.equal(await page.$eval('body', (b) => b.firstElementChild.id), 'storageWarning');
  assert.match(await page.textContent('#storageWarning'), /^Storage full — your project is too large to save locally\. Export your ZIP to keep a backup\.×$/);
  await page.mouse.click(600, 400);
  assert.equal(await count(), 1, 'only its button closes it');
  await page.click('#storageWarning button');
  assert.equal(await count(), 0);
  await page.evaluate(() => velmora.showStorageWarning());
  assert.equal(await count(), 1);
  await page.close();
});

test('German and back restores every marked text and placeholder', async () => {
  const page = await openBuilder(env);
  const texts = () => page.$$eval('[data-i18n],[data-i18n-placeholder]', (els) =>
    els.map((el) => (el.hasAttribute('data-i18n') ? el.textContent : el.placeholder)));
  const english = await texts();
  await page.click('#langBtn');
  assert.equal(await page.$eval('#langDropdown', (m) => m.classList.contains('open')), true);
  await page.click('#langDropdown [data-lang="de"]');
  assert.equal(await page.$eval('#langDropdown', (m) => m.classList.contains('open')), false, 'choosing closes the menu');
  assert.equal(await page.textContent('#langCode'), 'DE');
  const german = await texts();
  assert.notDeepEqual(german, english);
  assert.equal(await page.textContent('[data-i18n="tagline"]'), await page.evaluate(() => velmora.t('tagline')));
  assert.equal(await page.evaluate(() => localStorage.getItem('velmora_lang')), 'de');
  await page.click('#langBtn');
  await page.click('#langDropdown [data-lang="en"]');
  assert.deepEqual(await texts(), english);
  await page.close();
});

test('language menu: outside clicks close it, the button toggles it', async () => {
  const page = await openBuilder(env);
  const open = () => page.$eval('#langDropdown', (m) => m.classList.contains('open'));
  await page.click('#langBtn');
  assert.equal(await open(), true);
  await page.click('#langBtn');
  assert.equal(await open(), false);
  await page.click('#langBtn');
  await page.mouse.click(600, 500);
  assert.equal(await open(), false);
  const labels = await page.$$eval('#langDropdown [data-lang]', (bs) => bs.map((b) => `${b.dataset.lang}:${b.textContent}`));
  assert.deepEqual(labels, ['en:English', 'fr:Français', 'de:Deutsch', 'es:Español', 'pt-BR:Português (BR)', 'nl:Nederlands', 'ja:日本語', 'zh-CN:中文']);
  await page.close();
});

test('stored languages: a code without a table, shown codes, fallbacks', async () => {
  let page = await openBuilder(env, { storage: { velmora_lang: 'it' } });
  assert.equal(await page.textContent('#langCode'), 'IT');
  assert.equal(await page.textContent('[data-i18n="tagline"]'), 'Turn any PDF or image into an interactive SCORM course');
  assert.equal(await page.locator('#langDropdown [data-lang="it"]').count(), 0);
  await page.close();
  page = await openBuilder(env, { storage: { velmora_lang: 'zh-CN' } });
  assert.equal(await page.textContent('#langCode'), 'ZH');
  const [text, missing, own] = await page.evaluate(() => [velmora.t('text'), velmora.t('noSuchKey'), velmora.t('welcome')]);
  assert.equal(text, 'Text', 'a key only English holds falls back to English');
  assert.equal(missing, 'noSuchKey', 'a key nobody holds is shown as itself');
  assert.equal(own, '欢迎使用 Velmora');
  await page.close();
});
