// The road structures of the 3-D city: the decks of the bridges as flat
// ground square models (pass kind 10, sub-kind 3), in squares of the level-0
// grid. Each bridge link of a level-2 road cell (one that gets a road model,
// road_model_writer.h) joins the square that holds the middle point of its
// shape; the square's model is the ribbons of its links, as wide as their
// lanes (two lanes when not given), just over the ground, in metres east and
// north of the square's centre (the square model file of
// city_model_writer.h). The road model of such a link names the square's id
// in its entry, so the route laid on the structures finds its square.
//
// A square's record sits among the ground square models of the layer-20
// block of the level-2 cell that holds its centre; its id is the level-0
// cell id with bit 31 set (apart from the source way ids of the other
// squares), its rectangle the ribbons' bounds.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "mapc/cell_builder.h"
#include "mapc/map_model.h"
#include "mapc/road_network.h"

namespace mapc {

inline constexpr int kRoadSurfaceLevel = 0;
inline constexpr uint32_t kRoadSurfaceIdBit = 0x80000000u;
inline constexpr uint32_t kCitySubKindRoadSurface = 3;
inline constexpr double kRoadSurfaceLane = 3.5;    // metres of a lane
inline constexpr double kRoadSurfaceHeight = 0.2;  // metres over the ground, as the other ground models

struct RoadSurface {
  uint32_t id = 0;
  int32_t ax = 0, ay = 0;     // the square's centre, map units
  int32_t box[4] = {};        // x0, x1, y0, y1 of the ribbons, map units
  std::vector<uint8_t> file;  // the square model file
};

struct RoadSurfaces {
  std::map<CellKey, std::vector<RoadSurface>> by_cell;      // by the level-2 cell holding the square's centre
  std::map<std::pair<CellKey, int>, uint32_t> link_square;  // (road cell, link number from 1): square id
  std::size_t squares = 0, links = 0;
  // The square id of a link of a road cell, 0 when it is on none.
  uint32_t square_of(const CellKey& cell, int link) const;
};

// The ribbon of a polyline (metres) of width `width`: two vertices a point,
// two triangles a segment, appended to the vertices (z = height) and the
// triangles. False, appending nothing, when the vertices would pass 65535 or
// the indices 65535.
bool append_ribbon(const std::vector<double>& px, const std::vector<double>& py, double width, double height,
                   std::vector<double>& xs, std::vector<double>& ys, std::vector<double>& zs,
                   std::vector<uint16_t>& tris);

// The decks of the bridge links of the level-2 road cells.
RoadSurfaces build_road_surfaces(const NetworkLinks& links, const std::vector<Road>& roads);

}  // namespace mapc
