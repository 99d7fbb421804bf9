// The file that tells an LMS what the package is, by package choice: imsmanifest.xml for
// SCORM 1.2 and SCORM 2004 4th Edition, cmi5.xml for cmi5, none for a web course.
// Pure: no DOM.
import { xmlText } from '../formats/escape.js';
import { generateScormManifest, fileHref } from './scorm-manifest.js';
import { ieeeLom } from './course-metadata.js';

const CP_NS = 'http://www.imsglobal.org/xsd/imscp_v1p1';
const ADLCP_NS = 'http://www.adlnet.org/xsd/adlcp_v1p3';
const ADLSEQ_NS = 'http://www.adlnet.org/xsd/adlseq_v1p3';
const ADLNAV_NS = 'http://www.adlnet.org/xsd/adlnav_v1p3';
const IMSSS_NS = 'http://www.imsglobal.org/xsd/imsss';
const CMI5_NS = 'https://w3id.org/xapi/profiles/cmi5/v1/CourseStructure.xsd';

// A pass percentage as a scaled score within 0 to 1, to four decimals.
export const scaledPassMark = (percent) => Math.min(1, Math.max(0, Math.round(Number(percent) * 100) / 10000 || 0));

export function descriptorName(packageFor) {
  if (packageFor === 'scorm12' || packageFor === 'scorm2004') return 'imsmanifest.xml';
  if (packageFor === 'cmi5') return 'cmi5.xml';
  return null;
}

// SCORM 2004 4th Edition: one SCO; with the assessment on, its primary objective is
// satisfied by the score reaching the pass mark. `completionThreshold` (0 to 1, or null):
// the LMS takes the SCO as completed once its progress measure reaches it. `about`: the
// course's description for the LMS (`description`, `language`, `keywords`), as IEEE LOM
// in the manifest's metadata.
export function scorm2004Manifest(title, {
  identifier, passScaled = null, completionThreshold = null, files = ['index.html'], about = {},
}) {
  const t = xmlText(title);
  const pad = ' '.repeat('<manifest '.length);
  // the item's ADL extensions come after its title, the threshold before the sequencing
  const threshold = completionThreshold === null ? [] : [
    `        <adlcp:completionThreshold completedByMeasure="true" minProgressMeasure="${completionThreshold.toFixed(2)}"/>`,
  ];
  const sequencing = passScaled === null ? [] : [
    '        <imsss:sequencing>',
    '          <imsss:objectives>',
    '            <imsss:primaryObjective objectiveID="pass" satisfiedByMeasure="true">',
    `              <imsss:minNormalizedMeasure>${passScaled}</imsss:minNormalizedMeasure>`,
    '            </imsss:primaryObjective>',
    '          </imsss:objectives>',
    '        </imsss:sequencing>',
  ];
  return [
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<manifest xmlns="${CP_NS}"`,
    `${pad}xmlns:adlcp="${ADLCP_NS}"`,
    `${pad}xmlns:adlseq="${ADLSEQ_NS}"`,
    `${pad}xmlns:adlnav="${ADLNAV_NS}"`,
    `${pad}xmlns:imsss="${IMSSS_NS}"`,
    `${pad}identifier="${xmlText(identifier)}"`,
    `${pad}version="1.0">`,
    '  <metadata>',
    '    <schema>ADL SCORM</schema>',
    '    <schemaversion>2004 4th Edition</schemaversion>',
    ...ieeeLom({ ...about, title }, '    '),
    '  </metadata>',
    '  <organizations default="org1">',
    '    <organization identifier="org1">',
    `      <title>${t}</title>`,
    '      <item identifier="item1" identifierref="res1">',
    `        <title>${t}</title>`,
    ...threshold,
    ...sequencing,
    '      </item>',
    '    </organization>',
    '  </organizations>',
    '  <resources>',
    '    <resource identifier="res1" type="webcontent" adlcp:scormType="sco" href="index.html">',
    ...files.map((f) => `      <file href="${xmlText(fileHref(f))}"/>`),
    '    </resource>',
    '  </resources>',
    '</manifest>',
  ].join('\n');
}

// cmi5: one AU, the course itself, launched in any window. Its id is the course's
// activity id; the course's id is made from it.
// `language`: the course's language tag, the language of its title and description.
export function cmi5CourseStructure(title, { activityId, description = '', passScaled = null, language = 'und' }) {
  const langstring = (text) => `<langstring lang="${xmlText(language)}">${xmlText(text)}</langstring>`;
  const moveOn = passScaled === null ? 'Completed' : 'CompletedOrPassed';
  const mastery = passScaled === null ? '' : ` masteryScore="${passScaled}"`;
  const about = description || title;
  return [
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<courseStructure xmlns="${CMI5_NS}">`,
    `  <course id="${xmlText(activityId.replace(/\/+$/, ''))}/course">`,
    `    <title>${langstring(title)}</title>`,
    `    <description>${langstring(about)}</description>`,
    '  </course>',
    `  <au id="${xmlText(activityId)}" moveOn="${moveOn}"${mastery} launchMethod="AnyWindow">`,
    `    <title>${langstring(title)}</title>`,
    `    <description>${langstring(about)}</description>`,
    '    <url>index.html</url>',
    '  </au>',
    '</courseStructure>',
  ].join('\n');
}

// The descriptor's text for the chosen package. `files`: every file of the package.
// `language` and `keywords` (comma separated) describe the course with its subtitle;
// `completionPercent` (1 to 100, or null): the share of pages the 'percent' completion asks for.
export function descriptorText(packageFor, {
  title, subtitle, identifier, assessment, passPercent, activityId, files, language = 'en', keywords = '',
  completionPercent = null,
}) {
  const passScaled = assessment ? scaledPassMark(passPercent) : null;
  const about = { description: subtitle, language, keywords };
  if (packageFor === 'scorm12') {
    return generateScormManifest(title, { identifier, masteryScore: assessment ? passPercent : null, files, about });
  }
  if (packageFor === 'scorm2004') {
    const completionThreshold = completionPercent === null ? null : scaledPassMark(completionPercent);
    return scorm2004Manifest(title, { identifier, passScaled, completionThreshold, files, about });
  }
  if (packageFor === 'cmi5') return cmi5CourseStructure(title, { activityId, description: subtitle, passScaled, language });
  return null;
}
