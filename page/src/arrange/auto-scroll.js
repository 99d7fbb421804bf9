// Scrolling the page while a slide is dragged near the top or bottom of the window, so
// that a slide can be carried to a place out of view. The pointer's height comes from
// the drag's events; the scroll goes on frame by frame while the pointer stays near the
// edge (a drag sends no event while the pointer rests).

// How near the edge (px) the scroll starts, and its fastest speed (px per frame) right
// at the edge.
export const EDGE = 64;
const FASTEST = 24;

let pointerY = null;
let frame = 0;

// The scroll per frame for a pointer at `y` in a window `height` high: negative up.
export function scrollStep(y, height) {
  if (y < EDGE) return -Math.ceil(FASTEST * (EDGE - Math.max(y, 0)) / EDGE);
  if (y > height - EDGE) return Math.ceil(FASTEST * (Math.min(y, height) - (height - EDGE)) / EDGE);
  return 0;
}

function tick() {
  frame = 0;
  if (pointerY === null) return;
  const step = scrollStep(pointerY, window.innerHeight);
  if (step === 0) return;
  const root = document.scrollingElement || document.documentElement;
  const before = root.scrollTop;
  root.scrollTop = before + step;
  // at the end of the page there is nothing more to do until the pointer moves
  if (root.scrollTop !== before) frame = requestAnimationFrame(tick);
}

export function followPointer(y) {
  pointerY = y;
  if (!frame && scrollStep(y, window.innerHeight) !== 0) frame = requestAnimationFrame(tick);
}

export function stopScrolling() {
  pointerY = null;
  if (frame) cancelAnimationFrame(frame);
  frame = 0;
}
