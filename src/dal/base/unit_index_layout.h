// Field layout of the cell-to-unit indexes: the level header of a map file's
// unit index and of the partition index, its grid entries, the cell tables they
// point to, and the partition index's directories (group records, sub-cell unit
// directories). Readers use these names only; a layout change is made here.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

// Level header (256 bytes): a 32-bit count, then up to 7 level entries of 32 bytes.
namespace level_header {
inline constexpr int kCount = 0;        // 32-bit number of level entries
inline constexpr int kEntries = 4;
inline constexpr int kEntrySize = 32;
inline constexpr int kMaxEntries = 7;
// Behind the level entries: the 32-bit stamp of the compiler run that wrote
// the file (0 none), equal in every file of one set.
inline constexpr int kRunStamp = 228;
// Fields of a level entry.
inline constexpr int kLevel = 0;        // 16-bit grid level
inline constexpr int kGridEntries = 4;  // 16-bit number of grid entries in the level's table
inline constexpr int kTableOffset = 8;  // 32-bit file offset of the level's grid-entry table
inline constexpr int kTableSize = 12;   // 32-bit size of that table

inline int32_t count(const uint8_t* h) { return rd_i32(h + kCount); }
inline const uint8_t* entry(const uint8_t* h, int i) { return h + kEntries + i * kEntrySize; }
inline int16_t level(const uint8_t* le) { return rd_i16(le + kLevel); }
inline int16_t grid_entries(const uint8_t* le) { return rd_i16(le + kGridEntries); }
inline int32_t table_offset(const uint8_t* le) { return rd_i32(le + kTableOffset); }
inline int32_t table_size(const uint8_t* le) { return rd_i32(le + kTableSize); }
inline uint32_t run_stamp(const uint8_t* h) { return rd_u32(h + kRunStamp); }
}  // namespace level_header

// Grid entry (36 bytes): a block of cells and where its cell table lies.
namespace grid_entry {
inline constexpr int kSize = 36;
inline constexpr int kKey = 0;         // 32-bit grid key
inline constexpr int kOriginX = 4;     // 32-bit
inline constexpr int kOriginY = 8;     // 32-bit
inline constexpr int kColumns = 20;    // 16-bit
inline constexpr int kRows = 22;       // 16-bit
inline constexpr int kSlots = 24;      // 8-bit: slots per cell (map files), table format (partition index)
inline constexpr int kTableOffset = 28;  // 32-bit file offset of the cell table
inline constexpr int kTableSize = 32;    // 32-bit size of the cell table

inline int32_t key(const uint8_t* p) { return rd_i32(p + kKey); }
inline int32_t origin_x(const uint8_t* p) { return rd_i32(p + kOriginX); }
inline int32_t origin_y(const uint8_t* p) { return rd_i32(p + kOriginY); }
inline int16_t columns(const uint8_t* p) { return rd_i16(p + kColumns); }
inline int16_t rows(const uint8_t* p) { return rd_i16(p + kRows); }
inline uint8_t slots(const uint8_t* p) { return p[kSlots]; }
inline int32_t table_offset(const uint8_t* p) { return rd_i32(p + kTableOffset); }
inline int32_t table_size(const uint8_t* p) { return rd_i32(p + kTableSize); }
}  // namespace grid_entry

