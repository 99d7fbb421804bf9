// The package descriptor for each package choice, validated with xmllint: SCORM 2004 4th
// Edition imsmanifest.xml and cmi5.xml; and the player's option records per choice.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  descriptorName, descriptorText, scorm2004Manifest, cmi5CourseStructure, scaledPassMark,
} from '../../page/src/export/package-descriptors.js';
import { packageOptions, parseCompletionPercent } from '../../page/src/export/records.js';
import { manifestIdentifier } from '../../page/src/export/scorm-manifest.js';
import { keywordList } from '../../page/src/export/course-metadata.js';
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
    assert.match(xml, /<description><langstring lang="en">Module &quot;1&quot;<\/langstring><\/description>/);
  }
  // text XML cannot hold is left out; the check can fail
  const odd = cmi5CourseStructure('A\u0001B\ud800', { activityId: 'https://x.example/c' });
  assert.ok(validateCmi5(odd).valid, validateCmi5(odd).output);
  assert.match(odd, /<langstring lang="und">AB<\/langstring>/);
  assert.equal(validateCmi5(odd.replace('launchMethod="AnyWindow"', 'launchMethod="Popup"')).valid, false);
});

test('the player\'s option record follows the package choice', () => {
  const rules = { completion: 'allpages', assessment: true, passText: '70', resume: false };
  const lrs = { enabled: true, endpoint: ' https://lrs/xapi ', auth: ' Basic k ', activityId: ' urn:a:1 ' };
  const own = { endpoint: 'https://lrs/xapi', auth: 'Basic k' };
  const assessed = { completion: 'allpages', assessment: true, passPercent: 70 };
  const cases = [
    // an LMS package: the rules with the resume switch, the author's LRS beside the LMS
    ['scorm12', lrs, { rules: { ...assessed, resume: false }, lrs: own }],
    ['scorm2004', { ...lrs, enabled: false }, { rules: { ...assessed, resume: false }, lrs: null }],
    // cmi5: the course's rules with the launch's LRS; no endpoint or key of the author's
    ['cmi5', lrs, { rules: assessed, lrs: null }],
    // a web course: no LMS, no assessment; the author's LRS when switched on
    ['web', lrs, { rules: { completion: 'allpages', assessment: false, passPercent: 80 }, lrs: own }],
    ['web', { ...lrs, enabled: false }, { rules: { completion: 'allpages', assessment: false, passPercent: 80 }, lrs: null }],
  ];
  for (const [packageFor, given, expected] of cases) {
    assert.deepEqual(packageOptions(packageFor, rules, given), { packageFor, activityId: 'urn:a:1', ...expected }, packageFor);
  }
  // a share of pages and first-answer scoring travel to every run time; the share only with its mode
  const share = { ...rules, completion: 'percent', completionPercent: '65', firstAnswerOnly: true };
  for (const packageFor of ['scorm12', 'scorm2004', 'cmi5', 'web']) {
    const { rules: r } = packageOptions(packageFor, share, lrs);
    assert.deepEqual([r.completion, r.completionPercent, r.firstAnswerOnly], ['percent', 65, true], packageFor);
  }
  assert.equal('completionPercent' in packageOptions('scorm2004', { ...share, completion: 'allpages' }, lrs).rules, false);
  assert.deepEqual(['250', '0', '-3', '', 'x', '55.9', 100].map(parseCompletionPercent), [100, 1, 1, 80, 80, 55, 100]);
});

// The general category of a manifest's LOM as [element, language, text] in document order
// (text unescaped), read with the element names and attributes of each scheme.
const unescape = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
function lomGeneral(xml, edition) {
  const scheme = edition === 'scorm12'
    ? { lom: /<metadata>[\s\S]*<imsmd:lom xmlns:imsmd="http:\/\/www\.imsglobal\.org\/xsd\/imsmd_rootv1p2p1">\s*<imsmd:general>([\s\S]*?)<\/imsmd:general>\s*<\/imsmd:lom>\s*<\/metadata>/,
      part: /<imsmd:(\w+)>(?:<imsmd:langstring xml:lang="([^"]*)">([^<]*)<\/imsmd:langstring>|([^<]*))<\/imsmd:\1>/g }
    : { lom: /<metadata>[\s\S]*<lom xmlns="http:\/\/ltsc\.ieee\.org\/xsd\/LOM">\s*<general>([\s\S]*?)<\/general>\s*<\/lom>\s*<\/metadata>/,
      part: /<(\w+)>(?:<string language="([^"]*)">([^<]*)<\/string>|([^<]*))<\/\1>/g };
  const general = scheme.lom.exec(xml);
  assert.ok(general, `no LOM general category in\n${xml}`);
  // nothing in the category but the parts read here
  assert.equal(general[1].replace(scheme.part, '').trim(), '');
  return [...general[1].matchAll(scheme.part)].map((m) => (m[4] !== undefined ? [m[1], null, unescape(m[4])] : [m[1], m[2], unescape(m[3])]));
}

