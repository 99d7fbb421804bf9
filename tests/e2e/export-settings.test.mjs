// Step 5 in the browser back end: export settings saved with the project and restored on
// open (never the xAPI key), defaults for records saved before them, the SCORM-off
// checklist, and the result line with "Show in folder" when a desktop host reports
// where the download landed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launch, openBuilder, tempDir } from './browser.mjs';
import { project, storageWith, stored } from './store-fixtures.mjs';
import { readArchive, courseData } from './package-kit.mjs';
import { validateScormManifest, validateCmi5 } from '../page/scorm-schema.mjs';

let env;

before(async () => {
  env = await launch();
});

after(async () => {
  await env?.close();
});

const cards = (page) => page.locator('#dashboard .project-card');
const openCard = (page, i) => cards(page).nth(i).locator('.project-title').click();

async function saveExit(page) {
  await page.click('.steps-actions >> text=Save & Exit');
  await page.waitForFunction(() => window.velmora.state.showingDashboard && !window.velmora.state.savingInProgress);
}

// What step 5 shows.
const step5 = (page) => page.evaluate(() => {
  const $ = (id) => document.getElementById(id);
  return {
    packageFor: $('packageFor').value,
    panel: $('scormOptions').style.display,
    mode: document.querySelector('input[name="scormCompletion"]:checked').value,
    assessment: $('scormAssessment').checked,
    pass: $('scormPassPercent').value,
    resume: $('scormResume').checked,
    xapi: $('xapiToggle').checked,
    endpoint: $('xapiEndpoint').value,
    activityId: $('xapiActivityId').value,
    auth: $('xapiAuth').value,
    percent: $('scormCompletionPercent').value,
    percentOn: $('completionPercentRow').style.display !== 'none' && !$('scormCompletionPercent').disabled,
    firstOnly: $('scormFirstAnswerOnly').checked,
    language: $('courseLanguage').value,
    keywords: $('courseKeywords').value,
  };
});

// a project saved before any export setting: a web course
const DEFAULTS = {
  packageFor: 'web', panel: 'none', mode: 'lastpage', assessment: false, pass: '80', resume: true,
  xapi: false, endpoint: '', activityId: '', auth: '',
  percent: '80', percentOn: false, firstOnly: false, language: 'en', keywords: '',
};

// Nothing was changed since the project was opened: the back button returns at once.
async function backUnchanged(page) {
  await page.click('#backToDashBtn');
  assert.equal(await page.evaluate(() => document.getElementById('backModal').classList.contains('open')), false);
  await page.waitForSelector('#dashboard .project-card');
}

