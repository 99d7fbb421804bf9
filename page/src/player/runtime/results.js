// The learner's results on the last page of an assessed course: quizzes answered, right
// answers, the score and whether it reaches the pass mark, in the course's language.
// Drawn again after every page change and answer.
import { pages, rules, say } from './course-data.js';
import { player, quizResults } from './state.js';
import { quizPercent } from './quizzes.js';
import { verdictNow } from './tracking.js';

const panel = document.getElementById('resultsPanel');

export function drawResults() {
  if (!panel) return;
  const show = !!rules.assessment && player.totalQuizCount > 0 && player.cur === pages.length - 1;
  panel.hidden = !show;
  if (!show) return;
  const total = player.totalQuizCount;
  const answered = Object.keys(quizResults).length;
  const right = Object.values(quizResults).filter((a) => a === true).length;
  const fill = (key, values) => say(key).replace(/\{(\w)\}/g, (m, k) => String(values[k]));
  const { passPercent, verdict } = verdictNow();
  const items = [
    fill('resultsAnswered', { a: answered, n: total }),
    fill('resultsRight', { r: right, n: total }),
    fill('resultsScore', { p: quizPercent() }),
  ];
  if (answered === total) items.push(verdict === 'passed' ? say('resultsPassed') : fill('resultsFailed', { p: passPercent }));
  panel.replaceChildren();
  const heading = document.createElement('h2');
  heading.id = 'resultsHeading';
  heading.textContent = say('resultsHeading');
  const list = document.createElement('ul');
  for (const text of items) {
    const li = document.createElement('li');
    li.textContent = text;
    list.appendChild(li);
  }
  panel.append(heading, list);
}
