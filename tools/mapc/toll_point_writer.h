// The toll points of the road links (layer 47, in NAVITLT.QVD beside the
// lanes of layer 38): for every road cell with a toll booth on one of its
// links, one block that holds each such link's booths as a chain, in the
// order of the link's points. Route charges count the distinct toll points
// along a route; the map draws a symbol at each.
//
// A booth (`barrier=toll_booth`) lies on the link nearest to it within the
// notices' reach, preferring links open to cars (notice_writer.h).
//
// Block: the 52-byte header with the extended header (76 bytes, +28 of it the
// cell's link count), one record group (group code 47) right behind them at
// 128, whose entry is also the sub-layer directory (count at +8, records at
// +16); the 28-byte records; then the link table, one int32 per link number
// 0 .. link count: the number (from 1) of the first record of the link's
// chain, 0 none. A record:
//   +4  int32 the toll point's number in the data set (from 1, source order)
//   +8  int16 link number
//   +11 int8 entries in the link's chain (in the first record)
//   +12 int32 number of the chain's next record (0 at the end)
//   +16 uint16 x, +18 uint16 y: the booth's point relative to the cell
// other bytes zero.
#pragma once

#include <cstddef>
#include <map>

#include "mapc/cell_builder.h"
#include "mapc/map_model.h"
#include "mapc/road_network.h"

namespace mapc {

inline constexpr int kLayerTollPoints = 47;
inline constexpr int16_t kGroupTollPoints = 47;
inline constexpr std::size_t kTollPointRecordSize = 28;
// The most toll points of one link's chain (its count is one byte).
inline constexpr std::size_t kMaxTollPointsPerLink = 127;

struct TollPointStats {
  std::size_t booths = 0;      // toll booths of the source
  std::size_t written = 0;     // of those, written on their link
  std::size_t off_road = 0;    // no link within reach
  std::size_t over_limit = 0;  // beyond a link's chain limit
  std::size_t cells = 0;
};

// Adds the layer-47 blocks of the road cells whose links carry toll booths.
void produce_toll_point_layer(const MapModel& model, const NetworkLinks& links, std::map<CellKey, CellBlocks>& cells,
                              TollPointStats& stats);

}  // namespace mapc
