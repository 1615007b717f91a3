// Field layout of a road-event cell (request kind 28) and of the data a
// road-event record points to: one namespace per record kind with the byte
// offset of each field and an inline reader per field. The readers take a
// pointer to a whole record the caller has checked against its block.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

// Road-event record, 32 bytes.
namespace tr_rec {
inline constexpr int kSize = 32;
// The route planner reads the same record as a truck record: its three
// counts (items, special entries, condition groups) are the data's p, q and
// m, and the 16-bit limits 1 to 4 are the bytes of value and values 0-1.
inline constexpr int kLink = 0;          // int16 link number
inline constexpr int kEntryCount = 4;    // uint8 16-byte entries in the data
inline constexpr int kEntry32Count = 5;  // uint8 32-byte entries behind them
inline constexpr int kItemCount = 6;     // uint8 32-byte items behind those
inline constexpr int kValue = 8;         // int32
inline constexpr int kValues = 12;       // 4 x int16
inline constexpr int kData = 24;         // int32 offset of the data from the block start
inline constexpr int kDataSize = 28;     // int16 data size in bytes (also the text length)
inline constexpr int kLastWord = 30;     // int16

inline int16_t link(const uint8_t* r) { return rd_i16(r + kLink); }
inline uint8_t entry_count(const uint8_t* r) { return r[kEntryCount]; }
inline uint8_t entry32_count(const uint8_t* r) { return r[kEntry32Count]; }
inline uint8_t item_count(const uint8_t* r) { return r[kItemCount]; }
inline int32_t value(const uint8_t* r) { return rd_i32(r + kValue); }
inline int16_t values(const uint8_t* r, int k) { return rd_i16(r + kValues + 2 * k); }
inline int32_t data(const uint8_t* r) { return rd_i32(r + kData); }
inline int16_t data_size(const uint8_t* r) { return rd_i16(r + kDataSize); }
inline int16_t last_word(const uint8_t* r) { return rd_i16(r + kLastWord); }
}  // namespace tr_rec

// The data of a road-event record: a 32-byte head, then 16-byte entries,
// 32-byte entries and 32-byte items.
namespace tr_data {
inline constexpr int kValueA = 0;  // int16
inline constexpr int kSize = 2;    // int16 the data's own size
inline constexpr int kValueB = 8;  // int32
inline constexpr int kEntries = 32;
inline constexpr int kEntrySize = 16;
inline constexpr int kEntry32Size = 32;

inline int16_t value_a(const uint8_t* d) { return rd_i16(d + kValueA); }
inline int16_t size(const uint8_t* d) { return rd_i16(d + kSize); }
inline int32_t value_b(const uint8_t* d) { return rd_i32(d + kValueB); }
}  // namespace tr_data

// Item of a road-event record's data, 32 bytes; its units are 16 bytes each.
namespace tr_item {
inline constexpr int kSize = 32;
inline constexpr int kValueC = 0;      // int32
inline constexpr int kValueD = 8;      // int16
inline constexpr int kUnitCount = 10;  // int16
inline constexpr int kUnits = 12;      // int32 offset of the units from the start of the data
inline constexpr int kValueE = 16;     // int32
inline constexpr int kType = 28;       // int8
inline constexpr int kUnitSize = 16;

inline int32_t value_c(const uint8_t* it) { return rd_i32(it + kValueC); }
inline int16_t value_d(const uint8_t* it) { return rd_i16(it + kValueD); }
inline int16_t unit_count(const uint8_t* it) { return rd_i16(it + kUnitCount); }
inline int32_t units(const uint8_t* it) { return rd_i32(it + kUnits); }
inline int32_t value_e(const uint8_t* it) { return rd_i32(it + kValueE); }
inline int8_t type(const uint8_t* it) { return static_cast<int8_t>(it[kType]); }
}  // namespace tr_item

// Key of a road-event table row: {cell id, layer}; the row {0, -1} holds the
// data version the table was built for.
namespace trex_key {
inline constexpr int kCell = 0;
inline constexpr int kLayer = 4;
inline constexpr int kSize = 8;
}  // namespace trex_key
