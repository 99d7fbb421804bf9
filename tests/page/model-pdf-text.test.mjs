import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  pdfBaseName, pdfSlideName, pageText, progressSentence, doneSentence, stoppedSentence, fillText,
} from '../../page/src/model/pdf-text.js';

// Text items of pages of two Debian documentation PDFs, taken with
// tests/fixtures/capture-text-items.mjs.
const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'text-items');

test('PDF slide names: base name less a final .pdf in any case, three digits at least', () => {
  const cases = [
    ['Report.PDF', 1, 'Report_page_001.png'],
    ['Intro.pdf', 7, 'Intro_page_007.png'],
    ['scan', 1, 'scan_page_001.png'],
    ['a.pdf.Pdf', 12, 'a.pdf_page_012.png'],
    ['notes.pdfx', 2, 'notes.pdfx_page_002.png'],
    ['big.pdf', 1000, 'big_page_1000.png'],
    ['big.pdf', 1234, 'big_page_1234.png'],
  ];
  for (const [file, page, name] of cases) assert.equal(pdfSlideName(pdfBaseName(file), page), name);
});

// A text item as pdf.js gives it: upright text at (x, y), `width` along the baseline.
function item(str, x, y, { width = str.length * 5, size = 10, eol = false } = {}) {
  return { str, dir: 'ltr', width, height: str.trim() ? size : 0, transform: [size, 0, 0, size, x, y], fontName: 'f1', hasEOL: eol };
}

const captured = (name) => JSON.parse(readFileSync(join(FIXTURES, `${name}.json`), 'utf8'));

test('page text of captured pages reads like the page', () => {
  assert.equal(pageText(captured('hyphenated-paragraph')), [
    'This manual is for GNU Libtasn1 (version 4.19.0, 18 August 2022), which is a library for',
    'Abstract Syntax Notation One (ASN.1) and Distinguished Encoding Rules (DER) manipulation.',
    'Copyright c\u00a9 2001\u20132022 Free Software Foundation, Inc.',
    'Permission is granted to copy, distribute and/or modify this document under the',
    'terms of the GNU Free Documentation License, Version 1.3 or any later version',
    'published by the Free Software Foundation; with no Invariant Sections, no',
    'Front-Cover Texts, and no Back-Cover Texts. A copy of the license is included',
    'in the section entitled \u201cGNU Free Documentation License\u201d.',
  ].join('\n'));
  assert.equal(pageText(captured('table-of-contents')), [
    'i', '', 'Table of Contents', '', '1 Introduction \u2026 1', '', '2 ASN.1 structure handling \u2026 2',
    '2.1 ASN.1 syntax \u2026 2', '2.2 Naming \u2026 3', '2.3 Simple parsing',
  ].join('\n'));
  assert.equal(pageText(captured('code-block')), [
    'EXPORT and IMPORT sections, either.',
    'The SIZE constraints are allowed, but no check is done on them.',
    '',
    '2.2 Naming',
    'Consider this definition:',
    'Example { 1 2 3 4 }',
    '',
    'DEFINITIONS EXPLICIT TAGS ::=',
    '',
    'BEGIN',
    '',
    'Group ::= SEQUENCE {',
    'id OBJECT IDENTIFIER,',
    'value Value',
    '}',
    '',
    'Value ::= SEQUENCE {',
    'value1 INTEGER,',
    'value2 BOOLEAN',
    '}',
    '',
    'END',
    'The notation to access the \u2018Group\u2019',
  ].join('\n'));
  // a raised letter stays on its line; a lone "..." line becomes one ellipsis
  const xml = pageText(captured('xml-example')).split('\n');
  assert.deepEqual(xml.slice(0, 2), ['\u2026', '</mime-type>']);
  assert.ok(xml.includes('# update-mime-database command. DO NOT EDIT!'), xml.join('\n'));
});

