// Field layout of the map-part file's header: a count, up to 32 part records and
// the data set's name text; each part's items (8 bytes each) follow the header.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

namespace part_file {
inline constexpr int kCount = 36;         // 32-bit number of parts
inline constexpr int kRecords = 40;       // part records
inline constexpr int kRecordSize = 28;
inline constexpr int kName = 936;         // name text, up to 256 bytes, maybe without its terminator
inline constexpr int kNameSize = 256;
inline constexpr int kItemSize = 8;
// Fields of a part record.
inline constexpr int kId = 0;             // 32-bit part id
inline constexpr int kFirstItem = 20;     // 32-bit index of its first item behind the header
inline constexpr int kItemCount = 24;     // 32-bit number of its items

inline int32_t count(const uint8_t* h) { return rd_i32(h + kCount); }
inline const uint8_t* record(const uint8_t* h, int i) { return h + kRecords + i * kRecordSize; }
inline int32_t id(const uint8_t* r) { return rd_i32(r + kId); }
inline int32_t first_item(const uint8_t* r) { return rd_i32(r + kFirstItem); }
inline int32_t item_count(const uint8_t* r) { return rd_i32(r + kItemCount); }
}  // namespace part_file
