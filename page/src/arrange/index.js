// What the rest of the page uses of the slide arrangement.
export { renderSlideGrid, removeSlide, onDragStart, onDragOver, onDrop, onDragEnd, onCardKey } from './grid.js';
export {
  renderSlideOrder, onOrderDragStart, onOrderDragOver, onOrderDrop, onOrderDragEnd, onOrderKey, registerSlideOrderStep,
} from './order.js';
