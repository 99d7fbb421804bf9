// What the rest of the page uses of the slide import.
export { handleFiles, handleImage, fileKind } from './files.js';
export { handlePdf, pdfWorker } from './pdf.js';
export { openFileChooser, installUploadZone } from './upload.js';
export { importOpenedFiles } from './opened-files.js';
