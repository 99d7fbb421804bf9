// imsmanifest.xml: a single-SCO SCORM 1.2 content package whose resource lists every file
// of the package. Pure: no DOM.
import { xmlText } from '../formats/escape.js';
import { imsmdLom } from './course-metadata.js';

export const IMSCP_NS = 'http://www.imsproject.org/xsd/imscp_rootv1p1p2';
export const ADLCP_NS = 'http://www.adlnet.org/xsd/adlcp_rootv1p2';
const XSI_NS = 'http://www.w3.org/2001/XMLSchema-instance';

// The package identifier for a project id: the same project always gives the same one, so
// an LMS updates the course it already has. An XML ID: letters, digits, ".", "-", "_".
export function manifestIdentifier(projectId) {
  const id = String(projectId ?? '').replace(/[^A-Za-z0-9._-]/g, (c) => `_${c.codePointAt(0).toString(16)}_`);
  return `velmora-${id || 'course'}`;
}

// A package path as a relative address: each segment percent-encoded.
export function fileHref(path) {
  return path.split('/').map((segment) => encodeURIComponent(segment)).join('/');
}

// `masteryScore`: the pass percentage when the assessment decides, else null; an LMS
// reads it as 0 to 100, so it is kept within that range. `about`: the course's
// description for the LMS (`description`, `language`, `keywords`), as IMS metadata in the
// manifest's metadata.
export function generateScormManifest(title, { identifier, masteryScore = null, files = ['index.html'], about = {} } = {}) {
  const t = xmlText(title);
  const pad = ' '.repeat('<manifest '.length);
  const mastery = masteryScore === null || masteryScore === undefined
    ? [] : [`        <adlcp:masteryscore>${Math.min(100, Math.max(0, Math.round(Number(masteryScore)) || 0))}</adlcp:masteryscore>`];
  return [
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<manifest xmlns="${IMSCP_NS}"`,
    `${pad}xmlns:adlcp="${ADLCP_NS}"`,
    `${pad}xmlns:xsi="${XSI_NS}"`,
    `${pad}identifier="${xmlText(identifier)}"`,
    `${pad}version="1.0">`,
    '  <metadata>',
    '    <schema>ADL SCORM</schema>',
    '    <schemaversion>1.2</schemaversion>',
    ...imsmdLom({ ...about, title }, '    '),
    '  </metadata>',
    '  <organizations default="org1">',
    '    <organization identifier="org1">',
    `      <title>${t}</title>`,
    '      <item identifier="item1" identifierref="res1" isvisible="true">',
    `        <title>${t}</title>`,
    ...mastery,
    '      </item>',
    '    </organization>',
    '  </organizations>',
    '  <resources>',
    '    <resource identifier="res1" type="webcontent" adlcp:scormtype="sco" href="index.html">',
    ...files.map((f) => `      <file href="${xmlText(fileHref(f))}"/>`),
    '    </resource>',
    '  </resources>',
    '</manifest>',
  ].join('\n');
}
