// Editor state of the open course and of the page's views. Every module reads and
// changes these records in place; views are redrawn from them.
export const state = {
  // the open course
  slides: [],
  pages: [],
  hotspots: {},
  transcripts: {},
  videoFiles: {},
  slideIdCounter: 0,
  selectedAnimation: 'curl',
  // Raised whenever the open course is replaced (editor reset, project opened), so that
  // work still running for the previous course does not land in the new one.
  courseEpoch: 0,
  // the shell
  currentStep: 1,
  visitedSteps: new Set([1]),
  showingDashboard: true,
  // the project store
  currentProjectId: null,
  pendingDeleteProjectId: null,
  savingInProgress: false,
  // authoring views
  dragSrcIndex: null,
  orderDragSrcIndex: null,
  activeHotspotSlide: null,
  editingHotspotIndex: null,
  modalHotspotType: 'video',
  // previews
  fsPage: 0,
  fsAnimating: false,
  inlinePage: 0,
  inlineAnimating: false,
};
