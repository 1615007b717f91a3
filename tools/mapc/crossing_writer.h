// The road-crossing files of a data set, from the model's named roads and the
// points where roads of different names meet. One file per province
// (district code / 10000), "RDCRS%02d.QVD", all numbers little-endian:
//
//   header (100 bytes): +0 title "RDCRSnn" (zero-terminated), +68 u32 offset
//     and +72 i32 count of the district entries, +76 u32 offset and +80 i32
//     count of the road-block entries, +84 u32 the largest name part and +88
//     u32 the largest road part of a block (each stored plus unpacked bytes),
//     +92 u32 the largest crossing list in bytes; the rest is zero.
//   district entry (16 bytes), one per district with roads, by code: +0 i32
//     district code, +4 zero, +8 i32 number of its first road block (blocks
//     are numbered from 1 in table order), +12 i32 its road-block count.
//   road-block entry (44 bytes): +0 i32 road count (at most 64), +4 u32
//     offset, +8 u16 stored and +10 u16 unpacked size of the name part, +12
//     u32 offset, +16 u32 stored and +20 u32 unpacked size of the road part;
//     +24 to +43 zero.
//   name part (zlib, then scrambled like a map unit): one entry per road of
//     the block: a 16-byte head {+0 i32 x, +4 i32 y, +8 u16 offset of the
//     UTF-16 name from the end of the head, +10 u16 byte length of the UTF-16
//     name, +12 u32 code word: block number << 8 | road index << 24}, the
//     8-bit name (zero-terminated), the UTF-16 name (no terminator).
//   road part (zlib): one 36-byte record per road of the block: +0 i32 x, +4
//     i32 y, +10 i16 crossing count, +16 u32 file offset and +20 u32 byte size
//     of the road's crossing list; the other bytes zero.
//   crossing list (stored plain): one 16-byte record per crossing road {+0
//     i32 x, +4 i32 y, +8 u32 offset of its UTF-16 name, +12 u32 offset of its
//     8-bit name, both from the start of the list}, then the names, each
//     zero-terminated.
//
// A road is every way of one name in one district (the district of the
// way's middle point); ways closed to cars are left out. Its point is the
// middle point of its longest way. Two roads cross where a way of each passes
// through the same point; a road lists each road it crosses once, at the
// middle one (by longitude, then latitude) of the points they share. Names
// are the display names cut to 63 units; the 8-bit name is the name's
// initial letters, then the upper-cased Latin letters and digits of the name
// run together and word by word ("源禾路 Yuen Wo Road": "YHLYWR YUENWOROAD
// YUEN WO ROAD"), so that typed initials and typed Latin names, with or
// without their spaces, find it.
// A set without named roads that cross has no crossing files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/map_model.h"
#include "mapc/poi_search_writer.h"

namespace mapc {

struct CrossingStats {
  std::size_t roads = 0;      // roads written (name and district)
  std::size_t crossings = 0;  // crossing records written (each crossing twice, once per road)
  std::size_t provinces = 0;
};

// The crossing file name of a district code ("RDCRS%02d.QVD").
std::string crossing_file_name(int32_t district_code);

// Whether a file name is one of a crossing file ("RDCRS" two digits ".QVD",
// any case): a run removes those it did not write.
bool is_crossing_file_name(const std::string& name);

// The 8-bit search name of a road name (see above).
std::string crossing_search_name(const std::u16string& name, const InitialsTable& initials);

// Adds the crossing files to `files`.
bool write_crossing_files(const MapModel& model, const std::vector<uint8_t>& district_file,
                          const InitialsTable& initials, int scramble_type,
                          std::map<std::string, std::vector<uint8_t>>& files, CrossingStats& stats,
                          std::string& error);

}  // namespace mapc
