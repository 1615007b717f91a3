// Map cells of one level that cover a search rectangle.
#pragma once

#include <cstdint>

// Ids of the level's cells covering [x_min, x_max] x [y_min, y_max], columns outer
// and rows inner from the cell holding the lower corner, at most *count (the
// capacity on entry); *count and the result are the number written. Cell ids are
// the grid's base numbering.
int32_t tmq_loc_ListCellsInRect(int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max, int level,
                                int32_t* ids, int32_t* count);
