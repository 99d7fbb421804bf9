// The course's data: the JSON block the generator writes before the player's script
// (generator.js, `<script type="application/json" id="velmora-course">`), read once here
// for the other modules, and the player's own texts in the course's language.
import { textIn } from './texts.js';

function readCourseData() {
  const block = document.getElementById('velmora-course');
  if (!block) throw new Error('Course player: the page holds no course data (script#velmora-course)');
  try {
    return JSON.parse(block.textContent);
  } catch (e) {
    throw new Error('Course player: the course data is not valid JSON: ' + e.message, { cause: e });
  }
}

const data = readCourseData();
// the text is not needed any more: a single-file course carries its images there
document.getElementById('velmora-course').textContent = '';

// the course's pages, as the manifest lists them
export const pages = data.pages;
// slide position to the slide's image address (or data URL)
export const images = data.images || {};
// slide position to the address of the slide's small placeholder image (thumbs/), where
// the package has one
export const thumbs = data.thumbs || {};
// the page transition's name
export const anim = data.anim;
// slide position to the slide's transcript
export const transcripts = data.transcripts || {};
// slide position to the slide's [width, height] in pixels
export const slideSizes = data.sizes || {};
// video file name to the address it plays from, where not videos/<name> (the preview)
export const videoAddresses = data.videos || {};
// the course's language tag
export const courseLanguage = typeof data.language === 'string' ? data.language : 'en';

// The export's option record (export/records.js packageOptions): what the package is for,
// the IRI that names the course, the rules and the author's LRS (null when none).
const options = data.options || {};
export const packageFor = options.packageFor || 'web';
export const activityId = typeof options.activityId === 'string' ? options.activityId : '';
export const rules = options.rules || {};
export const lrsOptions = options.lrs || null;
// the page the Builder's preview opens at
export const startPage = Number.isInteger(options.startPage) && options.startPage > 0 ? options.startPage : 0;

// A player text in the course's language.
export function say(key) {
  return textIn(courseLanguage, key);
}
