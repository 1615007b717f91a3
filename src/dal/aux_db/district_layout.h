// Field layout of the district file: its header, district records, code
// index entries, box entries and outline polygons. One namespace per record
// kind with the byte offset of each field and an inline reader per field; the
// readers take a pointer to a whole record the caller has read or checked.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

// File header (kTmqDistrictHeaderSize bytes).
namespace district_hdr {
inline constexpr int kRecordTable = 4;   // int32 offset
inline constexpr int kRecordCount = 8;   // int16
inline constexpr int kRecordSize = 10;   // int16, 124
inline constexpr int kIndexOffset = 12;  // int32
inline constexpr int kIndexSize = 16;    // int32 bytes
inline constexpr int kBoxOffset = 44;    // int32
inline constexpr int kBoxSize = 48;      // int32 bytes
}  // namespace district_hdr

// District record (kTmqDistrictRecordSize bytes).
namespace district_rec {
inline constexpr int kCode = 0;    // int32
inline constexpr int kParent = 4;  // int32
inline constexpr int kName = 8;    // 32 UTF-16 units
inline constexpr int kNameUnits = 32;
inline constexpr int kLevel = 72;           // uint8
inline constexpr int kOutsideFlag = 73;     // uint8, the search text lies outside the record
inline constexpr int kChildCount = 74;      // int16
inline constexpr int kInlineText = 78;      // uint16 offset of the inline search text from the name
inline constexpr int kRefX = 80;            // int32
inline constexpr int kRefY = 84;            // int32
inline constexpr int kOutsideText = 88;     // int32 file offset of the outside search text
inline constexpr int kOutsideLength = 92;   // int32 bytes; the display text follows it
inline constexpr int kFirstChild = 106;     // uint16 index of the first child record
inline constexpr int kExclude1 = 116;       // uint16
inline constexpr int kExclude2 = 118;       // uint16
inline constexpr int kDisplayLength = 122;  // uint8 bytes of the display text, 0: the name

inline int32_t code(const uint8_t* r) { return rd_i32(r + kCode); }
inline int32_t parent(const uint8_t* r) { return rd_i32(r + kParent); }
inline char16_t name_unit(const uint8_t* r, int i) { return static_cast<char16_t>(rd_u16(r + kName + 2 * i)); }
inline uint8_t level(const uint8_t* r) { return r[kLevel]; }
inline bool outside_text(const uint8_t* r) { return r[kOutsideFlag] != 0; }
inline int16_t child_count(const uint8_t* r) { return rd_i16(r + kChildCount); }
inline uint16_t inline_text(const uint8_t* r) { return rd_u16(r + kInlineText); }
inline int32_t ref_x(const uint8_t* r) { return rd_i32(r + kRefX); }
inline int32_t ref_y(const uint8_t* r) { return rd_i32(r + kRefY); }
inline int32_t outside_offset(const uint8_t* r) { return rd_i32(r + kOutsideText); }
inline int32_t outside_length(const uint8_t* r) { return rd_i32(r + kOutsideLength); }
inline uint16_t first_child(const uint8_t* r) { return rd_u16(r + kFirstChild); }
inline uint16_t exclude1(const uint8_t* r) { return rd_u16(r + kExclude1); }
inline uint16_t exclude2(const uint8_t* r) { return rd_u16(r + kExclude2); }
inline uint8_t display_length(const uint8_t* r) { return r[kDisplayLength]; }
}  // namespace district_rec

// Code index entry: {code, record index}, sorted by code.
namespace district_index {
inline constexpr int kSize = 8;
inline constexpr int kCode = 0;
inline constexpr int kRecord = 4;
}  // namespace district_index

// Box entry (kTmqDistrictBoxSize bytes): code, box, polygon offset and size.
namespace district_box {
inline constexpr int kCode = 0;
inline constexpr int kMinX = 4;
inline constexpr int kMinY = 8;
inline constexpr int kMaxX = 12;
inline constexpr int kMaxY = 16;
inline constexpr int kPolygon = 20;      // int32 file offset
inline constexpr int kPolygonSize = 24;  // int32 bytes
}  // namespace district_box

// Outline polygon: a 40-byte head with the ring count and the point count of
// each ring, then the points of all rings (int32 x, int32 y each).
namespace district_outline {
inline constexpr int kRingCount = 2;   // int16
inline constexpr int kRingPoints = 8;  // int16 per ring
inline constexpr int kPoints = 40;
inline constexpr int kPointSize = 8;
inline constexpr int kPointX = 0;  // int32 of a point
inline constexpr int kPointY = 4;  // int32 of a point
}  // namespace district_outline
