// The road models of the 3-D city: for every link of a level-2 road cell, its
// centre line as a 3-D polyline, in the cell's block of layer 20 (the city's
// model layer, city_model_writer.h), which the GL route follows as a raised
// slab with direction arrows.
//
// The cell's layer-20 block (one with no record groups when the cell has no
// city models) carries, at its end, a table of 20-byte entries sorted by link
// number, then the points of every entry:
//   +52 of the block  uint16 entry count   +56 int32 offset of the table
//   entry  +0 int16 link number (as in the cell's road network)
//          +2 uint16 point count  +4 uint32 the id of the road
//                   structure's square the link lies on
//                   (road_surface_writer.h), else 0
//          +8 int32 offset of the entry's points from the entry
//          +16, +18 int16 the marked range: the first and last point of
//                   a link of a bridge (the whole link, an elevated
//                   section), else -1, -1
//   point  x, y, z: 16.16 spherical-mercator metres from the centre of the
//          cell's rectangle, z the road's height above the ground (0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "mapc/cell_builder.h"
#include "mapc/road_network.h"

namespace mapc {

inline constexpr std::size_t kRoadModelCountAt = 52;  // uint16 in the layer-20 block
inline constexpr std::size_t kRoadModelTableAt = 56;  // int32
inline constexpr std::size_t kRoadModelEntrySize = 20;
inline constexpr std::size_t kRoadModelPointSize = 12;

struct RoadModelStats {
  std::size_t cells = 0, links = 0, points = 0;
  std::size_t fine_cells = 0;  // level-1 road cells (dense ones): no models written
  std::size_t marked = 0;      // models of bridge links, marked whole
  std::size_t on_squares = 0;  // models naming a road structure's square
};

// The points of one link's model: its shape in 16.16 mercator metres from
// the centre of `cell`, repeated points left out.
std::vector<int32_t> road_model_points(const CellKey& cell, const std::vector<MapPoint>& shape);

struct RoadSurfaces;
// Adds the road models of the links of every level-2 road cell to its
// layer-20 block; the links of the `roads` that are bridges get their whole
// model marked, and those on a road structure's square (`surfaces`, may be
// null) its id.
void produce_road_model_layer(const NetworkLinks& links, std::map<CellKey, CellBlocks>& cells, RoadModelStats& stats,
                              const std::vector<Road>& roads = {}, const RoadSurfaces* surfaces = nullptr);

}  // namespace mapc
