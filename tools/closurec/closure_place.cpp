// Putting a listed closure on the road network of the open data set.
#include <string>
#include <vector>

#include "closurec/closure_list.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/road_network/cell_preparation.h"
#include "dal/road_network/link_layout.h"
#include "dal/road_network/link_records.h"
#include "dal/road_network/near_roads.h"

namespace closurec {
namespace {

constexpr double kUnitsPerDegree = 3600000.0;
// 3200 / 3600000 is about 0.00089 degrees, some 99 m of latitude; along a parallel the same units
// span less ground away from the equator.
constexpr int32_t kSearchUnits = 3200;  // about 100 m
constexpr int kRoadCellKind = 6;
constexpr int kFinestLevel = 1;
constexpr int32_t kShapePoints = 2048;

}  // namespace

// The nearest link of the listed point, its road identifier and its ends.
bool PlaceClosure(const ListedClosure& c, PlacedClosure* out, std::string* error) {
  // Longitude 180 becomes 648000000, which fits in 32 bits; the parser's limits on LAT and LON
  // ensure this. The cast drops the fraction.
  const int32_t x = static_cast<int32_t>(c.lon * kUnitsPerDegree), y = static_cast<int32_t>(c.lat * kUnitsPerDegree);
  int16_t link = -1;
  int32_t cell = -1;
  // A link or cell of 0 or less counts as no road, even when the search reports success.
  if (tmq_dal_find_link_near(kFinestLevel, x, y, kSearchUnits, &link, &cell) != 0 || link <= 0 || cell <= 0) {
    *error = "line " + std::to_string(c.line) + ": no road within 100 m";
    return false;
  }
  TmqDalCell dc;
  if (tmq_dal_get_cell_ex(cell, kRoadCellKind, &dc) != 0) {
    *error = "line " + std::to_string(c.line) + ": the road's cell cannot be read";
    return false;
  }
  TmqRoadCell rc;
  const uint8_t* rec = tmq_dal_road_cell(&dc, &rc) ? tmq_dal_road_record(&rc, link) : nullptr;
  // The identifier is copied out while the cell is held. After the release, which the failure path
  // needs as well, rec is only compared with null.
  const int32_t road = rec != nullptr ? road_rec::link_id(rec) : 0;
  tmq_dal_release_cell(&dc);
  if (rec == nullptr) {
    *error = "line " + std::to_string(c.line) + ": the road's record cannot be read";
    return false;
  }
  std::vector<TmqMapPoint> shape(kShapePoints);
  // Starts as the room in shape and is read back as the number of points. Refusing counts below 1
  // keeps shape[0] and shape[count - 1] valid.
  int32_t count = kShapePoints;
  TmqLinkInfo info{};
  if (tmq_dal_read_link(link, cell, &info, 1, shape.data(), &count) != 0 || count < 1) {
    *error = "line " + std::to_string(c.line) + ": the road's shape cannot be read";
    return false;
  }
  // out is first touched here, so a failed placement leaves it as it was.
  out->cell = cell;
  out->road = road;
  out->startX = shape[0].x, out->startY = shape[0].y;
  out->endX = shape[static_cast<size_t>(count - 1)].x, out->endY = shape[static_cast<size_t>(count - 1)].y;
  out->listed = c;
  out->name.clear();
  // Two bytes make one UTF-16 unit, low byte first: 0x41 0x00 is "A". The name ends at a zero unit
  // or at the end of the array.
  for (size_t i = 0; i + 1 < sizeof info.name; i += 2) {
    const char16_t ch = static_cast<char16_t>(info.name[i] | (info.name[i + 1] << 8));
    if (ch == 0) break;
    out->name.push_back(ch);
  }
  return true;
}

}  // namespace closurec
