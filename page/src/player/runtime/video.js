// An MP4 of a video hotspot in the lightbox, and what shows in its place when the browser
// cannot play it (the file is missing or damaged, or no format of it is supported): a
// message and a link to the file, instead of an empty player at 00:00. An MP4 may have
// captions: a WebVTT file beside it, in the course's language, shown from the start.
import { escHtml } from '../../formats/escape.js';
import { say, courseLanguage, videoAddresses } from './course-data.js';
import { encodeName } from './helpers.js';

// A file's address: under videos/, relative to index.html, or the one the Builder's
// preview gives it.
function videoFile(name) {
  const key = String(name || '');
  return Object.hasOwn(videoAddresses, key) ? videoAddresses[key] : 'videos/' + encodeName(key);
}

function captionsMarkup(h) {
  if (typeof h.captionsSrc !== 'string' || !h.captionsSrc) return '';
  return '<track kind="captions" default src="' + escHtml(videoFile(h.captionsSrc)) + '" srclang="' + escHtml(courseLanguage)
    + '" label="' + escHtml(say('captions')) + '">';
}

function failureMarkup(address) {
  return '<div class="video-failed" role="alert"><p>' + escHtml(say('videoFailed')) + '</p>'
    + '<a href="' + escHtml(address) + '" target="_blank" rel="noopener">' + escHtml(say('videoOpen')) + '</a></div>';
}

// Puts the player for `h` into `box`; a video the browser says it cannot play, or one that
// fails while loading, is replaced by the message.
export function showMp4(box, h) {
  const address = videoFile(h.videoSrc);
  const probe = document.createElement('video');
  if (typeof probe.canPlayType === 'function' && probe.canPlayType('video/mp4') === '') {
    box.innerHTML = failureMarkup(address);
    return;
  }
  box.innerHTML = '<video controls autoplay><source src="' + escHtml(address) + '" type="video/mp4">'
    + captionsMarkup(h) + '</video>';
  const video = box.querySelector('video');
  const fail = () => {
    if (!video.isConnected) return;
    const hadFocus = video === document.activeElement;
    video.insertAdjacentHTML('afterend', failureMarkup(address));
    video.remove();
    if (hadFocus) box.querySelector('.video-failed a').focus();
  };
  // a source the browser cannot fetch or does not take fails on the source element; a file
  // that turns out not to decode fails on the video
  video.querySelector('source').addEventListener('error', fail);
  video.addEventListener('error', fail);
}
