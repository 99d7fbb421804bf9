// The delete dialog: asked from a dashboard card's trash button or from Delete in the
// steps bar, it names the project it acts on and removes it through the session.
import { $ } from '../dom.js';
import { state } from '../state.js';
import { t } from '../i18n/i18n.js';
import { getCourse } from '../model/open-course.js';
import { titleOf } from '../model/course.js';
import { deleteProject, projectTitle } from '../session/session.js';
import { openModal, closeModal } from './shell.js';

function openDeleteDialog(title) {
  $('deleteProjectText').textContent = t('deleteConfirmNamed').replace('{title}', () => title || 'Untitled');
  openModal('deleteProjectModal');
}

// Trash button of a dashboard card.
export function confirmDeleteProject(id) {
  state.pendingDeleteProjectId = id;
  openDeleteDialog(projectTitle(id));
}

// Delete in the steps bar: acts on the open project.
export function confirmDeleteCurrentProject() {
  state.pendingDeleteProjectId = null;
  openDeleteDialog(titleOf(getCourse()));
}

export function closeDeleteModal() {
  closeModal('deleteProjectModal');
  state.pendingDeleteProjectId = null;
}

export function executeDeleteCurrentProject() {
  closeModal('deleteProjectModal');
  const pending = state.pendingDeleteProjectId;
  state.pendingDeleteProjectId = null;
  const id = pending !== null && pending !== undefined ? pending : state.currentProjectId;
  if (id) deleteProject(id);
}
