// The Course player's script and styles as the page bundle embeds them: the script bundled
// from its modules by the same function page/build.mjs uses, the style sheet read from disk.
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildSync } from 'esbuild';
import { makeViewerGenerator } from '../../page/src/player/generator.js';
import { playerScriptText } from '../../page/player-script.mjs';
import * as helpers from '../../page/src/player/runtime/helpers.js';
import * as learner from '../../page/src/player/runtime/learner.js';
import { textIn, PLAYER_TEXTS } from '../../page/src/player/runtime/texts.js';

const dir = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'page', 'src', 'player');

export const stylesText = readFileSync(join(dir, 'styles.player.css'), 'utf8');
export const playerScript = playerScriptText();

export const { generateViewerHtml, viewerHtmlPieces } = makeViewerGenerator({ script: playerScript, styles: stylesText });

// The helper functions: they touch no page.
export function playerHelpers() {
  return helpers;
}

// The player's texts for a course language.
export function playerSay(courseLanguage) {
  return { say: (key) => textIn(typeof courseLanguage === 'string' ? courseLanguage : 'en', key), tables: PLAYER_TEXTS };
}

// The learner-record helpers: they touch no page either.
export function learnerHelpers() {
  return learner;
}

// A module of the page's source (path from page/src) as a classic script that puts its
// exports in one global `name`, for a vm context that stands in for the browser.
export function moduleScript(path, name) {
  return buildSync({
    entryPoints: [join(dir, '..', path)],
    bundle: true,
    format: 'iife',
    globalName: name,
    target: ['es2020'],
    write: false,
  }).outputFiles[0].text;
}
