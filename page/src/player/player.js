// The Course player generator of the Builder page, with the player's script and styles
// that the bundle carries as text: the script as page/build.mjs bundles it from the
// modules in ./runtime (the module `velmora:player-script`, which only the build supplies),
// the style sheet through esbuild's text loader.
import script from 'velmora:player-script';
import styles from './styles.player.css';
import { makeViewerGenerator } from './generator.js';

export const { generateViewerHtml, viewerHtmlPieces } = makeViewerGenerator({ script, styles });
