// The dashboard: greeting, New Project, and one card per saved project, drawn afresh
// from the saved-projects list at every call.
import { $ } from '../dom.js';
import { t } from '../i18n/i18n.js';
import { escHtml } from '../export/escape.js';
import { getSavedProjects } from '../store/saved-projects.js';
import { formatRelativeDate } from '../store/relative-date.js';

const DOCUMENT_ICON = `<svg class="empty-icon" width="48" height="48" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8z"/><path d="M14 2v6h6"/><path d="M8 13h8M8 17h8M8 9h2"/></svg>`;

const TRASH_ICON = `<svg width="15" height="15" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 6h18"/><path d="M8 6V4h8v2"/><path d="M19 6l-1 14H6L5 6"/><path d="M10 11v6M14 11v6"/></svg>`;

// The New Project text without its leading "+ "; the button draws its own sign.
function newProjectLabel() {
  return t('newProject').replace(/^\+ /, '');
}

function cardLine(project, now) {
  const count = Array.isArray(project.slides) ? project.slides.length : 0;
  const unit = count === 1 ? t('slide') : t('slides');
  const age = project.updatedAt ? formatRelativeDate(project.updatedAt, now) : 'unknown';
  return `${count} ${unit} \u00b7 ${t('edited')} ${age}`;
}

function cardHtml(project, now) {
  const thumb = project.thumbnail
    ? `<img src="${escHtml(project.thumbnail)}" alt="Thumbnail">`
    : '<span class="project-thumb-empty" aria-hidden="true">\u{1F4C4}</span>';
  const title = project.title || 'Untitled';
  return `<div class="project-card" data-id="${escHtml(project.id)}" data-action="loadProject" data-arg="${escHtml(project.id)}">
  <div class="project-thumb">${thumb}</div>
  <button type="button" class="project-delete" title="${escHtml(t('delete'))}" aria-label="${escHtml(t('delete'))}" data-action="confirmDeleteProject" data-arg="${escHtml(project.id)}">${TRASH_ICON}</button>
  <div class="project-info">
    <div class="project-title">${escHtml(title)}</div>
    <div class="project-meta">${escHtml(cardLine(project, now))}</div>
  </div>
</div>`;
}

export function dashboardHtml(projects, now = Date.now()) {
  const list = projects.filter((p) => p && typeof p === 'object');
  const body = list.length === 0
    ? `<div class="empty-state">${DOCUMENT_ICON}<p class="empty-title">${escHtml(t('noProjects'))}</p><p class="empty-desc">${escHtml(t('noProjectsDesc'))}</p></div>`
    : `<div class="project-grid">${list.map((p) => cardHtml(p, now)).join('')}</div>`;
  return `<h1 class="dash-welcome">${escHtml(t('welcome'))}</h1>
<button type="button" class="new-project-btn" data-action="newProject"><span class="plus" aria-hidden="true">+</span><span>${escHtml(newProjectLabel())}</span></button>
<div class="dash-section"><h2>${escHtml(t('yourProjects'))}</h2><span class="section-line"></span></div>
${body}`;
}

export function renderDashboard() {
  const area = $('dashboard');
  if (!area) return;
  area.innerHTML = dashboardHtml(getSavedProjects());
}
