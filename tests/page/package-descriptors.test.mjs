// The package descriptor for each package choice, validated with xmllint: SCORM 2004 4th
// Edition imsmanifest.xml and cmi5.xml; and the player's option records per choice.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  descriptorName, descriptorText, scorm2004Manifest, cmi5CourseStructure, scaledPassMark,
} from '../../page/src/export/package-descriptors.js';
import { packageOptions } from '../../page/src/export/records.js';
import { manifestIdentifier } from '../../page/src/export/scorm-manifest.js';
import { validateScormManifest, validateCmi5 } from './scorm-schema.mjs';

const FILES = ['index.html', 'manifest.json', 'slides/cover <i>"q"&.png', 'videos/clip #1%.mp4', 'videos/README.txt'];
const course = { title: 'Fire & <Safety>', subtitle: 'Module "1"', identifier: manifestIdentifier('proj_9'), activityId: 'urn:velmora:course:proj_9', files: FILES };

test('one descriptor per package choice; a web course has none', () => {
  assert.deepEqual(['scorm12', 'scorm2004', 'cmi5', 'web'].map(descriptorName), ['imsmanifest.xml', 'imsmanifest.xml', 'cmi5.xml', null]);
  assert.equal(descriptorText('web', { ...course, assessment: true, passPercent: 80 }), null);
  assert.match(descriptorText('scorm12', { ...course, assessment: true, passPercent: 80 }), /<schemaversion>1\.2<\/schemaversion>[\s\S]*masteryscore>80</);
  assert.deepEqual([80, 75, 150, -5, 33.33].map(scaledPassMark), [0.8, 0.75, 1, 0, 0.3333]);
});

test('SCORM 2004 4th Edition manifest: CAM namespaces, one SCO, every file, valid; the pass mark as a measure', () => {
  for (const [assessment, pass, measure] of [[false, 80, null], [true, 80, '0.8'], [true, 75, '0.75'], [true, 150, '1']]) {
    const xml = descriptorText('scorm2004', { ...course, assessment, passPercent: pass });
    const ok = validateScormManifest(xml, 'scorm2004');
    assert.ok(ok.valid, `${assessment}/${pass}: ${ok.output}`);
    assert.match(xml, /<schema>ADL SCORM<\/schema>\n {4}<schemaversion>2004 4th Edition<\/schemaversion>/);
    for (const ns of ['imscp_v1p1', 'adlcp_v1p3', 'adlseq_v1p3', 'adlnav_v1p3', 'imsss']) assert.ok(xml.includes(`/xsd/${ns}"`), ns);
    assert.match(xml, /<resource identifier="res1" type="webcontent" adlcp:scormType="sco" href="index.html">/);
    const hrefs = [...xml.matchAll(/<file href="([^"]*)"\/>/g)].map((x) => decodeURIComponent(x[1].replace(/&amp;/g, '&')));
    assert.deepEqual(hrefs, FILES);
    assert.equal((xml.match(/<title>Fire &amp; &lt;Safety&gt;<\/title>/g) || []).length, 2);
    const m = /<imsss:primaryObjective objectiveID="pass" satisfiedByMeasure="true">\s*<imsss:minNormalizedMeasure>([^<]+)</.exec(xml);
    assert.equal(m && m[1], measure);
  }
  // the check can fail: a sequencing attribute in the wrong case is refused
  const xml = scorm2004Manifest('T', { identifier: 'velmora-x', passScaled: 0.5 });
  assert.equal(validateScormManifest(xml.replace('satisfiedByMeasure', 'satisfiedBymeasure'), 'scorm2004').valid, false);
  assert.equal(validateScormManifest(xml, 'scorm12').valid, false, 'not a SCORM 1.2 manifest');
});

test('cmi5.xml: one AU with the activity id, AnyWindow, moveOn and masteryScore from the assessment; valid', () => {
  for (const [assessment, pass, moveOn, mastery] of [[false, 80, 'Completed', null], [true, 80, 'CompletedOrPassed', '0.8'], [true, 150, 'CompletedOrPassed', '1']]) {
    const xml = descriptorText('cmi5', { ...course, assessment, passPercent: pass });
    const ok = validateCmi5(xml);
    assert.ok(ok.valid, `${assessment}/${pass}: ${ok.output}`);
    const au = /<au ([^>]*)>/.exec(xml)[1];
    assert.match(au, /^id="urn:velmora:course:proj_9" /);
    assert.match(au, new RegExp(`moveOn="${moveOn}"`));
    assert.match(au, /launchMethod="AnyWindow"/);
    assert.equal((/masteryScore="([^"]+)"/.exec(au) || [])[1] ?? null, mastery);
    assert.match(xml, /<url>index\.html<\/url>/);
    assert.match(xml, /<course id="urn:velmora:course:proj_9\/course">/);
    assert.match(xml, /<description><langstring lang="und">Module &quot;1&quot;<\/langstring><\/description>/);
  }
  // text XML cannot hold is left out; the check can fail
  const odd = cmi5CourseStructure('A\u0001B\ud800', { activityId: 'https://x.example/c' });
  assert.ok(validateCmi5(odd).valid, validateCmi5(odd).output);
  assert.match(odd, /<langstring lang="und">AB<\/langstring>/);
  assert.equal(validateCmi5(odd.replace('launchMethod="AnyWindow"', 'launchMethod="Popup"')).valid, false);
});

test('option records for the player follow the package choice', () => {
  const rules = { completion: 'allpages', assessment: true, passText: '70', resume: false };
  const lrs = { enabled: true, endpoint: ' https://lrs/xapi ', auth: ' Basic k ', activityId: 'urn:a:1' };
  assert.deepEqual(packageOptions('scorm12', rules, lrs), {
    scorm: { enabled: true, completion: 'allpages', assessment: true, passPercent: 70, resume: false },
    xapi: { enabled: true, endpoint: 'https://lrs/xapi', auth: 'Basic k', activityId: 'urn:a:1' },
  });
  assert.equal(packageOptions('scorm2004', rules, lrs).scorm.version, '2004');
  assert.equal(packageOptions('scorm12', rules, lrs).scorm.version, undefined, 'SCORM 1.2 records stay as they were');
  // cmi5: the course's rules with the launch's LRS; no endpoint or key of the author's
  assert.deepEqual(packageOptions('cmi5', rules, lrs), {
    scorm: { enabled: false, completion: 'allpages', assessment: true, passPercent: 70 },
    xapi: { enabled: true, cmi5: true, activityId: 'urn:a:1' },
  });
  // a web course: no LMS, no assessment; the author's LRS when switched on
  assert.deepEqual(packageOptions('web', rules, lrs).scorm, { enabled: false, completion: 'allpages', assessment: false, passPercent: 80 });
  assert.deepEqual(packageOptions('web', rules, { ...lrs, enabled: false }).xapi, { enabled: false });
});
