// Names, transcripts and progress sentences of the PDF import. Pure.

// The file name less a final ".pdf" in any letter case.
export function pdfBaseName(fileName) {
  return String(fileName).replace(/\.pdf$/i, '');
}

// base_page_007.png; four and more digits stay whole (base_page_1234.png).
export function pdfSlideName(base, pageNumber) {
  return `${base}_page_${String(pageNumber).padStart(3, '0')}.png`;
}

// The text items of a page joined with single blanks, every run of white space made one
// blank, both ends trimmed.
export function pageText(items) {
  return (items || [])
    .map((item) => (item && typeof item.str === 'string' ? item.str : ''))
    .join(' ')
    .replace(/\s+/g, ' ')
    .trim();
}

export function progressSentence(i, n, t) {
  return `${t('convertingPage')} ${i} ${t('of')} ${n}...`;
}

export function doneSentence(slideCount, transcribed, t) {
  return `${t('donePages')} — ${slideCount} ${t('pagesAdded')}, ${transcribed} ${t('withExtractedText')}`;
}

export const PDF_ERROR_TEXT = 'Error: Could not process this PDF. It may be corrupted or password-protected.';
