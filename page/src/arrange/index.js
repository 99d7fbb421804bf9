// What the rest of the page uses of the slide arrangement.
import { installSlideGrid } from './grid.js';
import { installSlideOrder, renderSlideOrder } from './order.js';
import { installUndo } from './removal.js';
import { installSelection } from './selection.js';

export { renderSlideGrid } from './grid.js';
export { renderSlideOrder } from './order.js';
export { removeSlide, undoRemoval } from './removal.js';
export { slideName } from './selection.js';

export function installArrangement() {
  installSlideOrder(installSlideGrid());
  renderSlideOrder();
  installUndo();
  installSelection();
}
