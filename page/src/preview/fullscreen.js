// The full-screen preview, opened from step 4: the whole window, its own transition
// selector, arrow keys to turn and Escape to close; jumps by dot animate.
import { $ } from '../dom.js';
import { state } from '../state.js';
import { courseTitle } from '../shell/shell.js';
import { getCourse } from '../model/open-course.js';
import { setTransition } from './transition-choice.js';
import { createPager } from './pager.js';
import { t } from '../i18n/i18n.js';

const pager = createPager({
  stage: 'fsStage', block: 'fsPW', dots: 'fsDots', prev: 'fsPrev', next: 'fsNext',
  info: 'fsPageInfo', dotClass: 'fsd', goToName: 'fsGoTo',
  markers: 'labelled', curlMarkers: 'labelled', jumpAnimates: true,
  getPage: () => state.fsPage,
  setPage: (i) => { state.fsPage = i; },
  isBusy: () => state.fsAnimating,
  setBusy: (b) => { state.fsAnimating = b; },
});

export function renderFsPage(animClass) {
  pager.render(animClass);
}

export function fsGo(dir) {
  pager.go(dir);
}

export function fsGoTo(i) {
  pager.goTo(i);
}

function onKey(e) {
  if (e.key === 'Escape') {
    e.preventDefault();
    closeFullPreview();
  } else if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
    // a focused menu uses the arrows to change its own value
    if (e.target && e.target.tagName === 'SELECT') return;
    e.preventDefault();
    fsGo(e.key === 'ArrowLeft' ? -1 : 1);
  }
}

export function openFullPreview() {
  if (getCourse().slides.length === 0) return;
  state.fsPage = 0;
  const sel = $('fsAnimSelect');
  if (sel) sel.value = getCourse().transition;
  $('fsTitle').textContent = courseTitle() || t('preview');
  $('fsPreview').classList.add('open');
  document.body.classList.add('fs-open');
  document.body.style.overflow = 'hidden';
  renderFsPage();
  document.addEventListener('keydown', onKey);
}

export function closeFullPreview() {
  $('fsPreview').classList.remove('open');
  document.body.classList.remove('fs-open');
  document.body.style.overflow = '';
  document.removeEventListener('keydown', onKey);
}

// The full-screen selector changes the course's transition and the step's menu; the
// page shown is not drawn again.
export function onFsAnimSelectChange(value) {
  setTransition(value);
  const sel = $('animSelect');
  if (sel) sel.value = value;
}
