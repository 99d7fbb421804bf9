// The "Edit Hotspot" dialog: opened on one hotspot of the selected slide, it switches
// between the video, text and quiz blocks and writes the fields back on Save. Its fields
// are static markup; only the quiz option rows are drawn anew.
import { noteChange } from '../model/changes.js';
import { $ } from '../dom.js';
import { t, onLanguageChange } from '../i18n/i18n.js';
import { fillText } from '../model/pdf-text.js';
import { state } from '../state.js';
import { openModal, closeModal, updateStepStates } from '../shell/shell.js';
import { hotspotType } from '../model/hotspot.js';
import { editingList, editingHotspot } from './editing.js';
import { updateQuizOptions, optionsFromRows } from './quiz-options.js';
import { renderHotspotCanvas } from './editor.js';

const ADDRESS_CAPTIONS = {
  youtube: { label: 'youtubeUrl', placeholder: 'https://www.youtube.com/watch?v=aqz-KE-bpKQ' },
  vimeo: { label: 'vimeoUrl', placeholder: 'https://vimeo.com/76979871' },
};

const text = (v) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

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

// The MP4 file the hotspot plays, under the file field.
function showChosenFile(name) {
  const line = $('modalVideoFileName');
  line.dataset.file = name;
  line.textContent = name ? fillText(t('selectedFile'), { file: name }) : '';
}

onLanguageChange(() => showChosenFile($('modalVideoFileName').dataset.file || ''));

export function openHotspotModal(idx) {
  state.editingHotspotIndex = idx;
  const h = editingHotspot();
  if (!h) {
    state.editingHotspotIndex = null;
    return;
  }
  const videoType = h.videoType || 'youtube';
  $('modalLabel').value = text(h.label);
  setHotspotType(hotspotType(h));
  $('modalVideoType').value = videoType;
  $('modalVideoSrc').value = text(h.videoSrc);
  $('modalVideoTitle').value = text(h.videoTitle);
  $('modalVideoFile').value = '';
  showChosenFile(videoType === 'mp4' ? text(h.videoSrc) : '');
  updateModalVideoLabel();
  $('modalTextContent').value = text(h.textContent);
  $('modalQuestion').value = text(h.question);
  $('modalAnswerType').value = h.answerType === 'multiple' ? 'multiple' : 'single';
  $('modalFeedbackCorrect').value = text(h.feedbackCorrect);
  $('modalFeedbackIncorrect').value = text(h.feedbackIncorrect);
  updateQuizOptions();
  openModal('hotspotModal');
}

export function closeHotspotModal() {
  closeModal('hotspotModal');
  state.editingHotspotIndex = null;
}

function afterEdit() {
  noteChange();
  closeHotspotModal();
  renderHotspotCanvas();
  updateStepStates();
}

export function saveHotspotModal() {
  const h = editingHotspot();
  if (!h) {
    closeHotspotModal();
    return;
  }
  h.label = $('modalLabel').value;
  h.type = state.modalHotspotType;
  if (h.type === 'video') {
    h.videoType = $('modalVideoType').value;
    h.videoTitle = $('modalVideoTitle').value;
    if (h.videoType === 'mp4') {
      const file = $('modalVideoFile').files[0];
      if (file) {
        const name = file.name.split(/[\\/]/).pop();
        h.videoSrc = name;
        state.videoFiles[name] = file;
      }
    } else {
      h.videoSrc = $('modalVideoSrc').value;
    }
  } else if (h.type === 'text') {
    h.textContent = $('modalTextContent').value;
  } else if (h.type === 'quiz') {
    h.question = $('modalQuestion').value;
    h.answerType = $('modalAnswerType').value;
    h.feedbackCorrect = $('modalFeedbackCorrect').value;
    h.feedbackIncorrect = $('modalFeedbackIncorrect').value;
    h.options = optionsFromRows();
  }
  afterEdit();
}

export function deleteCurrentHotspot() {
  const list = editingList();
  const i = state.editingHotspotIndex;
  if (list && Number.isInteger(i) && i >= 0 && i < list.length) list.splice(i, 1);
  afterEdit();
}

// Start-up: the video-type select switches between the address and the file group.
export function installHotspotDialogHandlers() {
  $('modalVideoType').addEventListener('change', updateModalVideoLabel);
}
