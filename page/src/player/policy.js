// The Content-Security-Policy of the Course player page: its one inline script by digest,
// images and videos from the package itself, requests only to the LRS the course reports
// to, frames only from the video hosts its hotspots embed. A script or a frame that anyone
// else puts into the page is refused. Pure: no DOM.

// The hosts of the embed addresses the player builds (getEmbedUrl in runtime/helpers.js).
export const VIDEO_HOSTS = { youtube: 'https://www.youtube.com', vimeo: 'https://player.vimeo.com' };

// The video hosts that the course's hotspots embed, in a fixed order. The lightbox shows
// every hotspot that is neither a quiz nor a text as a video.
function frameHosts(pages) {
  const used = new Set();
  for (const page of pages || []) {
    for (const slide of (page && page.slides) || []) {
      for (const h of (slide && slide.hotspots) || []) {
        if (h && h.type !== 'quiz' && h.type !== 'text' && VIDEO_HOSTS[h.videoType]) used.add(h.videoType);
      }
    }
  }
  return Object.keys(VIDEO_HOSTS).filter((k) => used.has(k)).map((k) => VIDEO_HOSTS[k]);
}

// Where the exported endpoint takes statements: its origin when it is an http(s)
// address, the page's own origin when it is a relative one.
function endpointSource(endpoint) {
  const text = String(endpoint || '').trim();
  if (!text) return null;
  try {
    const url = new URL(text);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.origin : null;
  } catch (e) {
    return "'self'";
  }
}

// Requests the player makes: none without an LRS; the exported endpoint; and, where a
// launch may name the LRS (cmi5 always, plain xAPI with the launch's own credentials),
// any http(s) address, since that address is known only when the course is launched. The
// player narrows this to the addresses it chose as it starts (runtime/tracking.js).
// `options`: the export's option record ({ packageFor, lrs, ... }).
function connectSources({ packageFor, lrs }) {
  if (packageFor === 'cmi5') return ['https:', 'http:'];
  if (!lrs) return ["'none'"];
  const own = endpointSource(lrs.endpoint);
  return [...(own ? [own] : []), 'https:', 'http:'];
}

// `scriptHashes`: base64 SHA-256 digests of the page's inline scripts.
export function playerPolicy({ scriptHashes, pages, options }) {
  const frames = frameHosts(pages);
  const preview = options.packageFor === 'preview';
  const directives = [
    "default-src 'none'",
    `script-src ${scriptHashes.map((h) => `'sha256-${h}'`).join(' ')}`,
    // the markup the script writes carries style attributes
    "style-src 'unsafe-inline'",
    // the Builder's preview shows the course's own images and videos by object URL
    `img-src 'self' data:${preview ? ' blob:' : ''}`,
    `media-src 'self'${preview ? ' blob:' : ''}`,
    `connect-src ${connectSources(options).join(' ')}`,
    `frame-src ${frames.length ? frames.join(' ') : "'none'"}`,
    "base-uri 'none'",
    "form-action 'none'",
  ];
  return directives.join('; ');
}
