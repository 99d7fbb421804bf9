// Long courses by keyboard: the bar's "Go to page" field (type a number, Enter) and the
// keys Home, End, Page Up and Page Down. A jump draws only the page it lands on; its
// neighbours are fetched after it (ui.js), never the pages on the way.
import { pages, say } from './course-data.js';
import { player, hooks } from './state.js';

const form = document.getElementById('gotoForm');
const input = document.getElementById('gotoInput');
const error = document.getElementById('gotoError');

// The page index a typed text names, or null: whole numbers from 1 to the page count,
// spaces around them allowed.
export function typedPage(text, count) {
  const s = String(text).trim();
  if (!/^\d{1,7}$/.test(s)) return null;
  const n = Number(s);
  return n >= 1 && n <= count ? n - 1 : null;
}

function complain(on) {
  input.setAttribute('aria-invalid', on ? 'true' : 'false');
  error.textContent = on ? say('gotoBad').replace('{n}', String(pages.length)) : '';
  error.hidden = !on;
}

function onSubmit(e) {
  e.preventDefault();
  const i = typedPage(input.value, pages.length);
  if (i === null) {
    // the typed text stays, so the learner can mend it
    complain(true);
    input.focus();
    return;
  }
  complain(false);
  input.value = '';
  if (i !== player.cur) hooks.goTo(i);
}

// The keys that move through the course; false for any other.
export function jumpKey(e) {
  const last = pages.length - 1;
  if (e.key === 'Home') hooks.goTo(0);
  else if (e.key === 'End') hooks.goTo(last);
  else if (e.key === 'PageUp') hooks.go(-1);
  else if (e.key === 'PageDown') hooks.go(1);
  else return false;
  return true;
}

export function startJump() {
  if (!form) return;
  const label = say('gotoLabel');
  document.getElementById('gotoLabel').textContent = label;
  input.placeholder = label;
  input.title = label;
  form.addEventListener('submit', onSubmit);
  // a mended number takes the message away as soon as it is good
  input.addEventListener('input', () => {
    if (input.getAttribute('aria-invalid') === 'true' && typedPage(input.value, pages.length) !== null) complain(false);
  });
  // keys typed into the field stay there
  input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Escape') {
      input.value = '';
      complain(false);
    }
  });
}
