// The page transitions of the Builder preview and of the Course player: the entry class of
// a turned page, the page-curl stack, the flip's first half, the navigation locks and the
// keyframes. Pure: the Builder's bundle and the player's script (page/src/player/runtime)
// both import this module, so both run the same code.

// Only the curl and the first half of the flip hold navigation.
export const CURL_MS = 650;
export const FLIP_MS = 260;

// The entry class of a page drawn after a turn or a jump by `dir` (+1 forward, -1 back);
// null where the page is drawn plainly (no transition, or a curl, which turns through
// its stack).
export function entryClass(animation, dir) {
  switch (animation) {
    case 'none':
    case 'curl':
      return null;
    case 'slide':
      return dir > 0 ? 'anim-slide-left' : 'anim-slide-right';
    case 'zoom':
      return 'anim-zoom-enter';
    case 'flip':
      return 'anim-flip-enter';
    default:
      return 'anim-fade-enter';
  }
}

// The old page swings away about its left edge (its right edge going back) and uncovers
// the new one.
export function curlStackHtml(oldHtml, newHtml, dir) {
  const back = dir < 0 ? ' going-back' : '';
  return '<div class="curl-stack' + back + '"><div class="curl-next">' + newHtml + '</div>'
    + '<div class="curl-shadow"></div><div class="curl-old">' + oldHtml + '</div></div>';
}

// The flip's first half: the page shown turns edge-on and fades.
export function flipOut(el) {
  if (!el) return;
  el.style.transition = 'transform 0.25s, opacity 0.25s';
  el.style.transform = 'rotateY(90deg)';
  el.style.opacity = '0';
}

// Turns one page by `dir` with `animation`. The view hands in:
//   show(animClass)  makes the target the page shown and draws it (animClass or null);
//   stage()          the element the curl stack goes into;
//   current()        the element of the page shown;
//   oldHtml()        the markup of the page shown, without its id;
//   newHtml()        the markup of the target page for the curl;
//   setBusy(bool)    holds and frees navigation.
// Without motion the target is drawn at once; `lockWithoutMotion` still holds
// navigation for the time the turn would take.
export function turnPage(animation, dir, view, { motion = true, lockWithoutMotion = false } = {}) {
  const lock = animation === 'curl' ? CURL_MS : animation === 'flip' ? FLIP_MS : 0;
  if (!motion) {
    view.show(null);
    if (lock && lockWithoutMotion) {
      view.setBusy(true);
      setTimeout(() => view.setBusy(false), lock);
    }
    return;
  }
  if (animation === 'curl') {
    view.setBusy(true);
    view.stage().innerHTML = curlStackHtml(view.oldHtml(), view.newHtml(), dir);
    setTimeout(() => {
      view.show(null);
      view.setBusy(false);
    }, CURL_MS);
  } else if (animation === 'flip') {
    view.setBusy(true);
    flipOut(view.current());
    setTimeout(() => {
      view.show('anim-flip-enter');
      view.setBusy(false);
    }, FLIP_MS);
  } else {
    view.show(entryClass(animation, dir));
  }
}

// False when the system asks for less motion.
export function motionAllowed() {
  return !(typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches);
}

// The entry classes and the curl stack as CSS. Each side names its keyframes with its own
// prefix ("anim" in the Builder, "v" in the player), so they never meet another sheet's.
export function transitionCss(prefix) {
  const k = (name) => prefix + name;
  return `/* page transitions */
.anim-fade-enter { animation: ${k('Fade')} 0.5s ease; }
.anim-slide-left { animation: ${k('SlideL')} 0.45s ease; }
.anim-slide-right { animation: ${k('SlideR')} 0.45s ease; }
.anim-flip-enter { animation: ${k('Flip')} 0.55s ease; }
.anim-zoom-enter { animation: ${k('Zoom')} 0.45s ease; }
@keyframes ${k('Fade')} { from { opacity: 0; } to { opacity: 1; } }
@keyframes ${k('SlideL')} { from { transform: translateX(80px); opacity: 0; } to { transform: translateX(0); opacity: 1; } }
@keyframes ${k('SlideR')} { from { transform: translateX(-80px); opacity: 0; } to { transform: translateX(0); opacity: 1; } }
@keyframes ${k('Flip')} { from { transform: rotateY(-90deg); opacity: 0; } to { transform: rotateY(0); opacity: 1; } }
@keyframes ${k('Zoom')} { from { transform: scale(0.85); opacity: 0; } to { transform: scale(1); opacity: 1; } }
/* page curl: the old page swings away and uncovers the new one */
.curl-stack { position: relative; perspective: 1600px; }
.curl-stack .curl-next { position: relative; z-index: 1; }
.curl-stack .curl-shadow {
  position: absolute; top: 0; right: 0; bottom: 0; left: 0; z-index: 1; pointer-events: none; background: rgba(0, 0, 0, 0.25);
  animation: curlShadowFade 0.65s cubic-bezier(0.22, 1, 0.36, 1) forwards;
}
.curl-stack .curl-old {
  position: absolute; top: 0; right: 0; bottom: 0; left: 0; z-index: 2; display: flex; align-items: stretch; justify-content: center;
  transform-origin: left center; backface-visibility: hidden; -webkit-backface-visibility: hidden;
  animation: curlTurn 0.65s cubic-bezier(0.22, 1, 0.36, 1) forwards;
}
.curl-stack.going-back .curl-old { transform-origin: right center; animation-name: curlTurnBack; }
@keyframes curlTurn { from { transform: rotateY(0deg); } to { transform: rotateY(-110deg); } }
@keyframes curlTurnBack { from { transform: rotateY(0deg); } to { transform: rotateY(110deg); } }
@keyframes curlShadowFade { from { opacity: 0.8; } to { opacity: 0; } }
`;
}
