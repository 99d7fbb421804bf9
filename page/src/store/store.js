// Project store: placeholder until the store lands; saving does nothing yet.
export function initStore() {}
export function saveProject(callback) { callback(); }
export function newProject() {}
export function loadProject() {}
export function confirmDeleteProject() {}
export function confirmDeleteCurrentProject() {}
export function closeDeleteModal() {}
export function executeDeleteCurrentProject() {}
