// A slide's small image: the whole slide this wide, as a JPEG of this quality.
export const THUMB_WIDTH = 320;
export const THUMB_QUALITY = 0.8;
