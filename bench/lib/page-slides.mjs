// Page-side script text for the benchmarks: slides like rendered PDF pages (1600 x 900
// PNG with some detail) drawn on a canvas, and a new 100-slide course in the editor.
export const PAGE_SLIDES = `
function slide(i) {
  const c = document.createElement('canvas');
  c.width = 1600; c.height = 900;
  const g = c.getContext('2d');
  g.fillStyle = '#fff'; g.fillRect(0, 0, 1600, 900);
  for (let k = 0; k < 60; k++) {
    g.fillStyle = 'hsl(' + ((i * 37 + k * 11) % 360) + ', 60%, ' + (30 + (k % 5) * 10) + '%)';
    g.fillRect((k * 97 + i * 13) % 1500, (k * 53 + i * 7) % 850, 40 + (k % 7) * 20, 10 + (k % 3) * 8);
  }
  g.fillStyle = '#222'; g.font = '28px sans-serif';
  for (let line = 0; line < 18; line++) g.fillText('Slide ' + (i + 1) + ' line ' + line + ' lorem ipsum dolor sit amet', 80, 80 + line * 44);
  return c.toDataURL('image/png');
}
function newBenchCourse(count) {
  const v = window.velmora;
  v.newProject();
  Object.assign(document.getElementById('bookTitle'), { value: 'Bench course' })
    .dispatchEvent(new Event('input', { bubbles: true }));
  for (let i = 0; i < count; i++) v.appendSlide({ name: 'page_' + (i + 1) + '.png', image: v.imageOf(slide(i)) }, 'text ' + i);
}
`;
