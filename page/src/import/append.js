// A converted file's image becomes the last slide of the open course; the views follow.
// `image` is its value (formats/slide-image.js), `thumbUrl` its small image where the
// import made one already.
import { getCourse, commit } from '../model/open-course.js';
import { addSlides } from '../model/course.js';

export function appendSlide({ name, file = null, image, thumbUrl = null, source = null }, transcript = '') {
  const { course, added } = addSlides(getCourse(), [{ name, file, image, thumbUrl, source, transcript }]);
  commit(course, { kind: 'slides', added: added.map((s) => s.id) });
  return added[0];
}
