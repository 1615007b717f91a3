// Writer of district files for tests, from the format description alone
// (standard library only), so that the data engine's reader and this writer
// check each other.
//
// Header (52 bytes): +4 record table offset, +8 int16 record count, +10 int16
// record size 124, +12 code index offset, +16 its size in bytes, +44 box table
// offset, +48 its size in bytes.
// Record (124 bytes): +0 code, +4 parent code, +8 UTF-16 name (64 bytes,
// terminated), +72 level, +73 search text kept outside, +74 int16 child count,
// +78 offset of the inline search text from the name field, +80/+84 reference
// point, +88 outside search text offset, +92 its length (the display text
// follows it), +106 first child index, +116/+118 exclusion marks 1 and 2, +122
// display text length in bytes.
// Code index: {code, record index} sorted by code. Box table: 28-byte entries
// {code, min x, min y, max x, max y, outline offset, outline size}. Outline:
// +2 int16 ring count, +8 sixteen int16 point counts, +40 the points (int32 x, y).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace distfix {

// Field places of the file, for the writer and for tests that damage a file.
namespace header {
inline constexpr size_t kSize = 52;
inline constexpr size_t kRecords = 4, kRecordCount = 8, kRecordSize = 10, kIndex = 12, kIndexSize = 16;
inline constexpr size_t kBoxes = 44, kBoxesSize = 48;
}  // namespace header
namespace record {
inline constexpr size_t kSize = 124;
inline constexpr size_t kCode = 0, kParent = 4, kName = 8, kNameBytes = 64, kLevel = 72, kOutside = 73;
inline constexpr size_t kChildren = 74, kInlineText = 78, kRefX = 80, kRefY = 84, kOutsideText = 88;
inline constexpr size_t kOutsideLength = 92, kFirstChild = 106, kMark1 = 116, kMark2 = 118, kDisplayLength = 122;
}  // namespace record
namespace index_entry {
inline constexpr size_t kSize = 8;
inline constexpr size_t kCode = 0, kRecord = 4;
}  // namespace index_entry
namespace box {
inline constexpr size_t kSize = 28;
inline constexpr size_t kCode = 0, kMinX = 4, kMinY = 8, kMaxX = 12, kMaxY = 16, kOutline = 20, kOutlineSize = 24;
}  // namespace box
namespace outline {
inline constexpr size_t kRings = 2, kRingPoints = 8, kPoints = 40, kPointSize = 8;
}  // namespace outline

using Ring = std::vector<std::pair<int32_t, int32_t>>;
// Ring 0 outer boundary, further rings holes.
using Outline = std::vector<Ring>;

struct District {
  int32_t code = 0;
  int32_t parent = 0;
  std::u16string name;
  uint8_t level = 0;
  int32_t ref_x = 0, ref_y = 0;
  std::string search;          // search text (tab-separated initials, pinyin...)
  bool outside_search = false;  // kept outside the record even when it would fit inline
  std::u16string display;      // display text (kept after the outside search text)
  uint16_t mark1 = 0, mark2 = 0;
  std::vector<Outline> outlines;  // one box table entry each
};

// Map units (1/3,600,000 degree) of a longitude and latitude.
std::pair<int32_t, int32_t> at(double lon, double lat);

// Records in the given order; child counts and first-child indexes come from the
// parent codes (children of one parent must be consecutive). Box entries follow
// the districts' order, outline by outline, unless box_order lists record indexes.
std::vector<uint8_t> write_district_file(const std::vector<District>& districts,
                                         const std::vector<int>& box_order = {});

// A sample tree in the east of the Pearl River delta: a root, two provinces
// (810000 with city 810100 and districts 810116 Sha Tin, 810115 Tai Po sharing
// an edge with it, 810117 an enclave inside a hole of Sha Tin, 810118 an island
// district of two outlines; 820000 with city 820100 and one district), the city
// outline listed after its districts so that nested lookups reach it last.
std::vector<District> sample_districts();
// Box order of the sample: the districts, then the city.
inline std::vector<int> sample_box_order() { return {5, 6, 7, 8, 9, 3}; }

}  // namespace distfix
