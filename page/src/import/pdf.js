// PDF documents to slides: each page rendered at scale 2 (less for pages too large for a
// canvas) into a PNG slide, its text taken as the slide's transcript.
import { courseEpoch } from '../model/open-course.js';
import { t } from '../i18n/i18n.js';
import { appendSlide } from './append.js';
import {
  pdfBaseName, pdfSlideName, pageText, progressSentence, doneSentence, stoppedSentence, fillText,
} from '../model/pdf-text.js';
import { pageScale } from './image-info.js';
import { drawPdfPage } from './pdf-page.js';
import { startPngEncoding, encodingSlots } from './png-encoder.js';
import { pageDrawers, DrawerFailure } from './pdf-drawers.js';
import {
  startConversion, endConversion, setProgress, hideProgressAfter, showNotice,
} from './progress.js';

// One pdf.js worker serves every document: each getDocument without one would start a
// fresh worker thread and load the worker script again.
let sharedWorker = null;
export function pdfWorker() {
  if (!sharedWorker || sharedWorker.destroyed) sharedWorker = new window.pdfjsLib.PDFWorker();
  return sharedWorker;
}

// Draws one page on the page's thread (see drawPdfPage) and hands the pixels to the PNG
// encoder, which makes the slide's small image too; the canvas is released before this
// returns, while the encoding may still run (the next page is drawn meanwhile). The
// author's Cancel stops the drawing.
async function drawPage(doc, pageNumber, job) {
  const page = await doc.getPage(pageNumber);
  const newCanvas = (width, height) => Object.assign(document.createElement('canvas'), { width, height });
  const drawing = (task) => {
    job.stop = task && (() => task.cancel());
  };
  return drawPdfPage(page, pageScale, newCanvas, drawing, async (canvas, ctx, content) => {
    const { encoded } = await startPngEncoding(canvas);
    const done = encoded.then(({ image, thumbUrl }) => ({ image, thumbUrl, text: pageText(content.items) }));
    // settled here as well, so that a page dropped on Cancel leaves no stray rejection
    done.catch(() => {});
    return { done };
  });
}

// A document whose pages are drawn on the page's thread, one after another, each
// encoded by the PNG workers while the next is drawn. Each source of pages gives
// { pages, depth, start(number), close() }: start resolves, once the next page may be
// started, to { done }, a promise of the page's { image, thumbUrl, text } (image: the
// slide's image value, the PNG); depth is
// how many pages may be under way before the oldest must have landed.
async function pagesOnThisThread(file, job) {
  const data = new Uint8Array(await file.arrayBuffer());
  // No eval: pdf.js 3.11 would otherwise compile font programs of the document into
  // page script (CVE-2024-4367).
  const task = window.pdfjsLib.getDocument({ data, worker: pdfWorker(), isEvalSupported: false });
  const close = () => task.destroy().catch(() => {});
  job.stop = close;
  try {
    const doc = await task.promise;
    return { pages: doc.numPages, depth: await encodingSlots(), start: (number) => drawPage(doc, number, job), close };
  } catch (err) {
    close();
    throw err;
  } finally {
    job.stop = null;
  }
}

// A document whose pages are drawn by the page-drawing workers, several at once. A page
// they fail on is drawn again on the page's thread (which has what workers lack), from
// a second reading of the file; a page that fails there as well fails the import as
// before. Where the workers cannot be used, the page's thread draws every page.
async function pagesInWorkers(file, job, drawers) {
  let doc;
  try {
    doc = await drawers.open(new Uint8Array(await file.arrayBuffer()));
  } catch (err) {
    if (err instanceof DrawerFailure) return pagesOnThisThread(file, job);
    throw err;
  }
  job.stop = doc.cancel;
  let fallback = null;
  const again = async (number) => {
    // its own job: Cancel stops the workers' pages, this one is just not added
    fallback ||= pagesOnThisThread(file, { cancelled: false, stop: null });
    const { done } = await (await fallback).start(number);
    return done;
  };
  const start = async (number) => {
    const done = doc.draw(number).then(
      ({ image, thumbUrl, items }) => ({ image, thumbUrl, text: pageText(items) }),
      (err) => {
        if (job.cancelled) throw err;
        console.warn(`PDF page ${number} drawn on the page's thread:`, err);
        return again(number);
      });
    done.catch(() => {});
    return { done };
  };
  const close = () => {
    doc.close();
    if (fallback) fallback.then((thread) => thread.close(), () => {});
  };
  return { pages: doc.pages, depth: doc.depth, start, close };
}

