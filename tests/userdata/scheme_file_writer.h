// Writes route-scheme files and older route-parameter files byte by byte
// from their layouts, for the store's tests (independent of the store's own
// serialisers).
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "userdata/file/ud_header.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace udtest {

struct SchemePointSpec {
  int32_t x, y;
  std::u16string name;
};
struct SchemeSpec {
  uint32_t kind = 1;
  std::u16string name;
  SchemePointSpec start{410000000, 80000000, u"S"}, destination{410100000, 80100000, u"D"};
  std::vector<SchemePointSpec> list1, list2;
  uint32_t cloudId = 0;
  std::string stamp;
};

inline void PutName(uint8_t* at, const std::u16string& s, size_t chars) {
  for (size_t i = 0; i < s.size() && i + 1 < chars; ++i) wr_u16(at + 2 * i, s[i]);
}

inline void PutSchemePoint(uint8_t* at, const SchemePointSpec& p) {
  wr_i32(at, p.x);
  wr_i32(at + 4, p.y);
  PutName(at + 8, p.name, 20);
  wr_u32(at + 52, static_cast<uint32_t>(crc32(0, at, 52)));
}

// "RPRouteSchemeParams.qvd": header 148, deletion list, scheme area, point area.
inline std::vector<uint8_t> SchemeFile(const std::vector<SchemeSpec>& schemes, int16_t capacity,
                                       const std::vector<uint32_t>& deleted = {}, uint32_t versionB = 1) {
  const size_t cap = static_cast<size_t>(capacity);
  size_t points = 0;
  for (const SchemeSpec& s : schemes) points += s.list1.size() + s.list2.size();
  const size_t schemeAt = 148 + cap * 4, pointAt = schemeAt + cap * 292;
  std::vector<uint8_t> f(pointAt + points * 56, 0);
  uint8_t* h = f.data();
  wr_i16(h + 100, static_cast<int16_t>(deleted.size()));
  wr_i16(h + 102, capacity);
  wr_u32(h + 104, 148);
  wr_u32(h + 108, static_cast<uint32_t>(cap * 4));
  for (size_t i = 0; i < deleted.size(); ++i) wr_u32(h + 148 + 4 * i, deleted[i]);
  if (!deleted.empty()) tmq_util_Md5(h + 148, static_cast<int32_t>(deleted.size() * 4), h + 112);
  wr_i16(h + 128, static_cast<int16_t>(schemes.size()));
  wr_i16(h + 130, capacity);
  wr_u32(h + 132, static_cast<uint32_t>(schemeAt));
  wr_u32(h + 136, static_cast<uint32_t>(cap * 292));
  wr_u32(h + 140, static_cast<uint32_t>(pointAt));
  wr_u32(h + 144, static_cast<uint32_t>(points));
  size_t next = 0;
  for (size_t i = 0; i < schemes.size(); ++i) {
    const SchemeSpec& s = schemes[i];
    uint8_t* r = h + schemeAt + i * 292;
    wr_u32(r, s.kind);
    PutName(r + 4, s.name, 64);
    PutSchemePoint(r + 132, s.start);
    PutSchemePoint(r + 188, s.destination);
    wr_u16(r + 260, static_cast<uint16_t>(s.list1.size()));
    wr_u16(r + 262, static_cast<uint16_t>(s.list2.size()));
    const size_t n = s.list1.size() + s.list2.size();
    wr_i32(r + 264, n ? static_cast<int32_t>(next) : -1);
    wr_u32(r + 268, static_cast<uint32_t>(crc32(0, r, 268)));
    wr_u32(r + 272, s.cloudId);
    std::memcpy(r + 276, s.stamp.data(), s.stamp.size() < 15 ? s.stamp.size() : 15);
    for (const auto* list : {&s.list1, &s.list2})
      for (const SchemePointSpec& p : *list) PutSchemePoint(h + pointAt + 56 * next++, p);
  }
  tmq_ud_BuildHeader(h, "Quelvard@ZCloud RS", 148, 1, versionB);
  return f;
}

// An older point of 52 bytes: x, y, name at 8, set word at 48.
inline void PutOldPoint(uint8_t* at, int32_t x, int32_t y, const std::u16string& name, bool set) {
  wr_i32(at, x);
  wr_i32(at + 4, y);
  PutName(at + 8, name, 20);
  wr_i32(at + 48, set ? 1 : 0);
}

// The headed older "RPParams.qvd" of version 2 (620-byte records): record k
// named "Rk", start and destination set unless k is in `unset`.
inline std::vector<uint8_t> OldRpParamsV2(uint32_t records, uint32_t statedRecords, std::vector<uint32_t> unset = {}) {
  const size_t at = 96;
  std::vector<uint8_t> f(at + records * 620, 0);
  for (uint32_t k = 0; k < records; ++k) {
    uint8_t* r = f.data() + at + k * 620;
    PutName(r, u"R" + std::u16string(1, char16_t(u'0' + k % 10)), 40);
    const bool set = std::find(unset.begin(), unset.end(), k) == unset.end();
    PutOldPoint(r + 240, 410000000 + int32_t(k), 80000000, u"start", set);
    PutOldPoint(r + 292, 410200000, 80200000 + int32_t(k), u"destination-with-a-long-name", set);
    // list 2 (room 3): set, unset, set -> three points, the middle one zeroed
    PutOldPoint(r + 80, 1, 2, u"a", true);
    PutOldPoint(r + 80 + 52, 0, 0, u"", false);
    PutOldPoint(r + 80 + 104, 5, 6, u"c", true);
    wr_u32(r + 236, 3);
    // list 1 (room 5): one set point among two
    PutOldPoint(r + 344, 7, 8, u"w", true);
    wr_u32(r + 604, 2);
    wr_u32(r + 608, k == 0 ? 4 : 8);  // 4 is no kind of the current numbering: becomes 1
    wr_u32(r + 612, 11);
    wr_u32(r + 616, 12);
  }
  wr_u32(f.data() + 16, static_cast<uint32_t>(f.size()));
  wr_u32(f.data() + 20, 0x12F0A8Fu);
  std::memcpy(f.data() + 24, "Quelvard RPParams", 17);
  wr_u32(f.data() + 56, 2);
  wr_u32(f.data() + 68, statedRecords);
  wr_u32(f.data() + 72, static_cast<uint32_t>(at));
  if (statedRecords <= records) tmq_util_Md5(f.data() + at, static_cast<int32_t>(statedRecords * 620), f.data() + 80);
  tmq_util_Md5(f.data() + 16, static_cast<int32_t>(f.size() - 16), f.data());
  return f;
}

}  // namespace udtest
