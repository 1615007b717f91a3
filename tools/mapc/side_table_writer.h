// Side tables of the road links with lorry limits, access rules or turn
// restrictions:
//
//   layer 39 (NAVITOLL.QVD, first slot; request kind 28, and the truck
//   sub-layer the route planner loads with a routing cell): per road cell
//   one block with a 32-byte record for each such link and the link's text;
//   "TRPOLYCY.CDX/.CDT"  the road-policy table: one policy blob per distinct
//   set of rules, keyed by its 32-bit policy id.
//
// Layer-39 block: the block header with the extended header (+28 of it the
// cell's link count), one record group right behind it (its entry is also
// the sub-layer directory: count at +8, records at +16), the records, the
// link table (one int32 per link number 0 .. link count: the link's record
// number from 1, 0 none) and the data area. A record:
//   +0  int16 link number
//   +4  uint8 item count p, +5 restriction entries q, +6 condition groups m
//   +8  int16 limit 1: weight in hundredths of a tonne
//   +10 int16 limit 2: width in centimetres
//   +12 int16 limit 3: height in centimetres
//   +14 int16 limit 4: length in centimetres (each 0: none)
//   +20 int32 policy id (TRPOLYCY)
//   +24 int32 offset of the data from the block start, +28 int16 its size in
//       bytes
// The data of a record with items or condition groups: +2 int16 its size,
// +8 int32 the policy id, from +32 the items (16 bytes: word 0 the kind, 1 a
// vehicle match; word 1 bit 28 lorries), one when `hgv` bars lorries, then
// the restriction entries (32 bytes), one for each turn from the link that is
// forbidden to lorries (`restriction:hgv=no_*`): +0 int32 cell id and +4
// int16 link number of the link turned into, +6 int16 the links of a
// junction passed before it (0: it leaves at the via node), +8 uint32 the
// kind (1: the entry holds for the vehicles that +12, a vehicle match's
// word 1, names; 2: when condition group number +16 (int16, from 0) of the
// record holds), +12 uint32 lorries (bit 28); then the condition groups (32 bytes: +10 int16 unit count, +12 int32 offset of
// the units from the data's start), one per dated closure for lorries
// (`hgv:conditional`), each with two units: a vehicle match for lorries and
// a date window (kind 2, word 1 the window: bits 0-6 start year - 2000, 7-10
// month, 11-15 day, the end from bit 16 alike). Any other record's data is
// the rules in words, UTF-16 ("maxheight 4.3 m; access no").
//
// Policy blob: +0 int16 height cm, +2 width cm, +4 length cm, +6 weight in
// hundredths of a tonne, +8 uint8 vehicle class of the link (map_model.h
// VehicleClass), +9 uint8 access class (AccessClass), +10 uint8 `hgv` rule
// (HgvRule), +12 int16 number of turn restrictions from the road, then
// 20 bytes each: int32 x and y of the via point (map units), int64 source id
// of the road turned into, uint8 1 when it is the only turn allowed, else 0
// (a forbidden turn).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/cell_builder.h"
#include "mapc/map_model.h"
#include "mapc/road_network.h"

namespace mapc {

inline constexpr int16_t kGroupRoadEvents = 39;
inline constexpr const char* kPolicyTableFileNames[] = {"TRPOLYCY.CDX", "TRPOLYCY.CDT"};
inline constexpr std::size_t kPolicyHeadSize = 16;
inline constexpr std::size_t kPolicyTurnSize = 20;

struct SideTableStats {
  std::size_t roads = 0;     // roads with rules
  std::size_t policies = 0;  // distinct policies written
  std::size_t links = 0, cells = 0;
  std::size_t lorry_windows_left_out = 0;  // dated lorry closures beyond a record's room
  // Turns forbidden to lorries written as restriction entries (one for each
  // level the roads meet on), those whose roads do not meet in one cell at
  // the via point, and those beyond a record's room.
  std::size_t lorry_turns = 0, lorry_turns_unplaced = 0, lorry_turns_left_out = 0;
};

// The policy id of each road of the model (0: no rules) and the blobs by id.
struct RoadPolicies {
  std::vector<int32_t> of_road;
  std::map<int32_t, std::vector<uint8_t>> blobs;
};
RoadPolicies road_policies(const MapModel& model, SideTableStats& stats);

// The text of a road's rules ("maxheight 4.3 m; maxweight 3.5 t; hgv no";
// access rules and turn restrictions as "access no", "turn restrictions 2").
std::u16string rules_text(const MapModel& model, std::size_t road, const std::vector<uint8_t>& blob);

// Adds the layer-39 blocks of the road cells with links of roads with rules.
void produce_road_event_layer(const MapModel& model, const NetworkLinks& links, const RoadPolicies& policies,
                              std::map<CellKey, CellBlocks>& cells, SideTableStats& stats);

// Writes the road-policy table into `files` (nothing without policies).
bool write_policy_table(const RoadPolicies& policies, std::map<std::string, std::vector<uint8_t>>& files,
                        std::string& error);

}  // namespace mapc
