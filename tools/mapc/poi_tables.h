// The extra-POI tables: the keyed tables "extrapoi" (row 188 bytes) and its
// companion "extrapoiNM" (row 24 bytes), written with the table writer
// (table_writer.h) in the layout the engine's extra-POI search reads. They
// hold the places the map's POI layer and POI search files leave out (the
// model's extra POIs: named parks, gardens and sports grounds), so that a
// keyword search that merges them with the main results finds each place
// once. Every named extra POI of the model becomes one row:
//   key (12 bytes): district code, category, running number (from 1; the
//       engine tells results apart by this third word);
//   BaseAttr (160 bytes): +0 hidden flag 0, +6 int16 text kind 1 (8-bit
//       texts), +12 category (the POI class of TAGS.md), +16 district code,
//       +20 x, +24 y (map units), +36 the UTF-16 name (at most 57 units,
//       terminated), +152 the running number;
//   Coords (blob): x, y as two int32;
//   UserAttr (blob): byte 0 zero, byte 1 the field count, from byte 8 the
//       field descriptors {int8 type, 3 zero bytes, int32 offset}, then the
//       zero-terminated GBK texts: type 1 the name, 2 the English name
//       (`name:en`, when the POI has one), 5 the category's English label,
//       6 the district's name.
// The district is the finest district of the set's district file holding the
// POI. The name table is written empty: nothing the system reads fills it.
// A set whose source has no named extra POI has no extra-POI tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/map_model.h"

namespace mapc {

inline constexpr const char* kExtraPoiTable = "extrapoi";
inline constexpr const char* kExtraPoiNameTable = "extrapoiNM";
inline constexpr const char* kExtraPoiFileNames[] = {"extrapoi.CDX", "extrapoi.CDT", "extrapoiNM.CDX",
                                                     "extrapoiNM.CDT"};

namespace extra_poi {
inline constexpr std::size_t kKeyBytes = 12, kBaseAttrBytes = 160, kRowBytes = 188;
inline constexpr std::size_t kHidden = 0, kTextKind = 6, kCategory = 12, kDistrict = 16, kX = 20, kY = 24;
inline constexpr std::size_t kName = 36, kNameUnits = 57, kValue = 152;
inline constexpr std::size_t kFieldCount = 1, kFields = 8, kFieldBytes = 8;
inline constexpr int8_t kFieldName = 1, kFieldEnglish = 2, kFieldCategory = 5, kFieldDistrict = 6;
inline constexpr int32_t kMinCapacity = 20000;
}  // namespace extra_poi

struct ExtraPoiStats {
  std::size_t written = 0;
  std::size_t unnamed = 0;         // POIs without a name: not searchable by name, left out
  std::size_t outside = 0;         // POIs outside the coordinate range
  std::size_t without_district = 0;  // written with the root district code
};

// The finest district of a district file (district_writer.h) that holds the
// point: its code and name; false when none does.
bool district_at(const std::vector<uint8_t>& district_file, const MapPoint& p, int32_t& code,
                 std::u16string& name);

// Adds the four table files to `files`.
bool write_extra_poi_tables(const MapModel& model, const std::vector<uint8_t>& district_file,
                            std::map<std::string, std::vector<uint8_t>>& files, ExtraPoiStats& stats,
                            std::string& error);

}  // namespace mapc
