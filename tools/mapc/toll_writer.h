// Tolls of a data set, from the hand-written toll source (toll_source.h):
//
//   P-1T.CDX/.CDT  the tile table the engine fetches toll tables from
//                  (feature kind 17): key {int32 toll id, 0, '1', 0, 0},
//                  column 1 the block size, column 2 the toll table block;
//   NAVITOLL.QVD   layer 48 (request kind 48) of the road cells that hold
//                  tolled links: each such link's toll id. The file's first
//                  slot is layer 39, the road-event records (none yet).
//
// A road takes the toll whose `ref` one of its own refs (`ref` split at ';')
// equals, when the road is tagged toll=yes. A toll=yes road that no toll of
// the source names keeps its toll bit but has no table; it is counted.
//
// Toll table block (all fields little-endian): +0 int32 toll id, +8 int16
// class count, from +12 one 48-byte entry per class (+0 int32 class id, +4
// int16 vehicle type = class id, +6 int16 1 truck / 0 passenger vehicle, +12
// and +14 int16 seat bounds, +16 and +20 int32 weight bounds in tonnes, +40
// int32 offset of the class's rule from the block start, +44 int32 rule
// size), then one 44-byte rule per class: +0 toll id, +4 class id, +8 rule
// type 0 (a fixed toll), +10 discount 0 (none), +12 charging standard = class
// id, +16 the charge, price per kilometre, minimum toll and tolled distance 0,
// no weight stairs and no overload rules. A class without a range has all
// bounds 0, so the class search never chooses it.
//
// Layer-48 block: the 52-byte block header (cell id, cell rectangle, one
// record group, the record count as item count, no extended header, group
// table at 60), the group entry (code 48, records from 80), 28-byte records
// (+4 int32 toll id, +8 int16 link number, +12 and +16 int32 second and
// third toll id, 0: none) in link order, then the link table: one int32 per
// link number 0 .. link count, the link's record number (from 1; 0: none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/byte_buf.h"
#include "mapc/cell_builder.h"
#include "mapc/map_model.h"
#include "mapc/road_network.h"
#include "mapc/toll_source.h"

namespace mapc {

inline constexpr int kLayerRoadEvents = 39;
inline constexpr int kLayerTolls = 48;
inline constexpr int16_t kGroupTolls = 48;
inline constexpr const char* kTollFileName = "NAVITOLL.QVD";
inline constexpr const char* kTollTableFileNames[] = {"P-1T.CDX", "P-1T.CDT"};

// The block header of a one-group side-table block of the cell (the common
// block header with `records` as item count; the text offset is at
// kSideHeaderTextAt), the zero bytes up to the group table at
// `group_table_at` and its one empty group entry.
inline constexpr std::size_t kSideHeaderTextAt = 36;
void put_side_block_header(ByteBuf& b, const CellKey& key, int layer, std::size_t records, bool extended,
                           std::size_t group_table_at);
// The group entry of a side-table block: id and code `group`, `records`
// records from `first`.
void put_side_group(ByteBuf& b, std::size_t at, int16_t group, std::size_t records, std::size_t first);

struct TollStats {
  std::size_t tolled_roads = 0;             // roads tagged toll=yes
  std::size_t linked_roads = 0;             // of those, named by a toll of the source
  std::size_t unknown_roads = 0;            // of those, named by none (no table)
  std::size_t tables = 0;                   // toll tables written (tolls with roads)
  std::size_t links = 0, cells = 0;         // tolled links written to layer 48
  std::map<int32_t, std::size_t> links_of;  // toll id -> links
};

// The toll id of each road of the model (0: none).
std::vector<int32_t> road_toll_ids(const MapModel& model, const TollSource& source, TollStats& stats);

// The toll table block of one toll.
std::vector<uint8_t> toll_table_block(const TollRoad& toll);

// Adds the layer-48 blocks of the road cells with tolled links.
void produce_toll_layer(const NetworkLinks& links, const std::vector<int32_t>& toll_of_road,
                        std::map<CellKey, CellBlocks>& cells, TollStats& stats);

// Writes the tile table with the tables of the tolls that some road takes
// into `files` (nothing when none does).
bool write_toll_tables(const TollSource& source, const std::vector<int32_t>& toll_of_road,
                       std::map<std::string, std::vector<uint8_t>>& files, TollStats& stats, std::string& error);

}  // namespace mapc
