// The page's two views (dashboard and editor), the five editor steps, the
// completion marks, the editor reset and the way back to the dashboard.
import { $, setShown } from '../dom.js';
import { state } from '../state.js';
import { bus } from '../model/bus.js';
import { hasUnsavedChanges, markSaved, watchEditorFields } from '../model/changes.js';
import { getCourse, replaceCourse, onCourseChange } from '../model/open-course.js';
import { titleOf } from '../model/course.js';
import { onLanguageChange } from '../i18n/i18n.js';
import { closeProject, onProjectEvent } from '../session/session.js';

// Drawers that a step runs each time it is shown, registered by the step's owners.
const stepDrawers = new Map();

export function onStepShown(step, draw) {
  if (!stepDrawers.has(step)) stepDrawers.set(step, []);
  stepDrawers.get(step).push(draw);
}

const drawStep = (step) => (stepDrawers.get(step) || []).forEach((draw) => draw());

// A view that belongs to one step follows the course only while that step is the
// current one (also behind the dashboard): a change made while another step is shown is
// drawn when its step is shown next, so that a change never redraws lists nobody sees.
// Returns the function to call on each change.
export function stepView(step, draw) {
  let stale = false;
  onStepShown(step, () => {
    if (!stale) return;
    stale = false;
    draw();
  });
  return (...args) => {
    if (state.currentStep !== step) {
      stale = true;
      return;
    }
    stale = false;
    draw(...args);
  };
}

// A new interface language: the step shown draws its script-drawn texts again.
onLanguageChange(() => {
  if (!state.showingDashboard) drawStep(state.currentStep);
});

// Re-trigger a CSS entry animation on an element that is shown again.
function replayEntry(el, cls) {
  if (!el) return;
  el.classList.remove(cls);
  void el.offsetWidth;
  el.classList.add(cls);
}

export function showDashboard() {
  const dash = $('dashboard');
  dash.style.display = 'block';
  replayEntry(dash, 'entering');
  setShown($('stepsNav'), false);
  setShown($('mainPanel'), false);
  setShown($('backToDashBtn'), false);
  state.showingDashboard = true;
  bus.emit('view', { shown: 'dashboard' });
}

export function showEditor() {
  setShown($('dashboard'), false);
  setShown($('stepsNav'), true, 'flex');
  const main = $('mainPanel');
  setShown(main, true, 'block');
  replayEntry(main, 'entering');
  setShown($('backToDashBtn'), true, 'inline-flex');
  state.showingDashboard = false;
}

function setActive(n) {
  document.querySelectorAll('.step-tab').forEach((tab) => {
    tab.classList.toggle('active', Number(tab.dataset.step) === n);
  });
  document.querySelectorAll('.step-panel').forEach((panel, i) => {
    const active = i + 1 === n;
    panel.classList.toggle('active', active);
    if (active) replayEntry(panel, 'entering');
  });
}

export function switchStep(n) {
  state.visitedSteps.add(state.currentStep);
  state.currentStep = n;
  state.visitedSteps.add(n);
  setActive(n);
  updateStepStates();
  drawStep(n);
}

export function courseTitle() {
  return titleOf(getCourse());
}

export function updateStepStates() {
  const hasTitle = courseTitle() !== '';
  const hasSlides = getCourse().slides.length > 0;
  document.querySelectorAll('.step-tab').forEach((tab) => {
    const s = Number(tab.dataset.step);
    tab.classList.toggle('completed', state.visitedSteps.has(s) && state.currentStep > s);
  });
  const btn = $('exportBtn');
  if (btn) btn.disabled = !(hasTitle && hasSlides);
}

export function onTitleChange() {
  updateStepStates();
}

// Hooks that other parts of the editor run when the editor is reset.
const resetHooks = [];
export function onEditorReset(fn) {
  resetHooks.push(fn);
}

// Step 1 current and the only one visited; no tab marked completed.
export function showFirstStep() {
  state.currentStep = 1;
  state.visitedSteps = new Set([1]);
  document.querySelectorAll('.step-tab').forEach((tab) => tab.classList.remove('active', 'completed'));
  document.querySelector('.step-tab[data-step="1"]').classList.add('active');
  document.querySelectorAll('.step-panel').forEach((panel, i) => panel.classList.toggle('active', i === 0));
  updateStepStates();
  drawStep(1);
}

// The editor reset: an empty course (its views empty themselves), step 1, previews at
// their first page, the export switches off.
export function resetAllState() {
  state.inlinePage = 0;
  replaceCourse();
  for (const [toggle, panel] of [['xapiToggle', 'xapiOptions']]) {
    if ($(toggle)) $(toggle).checked = false;
    setShown($(panel), false);
  }
  for (const fn of resetHooks) fn();
  showFirstStep();
  markSaved();
}

export function openModal(id) {
  $(id).classList.add('open');
}

export function closeModal(id) {
  $(id).classList.remove('open');
}

// The back button asks only when the open course differs from its last opened or
// saved state; otherwise it leaves at once, as Discard would.
export function confirmBackToDashboard() {
  if (!hasUnsavedChanges() && !state.savingInProgress) {
    discardAndExit();
    return;
  }
  openModal('backModal');
}

export function closeBackModal() {
  closeModal('backModal');
}

export function discardAndExit() {
  closeBackModal();
  closeProject();
}

// The views follow the session: a new or opened project is edited from step 1, a closed
// one gives way to the dashboard.
export function followSession() {
  onProjectEvent(({ kind }) => {
    if (kind === 'new') {
      resetAllState();
      showEditor();
    } else if (kind === 'opened') {
      showFirstStep();
      showEditor();
    } else if (kind === 'closed') {
      resetAllState();
      showDashboard();
    }
  });
}

// Edits in the editor's fields, here and in the full-screen preview's transition menu,
// count as changes of the open course. The steps' marks and the export button follow
// every change of the course.
export function watchCourseFields() {
  watchEditorFields($('mainPanel'));
  const fsAnim = $('fsAnimSelect');
  if (fsAnim) watchEditorFields(fsAnim);
  onCourseChange((change) => {
    if (change.kind !== 'thumb' && change.kind !== 'hotspots') updateStepStates();
  });
}

