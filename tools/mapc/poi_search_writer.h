// The POI search files of a data set, from the model's named POIs:
//   NAVIIDX.QVD   the directory: a 1024-byte header (+68 entry count) and one
//                 132-byte entry {+0 detail-file number, +60 lowest and +64
//                 highest district code} per detail file;
//   NAVIPOI1.QVD  the detail file: 64 title bytes, a 132-byte header (+52
//                 group count, +68 group table offset), 44-byte group entries
//                 (one per district: +0 code, +6 block count, +12 first and
//                 +16 last block number, +20 offset of its block entries),
//                 24-byte block entries (+0 block number, +8 file number, +10
//                 record count, +12 offset, +16 stored and +20 unpacked size;
//                 zlib unless both sizes are equal) and the blocks: 36-byte
//                 record descriptors, then each record's UTF-16 name and its
//                 letter area (one slot, one letter per name unit); a station
//                 with parts (the POIs of its stop area, and each entrance no
//                 stop area holds within 300 m of its nearest station) then
//                 has, aligned to 4, a 44-byte extension (+20 child count;
//                 descriptor +32 flags 0x000C) and one 8-byte posting per
//                 part, nearest first, at most 16;
//   NAVIIDX1.QVD  the initial-letter index and
//   NAVIIDX2.QVD  the character index: a 132-byte header (+84 key table, +92
//                 node table, +100 posting area, +124 key table size, +128
//                 preferred buffer size), 12-byte key entries {+0 first node,
//                 +4 node count}, 20-byte nodes {+0 first child, +4 child
//                 count, +7 position, +8 name or area key, +12 first posting,
//                 +16 posting count} in three levels (position, name, district)
//                 and 8-byte postings {file, block (16 bits), record}. Letter
//                 keys are triples of initial letters, index 729 L1 + 27 L2 +
//                 L3 + 1 (A = 1 .. Z = 26, 0 absent); character keys are the
//                 names' UTF-16 units folded (util/text_fold.h), and the first 65,536 nodes of the character index are
//                 one summary node per unit;
//   POI%02d.QVD   one province file per province (district code / 10000): a
//                 112-byte header (+0 title, +68/+72 class table offset and
//                 count, +76/+80 block table offset and count, +84/+88 the
//                 largest name and detail part, stored plus unpacked), 20-byte
//                 class entries {+0 district code, +4 class, +12 first block
//                 entry, +16 block count}, 32-byte block entries {+0 record
//                 count, +4/+8/+10 name part offset, stored and unpacked size,
//                 +12/+16/+18 the same for the detail part, +20.. no extra
//                 part}; a block is numbered by its entry index + 1. The name
//                 part (zlib, then scrambled like a map unit) holds per record
//                 a 16-byte head {x, y, 8-bit text length, name length in
//                 bytes, attribute word: block number << 8 | record << 24},
//                 the GBK name with its terminator and the UTF-16 name; the
//                 detail part (zlib, scrambled) holds 40-byte records {+0
//                 class, +4 x, +8 y, +12 district, +16 text base, +24 name
//                 offset from the base} and the terminated UTF-16 names;
//                 behind the blocks the character index (+96 its record, +100
//                 the record's size 48): every character of the names (folded:
//                 case, diacritics, widths, traditional as simplified) with its
//                 positions and records.
// Initial letters: a Chinese character gives the first initial of its
// readings (from the initials table handed in), a word of Latin letters the
// upper-cased first letter, a word of digits a '0' that no letter key takes;
// a name's keys are the triples starting at each of its initials.
// A set without named POIs has none of these files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/map_model.h"

