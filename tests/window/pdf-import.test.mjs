// PDF import in the real window (WebKitGTK): a page lands as a PNG holding exactly the
// pixels drawn for it, whichever way the engine lets the import write it, with its
// small image made on the way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runHost } from './host.mjs';
import { makePdf } from '../fixtures/make-pdf.mjs';
import { COMPARE_PDF_PAGE, WATCH_CARD_IMAGES } from '../fixtures/page-pixels.mjs';

test('a PDF page lands as a PNG of exactly the pixels drawn for it, its card with its small image', async () => {
  const b64 = Buffer.from(await makePdf([['Pixels', 'as drawn']], { width: 300, height: 200 })).toString('base64');
  const script = `${COMPARE_PDF_PAGE}
    window.velmora.newProject();
    ${WATCH_CARD_IMAGES}
    const file = new File([Uint8Array.from(atob('${b64}'), (c) => c.charCodeAt(0))], 'Small.pdf', { type: 'application/pdf' });
    window.velmora.handleFiles([file]);
    const line = document.getElementById('pdfProgressText');
    while (!/^(Done|Stopped)/.test(line.textContent)) await new Promise((r) => setTimeout(r, 50));
    const { slides } = window.velmora.course();
    return { line: line.textContent, slides: slides.length, prefix: slides[0].dataUrl.slice(0, 22),
      cardImages: window.__cardImages.map((src) => src === slides[0].thumbUrl && src.slice(0, 23)),
      thumbSize: await window.__imageSize(slides[0].thumbUrl),
      ...await window.__comparePdfPage('${b64}', slides[0].dataUrl) };`;
  const run = await runHost({ script, timeoutMs: 120_000, args: ['--timeout-ms', '110000'] });
  assert.ok(run.json && run.json.ok, run.json ? run.json.error : run.stderr.slice(-400));
  const seen = run.json.result;
  assert.deepEqual(seen, {
    line: 'Done — 1 pages added, 1 with extracted text', slides: 1, prefix: 'data:image/png;base64,',
    cardImages: ['data:image/jpeg;base64,'], thumbSize: [320, 213],
    size: [600, 400], drawnSize: [600, 400], differing: 0, inked: seen.inked,
  });
  assert.ok(seen.inked > 1000, 'the page has text and shapes on it');
});
