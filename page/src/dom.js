// Small DOM helpers shared by the page's views.
export const $ = (id) => document.getElementById(id);

// The page's message box.
export function showMessage(text) {
  window.alert(text);
}

export function setShown(el, shown, display = '') {
  if (el) el.style.display = shown ? display : 'none';
}
