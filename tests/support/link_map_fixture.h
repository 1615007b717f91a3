// Link mappings of coarse cells (request kind 24, layer 30), written from the
// format description on its own: a cell block whose record group g lists the
// finer links of coarse link g as 12-byte items (uint16 link, direction bits
// in the fourth byte, int32 cell).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace link_map_fixture {

inline constexpr int32_t kLayer = 30;

struct Item {
  uint16_t link = 0;
  int direction = 0;
  int32_t cell = 0;
};

struct Link {
  std::vector<Item> items;
  // Stored values instead of the written ones (damaged blocks).
  int32_t count_override = std::numeric_limits<int32_t>::min();
  int32_t first_override = std::numeric_limits<int32_t>::min();
};

// The block of a coarse cell whose links are links[0] (link 1) onwards.
std::vector<uint8_t> mapping_block(const std::vector<Link>& links);

}  // namespace link_map_fixture
