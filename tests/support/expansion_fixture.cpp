/*
 * Lays out one cell block in a zero-filled buffer: the header fields first, then for each link its
 * head and its expansion entries. Heads and entries share one table of 8-byte slots, and a running
 * first position ties each head to its entries. The caller's overrides change stored numbers only,
 * never the layout.
 */
#include "support/expansion_fixture.h"

#include "support/cell_block_format.h"
#include "util/byte_io.h"

namespace expansion_fixture {
namespace {

constexpr size_t kEntrySize = 8;
// Head of a link.
constexpr size_t kHeadCount = 0;  // int32
constexpr size_t kHeadFirst = 4;  // int32
// Expansion entry.
constexpr size_t kRefLink = 0;       // uint16
constexpr size_t kRefDirection = 3;  // int8, low 3 bits
constexpr size_t kRefCell = 4;       // int32

}  // namespace

std::vector<uint8_t> table_block(const std::vector<Link>& links, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                 int32_t item_count) {
  namespace cb = cell_block;
  const size_t n = links.size();
  size_t refs = 0;
  for (const Link& l : links) refs += l.refs.size();
  const size_t table = cb::kHeaderSize;
  // Heads 0 .. n, one unused entry, then the expansions from first position 1.
  std::vector<uint8_t> b(table + kEntrySize * (n + 2 + refs), 0);
  uint8_t* d = b.data();
  wr_i32(d + cb::kRect, x0);
  wr_i32(d + cb::kRect + 4, y0);
  wr_i32(d + cb::kRect + 8, x1);
  wr_i32(d + cb::kRect + 12, y1);
  wr_i32(d + cb::kItemTable, static_cast<int32_t>(table));
  wr_i32(d + cb::kPointArray, 0);
  wr_i32(d + cb::kTextArea, 0);
  wr_i16(d + cb::kGroupCount, 0);
  wr_i16(d + cb::kItemCount, static_cast<int16_t>(item_count >= 0 ? item_count : static_cast<int32_t>(n)));
  d[cb::kLayer] = kLayer;
  d[cb::kExtended] = 0;
  int32_t first = 1;
  // Links count from 1 and slot 0 stays zero. With two links of 2 and 1 references, the heads sit
  // in slots 1 and 2, the entries in slots 4, 5 and 6, and the stored first positions are 1 and 3.
  for (size_t k = 1; k <= n; ++k) {
    const Link& l = links[k - 1];
    uint8_t* head = d + table + kEntrySize * k;
    const int32_t count = static_cast<int32_t>(l.refs.size());
    const int32_t at = l.refs.empty() ? 0 : first;
    // The smallest int32 marks an override as absent, so 0 and other negative counts can still be
    // stored.
    wr_i32(head + kHeadCount, l.count_override != std::numeric_limits<int32_t>::min() ? l.count_override : count);
    wr_i32(head + kHeadFirst, l.first_override != std::numeric_limits<int32_t>::min() ? l.first_override : at);
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* e = d + table + kEntrySize * (static_cast<size_t>(first + i) + n + 1);
      const Ref& r = l.refs[static_cast<size_t>(i)];
      wr_u16(e + kRefLink, r.link);
      e[kRefDirection] = static_cast<uint8_t>(r.direction & 7);
      wr_i32(e + kRefCell, r.cell);
    }
    first += count;
  }
  return b;
}

}  // namespace expansion_fixture
