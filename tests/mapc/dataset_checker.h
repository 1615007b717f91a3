// A small reader of map data sets for the tests, written from the file format
// on its own (not from the compiler's writer): it checks the package header and
// its check block, the sub-file check values, walks every level index, inflates
// every unit and decodes the display blocks back into roads, areas, POIs and
// places in map units.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace checker {

struct Pt {
  int64_t x, y;
};

struct RoadRec {
  int level;
  int64_t cell_x0, cell_y0;
  int group_class;
  int link_no;
  uint32_t flags;
  std::vector<Pt> pts;
  std::u16string name;
  std::u16string attr;
};

struct ShapeRec {
  int level;
  int group_class;
  int16_t kind;  // 1 area, 2 line
  std::vector<Pt> pts;
};

struct PoiRec {
  int group_class;
  int poi_class;
  Pt pos;
  std::u16string name;
};

struct PlaceRec {
  int level;
  int place_class;
  Pt pos;
  std::u16string name;
};

struct UnitInfo {
  std::string file;
  int level;
  int64_t x0, y0;  // lower-left corner of the cell
  int slot;
  uint32_t stored, unpacked;
};

struct DataSet {
  std::string version;
  int scramble = 0;
  std::vector<UnitInfo> units;
  std::vector<RoadRec> roads;
  std::vector<ShapeRec> shapes;
  std::vector<PoiRec> pois;
  std::vector<PlaceRec> places;
};

// Reads and checks a data set folder; false with the first problem found.
bool check_dataset(const std::string& folder, DataSet& out, std::string& problem);

// Reads a whole file; false when it cannot be read.
bool read_file(const std::string& path, std::vector<uint8_t>& out);

}  // namespace checker
