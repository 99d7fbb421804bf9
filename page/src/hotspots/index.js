// What the rest of the page uses of the hotspot editor.
export {
  renderHotspotSlideSelect, selectHotspotSlide, renderHotspotCanvas, renderHotspotList, placeHotspot,
  deleteHotspot, installHotspotEditor,
} from './editor.js';
export {
  openHotspotModal, setHotspotType, updateModalVideoLabel, saveHotspotModal, deleteCurrentHotspot,
  closeHotspotModal, installHotspotDialogHandlers,
} from './dialog.js';
export { updateQuizOptions, addQuizOption, removeQuizOption, _syncQuizOptionTexts } from './quiz-options.js';