test('page text: line ends, blanks between items, broken words, dot runs', () => {
  const cases = [
    ['a line end marked by pdf.js', [item('first', 0, 100, { eol: true }), item('second', 0, 88)], 'first\nsecond'],
    ['a line end shown only by the baseline', [item('first', 0, 100), item('second', 0, 88)], 'first\nsecond'],
    ['a raised footnote mark stays on its line', [item('word', 0, 100, { width: 20 }), item('1', 20, 104, { size: 6 }), item(' more', 23, 100)], 'word1 more'],
    ['items that touch get no blank', [item('\u2018', 0, 100, { width: 3 }), item('Group', 3, 100, { width: 28 }), item('\u2019', 31, 100, { width: 3 })], '\u2018Group\u2019'],
    ['items apart get one blank', [item('UTF8String', 0, 100, { width: 57 }), item(';', 58, 100, { width: 3 }), item('next', 80, 100)], 'UTF8String; next'],
    ['blank items and runs of white space make one blank', [item('a\t\tb', 0, 100, { width: 15 }), item('  ', 15, 100, { width: 5 }), item('c', 20, 100)], 'a b c'],
    ['a word broken at a line end is joined', [item('manip-', 0, 100, { eol: true }), item('ulation.', 0, 88)], 'manipulation.'],
    ['a soft hyphen always joins', [item('Ab\u00ad', 0, 100, { eol: true }), item('Cd', 0, 88)], 'AbCd'],
    ['a hyphen before a capital or after a digit stays', [item('Front-', 0, 100, { eol: true }), item('Cover', 0, 88), item('ISO 8601-', 0, 76, { eol: true }), item('based', 0, 64)], 'Front-\nCover\nISO 8601-\nbased'],
    ['no join across an empty line', [item('end-', 0, 100, { eol: true }), item('again', 0, 60)], 'end-\n\nagain'],
    ['dot runs and middle-dot runs become one ellipsis', [item('Intro . . . . 3', 0, 100, { eol: true }), item('wait... so \u00b7\u00b7\u00b7\u00b7 done', 0, 88, { eol: true }), item('v1.2 .. ok', 0, 76)], 'Intro \u2026 3\nwait\u2026 so \u2026 done\nv1.2 .. ok'],
    ['empty lines kept single, none at either end', [item(' ', 0, 200, { eol: true }), item('top', 0, 180), item('', 0, 140, { eol: true }), item('', 0, 120, { eol: true }), item('bottom', 0, 20, { eol: true }), item(' ', 0, 8)], 'top\n\nbottom'],
    ['items without position are joined by blanks', [{ str: 'x' }, { type: 'beginMarkedContent' }, { str: 'y\tz' }], 'x y z'],
    ['line breaks inside an item are kept', [{ str: 'one\r\ntwo\n\n\n\nthree' }], 'one\ntwo\n\nthree'],
    ['nothing but white space', [item(' ', 0, 100), item('\n', 0, 90)], ''],
  ];
  for (const [name, items, expected] of cases) assert.equal(pageText(items), expected, name);
  assert.equal(pageText([]), '');
  assert.equal(pageText(undefined), '');
});

test('page text of a page turned a quarter: lines follow the text, not the page', () => {
  // text running up the page: x moves across lines, y along them
  const up = (str, x, y, width, eol = false) => ({ str, width, height: 10, transform: [0, 10, -10, 0, x, y], hasEOL: eol });
  const items = [up('Left', 100, 50, 20), up('Col', 100, 75, 15), up('umn', 100, 90, 18), up('next', 112, 50, 20)];
  assert.equal(pageText(items), 'Left Column\nnext');
});

test('progress and completion sentences are joined from their fragments', () => {
  const en = { convertingPage: 'Converting page', of: 'of', donePages: 'Done', pagesAdded: 'pages added', withExtractedText: 'with extracted text' };
  const t = (k) => en[k];
  assert.equal(progressSentence(3, 12, t), 'Converting page 3 of 12...');
  assert.equal(doneSentence(12, 10, t), 'Done — 12 pages added, 10 with extracted text');
  assert.equal(stoppedSentence(4, 3, (k) => ({ ...en, stoppedPages: 'Stopped' })[k]), 'Stopped — 4 pages added, 3 with extracted text');
  const zh = { convertingPage: '正在转换第', of: '页，共' };
  assert.equal(progressSentence(1, 2, (k) => zh[k]), '正在转换第 1 页，共 2...');
});

test('texts with places: each {name} filled, unknown places left, values taken as text', () => {
  assert.equal(fillText('Page {page} of \u201c{file}\u201d', { page: 3, file: 'a{page}.pdf' }), 'Page 3 of \u201ca{page}.pdf\u201d');
  assert.equal(fillText('{file} {missing}', { file: '$&<b>' }), '$&<b> {missing}');
});
