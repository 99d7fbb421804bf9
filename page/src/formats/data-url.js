// A Blob's bytes as a data URL ("data:<its type>;base64,..."), for the places that need
// an image as text: the desktop project file and the single-file player. The engine's
// FileReader writes it where there is one; elsewhere (Node) the bytes are encoded here.
export async function blobDataUrl(blob) {
  if (typeof FileReader !== 'function') return `data:${blob.type};base64,${base64(new Uint8Array(await blob.arrayBuffer()))}`;
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('the image could not be read'));
    reader.readAsDataURL(blob);
  });
}

// 3 × 2^13 bytes a step: whole groups of three, and short enough for apply()
const STEP = 3 << 13;

function base64(bytes) {
  const parts = [];
  for (let at = 0; at < bytes.length; at += STEP) {
    parts.push(btoa(String.fromCharCode.apply(null, bytes.subarray(at, at + STEP))));
  }
  return parts.join('');
}
