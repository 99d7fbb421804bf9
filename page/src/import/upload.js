// The upload zone: a click opens the file chooser; files dragged over it light it up,
// files dropped on it are imported.
import { $ } from '../dom.js';
import { handleFiles } from './files.js';

export function openFileChooser() {
  $('fileInput').click();
}

export function installUploadZone() {
  const zone = $('uploadZone');
  zone.addEventListener('dragover', (e) => {
    e.preventDefault();
    zone.classList.add('dragover');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('dragover'));
  zone.addEventListener('drop', (e) => {
    e.preventDefault();
    zone.classList.remove('dragover');
    handleFiles(e.dataTransfer ? e.dataTransfer.files : []);
  });
}
