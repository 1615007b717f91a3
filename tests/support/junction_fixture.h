// Junction-view cells (request kind 9, layer 7), written from the format
// description on its own: 16-byte items numbered from 1 at the item-table
// offset (first view index, exit count, item flag, first exit index), then
// the exit table of 16-byte exits (exit code at 4, selector at 8).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace junction_fixture {

inline constexpr int32_t kLayer = 7;

struct Exit {
  int32_t code = 0;
  int32_t selector = 0;
};

struct Item {
  int32_t first_view = 0;
  int8_t flag = 0;
  std::vector<Exit> exits;
  // Stored values instead of the written ones (damaged cells).
  int exit_count_override = std::numeric_limits<int>::min();
  int32_t first_exit_override = std::numeric_limits<int32_t>::min();
};

// The block of a cell whose items are items[0] (item 1) onwards.
std::vector<uint8_t> junction_block(const std::vector<Item>& items);

}  // namespace junction_fixture
