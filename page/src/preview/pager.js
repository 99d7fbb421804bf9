// Page turning shared by the inline and the full-screen preview: drawing a page into
// the stage without a flash, the navigation row, and the six transitions with the
// curl and flip locks.
import { $ } from '../dom.js';
import { getCourse, coursePages } from '../model/open-course.js';
import {
  pageBlockHtml, dotsHtml, counterText, turnEntryClass, jumpEntryClass, curlStackHtml,
} from './page-markup.js';

export const CURL_MS = 650;
export const FLIP_MS = 260;
export const PLACEHOLDER = 'Add slides to preview';

// cfg: element ids (stage, block, dots, prev, next, info), dotClass, goToName (the
// global the dots call), markers ('plain' or 'labelled'), curlMarkers (markers of the
// curl's new page), jumpAnimates, and page/busy accessors on the editor state.
export function createPager(cfg) {
  const block = (page, markers) => pageBlockHtml({
    blockId: cfg.block, page, slides: getCourse().slides, hotspots: getCourse().hotspots, markers,
  });

  function drawNav(count, current) {
    const dots = $(cfg.dots);
    if (dots) dots.innerHTML = dotsHtml({ count, current, dotClass: cfg.dotClass, onClick: cfg.goToName });
    const prev = $(cfg.prev);
    const next = $(cfg.next);
    if (prev) prev.disabled = count === 0 || current <= 0;
    if (next) next.disabled = count === 0 || current >= count - 1;
    const info = $(cfg.info);
    if (info) info.textContent = count ? counterText(current, count) : '';
  }

  function render(animClass) {
    const stage = $(cfg.stage);
    if (!stage) return;
    const pages = coursePages();
    if (pages.length === 0) {
      stage.innerHTML = `<div class="preview-empty">${PLACEHOLDER}</div>`;
      drawNav(0, 0);
      return;
    }
    if (cfg.getPage() > pages.length - 1) cfg.setPage(pages.length - 1);
    const current = cfg.getPage();
    // Swap without a flash: hidden while replaced, layout forced before the entry class
    // so the animation starts from its first frame on the new content.
    stage.style.visibility = 'hidden';
    stage.innerHTML = block(pages[current], cfg.markers);
    void stage.offsetHeight;
    if (animClass) $(cfg.block)?.classList.add(animClass);
    stage.style.visibility = '';
    drawNav(pages.length, current);
  }

  function turnCurl(target, dir) {
    const stage = $(cfg.stage);
    const current = $(cfg.block);
    cfg.setBusy(true);
    let oldHtml = '';
    if (current) {
      const copy = current.cloneNode(true);
      copy.removeAttribute('id');
      oldHtml = copy.outerHTML;
    }
    const newHtml = block(coursePages()[target], cfg.curlMarkers);
    if (stage) stage.innerHTML = curlStackHtml(oldHtml, newHtml, dir);
    setTimeout(() => {
      cfg.setPage(target);
      render();
      cfg.setBusy(false);
    }, CURL_MS);
  }

  function turnFlip(target) {
    cfg.setBusy(true);
    const current = $(cfg.block);
    if (current) {
      current.style.transition = 'transform 0.25s, opacity 0.25s';
      current.style.transform = 'rotateY(90deg)';
      current.style.opacity = '0';
    }
    setTimeout(() => {
      cfg.setPage(target);
      render('anim-flip-enter');
      cfg.setBusy(false);
    }, FLIP_MS);
  }

  function go(dir) {
    const target = cfg.getPage() + dir;
    if (cfg.isBusy() || target < 0 || target > getCourse().slides.length - 1) return;
    const anim = getCourse().transition;
    if (anim === 'curl') turnCurl(target, dir);
    else if (anim === 'flip') turnFlip(target);
    else {
      cfg.setPage(target);
      render(turnEntryClass(anim, dir));
    }
  }

  function goTo(i) {
    const current = cfg.getPage();
    if (i === current || cfg.isBusy() || !(i >= 0 && i < getCourse().slides.length)) return;
    cfg.setPage(i);
    render(cfg.jumpAnimates ? jumpEntryClass(getCourse().transition, i > current ? 1 : -1) : null);
  }

  return { render, go, goTo };
}
