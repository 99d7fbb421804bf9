// PDF documents to slides: each page rendered at scale 2 into a PNG slide, its text
// taken as the slide's transcript.
import { state } from '../state.js';
import { t } from '../i18n/i18n.js';
import { appendSlide, countTranscribed } from '../model/model.js';
import {
  pdfBaseName, pdfSlideName, pageText, progressSentence, doneSentence, PDF_ERROR_TEXT,
} from '../model/pdf-text.js';
import { showProgress, setProgress, hideProgressAfter, DONE_HIDE_MS, ERROR_HIDE_MS } from './progress.js';
import { slidesLanded } from './landed.js';

export const RENDER_SCALE = 2;

// One pdf.js worker serves every document: each getDocument without one would start a
// fresh worker thread and load the worker script again.
let sharedWorker = null;
export function pdfWorker() {
  if (!sharedWorker || sharedWorker.destroyed) sharedWorker = new window.pdfjsLib.PDFWorker();
  return sharedWorker;
}

// Renders one page into a canvas of its own, takes its text, encodes the PNG and
// releases the canvas's pixels before returning.
async function convertPage(doc, pageNumber) {
  const page = await doc.getPage(pageNumber);
  try {
    const viewport = page.getViewport({ scale: RENDER_SCALE });
    const canvas = document.createElement('canvas');
    canvas.width = Math.floor(viewport.width);
    canvas.height = Math.floor(viewport.height);
    try {
      await page.render({ canvasContext: canvas.getContext('2d'), viewport }).promise;
      const content = await page.getTextContent();
      const text = pageText(content.items);
      const dataUrl = canvas.toDataURL('image/png');
      return { dataUrl, text };
    } finally {
      canvas.width = 0;
      canvas.height = 0;
    }
  } finally {
    page.cleanup();
  }
}

// Converts one document; callers do not wait for it. The grid is drawn once, when the
// document is done or has failed; pages converted before a failure stay.
export async function handlePdf(file) {
  showProgress(t('loadingPdf'), 0);
  const epoch = state.courseEpoch;
  let task = null;
  try {
    const data = new Uint8Array(await file.arrayBuffer());
    // No eval: pdf.js 3.11 would otherwise compile font programs of the document into
    // page script (CVE-2024-4367).
    task = window.pdfjsLib.getDocument({ data, worker: pdfWorker(), isEvalSupported: false });
    const doc = await task.promise;
    const n = doc.numPages;
    const base = pdfBaseName(file.name);
    for (let i = 1; i <= n; i++) {
      setProgress(progressSentence(i, n, t), (i / n) * 100);
      const { dataUrl, text } = await convertPage(doc, i);
      // The course was replaced (new project, discard, another project opened): stop
      // rather than add this document's pages to a course they do not belong to.
      if (epoch !== state.courseEpoch) {
        hideProgressAfter(0);
        return;
      }
      appendSlide({ name: pdfSlideName(base, i), file: null, dataUrl }, text);
    }
    setProgress(doneSentence(state.slides.length, countTranscribed(state.transcripts), t));
    hideProgressAfter(DONE_HIDE_MS);
  } catch (err) {
    console.warn('PDF import failed:', file && file.name, err);
    setProgress(PDF_ERROR_TEXT, 0);
    hideProgressAfter(ERROR_HIDE_MS);
  } finally {
    if (task) task.destroy().catch(() => {});
    if (epoch === state.courseEpoch) slidesLanded();
  }
}
