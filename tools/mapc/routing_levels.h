// Routing levels 3, 4 and 5: the coarse networks long routes are planned on,
// each link of which expands into the links of the level below it.
//
// The hierarchy follows the road class: level 3 holds the primary roads and
// up, level 4 the trunk roads and up, level 5 the motorways (slip roads go
// with the class of their road, so that interchanges stay connected). A
// level-L link is a run of links of the level below, of one road, joined end
// to end, that passes no junction of the level-L network (a place where other
// than two link ends of level-L roads meet) and no level-L cell border. The
// level below level 3 is the road cells (level 2, or level 1 inside dense
// level-2 cells), whose links hold their own road data.
//
// A run is kept short enough for the engine's expansion buffers: at most
// kMaxBaseLinks road-cell links under any coarse link, and at most
// kMaxRunPoints points.
//
// Each level-L cell gets its expansion table (layer 4, request kind 7): a
// 52-byte block header (item-table offset at +28, link count at +42, layer 4
// at +44, no record groups), then 8-byte entries from the item table: entry 0 empty, entry k
// (1 .. link count) the head of link k {int32 count, int32 first position},
// entry link count + 1 unused, and from entry link count + 1 + first position
// the expansion {uint16 link, uint8 0, int8 direction code, int32 cell id}
// in travel order. The topology records of the road cells get the numbers of
// their level-4 and level-5 links (+12, +14; 0 when none).
//
// The network tables of levels 4 and 5 lie in the cell's layer-3 block, apart
// from the expansion table; the coarse cells hold no topology or extra-entry
// tables (layer 5 shares the expansion table's unit, and the road-cell
// request is refused above level 2).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "mapc/cell_builder.h"
#include "mapc/map_model.h"
#include "mapc/road_network.h"

namespace mapc {

inline constexpr int kLayerExpansion = 4;
inline constexpr int kFirstRoutingLevel = 3;
inline constexpr int kLastRoutingLevel = 5;
inline constexpr int kMaxBaseLinks = 128;
inline constexpr std::size_t kMaxRunPoints = 2000;

// The highest routing level a road of the class belongs to (2 when it is in
// none of the coarse levels).
int routing_level_of(int road_class);

// One link of a coarse level: its road, cell, link number, points (the
// points of its parts joined), the indexes of its parts in the level below
// and the number of road-cell links under it.
struct LevelLink {
  uint32_t road = 0;
  CellKey cell{};
  int link = 0;
  std::vector<MapPoint> pts;
  std::vector<std::size_t> parts;
  int base_links = 1;
};

struct RoutingLevelStats {
  std::size_t cells[6] = {}, links[6] = {};  // by level (3 .. 5)
  std::size_t entries = 0;                   // expansion entries written
  NetworkStats network[6];                   // network tables of levels 4 and 5
};

// The links of routing level `level` built over the links of the level below
// (`lower`, in road order and along each road).
std::vector<LevelLink> build_level_links(const MapModel& model, const std::vector<LevelLink>& lower, int level);

// Builds levels 3 to 5 over the road-cell links and writes their expansion
// tables into `cells`; fills the level-4 and level-5 numbers of the road
// cells' topology records. With `networks`, the cells of levels 4 and 5 also
// get their network tables (nodes, node links, border tables; layer 3, read
// as request kind 4). Fails (false, message) when a cell passes the table
// limits.
bool build_routing_levels(const MapModel& model, const std::vector<NetworkLink>& road_links,
                          std::map<CellKey, CellBlocks>& cells, RoutingLevelStats& stats, std::string& error,
                          bool networks = false);

}  // namespace mapc
