// Package export: records, manifest.json, transcript.txt, README.txt, imsmanifest.xml,
// download name, pass percentage and the upload checklist.
import { test } from 'node:test';
import { t as englishText } from '../../page/src/i18n/i18n.js';
import assert from 'node:assert/strict';
import {
  courseManifest, imageMap, indexedTranscripts, playerRules, lrsOptions, missingVideos,
  parsePassPercent, exportStats,
} from '../../page/src/export/records.js';
import {
  manifestJson, transcriptText, hasTranscriptFile, readmeText, downloadName, checklistCase, checklistHtml,
} from '../../page/src/export/texts.js';
import { generateScormManifest, manifestIdentifier } from '../../page/src/export/scorm-manifest.js';
import { pageEntries } from '../../page/src/model/course.js';
import { validateScormManifest } from './scorm-schema.mjs';
import { utf8Join } from '../../page/src/formats/utf8.js';

function smallCourse() {
  const slides = [
    { id: 's1', name: 'Intro_page_001.png', file: null, image: null },
    { id: 's4', name: 'b.png', file: null, image: null },
  ];
  const hotspots = {
    s1: [{
      x: 12.5, y: 40, label: 'Q <1>', type: 'quiz', videoType: 'youtube', videoSrc: '', videoTitle: '',
      textContent: '', question: 'Pick "one"', answerType: 'single',
      options: [{ text: 'A', correct: true }, { text: 'B', correct: false }],
      feedbackCorrect: 'Yes', feedbackIncorrect: '',
    }],
    // a record from an older project: no type and several fields missing
    s4: [{ x: 50, y: 60.25, label: 'Old', videoType: 'mp4', videoSrc: 'clip.mp4' }],
  };
  const transcripts = { s1: 'Hello "world" é\ttab', s4: '' };
  return { slides, hotspots, transcripts, pages: pageEntries(slides) };
}

test('manifest.json of a small course, byte for byte', () => {
  const c = smallCourse();
  const m = courseManifest({ title: 'Café', subtitle: '', animation: 'flip', ...c });
  const expected = `{
  "title": "Café",
  "subtitle": "",
  "animation": "flip",
  "pages": [
    {
      "type": "cover",
      "slides": [
        {
          "index": 0,
          "filename": "Intro_page_001.png",
          "hotspots": [
            {
              "x": 12.5,
              "y": 40,
              "label": "Q <1>",
              "type": "quiz",
              "videoType": "youtube",
              "videoSrc": "",
              "videoTitle": "",
              "textContent": "",
              "question": "Pick \\"one\\"",
              "answerType": "single",
              "options": [
                {
                  "text": "A",
                  "correct": true
                },
                {
                  "text": "B",
                  "correct": false
                }
              ],
              "feedbackCorrect": "Yes",
              "feedbackIncorrect": ""
            }
          ],
          "transcript": "Hello \\"world\\" é\\ttab"
        }
      ]
    },
    {
      "type": "back",
      "slides": [
        {
          "index": 1,
          "filename": "b.png",
          "hotspots": [
            {
              "x": 50,
              "y": 60.25,
              "label": "Old",
              "type": "video",
              "videoType": "mp4",
              "videoSrc": "clip.mp4"
            }
          ],
          "transcript": ""
        }
      ]
    }
  ]
}`;
  assert.equal(manifestJson(m), expected);
  // a slide without hotspots writes an empty list on one line
  const bare = courseManifest({
    title: 'T', subtitle: 'S', animation: 'curl', slides: [c.slides[0]], pages: pageEntries([c.slides[0]]),
    hotspots: {}, transcripts: {},
  });
  assert.match(manifestJson(bare), /"hotspots": \[\],\n {10}"transcript": ""\n/);
  assert.equal(bare.pages[0].type, 'cover');
});

test('image map and indexed transcripts are keyed by slide position', () => {
  const c = smallCourse();
  assert.deepEqual(imageMap(c.slides), { 0: 'slides/Intro_page_001.png', 1: 'slides/b.png' });
  const inline = ['data:image/png;base64,AAA=', 'data:image/png;base64,BBB='];
  assert.deepEqual(imageMap(c.slides, { inline }), { 0: inline[0], 1: inline[1] });
  assert.deepEqual(indexedTranscripts(c.slides, { s1: 'x' }), { 0: 'x', 1: '' });
});

