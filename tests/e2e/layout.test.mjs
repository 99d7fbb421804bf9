// No control of the Builder is cut off from 800 px wide, in any of the eight languages: in
// every view, each visible button, field and menu lies inside the window and inside every
// box that clips it, and its own text fits in it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './browser.mjs';
import { VIEWS, LANGS, switchLanguage, openViews } from './views-kit.mjs';

let env;
before(async () => { env = await launch(); });
after(async () => { await env?.close(); });

// The controls of the page that are cut off, each as "what: how".
function cutControls() {
  const CONTROLS = 'button, input:not([type="hidden"]), select, textarea, a[href], [role="button"], .lang-btn';
  const viewWidth = document.documentElement.clientWidth;
  const name = (el) => `${el.tagName.toLowerCase()}${el.id ? '#' + el.id : ''}${el.className && typeof el.className === 'string' ? '.' + el.className.trim().split(/\s+/).join('.') : ''} "${(el.textContent || el.placeholder || '').trim().slice(0, 30)}"`;
  const out = [];
  for (const el of document.querySelectorAll(CONTROLS)) {
    if (!el.checkVisibility({ checkOpacity: false, checkVisibilityCSS: true })) continue;
    const r = el.getBoundingClientRect();
    // the file chooser that lies under dragged files, and inputs drawn by their label
    if (r.width < 2 || r.height < 2 || el.classList.contains('upload-drop-target')) continue;
    if (r.left < -0.5 || r.right > viewWidth + 0.5) out.push(`${name(el)}: outside the window (${Math.round(r.left)}..${Math.round(r.right)} of ${viewWidth})`);
    const textual = el.tagName === 'BUTTON' || el.getAttribute('role') === 'button';
    if (textual && el.scrollWidth > el.clientWidth + 1) out.push(`${name(el)}: its text is cut (${el.scrollWidth} > ${el.clientWidth})`);
    // what of the control shows at once; inside a box that scrolls up and down, only the
    // part in that box's view can be cut by the boxes around it
    let top = r.top;
    let bottom = r.bottom;
    for (let box = el.parentElement; box && box !== document.body; box = box.parentElement) {
      const style = getComputedStyle(box);
      if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
      const b = box.getBoundingClientRect();
      if (style.overflowY === 'auto' || style.overflowY === 'scroll') {
        top = Math.max(top, b.top);
        bottom = Math.min(bottom, b.bottom);
      }
      // a box that scrolls up and down hides nothing for good; one that clips, or that
      // scrolls sideways, does
      const vertical = style.overflowY === 'hidden' || style.overflowY === 'clip';
      const cut = r.left < b.left - 0.5 || r.right > b.right + 0.5
        || (vertical && bottom > top && (top < b.top - 0.5 || bottom > b.bottom + 0.5));
      const sideways = box.scrollWidth > box.clientWidth + 1 && style.overflowX !== 'hidden' && style.overflowX !== 'clip';
      if (cut || sideways) out.push(`${name(el)}: cut by ${name(box)}${sideways ? ' (scrolls sideways)' : ''}`);
    }
  }
  return out;
}

for (const width of [800, 1024]) {
  test(`at ${width} px every control of every view fits, in all eight languages`, async () => {
    const page = await openViews(env, { viewport: { width, height: 760 } });
    const faults = [];
    for (const view of VIEWS) {
      await view.open(page);
      for (const lang of LANGS) {
        await switchLanguage(page, lang);
        for (const fault of await page.evaluate(cutControls)) faults.push(`${view.name} [${lang}] ${fault}`);
      }
      await switchLanguage(page, 'en');
      await view.close(page);
    }
    assert.deepEqual(faults, [], faults.join('\n'));
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}
