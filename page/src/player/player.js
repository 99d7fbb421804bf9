// The Course player generator of the Builder page, with the player's script and styles
// that the bundle carries as text.
import helpers from './helpers.player.js';
import texts from './texts.player.js';
import learner from './learner.player.js';
import scormRuntime from './scorm.player.js';
import delivery from './delivery.player.js';
import xapiRuntime from './xapi.player.js';
import cmi5Runtime from './cmi5.player.js';
import tracking from './tracking.player.js';
import ui from './ui.player.js';
import runtime from './runtime.player.js';
import styles from './styles.player.css';
import { makeViewerGenerator } from './generator.js';

export const { generateViewerHtml, viewerHtmlPieces } = makeViewerGenerator({
  script: [helpers, texts, learner, scormRuntime, delivery, xapiRuntime, cmi5Runtime, tracking, ui, runtime].map((text) => text.trim()).join('\n\n'),
  styles,
});
