// The lane layer (layer 38, file NAVITLT.QVD): for every road cell with a
// road that has lanes, one block that gives the lanes of a link towards each
// of its end nodes (the lanes a driver on the link has when arriving there).
//
// Block: header (52 bytes) with the extended header (76 bytes, +28 the cell's
// link count), one record group (group code 26) of 32-byte lane records,
// record 0 blank; behind the records the link index, 8 bytes per link number
// 0 .. link count: the lane-record numbers (0: none) of the link's start end
// (travel against the link's points) and of its end end (travel along them);
// then the lane data. A lane record:
//   +0  int16 link number        +2  int16 node the lanes apply at
//   +16 int8 lane count (1..15)  +17 uint8 lanes in the other direction
//   +20 int32 offset of the lane data from the block start
//   +30 int16 length of the lane data
// other bytes zero. Lane data: a 32-bit word with the number of arrow bytes
// in its low 4 bits (0 without `turn:lanes`), then one arrow mask per lane
// from left to right (osm_tags.h kArrow*); behind them, at the place the
// first word's bits 16-31 give, as many lane connections as its bits 8-15
// say (lane_connections.h).
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "mapc/cell_builder.h"
#include "mapc/map_model.h"
#include "mapc/road_network.h"

namespace mapc {

inline constexpr int kLayerLanes = 38;
inline constexpr int16_t kGroupLanes = 26;
inline constexpr std::size_t kLaneRecordSize = 32;

struct LaneStats {
  std::size_t cells = 0, records = 0;
};

// Adds the lane blocks of the road cells whose links have lanes.
void produce_lane_layer(const MapModel& model, const NetworkLinks& links, std::map<CellKey, CellBlocks>& cells,
                        LaneStats& stats);

}  // namespace mapc
