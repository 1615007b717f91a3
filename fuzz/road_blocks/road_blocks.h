// The cells the road-block target serves its input as, shared with the seed
// writer: the cells of levels 2 to 5 over one point in Monaco.
#pragma once

#include <cstdint>

#include "dal/base/grid.h"

namespace road_blocks {

inline constexpr int32_t kX = 407700000, kY = 83100000;
// First input byte: which block the rest of the input is.
inline constexpr uint8_t kExpansion = 0;  // expansion table (layer 4) of the level-3, -4 and -5 cells
inline constexpr uint8_t kMapping = 1;    // link mapping (layer 30) of the level-4 cell
inline constexpr uint8_t kJunction = 2;   // junction-view items (layer 7) of the level-2 cell

inline int32_t cell(int level) { return tmq_dal_point_to_cell(level, kX, kY); }

}  // namespace road_blocks
