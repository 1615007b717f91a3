// The records exchanged with the traffic-information provider: its route
// items (96 bytes) and traffic segments (328 bytes), little-endian, and the
// segment block its data callback hands over. Everything here is outside
// input and is read through the bounds-checked byte reader.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kTrafficItemBytes = 96;
inline constexpr int kTrafficSegmentBytes = 328;
inline constexpr int kTrafficTextBytes = 64;
inline constexpr int kTrafficTextDBytes = 104;
inline constexpr int kTrafficProviderTextBytes = 128;
// A segment not on the route.
inline constexpr int32_t kTrafficOffRoute = INT32_MAX;
// The most segments one data callback may hand over.
inline constexpr int32_t kTrafficMaxSegments = 4096;

// Field offsets of a route item.
namespace traffic_item {
inline constexpr size_t kId = 0;
inline constexpr size_t kFlagByte = 16;
inline constexpr size_t kIcon = 17;
inline constexpr size_t kRouteFlag = 22;
inline constexpr size_t kIconVariant = 23;
inline constexpr size_t kX = 24;
inline constexpr size_t kY = 28;
inline constexpr size_t kLength = 48;
inline constexpr size_t kStart = 52;
inline constexpr size_t kKind = 56;
}  // namespace traffic_item

// Field offsets of a traffic segment.
namespace traffic_segment {
inline constexpr size_t kKey = 0;
inline constexpr size_t kForm = 4;
inline constexpr size_t kLevelWord = 8;
inline constexpr size_t kTextA = 28;
inline constexpr size_t kTextB = 92;
inline constexpr size_t kTextC = 156;
inline constexpr size_t kTextD = 220;
inline constexpr size_t kRouteDistance = 324;
}  // namespace traffic_segment

struct TmqTrafficItem {
  uint32_t id = 0;
  uint8_t flagByte = 0;  // 1: merged with an overlapping segment
  uint8_t icon = 0;
  uint8_t routeFlag = 0;  // clear: not merged into the route table
  uint8_t iconVariant = 0;
  int32_t x = 0, y = 0;
  int32_t length = 0;  // metres
  int32_t start = 0;   // metres along the route
  uint32_t kind = 0;   // announcement kind
};

struct TmqTrafficSegment {
  uint32_t key = 0;        // index of the segment's link in the callback's link list
  uint32_t form = 0;       // description form
  uint32_t levelWord = 0;  // bits 0-3 level, 4-6 severity, 7-9 kind, 18-30 length
  // GBK texts, always terminated; empty when absent.
  char textA[kTrafficTextBytes + 1] = {};
  char textB[kTrafficTextBytes + 1] = {};
  char textC[kTrafficTextBytes + 1] = {};
  char textD[kTrafficTextDBytes + 1] = {};
  int32_t routeDistance = kTrafficOffRoute;
};

inline int tmq_traffic_SegLevel(const TmqTrafficSegment& s) { return static_cast<int>(s.levelWord & 0xF); }
inline int tmq_traffic_SegSeverity(const TmqTrafficSegment& s) { return static_cast<int>((s.levelWord >> 4) & 7); }
inline uint32_t tmq_traffic_SegKind(const TmqTrafficSegment& s) { return (s.levelWord >> 7) & 7; }
inline constexpr int kSegLengthShift = 18;
inline constexpr int32_t kSegLengthMask = 0x1FFF;
inline int32_t tmq_traffic_SegLength(const TmqTrafficSegment& s) {
  return static_cast<int32_t>((s.levelWord >> kSegLengthShift) & kSegLengthMask);
}

// A road event the provider tells a vehicle without a route: its id, its
// distance from the vehicle, its kind (0 a notice, else an event ahead) and
// its UTF-16 text, read up to the record's end.
inline constexpr int kTrafficRoadEventBytes = 332;
inline constexpr int kTrafficRoadEventChars = 64;
namespace traffic_road_event_record {
inline constexpr size_t kId = 0;
inline constexpr size_t kDistance = 32;
inline constexpr size_t kKind = 36;
inline constexpr size_t kText = 204;
}  // namespace traffic_road_event_record
struct TmqTrafficRoadEvent {
  uint32_t id = 0;
  int32_t distance = 0;  // metres
  uint32_t kind = 0;
  char16_t text[kTrafficRoadEventChars + 1] = {};  // always terminated
};
bool tmq_traffic_ReadRoadEvent(const uint8_t* bytes, size_t size, TmqTrafficRoadEvent* out);

// Decode one record of exactly its size; false when the block is short or null.
bool tmq_traffic_ReadItem(const uint8_t* bytes, size_t size, TmqTrafficItem* out);
bool tmq_traffic_ReadSegment(const uint8_t* bytes, size_t size, TmqTrafficSegment* out);

// One link of the followed route, for locating segments on it.
struct TmqTrafficRouteLink {
  uint32_t cellId;
  int16_t linkIndex;
  int32_t length;  // metres
};

// Locates the provider's segments on the route and orders them by route
// distance. `segments` holds `count` records of kTrafficSegmentBytes;
// `links` holds `linkCount` pairs {cell id, link index}, and each segment's
// key is the index of its pair. Every segment's route distance is set: the
// distance from the route start to the first route link that is its link
// (a segment of no length takes that link's length), kTrafficOffRoute when
// its key names no pair or its link is not on the route. Returns 0, or 22
// when a count is negative or too large or a block is missing (nothing is
// then written).
int tmq_traffic_LocateSegments(uint8_t* segments, int32_t count, const int32_t* links, int32_t linkCount,
                               const TmqTrafficRouteLink* route, int32_t routeLinks);