test('transcript.txt: rule in UTF-16 units, one block per transcribed slide, written only with text', () => {
  const slides = [
    { id: 's1', name: 'a.png' }, { id: 's2', name: 'b.png' }, { id: 's3', name: 'c <3>.png' },
  ];
  const text = transcriptText('Café 😀', 'Sub', slides, { s1: 'first', s2: '', s3: 'third\nline' });
  // "Café 😀 — Sub": 4 + 1 + 2 (astral) + 3 + 3 = 13 units
  assert.equal(text, 'Café 😀 — Sub\n=============\n\n'
    + '--- Slide 1: a.png ---\nfirst\n\n--- Slide 3: c <3>.png ---\nthird\nline\n\n');
  assert.equal(hasTranscriptFile(text), true);

  const none = transcriptText('Title', '', slides, { s1: '', s2: '', s3: '' });
  assert.equal(none, 'Title\n=====\n\n');
  assert.equal(hasTranscriptFile(none), false);
  // one transcribed slide is enough
  assert.equal(hasTranscriptFile(transcriptText('T', '', slides, { s2: 'x' })), true);
});

test('videos/README.txt has three forms', () => {
  assert.equal(readmeText([], 2), 'Video files are included in this folder.\n');
  assert.equal(readmeText([], 0), 'Video files included in this folder are ready to use.\n');
  assert.equal(readmeText(['a.mp4', 'a.mp4', 'b c.mp4'], 1),
    'Video files included in this folder are ready to use.\n'
    + '\nThe following videos were referenced but no file was selected:\n'
    + '  - a.mp4\n  - a.mp4\n  - b c.mp4\n'
    + 'Add these files to this folder before uploading to your LMS.\n');
});

test('missing videos: mp4 names and their captions without a file, whatever the type, in map order, duplicates kept', () => {
  const hotspots = {
    s2: [
      { type: 'text', videoType: 'mp4', videoSrc: 'gone.mp4' }, // retyped, keeps its old file name
      { type: 'video', videoType: 'mp4', videoSrc: 'have.mp4' },
      { type: 'video', videoType: 'youtube', videoSrc: 'x.mp4' },
      { type: 'video', videoType: 'mp4', videoSrc: '' },
    ],
    s1: [{ videoType: 'mp4', videoSrc: 'gone.mp4' }, { videoType: 'mp4', videoSrc: 'z.mp4', captionsSrc: 'z.vtt' }],
    // captions of a video that is no MP4 any more are not asked for
    s3: [{ videoType: 'youtube', videoSrc: 'https://youtu.be/x', captionsSrc: 'old.vtt' }, { videoType: 'mp4', videoSrc: 'have.mp4', captionsSrc: 'have.vtt' }],
  };
  assert.deepEqual(missingVideos(hotspots, new Set(['have.mp4', 'have.vtt'])), ['gone.mp4', 'gone.mp4', 'z.mp4', 'z.vtt']);
});

test('upload checklist: the case, its texts and escaped names', () => {
  // the interface texts in English, as the page looks them up
  const t = englishText;
  assert.equal(checklistCase(['a.mp4'], 3), 'missing');
  assert.equal(checklistCase([], 3), 'videos');
  assert.equal(checklistCase([], 0), 'none');
  const missing = String(checklistHtml(['<b>x</b>.mp4', 'a&b.mp4'], 0, t));
  assert.match(missing, /^<h3>Before uploading to your LMS:<\/h3><ol><li>Unzip the package<\/li>/);
  assert.match(missing, /<li>Add the missing MP4 files to the <strong>videos\/<\/strong> folder:<br>/);
  assert.match(missing, />&lt;b&gt;x&lt;\/b&gt;\.mp4, a&amp;b\.mp4</);
  // every LMS package names the LMSs that take it
  const takes = (p) => `<p class="checklist-lms">${t(`packageNote_${p}`)}</p>`;
  assert.ok(missing.endsWith(`<li>Re-zip and upload to your LMS</li></ol>${takes('scorm12')}`));
  assert.match(takes('cmi5'), /cmi5, one AU/);
  assert.equal(String(checklistHtml([], 2, t)), `<h3>Ready to upload!</h3><p>2 video(s) are included in the ZIP. Upload directly to your LMS.</p>${takes('scorm12')}`);
  for (const p of ['scorm12', 'scorm2004', 'cmi5']) {
    assert.equal(String(checklistHtml([], 0, t, p)), `<h3>Ready to upload!</h3><p>No local videos referenced. Upload the ZIP to your LMS.</p>${takes(p)}`);
  }
  // a web course, never "upload to your LMS"
  const web = (k) => `[${k}]`;
  for (const [m, added] of [[[], 0], [[], 2], [['<b>x</b>.mp4'], 0]]) {
    const html = String(checklistHtml(m, added, web, 'web'));
    assert.match(html, /^<h3>\[webCourseReady\]<\/h3><p>\[webOnlyPackage\]<\/p>/);
    assert.doesNotMatch(html, /LMS|readyUpload/);
    if (m.length) assert.match(html, /&lt;b&gt;x&lt;\/b&gt;\.mp4/);
  }
});

