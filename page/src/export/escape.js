// Puts author text into markup: the four characters that can end a text or an
// attribute value become entity references.
const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

export function escHtml(s) {
  return String(s ?? '').replace(/[&<>"]/g, (c) => ENTITIES[c]);
}
