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

// One cell of a level index (a cell inside a grid entry's cell table), and
// whether its last slot holds a sub-level part (the detail lies in its 4 x 4
// level-1 cells).
struct IndexCell {
  std::string file;
  int type;
  int level;
  int64_t x0, y0;
  bool split;
};

struct DataSet {
  std::string version;
  int scramble = 0;
  std::vector<UnitInfo> units;
  std::vector<IndexCell> index_cells;
  std::vector<RoadRec> roads;
  std::vector<ShapeRec> shapes;
  std::vector<PoiRec> pois;
  std::vector<PlaceRec> places;
};

// Reads and checks a data set folder; false with the first problem found.
// Besides each file on its own, the road file (type 1) and the type-2 file
// must agree on the level-2 cells: the engine lists display-road cells from
// the type-2 index, so every level-2 cell of the road file has an entry there,
// split exactly where the road file splits it, and a data set with split
// cells carries the type-2 file.
bool check_dataset(const std::string& folder, DataSet& out, std::string& problem);

// Reads a whole file; false when it cannot be read.
bool read_file(const std::string& path, std::vector<uint8_t>& out);

}  // namespace checker
