// The "Edit Hotspot" dialog: opened on one hotspot of the selected slide, it switches
// between the video, text and quiz blocks and writes the fields back on Save. Label has
// the focus on opening; Escape is Cancel; Save is refused, with the reason shown, while
// the hotspot lacks what the learner needs. Cancel on a hotspot placed just before
// removes it again.
import { $ } from '../dom.js';
import { t, onLanguageChange } from '../i18n/i18n.js';
import { fillText } from '../model/pdf-text.js';
import { state } from '../state.js';
import { openModal, closeModal } from '../shell/shell.js';
import { getCourse, commit } from '../model/open-course.js';
import { removeHotspot, addVideoFile } from '../model/course.js';
import { hotspotType, hotspotProblem } from '../model/hotspot.js';
import { bus } from '../model/bus.js';
import { editingList, editingHotspot, changeEditedHotspot, beginDialogEdit, joinsDialogEdit } from './editing.js';
import { updateQuizOptions, optionsFromRows, installQuizOptions } from './quiz-options.js';

const ADDRESS_CAPTIONS = {
  youtube: { label: 'youtubeUrl', placeholder: 'https://www.youtube.com/watch?v=aqz-KE-bpKQ' },
  vimeo: { label: 'vimeoUrl', placeholder: 'https://vimeo.com/76979871' },
};

const text = (v) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

// Whether the open dialog's hotspot was placed by the click that opened it.
let justPlaced = false;
// The reason shown for a refused Save, kept to be shown again in another language.
let shownProblem = null;

export function setHotspotType(type) {
  state.modalHotspotType = type;
  const buttons = { video: $('typeVideoBtn'), text: $('typeTextBtn'), quiz: $('typeQuizBtn') };
  for (const [kind, btn] of Object.entries(buttons)) btn.classList.toggle('active', kind === type);
  $('typeTextBtn').classList.toggle('text-type', type === 'text');
  $('typeQuizBtn').classList.toggle('quiz-type', type === 'quiz');
  $('videoFields').classList.toggle('hidden', type !== 'video');
  $('textFields').classList.toggle('visible', type === 'text');
  $('quizFields').classList.toggle('visible', type === 'quiz');
}

export function updateModalVideoLabel() {
  const videoType = $('modalVideoType').value;
  const isFile = videoType === 'mp4';
  $('modalVideoUrlGroup').style.display = isFile ? 'none' : '';
  $('modalVideoFileGroup').style.display = isFile ? '' : 'none';
  if (!isFile) {
    const caption = ADDRESS_CAPTIONS[videoType] || ADDRESS_CAPTIONS.youtube;
    // marked, so that a language switch re-texts it
    $('modalVideoLabel').dataset.i18n = caption.label;
    $('modalVideoLabel').textContent = t(caption.label);
    $('modalVideoSrc').placeholder = caption.placeholder;
  }
}

function showProblem(problem) {
  shownProblem = problem;
  const box = $('hotspotModalError');
  box.textContent = problem ? fillText(t(problem.key), problem) : '';
  box.hidden = !problem;
}

// The MP4 file the hotspot plays, under the file field.
function showChosenFile(name) {
  const line = $('modalVideoFileName');
  line.dataset.file = name;
  line.textContent = name ? fillText(t('selectedFile'), { file: name }) : '';
}

// The captions file of the MP4, with the button that takes it off.
function showCaptions(name) {
  const line = $('modalCaptionsName');
  line.dataset.file = name;
  line.textContent = name ? fillText(t('selectedFile'), { file: name }) : '';
  $('modalCaptionsRemove').hidden = !name;
}

function removeCaptions() {
  $('modalCaptionsFile').value = '';
  showCaptions('');
  $('modalCaptionsFile').focus();
}

onLanguageChange(() => {
  showChosenFile($('modalVideoFileName').dataset.file || '');
  showCaptions($('modalCaptionsName').dataset.file || '');
  if (shownProblem) showProblem(shownProblem);
});

export function openHotspotModal(idx, { justPlaced: placed = false } = {}) {
  state.editingHotspotIndex = idx;
  const h = editingHotspot();
  if (!h) {
    state.editingHotspotIndex = null;
    return;
  }
  justPlaced = placed;
  beginDialogEdit(placed);
  showProblem(null);
  const videoType = h.videoType || 'youtube';
  $('modalLabel').value = text(h.label);
  setHotspotType(hotspotType(h));
  $('modalVideoType').value = videoType;
  $('modalVideoSrc').value = text(h.videoSrc);
  $('modalVideoTitle').value = text(h.videoTitle);
  $('modalVideoFile').value = '';
  showChosenFile(videoType === 'mp4' ? text(h.videoSrc) : '');
  $('modalCaptionsFile').value = '';
  showCaptions(videoType === 'mp4' ? text(h.captionsSrc) : '');
  updateModalVideoLabel();
  $('modalTextContent').value = text(h.textContent);
  $('modalQuestion').value = text(h.question);
  $('modalAnswerType').value = h.answerType === 'multiple' ? 'multiple' : 'single';
  $('modalFeedbackCorrect').value = text(h.feedbackCorrect);
  $('modalFeedbackIncorrect').value = text(h.feedbackIncorrect);
  updateQuizOptions();
  openModal('hotspotModal');
  $('hotspotModal').querySelector('.modal-body').scrollTop = 0;
  $('modalLabel').focus();
}

