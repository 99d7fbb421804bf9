// The dashboard: greeting, New Project, and one card per saved project, drawn afresh
// from the project summaries at every call (never from the records, so its cost does not
// grow with the slides stored). Until the store has read the list it shows a loading
// state. Cards show the most recently edited project first; the stored order is left as
// it is. Each card is a button that opens the project, with its trash button beside it.
import { $ } from '../dom.js';
import { t } from '../i18n/i18n.js';
import { escHtml } from '../export/escape.js';
import { getSavedProjects, isStoreLoaded, projectProblem } from '../store/saved-projects.js';
import { formatRelativeDate } from '../store/relative-date.js';
import { savedAtMs } from '../store/summary.js';

const DOCUMENT_ICON = `<svg class="empty-icon" width="48" height="48" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8z"/><path d="M14 2v6h6"/><path d="M8 13h8M8 17h8M8 9h2"/></svg>`;

const TRASH_ICON = `<svg width="15" height="15" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 6h18"/><path d="M8 6V4h8v2"/><path d="M19 6l-1 14H6L5 6"/><path d="M10 11v6M14 11v6"/></svg>`;

// What the dashboard's controls do, given by the store at start-up (the store draws the
// dashboard, so the dashboard does not import it).
let actions = { create() {}, open() {}, remove() {} };

export function setDashboardActions(given) {
  actions = { ...actions, ...given };
}

// The New Project text without its leading "+ "; the button draws its own sign.
function newProjectLabel() {
  return t('newProject').replace(/^\+ /, '');
}

function cardLine(project, now) {
  const count = Number.isSafeInteger(project.slideCount) ? project.slideCount : 0;
  const unit = count === 1 ? t('slide') : t('slides');
  const age = project.updatedAt ? formatRelativeDate(project.updatedAt, now) : 'unknown';
  return `${count} ${unit} \u00b7 ${t('edited')} ${age}`;
}

// Most recently edited first; projects without a readable time last; ties keep the
// stored order.
export function newestFirst(projects) {
  return projects
    .map((p, i) => ({ p, i, ms: savedAtMs(p) }))
    .sort((a, b) => (a.ms === b.ms ? a.i - b.i : b.ms > a.ms ? 1 : -1))
    .map((x) => x.p);
}

function cardHtml(project, now) {
  const thumb = project.thumbnail
    ? `<img src="${escHtml(project.thumbnail)}" alt="Thumbnail">`
    : '<span class="project-thumb-empty" aria-hidden="true">\u{1F4C4}</span>';
  const title = project.title || 'Untitled';
  const damaged = projectProblem(project.id) !== null;
  const mark = damaged ? `<span class="project-damaged">${escHtml(t('projectDamagedCard'))}</span>` : '';
  return `<div class="project-card${damaged ? ' damaged' : ''}" data-action="open" data-id="${escHtml(project.id)}">
  <button type="button" class="project-open"><span class="project-thumb">${thumb}</span><span class="project-info"><span class="project-title">${escHtml(title)}</span><span class="project-meta">${escHtml(cardLine(project, now))}</span>${mark}</span></button>
  <button type="button" class="project-delete" data-action="delete" title="${escHtml(t('delete'))}" aria-label="${escHtml(t('delete'))}">${TRASH_ICON}</button>
</div>`;
}

function bodyHtml(projects, loaded, now) {
  if (!loaded) {
    return `<div class="dash-loading" role="status" aria-busy="true"><span class="dash-spinner" aria-hidden="true"></span><span>${escHtml(t('loadingProjects'))}</span></div>`;
  }
  const list = projects.filter((p) => p && typeof p === 'object');
  if (list.length === 0) {
    return `<div class="empty-state">${DOCUMENT_ICON}<p class="empty-title">${escHtml(t('noProjects'))}</p><p class="empty-desc">${escHtml(t('noProjectsDesc'))}</p></div>`;
  }
  return `<div class="project-grid">${newestFirst(list).map((p) => cardHtml(p, now)).join('')}</div>`;
}

export function dashboardHtml(projects, { loaded = true, now = Date.now() } = {}) {
  return `<h1 class="dash-welcome">${escHtml(t('welcome'))}</h1>
<button type="button" class="new-project-btn" data-action="new"><span class="plus" aria-hidden="true">+</span><span>${escHtml(newProjectLabel())}</span></button>
<div class="dash-section"><h2>${escHtml(t('yourProjects'))}</h2><span class="section-line"></span></div>
${bodyHtml(projects, loaded, now)}`;
}

// One listener for the whole area: New Project, a card (pointer or Enter/Space on its
// button) and a card's trash button, whose click does not reach the card.
function onDashboardClick(e) {
  const target = e.target.closest('[data-action]');
  if (!target || !e.currentTarget.contains(target)) return;
  const action = target.dataset.action;
  if (action === 'new') actions.create();
  else if (action === 'delete') actions.remove(target.closest('.project-card').dataset.id);
  else if (action === 'open') actions.open(target.dataset.id);
}

let listening = null;

export function renderDashboard() {
  const area = $('dashboard');
  if (!area) return;
  if (listening !== area) {
    area.addEventListener('click', onDashboardClick);
    listening = area;
  }
  // keep the keyboard focus on the card it was on, where that card is still shown
  const focused = area.contains(document.activeElement) ? document.activeElement : null;
  const focusedId = focused?.closest('.project-card')?.dataset.id;
  const focusedClass = focused?.classList.contains('project-delete') ? 'project-delete' : 'project-open';
  area.innerHTML = dashboardHtml(getSavedProjects(), { loaded: isStoreLoaded() });
  if (focusedId !== undefined) {
    const card = [...area.querySelectorAll('.project-card')].find((c) => c.dataset.id === focusedId);
    card?.querySelector(`.${focusedClass}`)?.focus();
  }
}
