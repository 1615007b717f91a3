/*
 * Writes the dated closures of roads as table rows: first a count of the roads, then the version
 * row, then a row for each cell with a link of a closed road. The block of a cell is one zeroed
 * buffer whose section offsets follow from the link and entry counts and which is then filled in
 * place. A link's number is its position in the cell's list plus one, and the block uses it as an
 * index, so the order of `links` matters.
 */
#include "mapc/closure_table_writer.h"

#include <algorithm>

#include "mapc/byte_buf.h"
#include "mapc/cell_builder.h"
#include "mapc/map_grid.h"
#include "mapc/table_writer.h"

namespace mapc {
namespace {

namespace block {
constexpr std::size_t kCell = 0, kRect = 4, kStepX = 20, kStepY = 24, kItems = 28, kSlotArray = 32, kText = 36;
constexpr std::size_t kGroups = 40, kEntries = 42, kLayer = 44, kExtended = 45, kGroupTable = 46, kMinus48 = 48;
constexpr std::size_t kMinus76 = 76, kSlotCount = 80, kMinus82 = 82, kMinus84 = 84, kNeighbours = 100;
// The group entry's 20 bytes end where the slots begin: 128 + 20 = 148.
constexpr std::size_t kGroupEntry = 128, kSlots = 148;
}  // namespace block
namespace group {
constexpr std::size_t kId = 0, kCode = 4, kCount = 8, kSize = 12, kFirst = 16;
constexpr int16_t kClosureCode = 27;
}  // namespace group
namespace slot {
constexpr std::size_t kSize = 32;
constexpr std::size_t kLink = 0, kEntrySize = 2, kEntryAt = 4, kUsed = 12, kMark = 30;
}  // namespace slot
namespace entry {
// An entry opens with a 32-byte slot, so its own fields start at 32.
constexpr std::size_t kSize = 48;
constexpr std::size_t kType = 32, kDates = 36, kCode = 40;
constexpr int32_t kDateWindow = 2;
constexpr int32_t kBarredInside = 1;
}  // namespace entry

constexpr int32_t kTableCapacity = 1000000;  // as the engine's own road-event build creates it
constexpr int32_t kRowSize = 20;
// Behind the 8-byte key and the 8-byte reference to the block.
constexpr std::size_t kRowUnzipSize = 16;
constexpr std::size_t kVersionBytes = 32;

// Fills both an item slot and the head of an entry; bytes it does not set keep the zeros of the
// buffer, which must already reach that far.
void put_slot(ByteBuf& b, std::size_t at, int link, std::size_t entry_at) {
  b.put_i16(at + slot::kLink, static_cast<int16_t>(link));
  b.put_i16(at + slot::kEntrySize, static_cast<int16_t>(entry::kSize));
  b.put_i32(at + slot::kEntryAt, static_cast<int32_t>(entry_at));
  b.put_u8(at + slot::kUsed, 1);
  b.put_u8(at + slot::kMark, 1);
}

// `closed` pairs a link number, from 1 to `link_count`, with its window. With 5 links and 2 of
// them closed, the slots take 148 to 244, the link-slot array (6 numbers) 244 to 268 and the
// entries 268 to 364.
std::vector<uint8_t> closure_block(const CellKey& key, std::size_t link_count,
                                   const std::vector<std::pair<int, DateWindow>>& closed) {
  const std::size_t e = closed.size();
  ByteBuf b;
  b.zeros(block::kSlots + slot::kSize * (e + 1));
  const std::size_t slots_at = b.size();
  b.zeros(4 * (link_count + 1));
  const std::size_t entries_at = b.size();
  b.zeros(entry::kSize * e);
  const CellRect r = cell_rect(key.level, key.col, key.row);
  b.put_i32(block::kCell, static_cast<int32_t>(cell_id(key.level, key.col, key.row)));
  b.put_i32(block::kRect, r.x0);
  b.put_i32(block::kRect + 4, r.y0);
  b.put_i32(block::kRect + 8, r.x1);
  b.put_i32(block::kRect + 12, r.y1);
  b.put_i32(block::kStepX, (r.x1 - r.x0) / 65535);
  b.put_i32(block::kStepY, (r.y1 - r.y0) / 65535);
  b.put_i32(block::kItems, static_cast<int32_t>(block::kSlots));
  b.put_i32(block::kSlotArray, static_cast<int32_t>(slots_at));
  b.put_i32(block::kText, -1);
  b.put_i16(block::kGroups, 1);
  b.put_i16(block::kEntries, static_cast<int16_t>(e));
  b.put_u8(block::kLayer, static_cast<uint8_t>(kLayerClosures));
  b.put_u8(block::kExtended, 1);
  b.put_i16(block::kGroupTable, static_cast<int16_t>(block::kGroupEntry));
  b.put_i32(block::kMinus48, -1);
  b.put_i32(block::kMinus76, -1);
  b.put_i16(block::kSlotCount, static_cast<int16_t>(link_count));
  b.put_i16(block::kMinus82, -1);
  b.put_i32(block::kMinus84, -1);
  const int64_t neighbours[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  const LevelDef& def = level_def(key.level);
  for (int k = 0; k < 4; ++k) {
    const int64_t col = key.col + neighbours[k][0], row = key.row + neighbours[k][1];
    // A neighbour beyond the edge of the level's grid is written as -1.
    const bool inside = col >= 0 && col < def.columns && row >= 0 && row < def.rows;
    b.put_i32(block::kNeighbours + 4 * static_cast<std::size_t>(k),
              inside ? static_cast<int32_t>(cell_id(key.level, col, row)) : -1);
  }
  b.put_i32(block::kGroupEntry + group::kId, -1);
  b.put_i16(block::kGroupEntry + group::kCode, group::kClosureCode);
  // The count and the size include the unused slot 0.
  b.put_i32(block::kGroupEntry + group::kCount, static_cast<int32_t>(e + 1));
  b.put_i32(block::kGroupEntry + group::kSize, static_cast<int32_t>(slot::kSize * (e + 1)));
  b.put_i32(block::kGroupEntry + group::kFirst, static_cast<int32_t>(block::kSlots));
  // In the example above, link 3 as the first closed link gets slot 1 at 180, its entry at 268,
  // and the number 1 at 244 + 4 x 3 = 256.
  for (std::size_t k = 1; k <= e; ++k) {
    const int link = closed[k - 1].first;
    const std::size_t s = block::kSlots + slot::kSize * k, at = entries_at + entry::kSize * (k - 1);
    put_slot(b, s, link, at);
    // Here the offset counts from the entry's own start and leads to the fields behind the slot
    // copy.
    put_slot(b, at, link, slot::kSize);
    b.put_i32(at + entry::kType, entry::kDateWindow);
    b.put_u32(at + entry::kDates, pack_date_window(closed[k - 1].second));
    b.put_i32(at + entry::kCode, entry::kBarredInside);
    // Links without a closure keep 0, which is why entries are numbered from 1.
    b.put_i32(slots_at + 4 * static_cast<std::size_t>(link), static_cast<int32_t>(k));
  }
  return std::move(b.bytes());
}

std::vector<uint8_t> row_of(int32_t cell, int32_t layer, int32_t unzip_size) {
  ByteBuf row;
  row.zeros(kRowSize);
  row.put_i32(0, cell);
  row.put_i32(4, layer);
  row.put_i32(kRowUnzipSize, unzip_size);
  return std::move(row.bytes());
}

}  // namespace

// Each date takes 16 bits, and the year field spans 2000 to 2127. From 15 March 2024 to 10 April
// 2024 the start is 24 + (3 << 7) + (15 << 11) = 0x7998, the end 0x5218, and the result
// 0x52187998.
uint32_t pack_date_window(const DateWindow& w) {
  auto y = [](int v) { return static_cast<uint32_t>(v - 2000) & 127u; };
  return y(w.y0) | (static_cast<uint32_t>(w.m0) & 15u) << 7 | (static_cast<uint32_t>(w.d0) & 31u) << 11 |
         y(w.y1) << 16 | (static_cast<uint32_t>(w.m1) & 15u) << 23 | (static_cast<uint32_t>(w.d1) & 31u) << 27;
}

bool write_closure_table(const MapModel& model, const NetworkLinks& links, const std::string& version,
                         std::map<std::string, std::vector<uint8_t>>& files, ClosureStats& stats, std::string& error) {
  std::size_t roads = 0;
  for (const Road& r : model.roads)
    if (!r.closures.empty()) {
      ++roads;
      // A road with three windows adds 2.
      stats.windows_left_out += r.closures.size() - 1;
    }
  stats.roads += roads;
  // With no closed road not even the version row is written.
  if (roads == 0) return true;
  cdt::TableSpec spec;
  spec.name = "DEVEVADE";
  spec.capacity = kTableCapacity;
  spec.row_size = kRowSize;
  spec.key_length = 8;
  spec.compare_mode = 1;
  spec.columns = {{8, 8, "KEY(8 bytes)"}, {6, 8, "UnitData"}, {0, 4, "UnzipSize"}};
  cdt::TableWriter w;
  if (!w.create(spec, error)) return false;
  std::vector<uint8_t> text(kVersionBytes, 0);
  // At most 31 bytes are copied, so the text always ends in a zero.
  std::copy_n(version.begin(), std::min(version.size(), kVersionBytes - 1), text.begin());
  // Layer -1 keeps this key apart from the cell rows, whose layer is 42.
  if (!w.insert(row_of(0, -1, static_cast<int32_t>(text.size())), {{1, text}}, error)) return false;
  for (const auto& [key, list] : links) {
    std::vector<std::pair<int, DateWindow>> closed;
    for (std::size_t l = 0; l < list.size(); ++l) {
      const Road& road = model.roads[list[l].road];
      // A road split into several links closes each of them with the same window.
      if (!road.closures.empty()) closed.emplace_back(static_cast<int>(l + 1), road.closures.front());
    }
    if (closed.empty()) continue;
    std::vector<uint8_t> unit = closure_block(key, list.size(), closed);
    const int32_t id = static_cast<int32_t>(cell_id(key.level, key.col, key.row));
    if (!w.insert(row_of(id, kLayerClosures, static_cast<int32_t>(unit.size())), {{1, unit}}, error)) return false;
    ++stats.cells;
    stats.links += closed.size();
  }
  // Set after the last insert, so a failed row leaves `files` untouched.
  files[kClosureTableFileNames[0]] = w.cdx();
  files[kClosureTableFileNames[1]] = w.cdt();
  return true;
}

}  // namespace mapc
