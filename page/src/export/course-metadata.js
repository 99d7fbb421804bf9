// The course described for an LMS catalogue in a SCORM manifest's metadata: title,
// description (the subtitle), language and keywords. SCORM 1.2 takes IMS Learning
// Resource Meta-data 1.2.1, SCORM 2004 takes IEEE LOM; both are written inline. Pure: no DOM.
import { xmlText } from '../formats/escape.js';

export const IMSMD_NS = 'http://www.imsglobal.org/xsd/imsmd_rootv1p2p1';
export const LOM_NS = 'http://ltsc.ieee.org/xsd/LOM';

// The author's keywords: comma separated, each trimmed, empty ones dropped.
export function keywordList(text) {
  return String(text ?? '').split(',').map((k) => k.trim()).filter((k) => k !== '');
}

// The parts of the general category in the order both schemes give them; a description
// only when there is one. `string(text)` writes a text in the course's language.
function generalParts({ title, description, language, keywords }, string) {
  const desc = String(description ?? '').trim();
  return [
    ['title', string(title)],
    ['language', xmlText(language)],
    ...(desc ? [['description', string(desc)]] : []),
    ...keywordList(keywords).map((k) => ['keyword', string(k)]),
  ];
}

// SCORM 1.2: <imsmd:lom> with each text a langstring in the course's language.
export function imsmdLom(about, indent = '') {
  const lang = xmlText(about.language || 'en');
  const string = (text) => `<imsmd:langstring xml:lang="${lang}">${xmlText(text)}</imsmd:langstring>`;
  return [
    `${indent}<imsmd:lom xmlns:imsmd="${IMSMD_NS}">`,
    `${indent}  <imsmd:general>`,
    ...generalParts(about, string).map(([name, value]) => `${indent}    <imsmd:${name}>${value}</imsmd:${name}>`),
    `${indent}  </imsmd:general>`,
    `${indent}</imsmd:lom>`,
  ];
}

// SCORM 2004: <lom> in the IEEE LOM namespace, each text a string with its language.
export function ieeeLom(about, indent = '') {
  const lang = xmlText(about.language || 'en');
  const string = (text) => `<string language="${lang}">${xmlText(text)}</string>`;
  return [
    `${indent}<lom xmlns="${LOM_NS}">`,
    `${indent}  <general>`,
    ...generalParts(about, string).map(([name, value]) => `${indent}    <${name}>${value}</${name}>`),
    `${indent}  </general>`,
    `${indent}</lom>`,
  ];
}
