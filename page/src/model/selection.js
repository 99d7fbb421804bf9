// The slides the author has selected for an action on several at once (remove, move,
// drag), and how a click changes them, as file managers do: a click selects one, Ctrl
// (⌘) + click adds or takes away one, Shift + click selects the range from the last
// plainly clicked slide. Pure: a selection is { ids: Set of slide ids, anchor: id | null }.

export const noSelection = () => ({ ids: new Set(), anchor: null });

// The selection after a click on slide `id`; `order` is the slide ids in course order.
export function clicked(sel, order, id, { toggle = false, range = false } = {}) {
  if (range) {
    const from = order.indexOf(sel.anchor);
    const to = order.indexOf(id);
    if (from >= 0 && to >= 0) {
      const span = order.slice(Math.min(from, to), Math.max(from, to) + 1);
      // Ctrl + Shift adds the range to what is selected
      const ids = toggle ? new Set([...sel.ids, ...span]) : new Set(span);
      return { ids, anchor: sel.anchor };
    }
  }
  if (toggle) {
    const ids = new Set(sel.ids);
    if (ids.has(id)) ids.delete(id);
    else ids.add(id);
    return { ids, anchor: id };
  }
  return { ids: new Set([id]), anchor: id };
}

export const selectAll = (order) => ({ ids: new Set(order), anchor: order[0] ?? null });

// The selection less the slides no longer in the course.
export function kept(sel, order) {
  const present = new Set(order);
  if ([...sel.ids].every((id) => present.has(id)) && (sel.anchor === null || present.has(sel.anchor))) return sel;
  return { ids: new Set([...sel.ids].filter((id) => present.has(id))), anchor: present.has(sel.anchor) ? sel.anchor : null };
}

// The selected ids in course order.
export const inOrder = (sel, order) => order.filter((id) => sel.ids.has(id));

// What "Move to position…" was given: { at } the position from 1, or { problem } when
// the text is not a whole number from 1 to `count`.
export function readPosition(text, count) {
  const s = String(text ?? '').trim();
  if (!/^\d+$/.test(s)) return { problem: 'positionNotNumber' };
  const n = Number(s);
  if (n < 1 || n > count) return { problem: 'positionOutOfRange' };
  return { at: n };
}