namespace mapc {

inline constexpr const char* kPoiDirectoryFileName = "NAVIIDX.QVD";
inline constexpr const char* kPoiLetterIndexFileName = "NAVIIDX1.QVD";
inline constexpr const char* kPoiCharIndexFileName = "NAVIIDX2.QVD";
inline constexpr const char* kPoiDetailFileName = "NAVIPOI1.QVD";

struct PoiSearchStats {
  std::size_t written = 0;
  std::size_t unnamed = 0;
  std::size_t without_district = 0;  // written under the root district code
  std::size_t provinces = 0;
  std::size_t letter_keys = 0;  // level-1 nodes of the letter index
};

// Where Debian keeps the Unihan readings the initials come from.
inline constexpr const char* kDefaultReadings = "/usr/share/unicode/Unihan_Readings.txt.bz2";

// Initial letters of one UTF-16 unit ('A'..'Z'), from the pinyin readings.
using InitialsTable = std::map<char16_t, std::string>;

// The initial-letter sequence of a name (see above).
std::string name_initials(const std::u16string& name, const InitialsTable& initials);

// The province file name of a district code ("POI%02d.QVD").
std::string province_poi_file_name(int32_t district_code);

// Whether a file name is one of a province file ("POI" two digits ".QVD",
// any case): a run removes those it did not write.
bool is_province_poi_file_name(const std::string& name);

// Adds the search files to `files`. `initials` may be empty: Chinese
// characters then have no initial letter.
bool write_poi_search_files(const MapModel& model, const std::vector<uint8_t>& district_file,
                            const InitialsTable& initials, int scramble_type,
                            std::map<std::string, std::vector<uint8_t>>& files, PoiSearchStats& stats,
                            std::string& error);

// The extra POI index "extrapoi.qvd": the model's named extra POIs (the
// places the POI layer and the search files above leave out, as in the extra
// POI tables of poi_tables.h) in the province file form above, all districts
// in one file, titled "extrapoi"; the engine opens it by name and searches it
// by keyword and, for the nearby page's extra search, by class range around a
// point or along the route. `written` counts its POIs; a set without named
// extra POIs has no such file.
inline constexpr const char* kExtraPoiIndexFileName = "extrapoi.qvd";
inline constexpr const char* kExtraPoiIndexTitle = "extrapoi";
bool write_extra_poi_index(const MapModel& model, const std::vector<uint8_t>& district_file, int scramble_type,
                           std::map<std::string, std::vector<uint8_t>>& files, std::size_t& written,
                           std::string& error);

// The update table of a newer source of the same region: the POI classes
// (district, class) whose named POIs differ between the two models (renamed,
// moved, added or removed), each with its POIs as the newer source has them,
// in one keyed table "<version>_00U" (".CDX" and ".CDT"; <version> the data
// version, 16 characters cut to 4, the fourth replaced by the eighth) that
// goes into the set's "patches" folder. A row is keyed {u32 district, u32
// class, u32 row number from 0} and holds 64 POIs at most in the province
// file's block layouts: +12 (column 1) the record count, column 5 the name
// part, column 7 the detail part, stored plain (their size columns 4 and 6
// are 0), no extra part (columns 8 and 9 empty). A class left with no POIs
// gets one row of no records. No file when nothing differs.
// The engine reads a row's parts into the block buffer it sizes from the
// province file's header (`block_buffers`: province number -> bytes, as
// province_block_buffers reads them; a province without a file gets
// kDefaultBlockBuffer): a row holds fewer POIs where 64 would not fit, and a
// POI that alone does not fit fails the table (the set is to be compiled
// anew).
inline constexpr std::size_t kPoiUpdateKeyBytes = 12, kPoiUpdateRowBytes = 60;
struct PoiUpdateStats {
  std::size_t classes = 0, rows = 0;
  std::size_t added = 0, changed = 0, removed = 0;  // POIs, by source id
};
inline constexpr std::size_t kDefaultBlockBuffer = 409600;
std::string poi_update_table_name(const std::string& version);
// The block buffer of each province file ("POI%02d.QVD") in a set's folder.
std::map<int32_t, uint32_t> province_block_buffers(const std::string& folder);
bool write_poi_update_table(const MapModel& base, const MapModel& newer, const std::vector<uint8_t>& district_file,
                            const std::string& version, const std::map<int32_t, uint32_t>& block_buffers,
                            std::map<std::string, std::vector<uint8_t>>& files, PoiUpdateStats& stats,
                            std::string& error);

}  // namespace mapc