// Row of a cell table: a row word and the base offset, then per cell its slots
// of 8 bytes {32-bit size word, 32-bit value}. A sub-level table has the same
// head and 4 x 4 cells.
namespace cell_row {
inline constexpr int kRowWord = 0;   // 32-bit
inline constexpr int kBase = 4;      // 32-bit base offset of the row's units
inline constexpr int kCells = 8;
inline constexpr int kSlotSize = 8;
inline constexpr int kSlotWord = 0;  // 32-bit size word (map files); main directory size (partition index)
inline constexpr int kSlotValue = 4; // 32-bit value (map files); sub-cell directory size (partition index)

inline int32_t row_word(const uint8_t* r) { return rd_i32(r + kRowWord); }
inline int32_t base(const uint8_t* r) { return rd_i32(r + kBase); }
// The slot'th slot of cell `cell` in a row of `slots` slots per cell.
inline const uint8_t* slot(const uint8_t* r, int64_t cell, int slots, int slot) {
  return r + kCells + (cell * slots + slot) * kSlotSize;
}
inline int32_t slot_word(const uint8_t* s) { return rd_i32(s + kSlotWord); }
inline int32_t slot_value(const uint8_t* s) { return rd_i32(s + kSlotValue); }
inline int64_t row_bytes(int64_t columns, int slots) { return kCells + columns * slots * kSlotSize; }
}  // namespace cell_row

// Directory of the partition index: a 16-bit record count, a 32-bit word whose
// upper 31 bits give where the second file's records begin, then group records.
namespace unit_directory {
inline constexpr int kCount = 0;        // 16-bit
inline constexpr int kSecondStart = 4;  // 32-bit, shifted left by one
inline constexpr int kRecords = 8;

inline int16_t count(const uint8_t* d) { return rd_i16(d + kCount); }
inline uint32_t second_start(const uint8_t* d) { return rd_u32(d + kSecondStart) >> 1; }
}  // namespace unit_directory

// Group record: the units of one partition, one after another from its base offset.
namespace group_record {
inline constexpr int kHeadSize = 12;
inline constexpr int kRecordIndex = 0;   // 16-bit index of the partition's record in "NAVIPKG.QVD"
inline constexpr int kEntryCount = 3;    // 8-bit
inline constexpr int kPartition = 4;     // 32-bit partition number
inline constexpr int kBaseOffset = 8;    // 32-bit base offset in the partition file
inline constexpr int kEntries = 12;

inline uint16_t record_index(const uint8_t* r) { return rd_u16(r + kRecordIndex); }
inline int entry_count(const uint8_t* r) { return r[kEntryCount]; }
inline int32_t partition(const uint8_t* r) { return rd_i32(r + kPartition); }
inline int32_t base_offset(const uint8_t* r) { return rd_i32(r + kBaseOffset); }
inline const uint8_t* entries(const uint8_t* r) { return r + kEntries; }
inline int64_t size(int entries) { return kHeadSize + int64_t{8} * entries; }
}  // namespace group_record

// Unit entry of a group record or a sub-cell record (8 bytes): a word with the
// layer code in bits 0 to 7 and the stored size in bits 8 to 31, then the unpacked size.
namespace unit_entry {
inline constexpr int kSize = 8;
inline constexpr int kLayerAndStored = 0;  // 32-bit
inline constexpr int kUnpacked = 4;        // 32-bit

inline const uint8_t* at(const uint8_t* entries, int i) { return entries + i * kSize; }
inline int layer(const uint8_t* e) { return static_cast<int>(rd_u32(e + kLayerAndStored) & 0xFF); }
inline int32_t stored(const uint8_t* e) { return static_cast<int32_t>(rd_u32(e + kLayerAndStored) >> 8); }
inline int32_t unpacked(const uint8_t* e) { return rd_i32(e + kUnpacked); }
}  // namespace unit_entry

// Sub-cell unit directory: 4 x 4 records of 136 bytes, row by row.
namespace subcell_record {
inline constexpr int kSize = 136;
inline constexpr int kCount = 0;    // 32-bit entry count, at most 16
inline constexpr int kOffset = 4;   // 32-bit offset relative to the directory's base offset
inline constexpr int kEntries = 8;
inline constexpr int kMaxEntries = 16;

inline int32_t count(const uint8_t* s) { return rd_i32(s + kCount); }
inline int32_t offset(const uint8_t* s) { return rd_i32(s + kOffset); }
inline const uint8_t* entries(const uint8_t* s) { return s + kEntries; }
}  // namespace subcell_record
