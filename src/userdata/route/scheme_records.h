// The records of the route-scheme store: the caller's scheme, the stored
// 292-byte record and the 56-byte point, with their serialisers.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kSchemeNameChars = 64;
inline constexpr int kSchemePointNameChars = 20;

// A point of a scheme: map position, name and district code; crc is that of
// the point's first 52 stored bytes.
struct TmqSchemePoint {
  int32_t x = 0;
  int32_t y = 0;
  char16_t name[kSchemePointNameChars] = {};
  int32_t district = 0;
  uint32_t crc = 0;
};

// Flag word of a scheme.
inline constexpr uint32_t kSchemeKindMask = 0xFF;  // route-scheme bits 1, 2, 8, 16 or 32
inline constexpr uint32_t kSchemeChanged = 0x100;  // changed since the last export

// A scheme as callers hand it in and receive it. On Get the list counts give
// the room of the caller's lists on entry and the points copied on return.
struct TmqRouteScheme {
  uint32_t flags = 0;
  char16_t name[kSchemeNameChars] = {};
  TmqSchemePoint start, destination;
  uint32_t value1 = 0, value2 = 0;
  TmqSchemePoint* list1 = nullptr;
  TmqSchemePoint* list2 = nullptr;
  uint16_t count1 = 0, count2 = 0;
  uint32_t cloudId = 0;
};

// A stored scheme (the file's record without its pointer words).
struct TmqSchemeRecord {
  uint32_t flags = 0;
  char16_t name[kSchemeNameChars] = {};
  TmqSchemePoint start, destination;
  uint32_t value1 = 0, value2 = 0;
  uint16_t count1 = 0, count2 = 0;
  int32_t firstPoint = -1;  // index of the first point in the point area; -1 none
  uint32_t crc = 0;         // of the stored bytes 0 .. 267
  uint32_t cloudId = 0;
  uint8_t stamp[16] = {};  // "YYYYMMDDhhmmss" of the last change
};

// Stored sizes and the record's fields by offset.
inline constexpr size_t kSchemeRecordSize = 292;
inline constexpr size_t kSchemePointSize = 56;
namespace scheme_field {
inline constexpr size_t kFlags = 0;
inline constexpr size_t kName = 4;
inline constexpr size_t kStart = 132;
inline constexpr size_t kDestination = 188;
inline constexpr size_t kValue1 = 244;
inline constexpr size_t kValue2 = 248;
inline constexpr size_t kList1 = 252;  // pointer words: written 0, meaningless in the file
inline constexpr size_t kList2 = 256;
inline constexpr size_t kCount1 = 260;
inline constexpr size_t kCount2 = 262;
inline constexpr size_t kFirstPoint = 264;
inline constexpr size_t kCrc = 268;
inline constexpr size_t kCloudId = 272;
inline constexpr size_t kStamp = 276;
inline constexpr size_t kCrcCovered = 268;
// Point.
inline constexpr size_t kPointX = 0;
inline constexpr size_t kPointY = 4;
inline constexpr size_t kPointName = 8;
inline constexpr size_t kPointDistrict = 48;
inline constexpr size_t kPointCrc = 52;
inline constexpr size_t kPointCrcCovered = 52;
}  // namespace scheme_field

// Writes a record (its CRC computed and stored) / a point (likewise).
void tmq_ud_rs_EncodeRecord(TmqSchemeRecord* record, uint8_t out[kSchemeRecordSize]);
void tmq_ud_rs_EncodePoint(TmqSchemePoint* point, uint8_t out[kSchemePointSize]);
// Reads a record / a point; false when its stored CRC does not match.
bool tmq_ud_rs_DecodeRecord(const uint8_t in[kSchemeRecordSize], TmqSchemeRecord* record);
bool tmq_ud_rs_DecodePoint(const uint8_t in[kSchemePointSize], TmqSchemePoint* point);
// Kind bytes of the older numbering (version 1/0 files): 2 -> 8, 4 -> 16, 8 -> 2, 16 -> 32.
uint32_t tmq_ud_rs_ConvertOldKind(uint32_t kind);
// Total points of a record.
inline int32_t tmq_ud_rs_PointCount(const TmqSchemeRecord& r) { return int32_t{r.count1} + r.count2; }

#include <vector>

// A scheme as the store holds it: the record and its two point lists.
struct TmqSchemeEntry {
  TmqSchemeRecord record;
  std::vector<TmqSchemePoint> list1, list2;
};
