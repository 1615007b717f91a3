// Writer of road-event cells (layer 39, read with request kind 28) for tests,
// laid out from the block format on its own: block header and extended
// header, one record group, the link table behind its records, and the data
// area the records point into.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace road_event_fixture {

// Road-event record fields.
namespace rec {
inline constexpr size_t kSize = 32;
inline constexpr size_t kLink = 0, kEntries16 = 4, kEntries32 = 5, kItems = 6, kValue = 8, kValues = 12;
inline constexpr size_t kData = 24, kDataSize = 28, kLast = 30;
}  // namespace rec

// Record data: value A, the data's size S, value B, then from kEntries the
// 16-byte entries, the 32-byte entries and the 32-byte items.
namespace data {
inline constexpr size_t kValueA = 0, kSize = 2, kValueB = 8, kEntries = 32, kEntrySize = 16, kEntry32Size = 32;
}  // namespace data

// An item of the data; its 16-byte units lie at kUnits from the data's start.
namespace item {
inline constexpr size_t kSize = 32, kUnitSize = 16;
inline constexpr size_t kValueC = 0, kValueD = 8, kUnitCount = 10, kUnits = 12, kValueE = 16, kType = 28;
}  // namespace item

// Side-table record fields (kinds 47 and 48).
namespace side {
inline constexpr size_t kValue = 4, kLink = 8, kCount = 11, kWord12 = 12, kWord16 = 16;
}  // namespace side

// One 32-byte record and the data it points to.
struct Record {
  int16_t link = 0;
  uint8_t entries16 = 0;  // 16-byte entries in the data
  uint8_t entries32 = 0;  // 32-byte entries behind them
  uint8_t items = 0;      // 32-byte items behind those
  int32_t value = 0;
  std::array<int16_t, 4> values{};
  int16_t last = 0;  // the record's last 16-bit word
  std::vector<uint8_t> data;
  // Written in place of the data's real place and length (broken records).
  std::optional<int32_t> data_offset;
  std::optional<int16_t> data_size;
};

struct Cell {
  std::array<int32_t, 4> rect{};  // x0, y0, x1, y1
  int16_t link_count = 0;         // the extended header's first count
  std::vector<Record> records;    // record v is records[v - 1]
  // The link table, elements 0 .. link_count; empty: each record's link
  // names that record, every other link none (0).
  std::vector<int32_t> table;
  bool data_area = true;  // false: the block ends right behind the table
};

struct Block {
  std::vector<uint8_t> bytes;
  std::vector<int32_t> data_offsets;  // where each record's data landed
  int32_t table_offset = 0;
};

Block write_cell(const Cell& cell);

// Record data of the given size: value A at +0, the size at +2, value B at +8,
// the 16-byte entries from +32, then bytes of a pattern seeded by `seed`.
// Fields that do not fit the size are left out.
std::vector<uint8_t> record_data(size_t size, const std::vector<std::array<int32_t, 4>>& entries, uint8_t seed);

// Per-link tables of request kinds 47 (chains of entries with a value and a
// point) and 48 (toll ids): one record group of 28-byte records, directly
// followed by the link table. A record: +4 int32 value (kind 48: first id),
// +8 int16 link number, +11 int8 chain count, +12 int32 next record number
// (kind 48: second id), +16 uint16 x and +18 uint16 y (kind 48: int32 third id).
struct SideRecord {
  int16_t link = 0;
  int32_t value = 0;
  int8_t count = 0;
  int32_t word12 = 0;
  int32_t word16 = 0;
};
SideRecord chain_record(int16_t link, int32_t value, int8_t count, int32_t next, uint16_t x, uint16_t y);
SideRecord toll_record(int16_t link, int32_t first, int32_t second, int32_t third);

struct SideCell {
  std::array<int32_t, 4> rect{};
  int32_t layer = 47;  // written as the block's code
  int16_t link_count = 0;  // the table's last element (the engine derives the count from the size)
  std::vector<SideRecord> records;  // record v is records[v - 1]
  // Elements 0 .. link_count; empty: each record names itself for its link
  // (the first record of a link when several carry it).
  std::vector<int32_t> table;
  // Written in place of the group's record count (broken cells).
  std::optional<int32_t> group_count;
  // Cut the block this many bytes short of its end.
  size_t cut = 0;
};

Block write_side_cell(const SideCell& cell);

// zlib stream of the bytes (as a received unit is stored).
std::vector<uint8_t> deflate_bytes(const std::vector<uint8_t>& bytes);

}  // namespace road_event_fixture
