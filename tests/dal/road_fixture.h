// Hand-built road cells (support/road_cell_builder.h) served to the data
// engine through its outside cell provider.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "support/road_cell_builder.h"

namespace road_fixture {

// Installs the cells as the current work area's outside cell provider
// (replacing any cells installed before); remove() takes the provider away.
void install(const std::vector<Cell>& cells);
// Installs blocks as they are, by (cell id, layer).
using Blocks = std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>>;
void install_blocks(const Blocks& blocks);
void remove();

// The installed bytes of (cell, layer), as the engine sees and changes them; null when none.
std::vector<uint8_t>* installed(int32_t cell, int32_t layer);

}  // namespace road_fixture
