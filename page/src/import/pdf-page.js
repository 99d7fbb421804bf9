// One PDF page drawn onto a canvas, the same way on the page's thread and in the
// page-drawing workers.

// Draws a pdf.js page at pageScale(…) onto a canvas of its own, for print (the drawing
// then goes on without waiting for animation frames, which a hidden or covered window
// does not get), while pdf.js reads the page's text. The canvas is opaque (pages are
// drawn on white) and read back once drawn: WebKit then keeps it in memory and draws
// into it at once, where it would otherwise record the drawing and play it back when
// the pixels are read, at several times the cost. `newCanvas(width, height)` makes the
// canvas, `drawing(task)` is told the render task while it runs (null after), and
// `use(canvas, ctx, textContent)` takes the result before the canvas and the page are
// released.
export async function drawPdfPage(page, scaleOf, newCanvas, drawing, use) {
  const text = page.getTextContent();
  text.catch(() => {});
  try {
    const size = page.getViewport({ scale: 1 });
    const scale = scaleOf(size.width, size.height);
    if (scale === null) throw new Error(`page ${page.pageNumber} has no area`);
    const viewport = page.getViewport({ scale });
    const canvas = newCanvas(Math.floor(viewport.width), Math.floor(viewport.height));
    try {
      const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
      if (!ctx) throw new Error(`no canvas for page ${page.pageNumber}`);
      const task = page.render({ canvasContext: ctx, viewport, intent: 'print' });
      drawing(task);
      try {
        await task.promise;
      } finally {
        drawing(null);
      }
      return await use(canvas, ctx, await text);
    } finally {
      canvas.width = 0;
      canvas.height = 0;
    }
  } finally {
    page.cleanup();
  }
}