test('download name: ASCII letters and digits kept, cut to 200 bytes with ".zip"', () => {
  const D = ' \u2013 ';
  const cases = [
    ['Module 1: Safety', 'scorm12', `Module 1_ Safety${D}SCORM 1.2.zip`],
    ['Café', 'scorm2004', `Café${D}SCORM 2004.zip`],
    ['a😀b', 'cmi5', `a😀b${D}cmi5.zip`],
    ['', 'web', `Course${D}Web.zip`],
    ['  ', 'web', `Course${D}Web.zip`],
    ['../x', 'web', `_x${D}Web.zip`],
    ['..', 'web', `Course${D}Web.zip`],
    ['a\tb\nc', 'web', `a b c${D}Web.zip`],
    ['a\u0000b', 'web', `a_b${D}Web.zip`],
    ['x\ud800y', 'web', `x_y${D}Web.zip`],
    ['A/B\\C*?"<>|', 'web', `A_B_C______${D}Web.zip`],
    // cut to 200 bytes of UTF-8 in all, between characters
    ['T'.repeat(252), 'web', 'T'.repeat(200 - 12) + `${D}Web.zip`],
    ['é'.repeat(300), 'web', 'é'.repeat(94) + `${D}Web.zip`],
    ['x' + '😀'.repeat(150), 'web', 'x' + '😀'.repeat(46) + `${D}Web.zip`],
  ];
  for (const [title, packageFor, name] of cases) {
    assert.equal(downloadName(title, packageFor), name, title);
    assert.ok(Buffer.byteLength(name) <= 200, title);
  }
});

test('pass percentage parsing, the course\'s rules and the author\'s LRS', () => {
  const cases = [['0', 80], ['', 80], ['abc', 80], ['75.9', 75], ['150', 150], ['-5', -5], ['+60', 60], [' 42', 42], ['7abc', 7]];
  for (const [text, n] of cases) assert.equal(parsePassPercent(text), n, JSON.stringify(text));

  assert.deepEqual(playerRules('scorm12', { completion: 'allpages', assessment: true, passText: '75.9' }),
    { completion: 'allpages', assessment: true, passPercent: 75, resume: true });
  assert.equal(playerRules('scorm2004', { completion: 'open', passText: '', resume: false }).resume, false);
  // a web course: the completion mode still travels, the rest is fixed
  assert.deepEqual(playerRules('web', { completion: 'open', assessment: true, passText: '50' }),
    { completion: 'open', assessment: false, passPercent: 80 });
  assert.equal(lrsOptions({ enabled: false, endpoint: 'https://lrs', auth: 'Basic x' }), null);
  assert.deepEqual(lrsOptions({ enabled: true, endpoint: ' https://lrs/xapi ', auth: ' Basic abc ' }),
    { endpoint: 'https://lrs/xapi', auth: 'Basic abc' });
});

test('step 5 counters', () => {
  const c = smallCourse();
  c.hotspots.s1.push({ x: 1, y: 1 });
  assert.deepEqual(exportStats(c).map((s) => `${s.label}=${s.value}`), ['statSlides=2', 'statPages=2', 'statHotspots=3', 'statTranscribed=1']);
});

