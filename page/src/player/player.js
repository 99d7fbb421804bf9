// The Course player generator of the Builder page, with the player's script and styles
// that the bundle carries as text: the script as page/build.mjs bundled it from the
// modules in ./runtime (PLAYER_SCRIPT), the style sheet through esbuild's text loader.
/* global PLAYER_SCRIPT */
import styles from './styles.player.css';
import { makeViewerGenerator } from './generator.js';

export const { generateViewerHtml, viewerHtmlPieces } = makeViewerGenerator({ script: PLAYER_SCRIPT, styles });
