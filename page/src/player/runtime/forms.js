// Forms over the course, modal: the one that asks who is taking the course (for an LRS
// told of a learner no launch or LMS names) and the offer to continue where the learner
// left off (a web course opened again). The course behind a form stays inert.
import { escHtml } from '../../formats/escape.js';
import { say } from './course-data.js';
import { learnerProblems } from './learner.js';
import { bookWrap, BACKGROUND } from './elements.js';

// A modal form over the course (`name`Dialog, headed by `name`Heading and explained by
// `name`Explain in `html`): the course behind it stays inert, keys stay in it (Tab goes round
// its fields, arrows turn no page behind it). Returns the form's box and its closing.
function modalForm(name, html) {
  const box = document.createElement('div');
  box.className = 'who';
  box.id = name + 'Dialog';
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-modal', 'true');
  box.setAttribute('aria-labelledby', name + 'Heading');
  box.setAttribute('aria-describedby', name + 'Explain');
  box.innerHTML = html;
  document.body.appendChild(box);
  for (const sel of BACKGROUND) document.querySelector(sel).setAttribute('inert', '');
  box.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key !== 'Tab') return;
    const list = [...box.querySelectorAll('input, button')];
    const first = list[0];
    const last = list[list.length - 1];
    if (e.shiftKey && document.activeElement === first) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && document.activeElement === last) {
      e.preventDefault();
      first.focus();
    }
  });
  const close = () => {
    box.remove();
    for (const sel of BACKGROUND) document.querySelector(sel).removeAttribute('inert');
    bookWrap.focus({ preventScroll: true });
  };
  return { box, close };
}

// ---- who is taking the course ------------------------------------------------------------------
// For an LRS that is told of a learner neither the launch nor an LMS names: name and e-mail
// address, checked here. `done(name, email)` runs once with both.
export function askLearner(done) {
  const field = (id, type, autocomplete) => '<div class="who-field">'
    + '<label for="' + id + 'Input">' + escHtml(say(id)) + '</label>'
    + '<input id="' + id + 'Input" type="' + type + '" autocomplete="' + autocomplete + '" required'
    + ' aria-describedby="' + id + 'Error">'
    + '<p class="who-error" id="' + id + 'Error" hidden></p></div>';
  const form = modalForm('who', '<form class="who-form" id="whoForm" novalidate>'
    + '<h2 id="whoHeading">' + escHtml(say('whoHeading')) + '</h2>'
    + '<p id="whoExplain">' + escHtml(say('whoExplain')) + '</p>'
    + field('whoName', 'text', 'name') + field('whoEmail', 'email', 'email')
    + '<button type="submit" class="who-start" id="whoStart">' + escHtml(say('whoStart')) + '</button></form>');
  const name = document.getElementById('whoNameInput');
  const email = document.getElementById('whoEmailInput');

  const complain = (input, key) => {
    const note = document.getElementById(input.id.replace(/Input$/, 'Error'));
    input.setAttribute('aria-invalid', key ? 'true' : 'false');
    note.textContent = key ? say(key) : '';
    note.hidden = !key;
  };

  document.getElementById('whoForm').addEventListener('submit', (e) => {
    e.preventDefault();
    const problems = learnerProblems(name.value, email.value);
    complain(name, problems.name);
    complain(email, problems.email);
    if (problems.name || problems.email) {
      (problems.name ? name : email).focus();
      return;
    }
    form.close();
    done(name.value.trim(), email.value.trim());
  });
  // after the player's own start, which puts focus on the page
  setTimeout(() => name.focus(), 0);
}

// ---- where the learner left off ------------------------------------------------------------------
// The offer of a web course opened again: "Continue where you left off" (from page
// `pageNo`, from 1) or "Start over". `answer(true)` for continue, `answer(false)` for start
// over, once.
export function offerResume(pageNo, answer) {
  const form = modalForm('resume', '<div class="who-form">'
    + '<h2 id="resumeHeading">' + escHtml(say('resumeHeading')) + '</h2>'
    + '<p id="resumeExplain">' + escHtml(say('resumeExplain').replace('{n}', String(pageNo))) + '</p>'
    + '<div class="resume-actions">'
    + '<button type="button" class="who-start" id="resumeContinue">' + escHtml(say('resumeContinue')) + '</button>'
    + '<button type="button" class="resume-restart" id="resumeRestart">' + escHtml(say('resumeRestart')) + '</button>'
    + '</div></div>');
  const pick = (going) => () => {
    form.close();
    answer(going);
  };
  document.getElementById('resumeContinue').addEventListener('click', pick(true));
  document.getElementById('resumeRestart').addEventListener('click', pick(false));
  setTimeout(() => document.getElementById('resumeContinue').focus(), 0);
}
