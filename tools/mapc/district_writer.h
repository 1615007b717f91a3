// Writes the district file (NaviDistr3.QVD) from the administrative boundaries
// of a map model: the tree of provinces, cities and districts with their codes
// (the rule is in TAGS.md), names and outlines.
//
// Header (52 bytes): +4 record table offset, +8 int16 record count, +10 int16
// record size 124, +12 code index offset, +16 its size in bytes, +44 box table
// offset, +48 its size in bytes; the other bytes are 0.
// Record (124 bytes): +0 code, +4 parent code, +8 UTF-16 name (64 bytes,
// terminated), +72 level, +73 search text outside (0), +74 int16 child count,
// +78 offset of the inline text from the name, +80/+84 reference point, +88
// outside text offset, +92 outside search text length (0; the display text
// follows), +106 first child index, +122 display text length in bytes.
// Code index: {code, record index} sorted by code. Box table: 28-byte entries
// {code, min x, min y, max x, max y, outline offset, outline size}, the finest
// level first so that a point lookup meets a district before its city.
// Outline: +2 int16 ring count, +8 sixteen int16 point counts, +40 the points
// (int32 x, y); ring 0 the outer ring, the others holes, all closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/map_model.h"
#include "mapc/poi_search_writer.h"

namespace mapc {

inline constexpr const char* kDistrictFileName = "NaviDistr3.QVD";
// The province of Hong Kong and Macau, whose cities have code ranges of their own.
inline constexpr int32_t kRegionProvince = 850000;

namespace district_file {
inline constexpr std::size_t kHeaderSize = 52;
inline constexpr std::size_t kRecords = 4, kRecordCount = 8, kRecordSize = 10, kIndex = 12, kIndexSize = 16;
inline constexpr std::size_t kBoxes = 44, kBoxesSize = 48;
inline constexpr std::size_t kRecordBytes = 124;
inline constexpr std::size_t kCode = 0, kParent = 4, kName = 8, kNameUnits = 31, kLevel = 72, kOutsideFlag = 73;
inline constexpr std::size_t kChildren = 74, kInlineText = 78, kRefX = 80, kRefY = 84, kOutsideText = 88;
inline constexpr std::size_t kOutsideLength = 92, kFirstChild = 106, kDisplayLength = 122;
inline constexpr std::size_t kDisplayUnits = 31;
inline constexpr std::size_t kIndexEntry = 8;
inline constexpr std::size_t kBoxEntry = 28;
inline constexpr std::size_t kBoxCode = 0, kBoxMinX = 4, kBoxMinY = 8, kBoxMaxX = 12, kBoxMaxY = 16;
inline constexpr std::size_t kBoxOutline = 20, kBoxOutlineSize = 24;
inline constexpr std::size_t kOutlineRings = 2, kOutlineRingPoints = 8, kOutlinePoints = 40, kPointBytes = 8;
// The engine reads an outline into a buffer of at least 20480 bytes and with
// at most 16 rings; larger polygons are cut into pieces that fit.
inline constexpr std::size_t kMaxOutlinePoints = 2000;
inline constexpr std::size_t kMaxOutlineRings = 16;
}  // namespace district_file

// Whether a map point lies in one of the regions with code ranges of their
// own (Hong Kong, Macau), which drive on the left.
bool drives_on_left(const MapPoint& p);

// District codes of the tree (TAGS.md).
inline constexpr int32_t kRootDistrictCode = 100000;

struct DistrictStats {
  std::size_t districts = 0;            // records, the root included
  std::size_t outlines = 0;             // box table entries
  std::size_t boundaries_too_deep = 0;  // admin levels below the third one present
  std::size_t boundaries_orphaned = 0;  // not inside any boundary of the level above
  std::size_t boundaries_over_limit = 0;  // more than 89 provinces or 99 children of one parent
  std::string warning;                  // set when the source has no usable boundary
  std::map<int64_t, int32_t> code_of;   // boundary source id -> district code
};

// initials: the first pinyin initials of the Chinese characters, for the
// letters a district is found by.
std::vector<uint8_t> write_district_file(const MapModel& model, DistrictStats& stats,
                                         const InitialsTable& initials = {});

// A record of a written district file, as the other writers read it back.
struct DistrictRecord {
  int32_t parent = 0;
  int level = 0;
  std::u16string name;
};
// Code -> record of every district of the file; empty when it is no district file.
std::map<int32_t, DistrictRecord> read_district_records(const std::vector<uint8_t>& file);

}  // namespace mapc