// Texts of the progress line and notices are made in whatever language is shown then.
const errorText = (key, values) => () => fillText(t(key), values);

// Converts one document; callers do not wait for it. The grid is drawn once, when the
// document is done, stopped or has failed; pages converted before that stay. The line
// counts this document's pages only.
export async function handlePdf(file) {
  const job = startConversion(() => t('loadingPdf'));
  const epoch = courseEpoch();
  const name = file && file.name;
  let source = null;
  let added = 0;
  let transcribed = 0;
  // the page that an error is about, once the document is open
  let failingPage = 0;
  try {
    const drawers = await pageDrawers();
    source = drawers ? await pagesInWorkers(file, job, drawers) : await pagesOnThisThread(file, job);
    const n = source.pages;
    if (!job.cancelled && !(n > 0)) {
      showNotice(errorText('importPdfNoPages', { file: name }));
      setProgress('', 0);
      hideProgressAfter(0);
      return;
    }
    const base = pdfBaseName(name);
    // Pages under way (drawn, or being drawn or encoded), oldest first; they land in
    // page order.
    const drawn = [];
    const land = async () => {
      const { number, done } = drawn.shift();
      failingPage = number;
      const { image, thumbUrl, text } = await done;
      // The course was replaced (new project, discard, another project opened): stop
      // rather than add this document's pages to a course they do not belong to.
      if (epoch !== courseEpoch()) return false;
      // cancelled while this page was being finished: it is not added
      if (job.cancelled) return false;
      appendSlide({ name: pdfSlideName(base, number), file: null, image, thumbUrl, source: { document: name, page: number } }, text);
      added += 1;
      if (text !== '') transcribed += 1;
      return true;
    };
    let going = true;
    for (let i = 1; i <= n && going && !job.cancelled; i++) {
      setProgress(() => progressSentence(i, n, t), (i / n) * 100);
      failingPage = i;
      try {
        drawn.push({ number: i, ...await source.start(i) });
      } catch (err) {
        // the pages before, already drawn, still count
        while (drawn.length && !job.cancelled) await land();
        failingPage = i;
        throw err;
      }
      while (going && drawn.length > source.depth) going = await land();
    }
    while (going && drawn.length && !job.cancelled) going = await land();
    if (epoch !== courseEpoch()) {
      hideProgressAfter(0);
      return;
    }
    // the line stays until the next import
    const sentence = job.cancelled ? stoppedSentence : doneSentence;
    setProgress(() => sentence(added, transcribed, t));
  } catch (err) {
    if (job.cancelled) {
      setProgress(() => stoppedSentence(added, transcribed, t));
    } else {
      console.warn('PDF import failed:', name, err);
      if (epoch === courseEpoch()) {
        showNotice(failingPage > 0
          ? errorText('importPdfPageFailed', { file: name, page: failingPage })
          : errorText('importPdfUnreadable', { file: name }));
      }
      // The line tells what this document added before the failure; an error alone
      // needs no progress area.
      if (added > 0) {
        setProgress(() => stoppedSentence(added, transcribed, t), 0);
      } else {
        setProgress('', 0);
        hideProgressAfter(0);
      }
    }
  } finally {
    endConversion(job);
    if (source) source.close();
  }
}
