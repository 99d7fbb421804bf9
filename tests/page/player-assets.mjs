// The Course player's script and styles read from disk, as the page bundle embeds them.
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import { makeViewerGenerator } from '../../page/src/player/generator.js';

const dir = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'page', 'src', 'player');
const read = (name) => readFileSync(join(dir, name), 'utf8');

export const helpersText = read('helpers.player.js');
export const textsText = read('texts.player.js');
export const learnerText = read('learner.player.js');
export const scormText = read('scorm.player.js');
export const deliveryText = read('delivery.player.js');
export const xapiText = read('xapi.player.js');
export const cmi5Text = read('cmi5.player.js');
export const trackingText = read('tracking.player.js');
export const uiText = read('ui.player.js');
export const runtimeText = read('runtime.player.js');
export const stylesText = read('styles.player.css');
export const playerScript = [helpersText, textsText, learnerText, scormText, deliveryText, xapiText, cmi5Text, trackingText, uiText, runtimeText].map((t) => t.trim()).join('\n\n');

export const { generateViewerHtml, viewerHtmlPieces } = makeViewerGenerator({ script: playerScript, styles: stylesText });

// The helper functions evaluated on their own: they touch no page.
export function playerHelpers() {
  const ctx = vm.createContext({});
  vm.runInContext(`${helpersText}\n;this.h = { esc, escAttr, numberOf, getEmbedUrl, encodeName, percentOf, altText, readingOrder, markerName, frameShape, fitFrame, neighbours };`, ctx);
  return ctx.h;
}

// The player's texts evaluated for a course language.
export function playerSay(courseLanguage) {
  const ctx = vm.createContext({ courseLanguage });
  vm.runInContext(`${textsText}\n;this.say = say; this.tables = PLAYER_TEXTS;`, ctx);
  return ctx;
}

// The learner-record helpers evaluated on their own: they touch no page either.
export function learnerHelpers() {
  const ctx = vm.createContext({ URLSearchParams, URL });
  vm.runInContext(`${learnerText}\n;this.l = { encodeSuspend, decodeSuspend, decodeLocation, cmiTimespan, cmiTime,
    choiceId, quizKey, statementsUrl, launchParams, lmsAgent, returnAddress, SUSPEND_LIMIT, isoDuration, isoTime,
    mergeRecords, betterAnswer, keptAnswer, lessonStatusOf, recordOfLessonStatus, quizRef, interactionId, cutUnits,
    localizedString, recordDocument, readRecordDocument, lrsReport, recordOfSentVerdicts, learnerProblems, typedAgent };`, ctx);
  return ctx.l;
}
