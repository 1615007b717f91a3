// Expansion tables of coarse road cells (request kind 7, layer 4), written
// from the format description on its own: a cell block header whose item
// table holds one 8-byte head per link (count, first position) followed by
// the expansion entries (link number, direction code, cell id) at entry index
// first position + link count + 1.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace expansion_fixture {

inline constexpr int32_t kLayer = 4;

// One reference of an expansion: a link of the next lower level.
struct Ref {
  uint16_t link = 0;
  int direction = 0;  // 0 along, 1 against
  int32_t cell = 0;
};

struct Link {
  std::vector<Ref> refs;  // empty: no expansion (first position 0)
  // Stored head values instead of the written ones (damaged tables).
  int32_t count_override = std::numeric_limits<int32_t>::min();
  int32_t first_override = std::numeric_limits<int32_t>::min();
};

// The block of a cell whose links are links[0] (link 1) onwards; the header's
// rectangle is (x0, y0, x1, y1). `item_count` overrides the stored link count
// when >= 0.
std::vector<uint8_t> table_block(const std::vector<Link>& links, int32_t x0 = 0, int32_t y0 = 0, int32_t x1 = 0,
                                 int32_t y1 = 0, int32_t item_count = -1);

}  // namespace expansion_fixture
