// Field layout of the table store's records beyond the header page fields:
// column descriptors in the header, the free-space pages of the ".CDT" file,
// the reference a blob column keeps in its row, and the node page's type byte.
// Readers and writers use these names only; a layout change is made here.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

namespace cdt {

// Header page: a spare word the creator's parameters carry.
inline constexpr int kSpare1 = 8;

// Column descriptor (32 bytes each, from the header's column table).
namespace column_field {
inline constexpr int kSize = 32;
inline constexpr int kType = 0;    // 8-bit column type
inline constexpr int kWidth = 2;   // 16-bit width in the row
inline constexpr int kOffset = 8;  // 16-bit offset in the row
inline constexpr int kName = 12;   // column name, up to 20 bytes
inline constexpr int kNameSize = 20;

inline int type(const uint8_t* d) { return d[kType]; }
inline int16_t width(const uint8_t* d) { return rd_i16(d + kWidth); }
inline int16_t offset(const uint8_t* d) { return rd_i16(d + kOffset); }
}  // namespace column_field

// Free-space page of the ".CDT" file: a head of four words, then extents
// {32-bit offset, 32-bit length}.
namespace free_page {
inline constexpr int kCount = 0;     // 32-bit extents in use
inline constexpr int kCapacity = 4;  // 32-bit extents that fit
inline constexpr int kHighest = 8;   // 32-bit highest extent offset listed
inline constexpr int kNext = 12;     // 32-bit offset of the next page, -1 none
inline constexpr int kExtents = 16;
inline constexpr int kExtentSize = 8;
inline constexpr int kExtentOffset = 0;
inline constexpr int kExtentLength = 4;

inline int32_t count(const uint8_t* p) { return rd_i32(p + kCount); }
inline int32_t capacity(const uint8_t* p) { return rd_i32(p + kCapacity); }
inline int32_t highest(const uint8_t* p) { return rd_i32(p + kHighest); }
inline int32_t next(const uint8_t* p) { return rd_i32(p + kNext); }
inline uint8_t* extent(uint8_t* p, int64_t i) { return p + kExtents + i * kExtentSize; }
inline const uint8_t* extent(const uint8_t* p, int64_t i) { return p + kExtents + i * kExtentSize; }
inline int32_t capacity_for(int32_t page_size) { return (page_size - kExtents) / kExtentSize; }
}  // namespace free_page

// A blob column's cell in its row: where the bytes lie in the ".CDT" file.
namespace blob_ref {
inline constexpr int kOffset = 0;  // 32-bit
inline constexpr int kLength = 4;  // 32-bit
}  // namespace blob_ref

// Node page of the index: its first byte marks it in use.
inline constexpr int kNodeInUse = 0;

}  // namespace cdt
