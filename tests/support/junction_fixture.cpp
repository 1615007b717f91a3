/*
 * Writes the item table and the exit table of one junction cell in a single pass over a
 * zero-filled buffer sized beforehand. A running exit index links the two: it is stored in the
 * item and also places that item's exits.
 */
#include "support/junction_fixture.h"

#include "support/cell_block_format.h"
#include "util/byte_io.h"

namespace junction_fixture {
namespace {

constexpr size_t kItemSize = 16, kExitSize = 16;
constexpr size_t kItemFirstView = 0;  // int32
constexpr size_t kItemExits = 4;      // int8
constexpr size_t kItemFlag = 5;       // int8
constexpr size_t kItemFirstExit = 8;  // int32
constexpr size_t kExitCode = 4;       // int32
constexpr size_t kExitSelector = 8;   // int32

}  // namespace

std::vector<uint8_t> junction_block(const std::vector<Item>& items) {
  namespace cb = cell_block;
  size_t exits = 0;
  for (const Item& it : items) exits += it.exits.size();
  // The extra item leaves slot 0 unused, as items count from 1; two items put the exit table 48
  // bytes after the item table.
  const size_t table = cb::kHeaderSize, exit_table = table + kItemSize * (items.size() + 1);
  std::vector<uint8_t> b(exit_table + kExitSize * exits, 0);
  uint8_t* d = b.data();
  wr_i32(d + cb::kItemTable, static_cast<int32_t>(table));
  wr_i16(d + cb::kItemCount, static_cast<int16_t>(items.size()));
  d[cb::kLayer] = kLayer;
  int32_t first = 0;
  for (size_t k = 1; k <= items.size(); ++k) {
    const Item& it = items[k - 1];
    uint8_t* e = d + table + kItemSize * k;
    wr_i32(e + kItemFirstView, it.first_view);
    e[kItemExits] = static_cast<uint8_t>(it.exit_count_override != std::numeric_limits<int>::min()
                                             ? it.exit_count_override
                                             : static_cast<int>(it.exits.size()));
    e[kItemFlag] = static_cast<uint8_t>(it.flag);
    // Exit indices start at 0, and an item without exits stores the running index: items with 2, 0
    // and 1 exits store 0, 2 and 2. An override changes this number alone; the exits stay in
    // place.
    wr_i32(e + kItemFirstExit,
           it.first_exit_override != std::numeric_limits<int32_t>::min() ? it.first_exit_override : first);
    for (size_t j = 0; j < it.exits.size(); ++j) {
      uint8_t* x = d + exit_table + kExitSize * (static_cast<size_t>(first) + j);
      wr_i32(x + kExitCode, it.exits[j].code);
      wr_i32(x + kExitSelector, it.exits[j].selector);
    }
    first += static_cast<int32_t>(it.exits.size());
  }
  return b;
}

}  // namespace junction_fixture
