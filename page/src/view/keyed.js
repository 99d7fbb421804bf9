// Keyed lists: a container's children follow a list of items, one element per item
// keyed by `data-key`. Elements of items that stay are reused and moved only when the
// order asks for it (the fewest moves: those outside the longest run already in order),
// elements of items that left are removed, new items get new elements.

// Positions (in `seq`) of a longest strictly increasing subsequence, ignoring -1.
function longestRun(seq) {
  const tails = [];
  const prev = new Array(seq.length).fill(-1);
  for (let i = 0; i < seq.length; i++) {
    const v = seq[i];
    if (v < 0) continue;
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (seq[tails[mid]] < v) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0) prev[i] = tails[lo - 1];
    tails[lo] = i;
  }
  const keep = new Set();
  for (let i = tails.length ? tails[tails.length - 1] : -1; i >= 0; i = prev[i]) keep.add(i);
  return keep;
}

// create(item, i) makes a new element; update(el, item, i, isNew) brings one up to date
// and must be cheap when nothing changed. Returns the elements made for new items.
export function syncKeyed(container, items, { key, create, update }) {
  const wanted = new Set(items.map(key));
  const oldOrder = new Map();
  for (const child of [...container.children]) {
    const k = child.dataset.key;
    if (k === undefined || !wanted.has(k) || oldOrder.has(k)) child.remove();
    else oldOrder.set(k, { el: child, at: oldOrder.size });
  }
  const seq = items.map((item) => oldOrder.get(key(item))?.at ?? -1);
  const stay = longestRun(seq);
  const made = [];
  let next = null;
  for (let i = items.length - 1; i >= 0; i--) {
    const item = items[i];
    const known = oldOrder.get(key(item));
    let el = known?.el;
    if (!el) {
      el = create(item, i);
      el.dataset.key = key(item);
      made.push(el);
    }
    update(el, item, i, !known);
    if (!known || !stay.has(i)) container.insertBefore(el, next);
    next = el;
  }
  return made.reverse();
}

// Sets an attribute or a text only when it differs, so that an update without change
// touches nothing.
export function setAttr(el, name, value) {
  const v = String(value);
  if (el.getAttribute(name) !== v) el.setAttribute(name, v);
}

export function setText(el, value) {
  const v = String(value);
  if (el && el.textContent !== v) el.textContent = v;
}

// The entry animation of a new element, played once: later moves of the element do not
// play it again. New elements of one change enter one after another, `stepMs` apart,
// the whole run lasting at most `maxMs`. Of a long run (a course opened, many pages at
// once) only the first `maxCount`, about a screenful, play it; the rest appear at once,
// since a few hundred animations at a time hold the page up and keep memory.
export function enterOnce(elements, stepMs = 60, maxMs = 600, maxCount = 48) {
  const playing = elements.slice(0, maxCount);
  for (const el of elements.slice(maxCount)) el.style.animation = 'none';
  const step = playing.length > 1 ? Math.min(stepMs, maxMs / (playing.length - 1)) : 0;
  playing.forEach((el, k) => {
    el.style.animationDelay = `${Math.round(k * step)}ms`;
    el.addEventListener('animationend', () => { el.style.animation = 'none'; }, { once: true });
  });
}
