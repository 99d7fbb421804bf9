// Full slide images on screen: an object URL per image Blob, made once and shared by
// every <img> that shows it (grid, preview, hotspot editor). They are released when the
// course is replaced, not when a slide is removed, since Undo can bring the slide back.
let urls = new WeakMap(); // Blob -> object URL
let made = [];

// The address an <img> shows `image` (a slide's image value) from; '' for none.
export function imageUrl(image) {
  const blob = image?.blob;
  if (!blob) return '';
  let url = urls.get(blob);
  if (!url) {
    url = URL.createObjectURL(blob);
    urls.set(blob, url);
    made.push(url);
  }
  return url;
}

// Releases every address made so far; images shown later get new ones.
export function revokeImageUrls() {
  for (const url of made) URL.revokeObjectURL(url);
  urls = new WeakMap();
  made = [];
}
