// Field layout of the rows and keys of the engine's own tables: the 8-byte
// {cell, code} key of the unit tables (update overlays, partition tables, the
// download table and its kin), the district-range tables' rows and unit keys,
// and the key-value table's rows. Readers and writers use these names only.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

// Key of a unit row: {32-bit cell id, 32-bit layer or packed code}.
namespace unit_row_key {
inline constexpr int kSize = 8;
inline constexpr int kCell = 0;
inline constexpr int kCode = 4;

inline void make(uint8_t* key, int32_t cell, int32_t code) {
  wr_i32(key + kCell, cell);
  wr_i32(key + kCode, code);
}
inline int32_t cell(const uint8_t* key) { return rd_i32(key + kCell); }
inline int32_t code(const uint8_t* key) { return rd_i32(key + kCode); }
}  // namespace unit_row_key

// Row of "NVRANGE": {32-bit district id (key), 32-bit order}; row of "NVCELL":
// {32-bit cell id, 32-bit order} (the 8-byte key).
namespace district_row {
inline constexpr int kId = 0;
inline constexpr int kOrder = 4;

inline int32_t id(const uint8_t* r) { return rd_i32(r + kId); }
inline int32_t order(const uint8_t* r) { return rd_i32(r + kOrder); }
}  // namespace district_row

// Key of a district unit table row: {32-bit cell id, 16-bit order, 8-bit table
// code 61..65, 8-bit layer}.
namespace district_unit_key {
inline constexpr int kCell = 0;
inline constexpr int kOrder = 4;
inline constexpr int kTable = 6;
inline constexpr int kLayer = 7;
}  // namespace district_unit_key

// Row of the key-value table: a 20-byte key of five words, then two value words.
namespace kv_row {
inline constexpr int kKeyWords = 5;
inline constexpr int kKeySize = 20;
inline constexpr int kValue = 20;
inline constexpr int kValueSize = 8;

inline int32_t key_word(const uint8_t* r, int i) { return rd_i32(r + 4 * i); }
inline int32_t value_word(const uint8_t* r, int i) { return rd_i32(r + kValue + 4 * i); }
}  // namespace kv_row