test('the course described in every descriptor: LOM title, description, language and keywords; percent completion as a SCORM 2004 threshold; all valid', () => {
  const cases = [
    // [package, subtitle, keywords, language, completionPercent, description expected, keywords expected, threshold]
    ['scorm12', 'Module "1"', ' fire,  <&"> , ,ladders,', 'pt-BR', null, 'Module "1"', ['fire', '<&">', 'ladders'], null],
    ['scorm12', '  ', '', 'fr', null, null, [], null],
    ['scorm2004', 'Module "1"', 'Brandschutz, <&">', 'de', 80, 'Module "1"', ['Brandschutz', '<&">'], '0.80'],
    ['scorm2004', '', ',,', 'pt-BR', 1, null, [], '0.01'],
    ['scorm2004', 'Sub', 'a', 'ja', 100, 'Sub', ['a'], '1.00'],
    ['scorm2004', 'Sub', 'a', 'zh-CN', null, 'Sub', ['a'], null],
    ['cmi5', 'Module "1"', 'x', 'pt-BR', 80, 'Module "1"', null, null],
    ['cmi5', '', 'x', 'nl', null, 'Fire & <Safety>', null, null],
  ];
  for (const [packageFor, subtitle, keywords, language, completionPercent, description, words, threshold] of cases) {
    const name = `${packageFor} ${language} ${JSON.stringify(subtitle)} ${completionPercent}`;
    const xml = descriptorText(packageFor, { ...course, subtitle, keywords, language, completionPercent, assessment: true, passPercent: 70 });
    const ok = packageFor === 'cmi5' ? validateCmi5(xml) : validateScormManifest(xml, packageFor);
    assert.ok(ok.valid, `${name}: ${ok.output}`);
    if (packageFor === 'cmi5') {
      const strings = [...xml.matchAll(/<langstring lang="([^"]*)">([^<]*)<\/langstring>/g)].map((m) => [m[1], unescape(m[2])]);
      assert.deepEqual(strings, [[language, course.title], [language, description], [language, course.title], [language, description]], name);
      continue;
    }
    const expected = [
      ['title', language, course.title],
      ['language', null, language],
      ...(description === null ? [] : [['description', language, description]]),
      ...words.map((w) => ['keyword', language, w]),
    ];
    assert.deepEqual(lomGeneral(xml, packageFor), expected, name);
    // the metadata starts with the scheme and its version
    assert.match(xml, /<metadata>\s*<schema>ADL SCORM<\/schema>\s*<schemaversion>[^<]+<\/schemaversion>\s*<(imsmd:)?lom /, name);
    const item = /<item identifier="item1"[^>]*>([\s\S]*?)<\/item>/.exec(xml)[1];
    const found = /<adlcp:completionThreshold completedByMeasure="true" minProgressMeasure="([^"]+)"\/>/.exec(item);
    assert.equal(found ? found[1] : null, threshold, name);
    // after the item's title, before its sequencing
    if (threshold) assert.match(item, /^\s*<title>[^<]*<\/title>\s*<adlcp:completionThreshold [^>]*\/>\s*<imsss:sequencing>/, name);
  }
  // the checks can fail: a langstring without its namespace, a threshold above 1
  const xml12 = descriptorText('scorm12', { ...course, language: 'fr', keywords: 'a' });
  assert.equal(validateScormManifest(xml12.replace('<imsmd:keyword><imsmd:langstring', '<imsmd:keyword><langstring').replace('</imsmd:langstring></imsmd:keyword>', '</langstring></imsmd:keyword>'), 'scorm12').valid, false);
  const xml2004 = descriptorText('scorm2004', { ...course, language: 'fr', completionPercent: 50 });
  assert.equal(validateScormManifest(xml2004.replace('minProgressMeasure="0.50"', 'minProgressMeasure="1.5"'), 'scorm2004').valid, false);
  assert.deepEqual(keywordList(' a ,b,, c d ,'), ['a', 'b', 'c d']);
});
