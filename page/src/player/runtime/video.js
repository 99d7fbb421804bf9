// An MP4 of a video hotspot in the lightbox, and what shows in its place when the browser
// cannot play it (the file is missing or damaged, or no format of it is supported): a
// message and a link to the file, instead of an empty player at 00:00.
import { escHtml } from '../../formats/escape.js';
import { say } from './course-data.js';
import { encodeName } from './helpers.js';

// The file's address under videos/, relative to index.html.
export function mp4Address(h) {
  return 'videos/' + encodeName(String(h.videoSrc || ''));
}

function failureMarkup(address) {
  return '<div class="video-failed" role="alert"><p>' + escHtml(say('videoFailed')) + '</p>'
    + '<a href="' + escHtml(address) + '" target="_blank" rel="noopener">' + escHtml(say('videoOpen')) + '</a></div>';
}

// Puts the player for `h` into `box`; a video the browser says it cannot play, or one that
// fails while loading, is replaced by the message.
export function showMp4(box, h) {
  const address = mp4Address(h);
  const probe = document.createElement('video');
  if (typeof probe.canPlayType === 'function' && probe.canPlayType('video/mp4') === '') {
    box.innerHTML = failureMarkup(address);
    return;
  }
  box.innerHTML = '<video controls autoplay><source src="' + escHtml(address) + '" type="video/mp4"></video>';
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
