// Author text into markup. `escHtml` for the Course player's page, which the generator
// writes as text: the four characters that can end a text or an attribute value become
// entity references. `xmlText` for the XML descriptors: the same, without the characters
// XML 1.0 cannot hold (controls other than tab and line ends, unpaired surrogates,
// U+FFFE, U+FFFF). The Builder's own markup goes through view/html.js.
const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

export function escHtml(s) {
  return String(s ?? '').replace(/[&<>"]/g, (c) => ENTITIES[c]);
}

export function xmlText(s) {
  return escHtml(String(s ?? '').replace(/[\x00-\x08\x0b\x0c\x0e-\x1f\ufffe\uffff]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, ''));
}
