// Course player helpers without any page access: escaping, video addresses
// and the quiz percentage. The generator writes them in front of the runtime.

// Text as a browser writes it inside an element.
function esc(s) {
  return String(s == null ? '' : s)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/\u00a0/g, '&nbsp;');
}

// A stored number as markup may carry it: anything that is not a number or a numeric
// text becomes NaN, never text of its own.
function numberOf(v) {
  if (typeof v === 'number') return v;
  return typeof v === 'string' ? Number(v) : NaN;
}

// Text for a double-quoted attribute value.
function escAttr(s) {
  return esc(s).replace(/"/g, '&quot;');
}

function getEmbedUrl(h) {
  const src = String(h.videoSrc || '');
  if (h.videoType === 'youtube') {
    const m = /(?:v=|youtu\.be\/)([A-Za-z0-9_-]*)/.exec(src);
    return m && m[1] ? 'https://www.youtube.com/embed/' + m[1] + '?autoplay=1' : 'about:blank';
  }
  if (h.videoType === 'vimeo') {
    const m = /vimeo\.com\/(\d+)/.exec(src);
    return m ? 'https://player.vimeo.com/video/' + m[1] + '?autoplay=1' : 'about:blank';
  }
  return 'about:blank';
}

// A file name as one path segment of an address.
function encodeName(name) {
  try {
    return encodeURIComponent(name);
  } catch (e) {
    return name;
  }
}

// Right answers over all quizzes in percent, halves rounded up.
function percentOf(right, total) {
  return Math.round((right * 100) / total);
}
