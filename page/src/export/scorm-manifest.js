// imsmanifest.xml: a single-SCO SCORM 1.2 content package whose only resource file is
// the Course player. Pure: no DOM.
import { escHtml } from './escape.js';

export const IMSCP_NS = 'http://www.imsproject.org/xsd/imscp_rootv1p1p2';
export const ADLCP_NS = 'http://www.adlnet.org/xsd/adlcp_rootv1p2';
const XSI_NS = 'http://www.w3.org/2001/XMLSchema-instance';

export function generateScormManifest(title, now = Date.now()) {
  const t = escHtml(title);
  const pad = ' '.repeat('<manifest '.length);
  return [
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<manifest xmlns="${IMSCP_NS}"`,
    `${pad}xmlns:adlcp="${ADLCP_NS}"`,
    `${pad}xmlns:xsi="${XSI_NS}"`,
    `${pad}identifier="velmora-${now}"`,
    `${pad}version="1.0">`,
    '  <metadata>',
    '    <schema>ADL SCORM</schema>',
    '    <schemaversion>1.2</schemaversion>',
    '  </metadata>',
    '  <organizations default="org1">',
    '    <organization identifier="org1">',
    `      <title>${t}</title>`,
    '      <item identifier="item1" identifierref="res1" isvisible="true">',
    `        <title>${t}</title>`,
    '      </item>',
    '    </organization>',
    '  </organizations>',
    '  <resources>',
    '    <resource identifier="res1" type="webcontent" adlcp:scormtype="sco" href="index.html">',
    '      <file href="index.html"/>',
    '    </resource>',
    '  </resources>',
    '</manifest>',
  ].join('\n');
}