test('settings round trip with the project; the key stays out; old records open with the defaults; a new course in the interface language', async () => {
  const older = project({ id: 'proj_1', title: 'Older' });
  const page = await openBuilder(env, { storage: storageWith(older, project({ id: 'proj_2', title: 'Other' })) });
  await openCard(page, 0);
  await page.click('.step-tab[data-step="5"]');
  assert.deepEqual(await step5(page), DEFAULTS);
  assert.equal(await page.getAttribute('#xapiActivityId', 'placeholder'), 'urn:velmora:course:proj_1');

  await page.selectOption('#packageFor', 'scorm2004');
  // the share of pages shows with its mode only; a number out of range is brought within 1 to 100
  assert.equal((await step5(page)).percentOn, false);
  await page.check('input[name="scormCompletion"][value="percent"]');
  assert.equal((await step5(page)).percentOn, true);
  await page.fill('#scormCompletionPercent', '250');
  await page.press('#scormCompletionPercent', 'Tab');
  assert.equal((await step5(page)).percent, '100');
  await page.fill('#scormCompletionPercent', '55');
  await page.check('#scormAssessment');
  await page.check('#scormFirstAnswerOnly');
  // the eight interface languages, each named in itself
  assert.deepEqual(await page.$$eval('#courseLanguage option', (os) => os.map((o) => `${o.value}=${o.textContent}`)),
    ['en=English', 'fr=Français', 'de=Deutsch', 'es=Español', 'pt-BR=Português (BR)', 'nl=Nederlands', 'ja=日本語', 'zh-CN=中文']);
  await page.selectOption('#courseLanguage', 'pt-BR');
  await page.fill('#courseKeywords', ' fire, <ladders> ');
  await page.fill('#scormPassPercent', '65');
  await page.uncheck('#scormResume');
  await page.check('#xapiToggle');
  await page.fill('#xapiEndpoint', 'https://lrs.example.com/xapi/');
  await page.fill('#xapiActivityId', 'https://courses.example.com/older');
  await page.fill('#xapiAuth', 'Basic c2VjcmV0LWtleQ==');
  assert.match(await page.textContent('#xapiOptions'), /not saved with the project/);
  await saveExit(page);

  const rec = (await stored(page)).find((p) => p.id === 'proj_1');
  assert.deepEqual(rec.exportSettings, {
    packageFor: 'scorm2004',
    scorm: {
      enabled: true, completion: 'percent', completionPercent: 55, assessment: true, passPercent: 65, resume: false, firstAnswerOnly: true,
    },
    xapi: { enabled: true, endpoint: 'https://lrs.example.com/xapi/', activityId: 'https://courses.example.com/older' },
    singleFile: false,
    language: 'pt-BR',
    keywords: 'fire, <ladders>',
  });
  assert.doesNotMatch(JSON.stringify(await stored(page)), /c2VjcmV0/);

  // another project (saved before export settings existed) shows the defaults, not these
  await openCard(page, 1);
  await page.click('.step-tab[data-step="5"]');
  assert.deepEqual({ ...(await step5(page)), auth: '' }, DEFAULTS);
  await backUnchanged(page);

  // a new session: the settings are back, the key is not
  await page.reload();
  await page.waitForSelector('#dashboard .project-card');
  await openCard(page, 0);
  await page.click('.step-tab[data-step="5"]');
  const reopened = {
    packageFor: 'scorm2004', panel: '', mode: 'percent', assessment: true, pass: '65', resume: false,
    xapi: true, endpoint: 'https://lrs.example.com/xapi/', activityId: 'https://courses.example.com/older', auth: '',
    percent: '55', percentOn: true, firstOnly: true, language: 'pt-BR', keywords: 'fire, <ladders>',
  };
  assert.deepEqual(await step5(page), reopened);
  // in another interface language the course keeps its own
  await backUnchanged(page);
  await page.evaluate(() => window.velmora.setLanguage('fr'));
  await openCard(page, 0);
  await page.click('.step-tab[data-step="5"]');
  assert.deepEqual(await step5(page), reopened);
  // a new project starts as a SCORM 1.2 package in the interface language of the moment
  await backUnchanged(page);
  await page.click('.new-project-btn');
  await page.click('.step-tab[data-step="5"]');
  assert.deepEqual(await step5(page), { ...DEFAULTS, packageFor: 'scorm12', panel: '', language: 'fr' });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('SCORM off: the checklist calls the ZIP a web course; the result line and Show in folder', async () => {
  const page = await openBuilder(env, { storage: storageWith(project({ id: 'proj_7', title: 'Web only', slideCount: 1 })) });
  await openCard(page, 0);
  await page.click('.step-tab[data-step="5"]');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#exportBtn')]);
  await page.waitForFunction(() => !document.getElementById('exportBtn').disabled);
  assert.equal(download.suggestedFilename(), 'Web only \u2013 Web.zip');
  assert.equal(await page.textContent('#exportChecklist h3'), 'Stand-alone web course ready');
  assert.match(await page.textContent('#exportChecklist p'), /stand-alone web course, not an LMS package/);
  assert.doesNotMatch(await page.textContent('#exportChecklist'), /Upload the ZIP to your LMS/);
  // a browser: the name, and nothing to reveal
  assert.equal(await page.textContent('#exportResultText'), 'Saved as Web only \u2013 Web.zip');
  assert.equal(await page.isVisible('#revealExportBtn'), false);

  // the desktop host: a bridge, and the host's word on where the file went
  await page.evaluate(() => {
    window.revealCalls = [];
    window.saveDialogs = [];
    window.__HOST_BRIDGE__ = {
      invoke: (service, op, args) => {
        // the save dialog: the author takes the name offered, in their Downloads folder
        if (service === 'dialog') {
          window.saveDialogs.push([op, args.defaultPath]);
          return Promise.resolve(`/home/ann/Downloads/${args.defaultPath.split('/').pop()}`);
        }
        window.revealCalls.push([service, op, args]);
        return args.path.includes('gone') ? Promise.reject(new Error('not allowed')) : Promise.resolve(null);
      },
    };
  });
  const path = '/home/ann/Downloads/Web_only (1).zip';
  const hostEvent = (detail) => page.evaluate((d) => window.dispatchEvent(new CustomEvent('velmora-download', { detail: d })), detail);
  // an event with no export waiting for it changes nothing
  await hostEvent({ name: 'other.zip', path: '/tmp/other.zip', ok: true });
  assert.equal(await page.textContent('#exportResultText'), 'Saved as Web only \u2013 Web.zip');

  await Promise.all([page.waitForEvent('download'), page.click('#exportBtn')]);
  await page.waitForFunction(() => !document.getElementById('exportBtn').disabled);
  assert.equal(await page.isVisible('#exportResult'), false, 'not claimed before the host says so');
  await hostEvent({ name: 'Web_only (1).zip', path, ok: true });
  assert.equal(await page.textContent('#exportResultText'), 'Saved as Web_only (1).zip');
  assert.equal(await page.isVisible('#revealExportBtn'), true);
  await page.click('#revealExportBtn');
  assert.deepEqual(await page.evaluate(() => window.revealCalls), [['opener', 'revealItemInDir', { path }]]);
  // the first dialog is offered the suggested name alone (the host starts it in Downloads)
  assert.deepEqual(await page.evaluate(() => window.saveDialogs), [['save', 'Web only \u2013 Web.zip']]);

  // a failed download says so, with nothing to reveal
  await Promise.all([page.waitForEvent('download'), page.click('#exportBtn')]);
  await page.waitForFunction(() => !document.getElementById('exportBtn').disabled);
  await hostEvent({ name: 'Web_only.zip', path: '', ok: false });
  assert.equal(await page.textContent('#exportResultText'), 'The ZIP could not be saved: Web_only.zip');
  assert.equal(await page.isVisible('#revealExportBtn'), false);

  // a refused reveal says why in words and where the file is, on the result line
  await Promise.all([page.waitForEvent('download'), page.click('#exportBtn')]);
  await page.waitForFunction(() => !document.getElementById('exportBtn').disabled);
  await hostEvent({ name: 'gone.zip', path: '/home/ann/Downloads/gone.zip', ok: true });
  await page.click('#revealExportBtn');
  await page.waitForFunction(() => window.revealCalls.length === 2);
  await page.waitForFunction(() => /file manager/.test(document.getElementById('exportResultText').textContent));
  assert.equal(await page.textContent('#exportResultText'),
    'Saved as gone.zip No file manager could show its folder; the ZIP is in /home/ann/Downloads.');

  // the next dialogs start in the folder chosen last
  assert.equal(await page.evaluate(() => window.saveDialogs.at(-1)[1]), '/home/ann/Downloads/Web only \u2013 Web.zip');

  // a changed setting: the last export's line and checklist no longer apply
  await Promise.all([page.waitForEvent('download'), page.click('#exportBtn')]);
  await page.waitForFunction(() => !document.getElementById('exportBtn').disabled);
  await hostEvent({ name: 'Web only \u2013 Web.zip', path: '/home/ann/Downloads/Web only \u2013 Web.zip', ok: true });
  assert.equal(await page.isVisible('#exportResult'), true);
  await page.selectOption('#packageFor', 'scorm2004');
  assert.equal(await page.isVisible('#exportResult'), false);
  assert.equal(await page.isVisible('#exportChecklist'), false);
  await page.selectOption('#packageFor', 'web');

  // in another language the checklist speaks it
  await page.evaluate(() => window.velmora.setLanguage('fr'));
  await Promise.all([page.waitForEvent('download'), page.click('#exportBtn')]);
  await page.waitForFunction(() => !document.getElementById('exportBtn').disabled);
  assert.equal(await page.textContent('#exportChecklist h3'), 'Cours web autonome prêt');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Which parts of step 5 show for each choice, and what its export holds.
const shown = (page) => page.evaluate(() => Object.fromEntries(
  ['scormOptions', 'scormAssessment', 'scormResume', 'xapiToggle', 'xapiActivityId']
    .map((id) => [id, document.getElementById(id).offsetParent !== null])));

test('the package choice: the options that apply, and each package with its own descriptor', async () => {
  const page = await openBuilder(env, { storage: storageWith(project({ id: 'proj_pk', title: 'Packs', slideCount: 2 })) });
  await openCard(page, 0);
  await page.click('.step-tab[data-step="5"]');
  // the course described and completed on a share of pages, with first-answer scoring
  await page.selectOption('#courseLanguage', 'fr');
  await page.fill('#courseKeywords', 'incendie, <échelles> & "sécurité"');
  await page.selectOption('#packageFor', 'scorm12');
  await page.check('input[name="scormCompletion"][value="percent"]');
  await page.fill('#scormCompletionPercent', '70');
  const cases = {
    scorm12: { descriptor: 'imsmanifest.xml', options: { scormOptions: true, scormAssessment: true, scormResume: true, xapiToggle: true, xapiActivityId: false }, lms: /Moodle, Canvas/ },
    scorm2004: { descriptor: 'imsmanifest.xml', options: { scormOptions: true, scormAssessment: true, scormResume: true, xapiToggle: true, xapiActivityId: false }, lms: /SCORM 2004, for example/ },
    cmi5: { descriptor: 'cmi5.xml', options: { scormOptions: true, scormAssessment: true, scormResume: false, xapiToggle: false, xapiActivityId: true }, lms: /take cmi5, for example SCORM Cloud/ },
    web: { descriptor: null, options: { scormOptions: false, scormAssessment: false, scormResume: false, xapiToggle: true, xapiActivityId: false }, lms: /stand-alone web course/ },
  };
  for (const [packageFor, want] of Object.entries(cases)) {
    await page.selectOption('#packageFor', packageFor);
    await page.check('#scormAssessment', { force: true });
    await page.check('#scormFirstAnswerOnly', { force: true });
    assert.deepEqual(await shown(page), want.options, packageFor);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#exportBtn')]);
    const path = join(tempDir('packs-'), download.suggestedFilename());
    await download.saveAs(path);
    await page.waitForFunction(() => !document.getElementById('exportBtn').disabled);
    const zip = await readArchive(path);
    const descriptors = zip.names.filter((n) => n === 'imsmanifest.xml' || n === 'cmi5.xml');
    assert.deepEqual(descriptors, want.descriptor ? [want.descriptor] : [], packageFor);
    assert.match(await page.textContent('#exportChecklist'), want.lms, packageFor);
    const html = zip.entries['index.html'].toString('utf8');
    const xml = want.descriptor && zip.entries[want.descriptor].toString('utf8');
    assert.match(html, /^<!DOCTYPE html>\n<html lang="fr">/, packageFor);
    const { options } = courseData(html);
    assert.deepEqual([options.packageFor, options.rules.completion, options.rules.completionPercent, options.rules.firstAnswerOnly],
      [packageFor, 'percent', 70, true]);
    if (packageFor === 'scorm2004') {
      assert.ok(validateScormManifest(xml, 'scorm2004').valid);
      assert.match(xml, /<imsss:minNormalizedMeasure>0\.8<\/imsss:minNormalizedMeasure>/);
      assert.match(xml, /<lom xmlns="http:\/\/ltsc\.ieee\.org\/xsd\/LOM">\s*<general>\s*<title><string language="fr">Packs<\/string><\/title>\s*<language>fr<\/language>\s*<keyword><string language="fr">incendie<\/string><\/keyword>\s*<keyword><string language="fr">&lt;échelles&gt; &amp; &quot;sécurité&quot;<\/string><\/keyword>\s*<\/general>/);
      assert.match(xml, /<adlcp:completionThreshold completedByMeasure="true" minProgressMeasure="0\.70"\/>/);
    } else if (packageFor === 'scorm12') {
      assert.ok(validateScormManifest(xml).valid);
      assert.match(xml, /<imsmd:title><imsmd:langstring xml:lang="fr">Packs<\/imsmd:langstring><\/imsmd:title>\s*<imsmd:language>fr<\/imsmd:language>\s*<imsmd:keyword>/);
      assert.doesNotMatch(xml, /completionThreshold/);
    } else if (packageFor === 'cmi5') {
      assert.ok(validateCmi5(xml).valid, validateCmi5(xml).output);
      assert.match(xml, /<au id="urn:velmora:course:proj_pk" moveOn="CompletedOrPassed" masteryScore="0.8" launchMethod="AnyWindow">/);
      assert.match(xml, /<title><langstring lang="fr">Packs<\/langstring><\/title>/);
      // the launch names the LRS: none of the author's travels
      assert.deepEqual([options.activityId, options.lrs], ['urn:velmora:course:proj_pk', null]);
    }
  }
  // the choice in another language
  await page.evaluate(() => window.velmora.setLanguage('de'));
  assert.equal(await page.textContent('#packageFor option[value="web"]'), 'Nur Web');
  assert.match(await page.textContent('#packageNote'), /eigenständiger Webkurs/);
  assert.deepEqual(page.errors, []);
  await page.close();
});
