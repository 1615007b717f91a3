/*
 * Decodes fixed-size provider records into structs and places traffic segments on the followed
 * route. The readers check the block size first and fill a local record, so a false return leaves
 * the caller's record as it was. The locating step works in place on the raw block instead: it
 * writes each record's route distance, fills in a length where none is stated, and then reorders
 * the records. Segments decoded after it therefore carry the located distance.
 */
#include "guide/traffic/traffic_records.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/byte_io.h"

namespace {

// A GBK text field of `width` bytes: copied up to its first zero, always
// terminated in `out` (width + 1 bytes).
bool read_text(ByteReader& r, size_t offset, size_t width, char* out) {
  if (!r.seek(offset)) return false;
  // The raw copy lets strnlen stop at the field's width: a field filled to its last byte has no
  // zero of its own, and the terminator then goes to out[width].
  std::vector<char> raw(width);
  if (!r.bytes(raw.data(), width)) return false;
  const size_t n = strnlen(raw.data(), width);
  std::memcpy(out, raw.data(), n);
  out[n] = '\0';
  return true;
}

}  // namespace

bool tmq_traffic_ReadRoadEvent(const uint8_t* bytes, size_t size, TmqTrafficRoadEvent* out) {
  if (bytes == nullptr || out == nullptr || size < static_cast<size_t>(kTrafficRoadEventBytes)) return false;
  const ByteSpan b(bytes, kTrafficRoadEventBytes);
  namespace f = traffic_road_event_record;
  TmqTrafficRoadEvent e;
  e.id = b.u32(f::kId);
  e.distance = b.i32(f::kDistance);
  e.kind = b.u32(f::kKind);
  // At most 64 units are read, ending exactly at byte 332 (204 + 2 * 64). The text array starts
  // zeroed and has one more place, so it stays terminated even when no zero is found.
  for (int k = 0; k < kTrafficRoadEventChars; ++k) {
    const char16_t c = static_cast<char16_t>(b.u16(f::kText + 2 * static_cast<size_t>(k)));
    if (c == u'\0') break;
    e.text[k] = c;
  }
  *out = e;
  return true;
}

bool tmq_traffic_ReadItem(const uint8_t* bytes, size_t size, TmqTrafficItem* out) {
  if (bytes == nullptr || out == nullptr || size < static_cast<size_t>(kTrafficItemBytes)) return false;
  ByteReader r(ByteSpan(bytes, kTrafficItemBytes));
  TmqTrafficItem item;
  // A seek is needed just where fields are not adjacent: the icon follows the flag byte, and x and
  // y follow the icon variant at 24 and 28.
  r.seek(traffic_item::kId);
  item.id = r.u32();
  r.seek(traffic_item::kFlagByte);
  item.flagByte = r.u8();
  item.icon = r.u8();
  r.seek(traffic_item::kRouteFlag);
  item.routeFlag = r.u8();
  item.iconVariant = r.u8();
  item.x = r.i32();
  item.y = r.i32();
  r.seek(traffic_item::kLength);
  item.length = r.i32();
  item.start = r.i32();
  item.kind = r.u32();
  if (!r.ok()) return false;
  *out = item;
  return true;
}

bool tmq_traffic_ReadSegment(const uint8_t* bytes, size_t size, TmqTrafficSegment* out) {
  if (bytes == nullptr || out == nullptr || size < static_cast<size_t>(kTrafficSegmentBytes)) return false;
  ByteReader r(ByteSpan(bytes, kTrafficSegmentBytes));
  TmqTrafficSegment s;
  s.key = r.u32();
  s.form = r.u32();
  s.levelWord = r.u32();
  if (!read_text(r, traffic_segment::kTextA, kTrafficTextBytes, s.textA) ||
      !read_text(r, traffic_segment::kTextB, kTrafficTextBytes, s.textB) ||
      !read_text(r, traffic_segment::kTextC, kTrafficTextBytes, s.textC) ||
      !read_text(r, traffic_segment::kTextD, kTrafficTextDBytes, s.textD))
    return false;
  r.seek(traffic_segment::kRouteDistance);
  s.routeDistance = r.i32();
  if (!r.ok()) return false;
  *out = s;
  return true;
}

int tmq_traffic_LocateSegments(uint8_t* segments, int32_t count, const int32_t* links, int32_t linkCount,
                               const TmqTrafficRouteLink* route, int32_t routeLinks) {
  // The checks come before the first write, so a refused call leaves the block unchanged.
  if (count < 0 || count > kTrafficMaxSegments || linkCount < 0 || routeLinks < 0) return 22;
  if ((count > 0 && segments == nullptr) || (linkCount > 0 && links == nullptr) || (routeLinks > 0 && route == nullptr))
    return 22;
  const size_t record = kTrafficSegmentBytes;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* seg = segments + static_cast<size_t>(i) * record;
    const uint32_t key = rd_u32(seg + traffic_segment::kKey);
    int32_t distance = kTrafficOffRoute;
    // The key comes from the provider and indexes the link list, so it is tested first. linkCount
    // is known not to be negative here, which makes the unsigned comparison sound.
    if (key < static_cast<uint32_t>(linkCount)) {
      const uint32_t cell = static_cast<uint32_t>(links[2 * key]);
      const int32_t link = links[2 * key + 1];
      int64_t along = 0;
      for (int32_t k = 0; k < routeLinks; ++k) {
        if (route[k].cellId == cell && route[k].linkIndex == link) {
          // The sum is kept in 64 bits and capped one below kTrafficOffRoute, so a segment on the
          // route can't be taken for one off it. With route links of 100, 250 and 80 m, a segment
          // on the third lies at 350.
          distance = static_cast<int32_t>(std::min<int64_t>(along, kTrafficOffRoute - 1));
          // A segment that states no length covers its link.
          const uint32_t word = rd_u32(seg + traffic_segment::kLevelWord);
          // The length field is known to be zero, so the new value can simply be or-ed in. It has
          // 13 bits: a link of 9000 m is stored as 8191.
          if (((word >> kSegLengthShift) & kSegLengthMask) == 0)
            wr_u32(seg + traffic_segment::kLevelWord,
                   word | static_cast<uint32_t>(std::clamp<int32_t>(route[k].length, 0, kSegLengthMask))
                              << kSegLengthShift);
          break;
        }
        // A negative link length counts as zero, which keeps the distance from running backwards.
        along += std::max(route[k].length, 0);
      }
    }
    wr_i32(seg + traffic_segment::kRouteDistance, distance);
  }
  // Order by route distance (stable, so that equal distances keep the
  // provider's order), exchanging whole records.
  std::vector<int32_t> order(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  auto dist = [&](int32_t i) {
    return rd_i32(segments + static_cast<size_t>(i) * record + traffic_segment::kRouteDistance);
  };
  // Segments off the route carry the largest distance and so end up last.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return dist(a) < dist(b); });
  if (count > 0) {
    // Records are gathered in a second block, since copying in place would overwrite ones still to
    // be moved. With no segments the pointer may be null, hence the guard.
    std::vector<uint8_t> sorted(static_cast<size_t>(count) * record);
    for (int32_t i = 0; i < count; ++i)
      std::memcpy(sorted.data() + static_cast<size_t>(i) * record,
                  segments + static_cast<size_t>(order[static_cast<size_t>(i)]) * record, record);
    std::memcpy(segments, sorted.data(), sorted.size());
  }
  return 0;
}
