// The upload zone: a click (or Enter or Space) opens the file chooser; files dragged over
// it light it up, files dropped on it are imported. The Cancel button beside the
// progress bar, and Escape while the import has focus, stop the running conversions.
import { $ } from '../dom.js';
import { state } from '../state.js';
import { handleFiles } from './files.js';
import { cancelConversions, conversionsRunning } from './progress.js';

export function openFileChooser() {
  $('fileInput').click();
}

// Drags that begin inside the page (slide cards, list rows) never carry files.
let innerDrag = false;

// Files from another program arrive as "Files" or, in WebKitGTK, as a list of file URIs.
const carriesFiles = (e) => {
  if (innerDrag || !e.dataTransfer) return false;
  const types = Array.from(e.dataTransfer.types || []);
  return types.includes('Files') || types.includes('text/uri-list');
};

// While files from another program are dragged over the page, a transparent file input
// covers the upload zone. Web views that keep dropped files from page script (WebKitGTK
// does, since 2.50.3) still give them to a file input under the pointer.
function installDropCatcher() {
  const input = $('dropInput');
  let depth = 0;
  const end = () => {
    depth = 0;
    document.body.classList.remove('file-drag');
  };
  document.addEventListener('dragstart', () => { innerDrag = true; });
  document.addEventListener('dragenter', (e) => {
    if (!carriesFiles(e)) return;
    depth += 1;
    document.body.classList.add('file-drag');
  });
  document.addEventListener('dragleave', (e) => {
    if (!carriesFiles(e)) return;
    depth = Math.max(0, depth - 1);
    if (depth === 0) end();
  });
  document.addEventListener('drop', end);
  document.addEventListener('dragend', () => { innerDrag = false; end(); });
  input.addEventListener('change', () => {
    const files = Array.from(input.files || []);
    input.value = '';
    end();
    $('uploadZone').classList.remove('dragover');
    handleFiles(files);
  });
  // A click on it (while a drag is on) opens the upload zone's own chooser, not its own.
  input.addEventListener('click', (e) => e.preventDefault());
}

// Escape stops the running conversions while the import has focus: the upload zone, the
// progress area or its notices, or nothing at all while step 1 is shown without a dialog.
function importHasFocus() {
  const el = document.activeElement;
  if (el && el !== document.body) {
    return ['uploadZone', 'fileInput', 'pdfProgress', 'importNotices'].some((id) => $(id)?.contains(el));
  }
  return !state.showingDashboard && state.currentStep === 1 && !document.querySelector('.modal-overlay.open');
}

function installCancel() {
  $('pdfCancelBtn').addEventListener('click', (e) => {
    e.stopPropagation();
    cancelConversions();
  });
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || e.defaultPrevented || !conversionsRunning() || !importHasFocus()) return;
    e.preventDefault();
    cancelConversions();
  });
}

export function installUploadZone() {
  const zone = $('uploadZone');
  // a button for the keyboard too
  zone.addEventListener('keydown', (e) => {
    if (e.target !== zone || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    openFileChooser();
  });
  zone.addEventListener('dragover', (e) => {
    zone.classList.add('dragover');
    // Over the file input the web view's own handling accepts the files.
    if (e.target !== $('dropInput')) e.preventDefault();
  });
  zone.addEventListener('dragleave', (e) => {
    if (!zone.contains(e.relatedTarget)) zone.classList.remove('dragover');
  });
  zone.addEventListener('drop', (e) => {
    zone.classList.remove('dragover');
    const files = e.dataTransfer ? e.dataTransfer.files : null;
    // Without files in the event the drop is left to the file input under the pointer,
    // which then reports them through its change event.
    if (e.target === $('dropInput') && (!files || files.length === 0)) return;
    e.preventDefault();
    handleFiles(files || []);
  });
  installDropCatcher();
  installCancel();
}
