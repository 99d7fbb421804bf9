// Puts author text into markup: the four characters that can end a text or an
// attribute value become entity references.
const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

export function escHtml(s) {
  return String(s ?? '').replace(/[&<>"]/g, (c) => ENTITIES[c]);
}

// Author text for an XML descriptor: escaped as above, without the characters XML 1.0
// cannot hold (controls other than tab and line ends, unpaired surrogates, U+FFFE, U+FFFF).
export function xmlText(s) {
  return escHtml(String(s ?? '').replace(/[\x00-\x08\x0b\x0c\x0e-\x1f\ufffe\uffff]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, ''));
}
