// State of the page's views: which view and step are shown, the project bound to the
// editor, drags, the hotspot selection and the preview positions. The open course itself
// is the record of model/open-course.js.
export const state = {
  // the shell
  currentStep: 1,
  visitedSteps: new Set([1]),
  showingDashboard: true,
  // the project store
  currentProjectId: null,
  pendingDeleteProjectId: null,
  savingInProgress: false,
  // authoring views
  dragSlideIds: null,
  orderDragSlideIds: null,
  activeHotspotSlide: null,
  editingHotspotIndex: null,
  modalHotspotType: 'video',
  // previews
  inlinePage: 0,
  inlineAnimating: false,
};
