// The desktop back end's layout in the application-data folder: one file per project,
// "Velmora/projects/<id>.json", holding its whole Project record, and the index
// "Velmora/projects.json", holding the summaries of all projects in list order. Pure.
import { isProjectId } from './summary.js';

export const PROJECTS_DIR = 'Velmora';
export const INDEX_FILE = 'Velmora/projects.json';
export const RECORDS_DIR = 'Velmora/projects';
export const INDEX_VERSION = 2;

// The file of a project. Only ids in the page's own shape form a path, so no id read
// from storage can name a file outside the projects folder.
export function recordPath(id) {
  if (!isProjectId(id)) throw new Error(`refused to form a file name from the project id ${JSON.stringify(String(id)).slice(0, 60)}`);
  return `${RECORDS_DIR}/${id}.json`;
}

// The text of a project's file. Also what a resumed migration compares an earlier run's
// file with, so both must come from here.
export function recordText(record) {
  return JSON.stringify(record);
}

export function indexJson(summaries) {
  return JSON.stringify({ version: INDEX_VERSION, projects: summaries });
}

// What the text at the index's path holds:
//   { kind: 'index', entries }  the index
//   { kind: 'list', list }      the earlier form, one list of whole records (to migrate)
//   { kind: 'empty' }           nothing
//   { kind: 'unreadable' }      anything else
export function readIndexText(text) {
  if (typeof text !== 'string' || text.trim() === '') return { kind: 'empty' };
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return { kind: 'unreadable' };
  }
  if (Array.isArray(value)) return { kind: 'list', list: value };
  if (value !== null && typeof value === 'object' && Array.isArray(value.projects)) {
    return { kind: 'index', entries: value.projects };
  }
  return { kind: 'unreadable' };
}
