// The road network of the road cells (levels 1 and 2): the links, nodes and
// border tables the routing and guidance read through cells of request kinds
// 4 and 6.
//
// A road cell's network lives in three blocks:
//   layer 2  road records, one per link, record i describing link i (+0 = i),
//            flags with the road class (bits 12-15) and the one-way code (bits
//            4-5); shape points; names (the display road block of the cell);
//   layer 3  the network block: the cell's place points (if any) and, in the
//            extended header at +52, the network table (12 bytes a link), the
//            node table (16 bytes a node), the node-link table (8 bytes an
//            entry, from 1), the border-node table (16 bits a node), the
//            border-link table (8 bytes an entry) and the turn-pair table
//            (4 bytes a pair, from 1; offset at +12, count at +34), the
//            counts, the neighbour cell of each side, the side flags and side
//            bases;
//   layer 5  the topology block: its extended header at +52 holds the offset
//            of the topology table (24 bytes a link).
// Every table is indexed by link or node number directly; entry 0 is empty.
//
// Turn restrictions become turn pairs at their via node: a pair (node before,
// node after), both node numbers of the cell, forbids driving from the node
// before over the via node to the node after. A node holds at most 31 pairs
// (node word bits 11-15) from its first pair index (link word bits 16-27); an
// only_* restriction becomes a pair for every other way out of the junction.
// A restriction whose via node is a border node cannot be written (the search
// does not know the node before after a crossing) and is counted.
//
// Sides: 0 left (x = x0), 1 bottom (y = y0), 2 right (x = x1), 3 top (y = y1).
// Border nodes are numbered first, by side and position; a side whose border
// nodes all continue in one cell has side flag 0, its neighbour id and the
// border-node table answer; a side facing several cells (a dense cell beside
// a plain one) has side flag 1 and the border-link table answers. The
// border-link table is filled for every border node either way, side bases 0.
// Headings are in 1/64 degree, anticlockwise from east, of the direction from
// the node into the link, at both ends (towards the first shape point 10 m or
// more away, or the far end). The road id is one per named road
// (ways of the same name share it) and one per unnamed way, numbered in model
// order from 1.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mapc/cell_builder.h"
#include "mapc/map_model.h"
#include "mapc/road_graph.h"

namespace mapc {

inline constexpr int kLayerTopology = 5;

// Limits of one road cell's tables: counts are 16-bit, the node's first
// node-link index has 14 bits and a node counts at most 31 links.
struct NetworkLimits {
  std::size_t max_links = 7000;  // a level-2 cell above this goes dense
};

struct NetworkStats {
  std::size_t cells = 0, links = 0, nodes = 0, border_nodes = 0;
  std::size_t unpaired_border_nodes = 0;  // road ends on a border with nothing across
  std::size_t corner_passes = 0, slivers_merged = 0, dropped_pieces = 0;
  // Turn restrictions written, the pairs they became, and those skipped by cause.
  std::size_t restrictions_written = 0, turn_pairs = 0;
  std::size_t restrictions_unplaced = 0;    // from and to roads do not meet at the via point
  std::size_t restrictions_at_border = 0;   // the via node is a cell border node
  std::size_t restrictions_over_limit = 0;  // via nodes left without pairs: over 31, or the cell's table full
  // Barriers closed to cars: those that close a road (two or more link ends
  // there), those on no road or ending only one, and those on a cell border
  // (not applied).
  std::size_t barriers_closed = 0, barriers_off_road = 0, barriers_on_border = 0;
  // Links open to cars off the main car network (formats/car_reach_marks.h):
  // not reached from it, and not leading back to it (a link may be both).
  std::size_t car_unreached = 0, car_stranded = 0;
};

// Size of a topology record (layer 5), one per link of a road cell.
constexpr std::size_t kTopologyRecordSize = 24;

// One link of the road cells as written: its road (index into
// MapModel::roads), cell, link number and points (the piece's placed points),
// listed in road order and along each road. The coarse routing levels are
// built from these (routing_levels.h).
struct NetworkLink {
  uint32_t road;
  CellKey cell;
  int link;
  std::vector<MapPoint> pts;
};
// One link of a road cell as written: its road (index into MapModel::roads),
// the numbers of its start and end nodes and its stored shape. Link i of a
// cell is entry i - 1 of the cell's list; record i of the cell's road block
// describes it. The tables written beside the network (lanes, the road of a
// notice) are keyed by these.
struct CompiledLink {
  uint32_t road = 0;
  int32_t road_id = 0;  // the road id the topology record carries
  int start_node = 0, end_node = 0;
  std::vector<MapPoint> pts;
};
using NetworkLinks = std::map<CellKey, std::vector<CompiledLink>>;

// The roads cut into link pieces with no dense cell, and the cut's counts.
struct PlainRoadCut {
  std::vector<LinkPiece> pieces;
  RoadGraphStats stats;
};

// The level-2 cells whose network is too large for one cell: their network
// (and road detail) goes into their level-1 cells. `cut`, when given,
// receives the cut this is counted on, for build_road_network to take when
// no cell turns out dense.
std::set<std::pair<int64_t, int64_t>> network_dense_cells(const MapModel& model, const NetworkLimits& limits = {},
                                                          PlainRoadCut* cut = nullptr);

// Writes the network of every road cell: replaces the road block (layer 2) of
// the road cells by one record per link, adds the network tables to layer 3
// and writes layer 5. The dense level-2 cells are those with level-1 cells in
// `cells`. Fails (false, message) when a cell's tables pass their limits.
// `build`, when given, gets its road record count adjusted to the blocks
// written.
// `links`, when given, receives the links written in road order (for the routing
// levels); `compiled`, when given, the links of each cell with their nodes (for
// the tables written beside the network). `plain`, when given, is the cut of
// the same model with no dense cell (network_dense_cells): taken instead of
// cutting again when no cell is dense.
bool build_road_network(const MapModel& model, std::map<CellKey, CellBlocks>& cells, NetworkStats& stats,
                        std::string& error, BuildStats* build = nullptr, std::vector<NetworkLink>* links = nullptr,
                        NetworkLinks* compiled = nullptr, const PlainRoadCut* plain = nullptr);

// Writes the network tables (layer 3, as for the road cells) of the cells of
// one coarse routing level: `links` are its links, numbered from 1 in each
// cell in list order. A link end on a cell border pairs with the node at the
// same position in the cell of the same level across it.
bool build_level_network(const MapModel& model, const std::vector<NetworkLink>& links,
                         std::map<CellKey, CellBlocks>& cells, NetworkStats& stats, std::string& error);

// Heading in 1/64 degree (0 .. 23039), anticlockwise from east, of the
// direction from a to b.
int32_t heading64(const MapPoint& a, const MapPoint& b);
// Length in metres of a polyline of map points along the earth's surface.
double geodesic_length(const std::vector<MapPoint>& pts);

}  // namespace mapc
