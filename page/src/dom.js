// Small DOM helpers shared by the page's views.
export const $ = (id) => document.getElementById(id);

// The page's message box.
export function showMessage(text) {
  window.alert(text);
}

// The page-wide bar or notice of this id, made (last in the body) on first use.
// Returns [element, whether it was made now].
export function pageNotice(id, className, role = 'status') {
  const found = document.getElementById(id);
  if (found) return [found, false];
  const el = document.createElement('div');
  el.id = id;
  el.className = className;
  el.setAttribute('role', role);
  document.body.append(el);
  return [el, true];
}

export function setShown(el, shown, display = '') {
  if (el) el.style.display = shown ? display : 'none';
}