test('imsmanifest.xml: exact form, SCORM 1.2 namespaces, escaped title, valid against the schemas', () => {
  const title = 'A & B <"quoted"> \'s';
  const xml = generateScormManifest(title, { identifier: manifestIdentifier('proj_1700000000123') });
  const lines = xml.split('\n');
  assert.equal(lines[0], '<?xml version="1.0" encoding="UTF-8"?>');
  assert.deepEqual(lines.slice(1, 6), [
    '<manifest xmlns="http://www.imsproject.org/xsd/imscp_rootv1p1p2"',
    '          xmlns:adlcp="http://www.adlnet.org/xsd/adlcp_rootv1p2"',
    '          xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"',
    '          identifier="velmora-proj_1700000000123"',
    '          version="1.0">',
  ]);
  assert.equal(lines.at(-1), '</manifest>');
  assert.ok(!xml.endsWith('\n'));
  const esc = 'A &amp; B &lt;&quot;quoted&quot;&gt; \'s';
  assert.equal(lines.filter((l) => l.trim() === `<title>${esc}</title>`).length, 2);
  assert.ok(xml.includes('<resource identifier="res1" type="webcontent" adlcp:scormtype="sco" href="index.html">\n      <file href="index.html"/>'));
  for (const l of lines) assert.match(l, /^( {2})*\S/, `indent of ${l}`);

  const ok = validateScormManifest(xml);
  assert.ok(ok.valid, ok.output);
  // the check can fail: an attribute in the wrong case is refused
  assert.equal(validateScormManifest(xml.replace('adlcp:scormtype', 'adlcp:scormType')).valid, false);
});

test('imsmanifest.xml: mastery score, every file listed, identifier per project; still valid', () => {
  const files = ['index.html', 'manifest.json', 'transcript.txt', 'slides/cover <i>"q"&.png', 'slides/Intro_page_001.png',
    'videos/clip #1%.mp4', 'videos/README.txt'];
  for (const [pass, written] of [[75, '75'], [150, '100'], [-5, '0'], [null, null]]) {
    const xml = generateScormManifest('T', { identifier: manifestIdentifier('proj_1'), masteryScore: pass, files });
    const ok = validateScormManifest(xml);
    assert.ok(ok.valid, `${pass}: ${ok.output}`);
    const m = /<adlcp:masteryscore>(\d+)<\/adlcp:masteryscore>/.exec(xml);
    assert.equal(m && m[1], written, String(pass));
    const hrefs = [...xml.matchAll(/<file href="([^"]*)"\/>/g)].map((x) => x[1].replace(/&amp;/g, '&'));
    assert.deepEqual(hrefs.map(decodeURIComponent), files);
    assert.ok(hrefs.every((h) => !/[ #%"<>]/.test(h.replace(/%[0-9A-F]{2}/g, ''))), 'addresses are encoded');
  }
  // one identifier per project, always the same; any id gives a valid XML ID
  assert.equal(manifestIdentifier('proj_1'), manifestIdentifier('proj_1'));
  assert.notEqual(manifestIdentifier('proj_1'), manifestIdentifier('proj_2'));
  for (const id of ['proj_1', 'a b/ü', '', null, '1']) {
    const ok = validateScormManifest(generateScormManifest('T', { identifier: manifestIdentifier(id) }));
    assert.ok(ok.valid, `${id}: ${ok.output}`);
  }
});

test('UTF-8 of a text in pieces, written into one buffer', () => {
  const pieces = ['<!DOCTYPE html>', 'data:image/png;base64,AAAA', 'Café — 😀', '', 'x\u00a0y', 'lone \ud800 half'];
  const bytes = utf8Join(pieces);
  assert.ok(bytes instanceof Uint8Array);
  assert.ok(Buffer.from(bytes).equals(Buffer.from(new TextEncoder().encode(pieces.join('')))));
  assert.equal(utf8Join([]).length, 0);
});

test('a folder that cannot be shown is told in words, with where the ZIP is', async () => {
  const { revealProblem } = await import('../../page/src/export/result.js');
  const cases = [
    ['opener.revealItemInDir: cannot reveal "/home/ann/Downloads/c.zip": No such file or directory',
      '/home/ann/Downloads/c.zip', 'The ZIP is no longer at /home/ann/Downloads/c.zip: it was moved or deleted.'],
    ['opener.revealItemInDir: Failed to execute child process "xdg-open"', '/home/ann/Downloads/c.zip',
      'No file manager could show its folder; the ZIP is in /home/ann/Downloads.'],
    ['refused', '/c.zip', 'No file manager could show its folder; the ZIP is in /.'],
  ];
  for (const [reason, path, words] of cases) assert.equal(revealProblem(reason, path), words, reason);
});
