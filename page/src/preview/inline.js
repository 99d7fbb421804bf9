// Step 4: the inline preview and the transition menu.
import { $ } from '../dom.js';
import { state } from '../state.js';
import { getCourse, onCourseChange } from '../model/open-course.js';
import { setTransition } from './transition-choice.js';
import { onStepShown } from '../shell/shell.js';
import { createPager } from './pager.js';

const pager = createPager({
  stage: 'inlineStage', block: 'inlinePW', dots: 'inlineDots', prev: 'inlinePrev', next: 'inlineNext',
  info: 'inlinePageInfo', dotClass: 'ild', goToName: 'inlineGoTo',
  markers: 'plain', curlMarkers: 'none', jumpAnimates: false,
  getPage: () => state.inlinePage,
  setPage: (i) => { state.inlinePage = i; },
  isBusy: () => state.inlineAnimating,
  setBusy: (b) => { state.inlineAnimating = b; },
});

export function renderInlinePreview(animClass) {
  pager.render(animClass);
}

export function inlineGo(dir) {
  pager.go(dir);
}

export function inlineGoTo(i) {
  pager.goTo(i);
}

// A change of the step's transition menu: the course's transition, mirrored in the
// full-screen selector; the page is drawn again without animation.
export function onAnimSelectChange(value) {
  setTransition(value);
  const fs = $('fsAnimSelect');
  if (fs) fs.value = value;
  renderInlinePreview();
}

// While step 4 is shown, the page follows changes of the course (not its small images).
onCourseChange((change) => {
  if (change.kind !== 'thumb' && state.currentStep === 4 && !state.showingDashboard && !state.inlineAnimating) {
    renderInlinePreview();
  }
});

// Entering step 4: the menu shows the course's transition and the last page viewed.
onStepShown(4, () => {
  const sel = $('animSelect');
  if (sel) sel.value = getCourse().transition;
  renderInlinePreview();
});
