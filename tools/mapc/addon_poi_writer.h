// The add-on point file "NAVIPLUGIN.QVD": the set's named car parks as one
// add-on category, grouped by city, which the add-on category's name searches
// and the map's extra point list read (src/hmi/poi_addon/addon_name_file.h,
// src/hmi/reminders/plugin_list.h). Little-endian throughout.
//
// Header (76 bytes): +0 the title "NAVIPLUGIN", +44 magic 0x0BFE3CB5, +48 the
// category code of the points, +52 the point count, +56 the index entry
// count, +60 the index offset; the other bytes 0.
// Index (16-byte entries, ascending by city code): +0 the city code (the
// level-1 district of the district file holding the points), +4 the index of
// the city's first record in the file, +8 its record count, +12 the file
// offset of its records.
// Record (132 bytes): +0 the finest district holding the point, +4 the file
// offset of its detail text (0 none), +8 the name (`name:zh`, else `name`,
// of a name "中文 English" its Chinese part; 32 UTF-16 units, terminated), +72 the name again as the map's list label (20 units,
// terminated), +112 the point's location code (10 UTF-16 units: nine
// characters, terminated).
// Detail text (456 bytes): the English name (`name:en`, else the English
// part of the name) when the record's name does not hold it, UTF-16,
// terminated.
//
// Records follow the header city by city, each city's in source order; the
// detail texts follow the records, the index comes last. A place outside the
// range of the location codes is left out (counted).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/map_model.h"

namespace mapc {

inline constexpr const char* kAddOnPoiFileName = "NAVIPLUGIN.QVD";
// The add-on category of the file: car parks, a code of its own beside the
// map's parking class so that its searches answer from this file alone.
inline constexpr int32_t kAddOnCarParkCategory = 1390;

namespace addon_poi {
inline constexpr std::size_t kHeaderSize = 76, kTitle = 0, kMagic = 44, kCategory = 48, kPoints = 52;
inline constexpr std::size_t kEntries = 56, kIndex = 60;
inline constexpr uint32_t kMagicValue = 0x0BFE3CB5;
inline constexpr std::size_t kEntrySize = 16, kEntryCity = 0, kEntryFirst = 4, kEntryCount = 8, kEntryRecords = 12;
inline constexpr std::size_t kRecordSize = 132, kDistrict = 0, kDetail = 4, kName = 8, kNameUnits = 32;
inline constexpr std::size_t kLabel = 72, kLabelUnits = 20, kCode = 112, kCodeUnits = 10;
inline constexpr std::size_t kDetailSize = 456;
}  // namespace addon_poi

struct AddOnPoiStats {
  std::size_t points = 0;   // records written
  std::size_t cities = 0;   // index entries
  std::size_t outside = 0;  // named car parks outside the location codes' range
};

// The file of the model's named car parks, districts from the set's district
// file (district_writer.h); empty when there is none to write.
std::vector<uint8_t> write_addon_poi_file(const MapModel& model, const std::vector<uint8_t>& district_file,
                                          AddOnPoiStats& stats);

}  // namespace mapc
