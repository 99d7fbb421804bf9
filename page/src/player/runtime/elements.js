// The elements of the page that the generator wrote and the player draws into.
export const $ = (id) => document.getElementById(id);
export const bookWrap = $('bookWrap');
export const dotsEl = $('dots');
export const prevBtn = $('prevBtn');
export const nextBtn = $('nextBtn');
export const pageInfo = $('pageInfo');
export const lightbox = $('lightbox');
export const lbTitle = $('lbTitle');
export const lbContent = $('lbContent');
// what a modal dialog or form over the course makes inert
export const BACKGROUND = ['.book-head', '#bookWrap', '#resultsPanel', '#navBar'];
