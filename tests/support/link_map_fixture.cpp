/*
 * Builds a cell block in one buffer sized up front: header, one group entry per link, then all
 * items back to back in link order. A running byte offset ties the two tables together, as each
 * group entry stores where its items begin.
 */
#include "support/link_map_fixture.h"

#include "support/cell_block_format.h"
#include "util/byte_io.h"

namespace link_map_fixture {
namespace {

constexpr size_t kItemSize = 12;
constexpr size_t kItemLink = 0;       // uint16
constexpr size_t kItemDirection = 3;  // uint8
constexpr size_t kItemCell = 4;       // int32

}  // namespace

std::vector<uint8_t> mapping_block(const std::vector<Link>& links) {
  namespace cb = cell_block;
  size_t items = 0;
  for (const Link& l : links) items += l.items.size();
  const size_t groups_at = cb::kHeaderSize, items_at = groups_at + cb::kGroupEntrySize * links.size();
  std::vector<uint8_t> b(items_at + kItemSize * items, 0);
  uint8_t* d = b.data();
  wr_i32(d + cb::kItemTable, static_cast<int32_t>(items_at));
  wr_i16(d + cb::kGroupCount, static_cast<int16_t>(links.size()));
  wr_i16(d + cb::kItemCount, static_cast<int16_t>(items));
  d[cb::kLayer] = kLayer;
  wr_i16(d + cb::kGroupTable, static_cast<int16_t>(groups_at));
  size_t at = items_at;
  for (size_t g = 0; g < links.size(); ++g) {
    const Link& l = links[g];
    uint8_t* e = d + groups_at + cb::kGroupEntrySize * g;
    const int32_t n = static_cast<int32_t>(l.items.size());
    // An override replaces only the stored number; the real items are still written and still move
    // `at`, so the computed offsets of later groups are unaffected.
    wr_i32(e + cb::kGroupRecords, l.count_override != std::numeric_limits<int32_t>::min() ? l.count_override : n);
    // A byte offset from the block start: with two items in group 0, group 1 gets items_at + 24.
    wr_i32(e + cb::kGroupFirst,
           l.first_override != std::numeric_limits<int32_t>::min() ? l.first_override : static_cast<int32_t>(at));
    for (const Item& it : l.items) {
      wr_u16(d + at + kItemLink, it.link);
      d[at + kItemDirection] = static_cast<uint8_t>(it.direction & 7);
      wr_i32(d + at + kItemCell, it.cell);
      at += kItemSize;
    }
  }
  return b;
}

}  // namespace link_map_fixture
