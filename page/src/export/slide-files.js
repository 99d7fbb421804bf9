// The slide images as files of the package: one distinct name per slide under slides/
// and the relative address the player loads each one from. Pure: no DOM.

function splitExtension(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ''];
}

// One file name per slide, in slide order. A name that no other slide uses stays as it
// is; where names repeat, the first keeps it and later ones get "_2", "_3", ... before the
// extension, skipping names that other slides hold. Names are compared without regard to
// case, since the package is often unzipped on file systems that ignore it.
export function uniqueSlideNames(names) {
  const key = (n) => n.toLowerCase();
  const taken = new Set(names.map(key));
  const seen = new Set();
  return names.map((name) => {
    if (!seen.has(key(name))) {
      seen.add(key(name));
      return name;
    }
    const [stem, ext] = splitExtension(name);
    let n = 2;
    while (taken.has(key(`${stem}_${n}${ext}`))) n++;
    const unique = `${stem}_${n}${ext}`;
    taken.add(key(unique));
    seen.add(key(unique));
    return unique;
  });
}

// The address of a stored slide relative to index.html.
export function slideAddress(fileName) {
  return 'slides/' + encodeURIComponent(fileName);
}

// Each slide's pixel size, as its image states it ([width, height]; none where unknown).
// A slide without an image fails the export here, before any work.
export function slideSizes(slides) {
  const sizes = {};
  slides.forEach((slide, i) => {
    if (!slide.image) throw new Error(`slide ${i + 1} (${slide.name}) has no image`);
    const { width, height } = slide.image;
    if (width > 0 && height > 0) sizes[String(i)] = [width, height];
  });
  return sizes;
}
