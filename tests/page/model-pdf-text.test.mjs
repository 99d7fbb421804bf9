import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pdfBaseName, pdfSlideName, pageText, progressSentence, doneSentence } from '../../page/src/model/pdf-text.js';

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

test('page text: items joined by blanks, white space runs made one blank, trimmed', () => {
  const items = (...strs) => strs.map((str) => ({ str }));
  assert.equal(pageText(items('  Hello', 'world\n\nagain', '', '\tend  ')), 'Hello world again end');
  assert.equal(pageText(items('a\u00a0 b', 'c')), 'a b c');
  assert.equal(pageText([]), '');
  assert.equal(pageText(items(' ', '\n')), '');
  assert.equal(pageText([{ str: 'x' }, { type: 'beginMarkedContent' }, { str: 'y' }]), 'x y', 'items without text add only a blank');
});

test('progress and completion sentences are joined from their fragments', () => {
  const en = { convertingPage: 'Converting page', of: 'of', donePages: 'Done', pagesAdded: 'pages added', withExtractedText: 'with extracted text' };
  const t = (k) => en[k];
  assert.equal(progressSentence(3, 12, t), 'Converting page 3 of 12...');
  assert.equal(doneSentence(12, 10, t), 'Done — 12 pages added, 10 with extracted text');
  const zh = { convertingPage: '正在转换第', of: '页，共' };
  assert.equal(progressSentence(1, 2, (k) => zh[k]), '正在转换第 1 页，共 2...');
});
