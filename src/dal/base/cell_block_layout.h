// Field layout of a cell block as it lies in memory after loading and
// inflation: the 52-byte block header, the 76-byte extended header behind it,
// and the directory of a sub-layer block. Every "offset" field is a byte offset
// from the block start, 0 or negative meaning absent. Readers use these names
// only; a layout change is made here.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

namespace cell_block {
inline constexpr int kHeaderSize = 52;
inline constexpr int kX0 = 4;            // rectangle in map units: 4 x 32-bit
inline constexpr int kY0 = 8;
inline constexpr int kX1 = 12;
inline constexpr int kY1 = 16;
inline constexpr int kItemTable = 28;    // 32-bit offset of the item table
inline constexpr int kPoints = 32;       // 32-bit offset of the point array
inline constexpr int kText = 36;         // 32-bit offset of the text area
inline constexpr int kGroupCount = 40;   // signed 16-bit number of record groups
inline constexpr int kItemCount = 42;    // signed 16-bit number of items
inline constexpr int kLayer = 44;        // 8-bit layer code of the block
inline constexpr int kHasExtended = 45;  // 8-bit: nonzero when the extended header follows
inline constexpr int kGroupTable = 46;   // signed 16-bit offset of the group table
inline constexpr int kMarker = 48;       // 32-bit, -1 once the cell has been prepared
inline constexpr int kExtended = 52;     // start of the extended header
inline constexpr int kFullHeaderSize = 128;  // both headers

inline int32_t x0(const uint8_t* d) { return rd_i32(d + kX0); }
inline int32_t y0(const uint8_t* d) { return rd_i32(d + kY0); }
inline int32_t x1(const uint8_t* d) { return rd_i32(d + kX1); }
inline int32_t y1(const uint8_t* d) { return rd_i32(d + kY1); }
inline int32_t item_table(const uint8_t* d) { return rd_i32(d + kItemTable); }
inline int32_t points(const uint8_t* d) { return rd_i32(d + kPoints); }
inline int32_t text(const uint8_t* d) { return rd_i32(d + kText); }
inline int16_t group_count(const uint8_t* d) { return rd_i16(d + kGroupCount); }
inline int16_t item_count(const uint8_t* d) { return rd_i16(d + kItemCount); }
inline int layer(const uint8_t* d) { return d[kLayer]; }
inline int16_t group_table(const uint8_t* d) { return rd_i16(d + kGroupTable); }
inline bool has_extended(const uint8_t* d) { return d[kHasExtended] != 0; }
inline const uint8_t* extended(const uint8_t* d) { return d + kExtended; }
inline int32_t marker(const uint8_t* d) { return rd_i32(d + kMarker); }
}  // namespace cell_block

// Extended header, offsets from its own start (block offset 52).
namespace ext_header {
inline constexpr int kFirstTable = 0;    // 32-bit offsets of the tables
inline constexpr int kSecondTable = 4;
inline constexpr int kThirdTable = 8;
inline constexpr int kFourthTable = 12;
inline constexpr int kFurtherTable = 16;
inline constexpr int kValueTable = 20;
inline constexpr int kLastTable = 24;
inline constexpr int kItemCount = 28;    // signed 16-bit: items of the first table
inline constexpr int kCounts = 30;       // 3 x signed 16-bit further counts
inline constexpr int kRoadCount = 36;    // signed 16-bit, layer-5 road network blocks
inline constexpr int kFurtherCount = 38; // signed 16-bit
inline constexpr int kCounts2 = 40;      // 4 x signed 16-bit
inline constexpr int kValues = 48;       // 4 x 32-bit passed to the cell unchanged
inline constexpr int kBytes = 64;        // 4 x 8-bit
inline constexpr int kValues2 = 68;      // 4 x signed 16-bit

inline int32_t table(const uint8_t* e, int field) { return rd_i32(e + field); }
inline int16_t i16_at(const uint8_t* e, int field, int k) { return rd_i16(e + field + 2 * k); }
inline int32_t value(const uint8_t* e, int k) { return rd_i32(e + kValues + 4 * k); }
inline uint8_t byte_value(const uint8_t* e, int k) { return e[kBytes + k]; }

// The same fields read from the block start, as the road-network readers do: the
// network or topology table, the node table (mark area of a network block) and
// the number of links of the first table.
inline constexpr int kSecondTableInBlock = cell_block::kExtended + kSecondTable;
inline int32_t first_table_of(const uint8_t* block) { return rd_i32(block + cell_block::kExtended + kFirstTable); }
inline int32_t second_table_of(const uint8_t* block) { return rd_i32(block + kSecondTableInBlock); }
inline int16_t link_count_of(const uint8_t* block) { return rd_i16(block + cell_block::kExtended + kItemCount); }
}  // namespace ext_header

