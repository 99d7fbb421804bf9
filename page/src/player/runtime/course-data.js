// The course's data: the one-line constants the generator writes in the page's script
// before the player's code (generator.js), read here once for the other modules, and the
// player's own texts in the course's language.
/* global pages, images, anim, scorm, xapi, transcriptData, slideSizes, courseLanguage */
import { textIn } from './texts.js';

// Each constant under a name of its own here, exported under its name in the page.
const dataPages = pages;
const dataImages = images;
const dataAnim = anim;
const dataScorm = scorm;
const dataXapi = xapi;
const dataTranscripts = transcriptData;
const dataSlideSizes = slideSizes;
const dataLanguage = courseLanguage;

export {
  dataPages as pages,
  dataImages as images,
  dataAnim as anim,
  dataScorm as scorm,
  dataXapi as xapi,
  dataTranscripts as transcriptData,
  dataSlideSizes as slideSizes,
  dataLanguage as courseLanguage,
};

// A player text in the course's language.
export function say(key) {
  return textIn(typeof dataLanguage === 'string' ? dataLanguage : 'en', key);
}
