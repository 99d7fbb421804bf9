// The video addresses a hotspot may play: a YouTube or Vimeo video's page in the forms
// their sites hand out (share links, embeds, shorts, channels), and the players' embed
// addresses made from them. Anything else is no video of theirs.

// An http(s) address, also when the scheme was left out ("youtu.be/…"), or null.
function parsed(address) {
  const text = String(address ?? '').trim();
  if (!text || /\s/.test(text)) return null;
  try {
    const url = new URL(/^[a-z][a-z0-9+.-]*:/i.test(text) ? text : 'https://' + text);
    return url.protocol === 'https:' || url.protocol === 'http:' ? url : null;
  } catch {
    return null;
  }
}

const YOUTUBE_HOSTS = /^(?:www\.|m\.|music\.)?youtube(?:-nocookie)?\.com$/i;
const YOUTUBE_ID = /^[A-Za-z0-9_-]{11}$/;

// The 11-character id of a YouTube video's address, or null.
export function youtubeId(address) {
  const url = parsed(address);
  if (!url) return null;
  let id = null;
  if (/^(?:www\.)?youtu\.be$/i.test(url.hostname)) {
    id = url.pathname.split('/')[1];
  } else if (YOUTUBE_HOSTS.test(url.hostname)) {
    id = url.pathname === '/watch' ? url.searchParams.get('v')
      : /^\/(?:embed|shorts|live|v)\/([^/]+)\/?$/.exec(url.pathname)?.[1];
  }
  return id && YOUTUBE_ID.test(id) ? id : null;
}

// A Vimeo video's number and, for an unlisted one, its hash: { id, hash }, or null.
export function vimeoVideo(address) {
  const url = parsed(address);
  if (!url || !/^(?:www\.|player\.)?vimeo\.com$/i.test(url.hostname)) return null;
  const m = /^\/(?:video\/|channels\/[^/]+\/|groups\/[^/]+\/videos\/|showcase\/\d+\/video\/)?(\d+)(?:\/([0-9a-f]+))?\/?$/i
    .exec(url.pathname);
  if (!m) return null;
  const hash = m[2] || url.searchParams.get('h');
  return { id: m[1], hash: hash && /^[0-9a-f]+$/i.test(hash) ? hash : null };
}

// Whether `address` is a video of the service `type` ('youtube' or 'vimeo').
export function isVideoAddress(type, address) {
  if (type === 'youtube') return youtubeId(address) !== null;
  if (type === 'vimeo') return vimeoVideo(address) !== null;
  return false;
}

// The address of the service's own player for the video, playing at once; about:blank
// for anything that is no video of theirs.
export function embedAddress(type, address) {
  if (type === 'youtube') {
    const id = youtubeId(address);
    return id ? `https://www.youtube.com/embed/${id}?autoplay=1` : 'about:blank';
  }
  if (type === 'vimeo') {
    const video = vimeoVideo(address);
    if (!video) return 'about:blank';
    return `https://player.vimeo.com/video/${video.id}?autoplay=1${video.hash ? '&h=' + video.hash : ''}`;
  }
  return 'about:blank';
}

// Whether a chosen file is an MP4 video: by its type, or by its name where the system
// named no type of its own.
export function isMp4File(name, type) {
  if (/^video\/mp4$/i.test(type ?? '')) return true;
  return (!type || type === 'application/octet-stream') && /\.mp4$/i.test(String(name ?? ''));
}
