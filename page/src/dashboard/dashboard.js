// The dashboard: greeting, New Project, and one card per saved project, drawn from the
// project summaries at every call (never from the records, so its cost does not grow
// with the slides stored). Until the store has read the list it shows a loading state.
// Cards show the most recently edited project first; the stored order is left as it is.
// Each card is a button that opens the project, with its trash button beside it. Cards
// are keyed by project id: a redraw brings the cards shown up to date and moves them,
// so the one holding the keyboard focus keeps it.
import { $ } from '../dom.js';
import { t } from '../i18n/i18n.js';
import { html, trusted, setMarkup, element } from '../view/html.js';
import { syncKeyed, setAttr, setText } from '../view/keyed.js';
import { getSavedProjects, isStoreLoaded, projectProblem } from '../store/saved-projects.js';
import { formatRelativeDate } from '../store/relative-date.js';
import { savedAtMs } from '../store/summary.js';
import { state } from '../state.js';
import { bus } from '../model/bus.js';
import { newProject, loadProject, onProjectEvent } from '../session/session.js';
import { confirmDeleteProject } from '../shell/delete-dialog.js';

const DOCUMENT_ICON = trusted(`<svg class="empty-icon" width="48" height="48" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8z"/><path d="M14 2v6h6"/><path d="M8 13h8M8 17h8M8 9h2"/></svg>`);

const TRASH_ICON = trusted(`<svg width="15" height="15" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 6h18"/><path d="M8 6V4h8v2"/><path d="M19 6l-1 14H6L5 6"/><path d="M10 11v6M14 11v6"/></svg>`);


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

function cardElement() {
  return element(html`<div class="project-card" data-action="open">
  <button type="button" class="project-open"><span class="project-thumb"></span><span class="project-info"><span class="project-title"></span><span class="project-meta"></span></span></button>
  <button type="button" class="project-delete" data-action="delete">${TRASH_ICON}</button>
</div>`);
}

// Brings a card up to date; touches only what changed.
function updateCard(card, project, now) {
  setAttr(card, 'data-id', project.id);
  const thumb = card.querySelector('.project-thumb');
  const src = project.thumbnail || '';
  if (thumb.dataset.src !== src) {
    thumb.dataset.src = src;
    setMarkup(thumb, src
      ? html`<img src="${src}" alt="Thumbnail">`
      : html`<span class="project-thumb-empty" aria-hidden="true">\u{1F4C4}</span>`);
  }
  setText(card.querySelector('.project-title'), project.title || 'Untitled');
  setText(card.querySelector('.project-meta'), cardLine(project, now));
  const damaged = projectProblem(project.id) !== null;
  card.classList.toggle('damaged', damaged);
  let mark = card.querySelector('.project-damaged');
  if (damaged && !mark) {
    mark = element(html`<span class="project-damaged"></span>`);
    card.querySelector('.project-info').append(mark);
  } else if (!damaged && mark) {
    mark.remove();
  }
  if (mark) setText(mark, t('projectDamagedCard'));
  const trash = card.querySelector('.project-delete');
  setAttr(trash, 'title', t('delete'));
  setAttr(trash, 'aria-label', t('delete'));
}

// The fixed part: greeting, New Project, the section heading, then the body.
function frameMarkup() {
  return html`<h1 class="dash-welcome"></h1>
<button type="button" class="new-project-btn" data-action="new"><span class="plus" aria-hidden="true">+</span><span class="new-project-label"></span></button>
<div class="dash-section"><h2></h2><span class="section-line"></span></div>
<div class="dash-body"></div>`;
}

// The first steps, shown with the empty state (and in Help > Getting Started).
const START_STEPS = ['startStep1', 'startStep2', 'startStep3', 'startStep4', 'startStep5'];

// The body: loading, the empty state, or the grid (kept while it stays a grid).
function drawBody(body, projects, loaded, now) {
  const list = loaded ? projects.filter((p) => p && typeof p === 'object') : [];
  const kind = !loaded ? 'loading' : list.length === 0 ? 'empty' : 'grid';
  if (body.dataset.kind !== kind) {
    body.dataset.kind = kind;
    if (kind === 'loading') {
      setMarkup(body, html`<div class="dash-loading" role="status" aria-busy="true"><span class="dash-spinner" aria-hidden="true"></span><span>${t('loadingProjects')}</span></div>`);
    } else if (kind === 'empty') {
      setMarkup(body, html`<div class="empty-state">${DOCUMENT_ICON}<p class="empty-title"></p><p class="empty-desc"></p>
<section class="getting-started" aria-labelledby="dashStartTitle"><h3 id="dashStartTitle"></h3><ol>${START_STEPS.map(() => html`<li></li>`)}</ol></section></div>`);
    } else {
      setMarkup(body, html`<div class="project-grid"></div>`);
    }
  }
  if (kind === 'loading') setText(body.querySelector('.dash-loading span:last-child'), t('loadingProjects'));
  if (kind === 'empty') {
    setText(body.querySelector('.empty-title'), t('noProjects'));
    setText(body.querySelector('.empty-desc'), t('noProjectsDesc'));
    setText(body.querySelector('.getting-started h3'), t('gettingStartedTitle'));
    body.querySelectorAll('.getting-started li').forEach((li, i) => setText(li, t(START_STEPS[i])));
  }
  if (kind === 'grid') {
    syncKeyed(body.firstElementChild, newestFirst(list), {
      key: (p) => String(p.id),
      create: cardElement,
      update: (card, p) => updateCard(card, p, now),
    });
  }
}

// One listener for the whole area: New Project, a card (pointer or Enter/Space on its
// button) and a card's trash button, whose click does not reach the card.
function onDashboardClick(e) {
  const target = e.target.closest('[data-action]');
  if (!target || !e.currentTarget.contains(target)) return;
  const action = target.dataset.action;
  if (action === 'new') newProject();
  else if (action === 'delete') confirmDeleteProject(target.closest('.project-card').dataset.id);
  else if (action === 'open') loadProject(target.dataset.id);
}

let listening = null;

export function renderDashboard() {
  const area = $('dashboard');
  if (!area) return;
  if (listening !== area) {
    area.addEventListener('click', onDashboardClick);
    listening = area;
  }
  // a card that moves loses the keyboard focus: it goes back to the same button
  const focused = area.contains(document.activeElement) ? document.activeElement : null;
  if (!area.querySelector(':scope > .dash-body')) setMarkup(area, frameMarkup());
  setText(area.querySelector('.dash-welcome'), t('welcome'));
  setText(area.querySelector('.new-project-label'), newProjectLabel());
  setText(area.querySelector('.dash-section h2'), t('yourProjects'));
  drawBody(area.querySelector(':scope > .dash-body'), getSavedProjects(), isStoreLoaded(), Date.now());
  if (focused && focused.isConnected && document.activeElement !== focused) focused.focus();
}

// Drawn when shown, when the list is read or changes, and in a new interface language
// while shown.
export function installDashboard() {
  bus.on('view', ({ shown }) => { if (shown === 'dashboard') renderDashboard(); });
  bus.on('language', () => { if (state.showingDashboard) renderDashboard(); });
  onProjectEvent(({ kind }) => { if (kind === 'listed' || kind === 'listChanged') renderDashboard(); });
}
