// Page turning shared by the inline and the full-screen preview: drawing a page into
// the stage without a flash, the navigation row, and turns through the transitions.
import { $ } from '../dom.js';
import { getCourse, coursePages } from '../model/open-course.js';
import { t } from '../i18n/i18n.js';
import { html, setMarkup } from '../view/html.js';
import { pageBlockHtml, dotsHtml, counterText } from './page-markup.js';
import { entryClass, turnPage, motionAllowed } from './transitions.js';

// cfg: element ids (stage, block, dots, prev, next, info), dotClass, goToName (the
// global the dots call), markers ('plain' or 'labelled'), curlMarkers (markers of the
// curl's new page), jumpAnimates, and page/busy accessors on the editor state.
export function createPager(cfg) {
  const block = (page, markers) => pageBlockHtml({
    blockId: cfg.block, page, slides: getCourse().slides, hotspots: getCourse().hotspots, markers,
  });

  function drawNav(count, current) {
    const dots = $(cfg.dots);
    if (dots) setMarkup(dots, html`${dotsHtml({ count, current, dotClass: cfg.dotClass, onClick: cfg.goToName })}`);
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
      setMarkup(stage, html`<div class="preview-empty" data-i18n="previewEmpty">${t('previewEmpty')}</div>`);
      drawNav(0, 0);
      return;
    }
    if (cfg.getPage() > pages.length - 1) cfg.setPage(pages.length - 1);
    const current = cfg.getPage();
    // Swap without a flash: hidden while replaced, layout forced before the entry class
    // so the animation starts from its first frame on the new content.
    stage.style.visibility = 'hidden';
    setMarkup(stage, block(pages[current], cfg.markers));
    void stage.offsetHeight;
    if (animClass) $(cfg.block)?.classList.add(animClass);
    stage.style.visibility = '';
    drawNav(pages.length, current);
  }

  // Turns by one page; without motion the page changes at once, the curl and the flip
  // still holding navigation for their time.
  function go(dir) {
    const target = cfg.getPage() + dir;
    if (cfg.isBusy() || target < 0 || target > coursePages().length - 1) return;
    turnPage(getCourse().transition, dir, {
      show: (animClass) => {
        cfg.setPage(target);
        render(animClass);
      },
      stage: () => $(cfg.stage),
      current: () => $(cfg.block),
      oldHtml: () => {
        const copy = $(cfg.block)?.cloneNode(true);
        copy?.removeAttribute('id');
        return copy ? copy.outerHTML : '';
      },
      newHtml: () => String(block(coursePages()[target], cfg.curlMarkers)),
      setBusy: cfg.setBusy,
    }, { motion: motionAllowed(), lockWithoutMotion: true });
  }

  function goTo(i) {
    const current = cfg.getPage();
    if (i === current || cfg.isBusy() || !(i >= 0 && i < getCourse().slides.length)) return;
    cfg.setPage(i);
    render(cfg.jumpAnimates && motionAllowed() ? entryClass(getCourse().transition, i > current ? 1 : -1) : null);
  }

  return { render, go, goTo };
}
