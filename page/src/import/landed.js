// What every import ends with: the slide grid drawn again, the page list rebuilt and the
// step states refreshed (export needs a title and at least one slide).
import { computePages } from '../model/model.js';
import { updateStepStates } from '../shell/shell.js';
import { renderSlideGrid } from '../arrange/grid.js';

export function slidesLanded() {
  renderSlideGrid();
  computePages();
  updateStepStates();
}
