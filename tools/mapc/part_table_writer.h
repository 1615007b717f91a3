// The part table (NAVIPART.QVD): the parts, named by district codes, that a
// data set carries. The engine keeps their ids and lists only the districts of
// listed parts, so the parts are the provinces of the district file: every
// district lies under one of them.
//
// File: 36 bytes 0, +36 int32 part count, from +40 up to 32 part records of 28
// bytes, +936 the name text (the data version, UTF-8, NUL-terminated, 256
// bytes), from +1192 the parts' data areas. A part record: +0 int32 part id
// (the province's district code), +20 int32 offset of its data area in 8-byte
// units from +1192, +24 int32 its size in 8-byte units; other words 0. A data
// area holds the province's name as in its district record (UTF-16, 64 bytes,
// terminated).
//
// The header has room for 32 parts: a district file with more provinces gets
// no part table (the engine then lists every district), with a warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mapc {

inline constexpr const char* kPartFileName = "NAVIPART.QVD";

namespace part_file {
inline constexpr std::size_t kCount = 36, kRecords = 40, kRecordSize = 28, kName = 936, kNameSize = 256;
inline constexpr std::size_t kHeaderSize = 1192, kUnit = 8, kMaxParts = 32;
inline constexpr std::size_t kId = 0, kFirstUnit = 20, kUnits = 24;
}  // namespace part_file

struct PartStats {
  std::size_t parts = 0;
  std::string warning;  // set when the district file has more provinces than the table holds
};

// The part table of a district file (district_writer.h); empty when it has no
// province or more than the table holds.
std::vector<uint8_t> write_part_table(const std::vector<uint8_t>& district_file, const std::string& name,
                                      PartStats& stats);

}  // namespace mapc