function endDialog() {
  closeModal('hotspotModal');
  state.editingHotspotIndex = null;
  justPlaced = false;
  showProblem(null);
}

// Takes the edited hotspot out of the selected slide's list.
function dropEdited() {
  const list = editingList();
  const i = state.editingHotspotIndex;
  if (!list || !(Number.isInteger(i) && i >= 0 && i < list.length)) return;
  const id = state.activeHotspotSlide;
  // a hotspot placed by the click that opened the dialog goes with that click
  commit(removeHotspot(getCourse(), id, i), { kind: 'hotspots', id, partOfLast: joinsDialogEdit() });
}

// Cancel: a hotspot placed by the click that opened the dialog goes again; the changes
// already made to options of an existing one stay.
export function closeHotspotModal() {
  if (justPlaced) dropEdited();
  endDialog();
}

// The hotspot as the dialog's fields stand; fields of the other kinds are kept.
function fieldsFromDialog(h) {
  const fields = { label: $('modalLabel').value, type: state.modalHotspotType };
  if (fields.type === 'video') {
    fields.videoType = $('modalVideoType').value;
    fields.videoTitle = $('modalVideoTitle').value;
    if (fields.videoType !== 'mp4') fields.videoSrc = $('modalVideoSrc').value;
  } else if (fields.type === 'text') {
    fields.textContent = $('modalTextContent').value;
  } else if (fields.type === 'quiz') {
    fields.question = $('modalQuestion').value;
    fields.answerType = $('modalAnswerType').value;
    fields.feedbackCorrect = $('modalFeedbackCorrect').value;
    fields.feedbackIncorrect = $('modalFeedbackIncorrect').value;
    fields.options = optionsFromRows();
  }
  return { ...h, ...fields };
}

const PROBLEM_FIELDS = {
  label: 'modalLabel', textContent: 'modalTextContent', question: 'modalQuestion', videoSrc: 'modalVideoSrc',
  videoFile: 'modalVideoFile', captionsFile: 'modalCaptionsFile',
};

function focusProblem(problem) {
  const el = problem.field === 'option' ? $('quizOpt' + problem.index)
    : problem.field === 'correct' ? $('quizOptionsList').querySelector('input[name="quizCorrect"]')
      : $(PROBLEM_FIELDS[problem.field]);
  if (el) el.focus();
}

export function saveHotspotModal() {
  const h = editingHotspot();
  if (!h) {
    endDialog();
    return;
  }
  const next = fieldsFromDialog(h);
  // An MP4 file chosen now: its bare name becomes the source and the file is exported
  // under it; without a new choice the source stays as it was, if the course holds it.
  const mp4 = next.type === 'video' && next.videoType === 'mp4';
  const file = mp4 ? $('modalVideoFile').files[0] : null;
  // captions: a file chosen now, the one it had unless removed, or none
  const captions = mp4 ? $('modalCaptionsFile').files[0] : null;
  const problem = hotspotProblem(next, {
    chosen: file ? { name: file.name, type: file.type } : null,
    held: new Set(Object.keys(getCourse().videoFiles || {})),
    captions: captions ? { name: captions.name } : null,
  });
  if (problem) {
    showProblem(problem);
    focusProblem(problem);
    return;
  }
  // placing, choosing the file and saving are one edit of the author's
  if (file) {
    next.videoSrc = file.name.split(/[\\/]/).pop();
    commit(addVideoFile(getCourse(), next.videoSrc, file), { kind: 'fields', keys: ['videoFiles'], partOfLast: joinsDialogEdit() });
  }
  if (captions) {
    next.captionsSrc = captions.name.split(/[\\/]/).pop();
    commit(addVideoFile(getCourse(), next.captionsSrc, captions), { kind: 'fields', keys: ['videoFiles'], partOfLast: joinsDialogEdit() });
  } else if (mp4 && $('modalCaptionsName').dataset.file) {
    next.captionsSrc = $('modalCaptionsName').dataset.file;
  } else if ('captionsSrc' in next) {
    // taken off (an edit merges fields, so the field stays, without a value)
    next.captionsSrc = undefined;
  }
  changeEditedHotspot(next);
  endDialog();
}

export function deleteCurrentHotspot() {
  dropEdited();
  endDialog();
}

// Start-up: the video-type select switches between the address and the file group;
// Escape in the dialog is Cancel.
export function installHotspotDialogHandlers() {
  $('modalVideoType').addEventListener('change', updateModalVideoLabel);
  $('modalCaptionsRemove').addEventListener('click', removeCaptions);
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || !$('hotspotModal').classList.contains('open')) return;
    e.preventDefault();
    e.stopPropagation();
    closeHotspotModal();
  });
  installQuizOptions();
  bus.on('language', () => showProblem(shownProblem));
}
