// The Course player generator of the Builder page, with the player's script and styles
// that the bundle carries as text.
import helpers from './helpers.player.js';
import ui from './ui.player.js';
import runtime from './runtime.player.js';
import styles from './styles.player.css';
import { makeViewerGenerator } from './generator.js';

export const { generateViewerHtml, viewerHtmlPieces } = makeViewerGenerator({
  script: [helpers, ui, runtime].map((s) => s.trim()).join('\n\n'),
  styles,
});
