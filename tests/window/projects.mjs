// The desktop store's files in a test home, read and written directly: the index
// "Velmora/projects.json" (the summaries in list order) and one file per project in
// "Velmora/projects/"; also the earlier form, one list of whole records.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export const projectsDir = (home) => join(home.appDataDir, 'Velmora');
export const indexFile = (home) => join(projectsDir(home), 'projects.json');
export const projectFile = (home, id) => join(projectsDir(home), 'projects', `${id}.json`);

export function summaryOf(rec, place) {
  return {
    id: rec.id, title: rec.title ?? '', subtitle: rec.subtitle ?? '', slideCount: (rec.slides ?? []).length,
    createdAt: rec.createdAt ?? null, updatedAt: rec.updatedAt ?? null, thumbnail: rec.thumbnail ?? null, place,
  };
}

export const indexText = (records) => JSON.stringify({ version: 2, projects: records.map(summaryOf) });

// Writes `records` in the current layout; returns the index text.
export function seedProjects(home, records) {
  mkdirSync(join(projectsDir(home), 'projects'), { recursive: true });
  for (const rec of records) writeFileSync(projectFile(home, rec.id), JSON.stringify(rec));
  const text = indexText(records);
  writeFileSync(indexFile(home), text);
  return text;
}

// Writes `records` as one list, as earlier versions kept them; returns the text.
export function seedProjectList(home, records) {
  mkdirSync(projectsDir(home), { recursive: true });
  const text = JSON.stringify(records);
  writeFileSync(indexFile(home), text);
  return text;
}

export const readIndex = (home) => JSON.parse(readFileSync(indexFile(home), 'utf8')).projects;

// The stored records in list order (throws when a listed file is missing or unreadable).
export function readProjects(home) {
  return readIndex(home).map((s) => JSON.parse(readFileSync(projectFile(home, s.id), 'utf8')));
}