// Entry of a block's group table: 20 bytes, or 28 for the layers that carry
// 32-bit attributes and an extra value.
namespace group_entry {
inline constexpr int kShortSize = 20;
inline constexpr int kLongSize = 28;
inline constexpr int kWord = 0;      // 32-bit group word
inline constexpr int kType = 4;      // signed 16-bit group type
inline constexpr int kAttrs16 = 6;   // 16-bit display attributes (20-byte entries)
inline constexpr int kCount = 8;     // 32-bit number of records
inline constexpr int kValue = 12;    // 32-bit group value
inline constexpr int kFirst = 16;    // 32-bit offset of the first record
inline constexpr int kAttrs32 = 20;  // 32-bit display attributes (28-byte entries)
inline constexpr int kExtra = 24;    // 32-bit extra value (28-byte entries)

inline constexpr int kRoadRecords = 5;  // group type of road records

inline int16_t type(const uint8_t* e) { return rd_i16(e + kType); }
inline int32_t count(const uint8_t* e) { return rd_i32(e + kCount); }
inline int32_t first_record(const uint8_t* e) { return rd_i32(e + kFirst); }
}  // namespace group_entry

// Record of a layer-47 block (28 bytes): entry number, chain length, next record.
namespace chain_record {
inline constexpr int kSize = 28;
inline constexpr int kEntry = 8;         // signed 16-bit entry number
inline constexpr int kChainLength = 11;  // 8-bit
inline constexpr int kNext = 12;         // 32-bit number (from 1) of the chain's next record

inline int16_t entry(const uint8_t* r) { return rd_i16(r + kEntry); }
inline int chain_length(const uint8_t* r) { return r[kChainLength]; }
inline int32_t next(const uint8_t* r) { return rd_i32(r + kNext); }
}  // namespace chain_record

// Record of a layer-43 block (32 bytes) with its two optional parts.
namespace plus_record {
inline constexpr int kSize = 32;
inline constexpr int kFirstCount = 0;    // signed 16-bit
inline constexpr int kSecondCount = 2;   // signed 16-bit
inline constexpr int kFirstOffset = 16;  // 32-bit, -1 when absent
inline constexpr int kSecondOffset = 20; // 32-bit, -1 when absent
}  // namespace plus_record

// Directory of a sub-layer block (layers 39, 42, 47), right behind the headers.
namespace sublayer_dir {
inline constexpr int kCount = 8;         // 32-bit number of entries
inline constexpr int kTable = 16;        // 32-bit offset of the entry table
inline constexpr int kSize = 20;         // bytes that must lie inside the block
inline constexpr int kEntrySize = 32;    // layers 39 and 42
inline constexpr int kEntrySize47 = 28;  // layer 47

inline int32_t start(const uint8_t* d) {
  return cell_block::has_extended(d) ? cell_block::kFullHeaderSize : cell_block::kHeaderSize;
}
inline int32_t count(const uint8_t* dir) { return rd_i32(dir + kCount); }
inline int32_t table(const uint8_t* dir) { return rd_i32(dir + kTable); }
}  // namespace sublayer_dir
