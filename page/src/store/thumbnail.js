// The dashboard thumbnail of a project: its first slide scaled to 300 px width, JPEG.
export const THUMB_WIDTH = 300;
export const THUMB_QUALITY = 0.7;

// The first slide's image (its value) as a JPEG data URL; null when there is none or it
// cannot be decoded.
export async function generateThumbnail(image) {
  if (!image?.blob) return null;
  let bitmap;
  try {
    bitmap = await createImageBitmap(image.blob);
  } catch {
    return null;
  }
  try {
    const w = bitmap.width;
    const h = bitmap.height;
    if (!w || !h) return null;
    const canvas = document.createElement('canvas');
    canvas.width = THUMB_WIDTH;
    canvas.height = Math.max(1, Math.round((h * THUMB_WIDTH) / w));
    canvas.getContext('2d').drawImage(bitmap, 0, 0, canvas.width, canvas.height);
    const url = canvas.toDataURL('image/jpeg', THUMB_QUALITY);
    canvas.width = 0;
    canvas.height = 0;
    return url.startsWith('data:image/jpeg') ? url : null;
  } catch {
    return null;
  } finally {
    bitmap.close();
  }
}
