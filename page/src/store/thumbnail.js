// The dashboard thumbnail of a project: its first slide scaled to 300 px width, JPEG.
export const THUMB_WIDTH = 300;
export const THUMB_QUALITY = 0.7;

// Passes a JPEG data URL, or null when there is no image or it cannot be decoded.
export function generateThumbnail(dataUrl, callback) {
  if (!dataUrl) {
    callback(null);
    return;
  }
  const img = new Image();
  img.onload = () => {
    try {
      const w = img.naturalWidth;
      const h = img.naturalHeight;
      if (!w || !h) {
        callback(null);
        return;
      }
      const canvas = document.createElement('canvas');
      canvas.width = THUMB_WIDTH;
      canvas.height = Math.max(1, Math.round((h * THUMB_WIDTH) / w));
      canvas.getContext('2d').drawImage(img, 0, 0, canvas.width, canvas.height);
      callback(canvas.toDataURL('image/jpeg', THUMB_QUALITY));
    } catch {
      callback(null);
    }
  };
  img.onerror = () => callback(null);
  img.src = dataUrl;
}
