// The routing cell as the search reads it: a prepared network cell (request
// kind 4) with its link, node and link-end tables. Link ends are numbered by
// their position in the cell's node-link table (from 1); a node's outgoing
// link ends are the entries from its first index on, as many as its count.
#pragma once

#include <cstdint>

#include "dal/road_network.h"
#include "util/byte_io.h"

// Bits of the three words of a routing link (the cell's network entry).
//   class word      0-2 class, 3-5 network level, 6-9 access class, 12/13 truck and
//                   time records, 14/15 penalty flags, 17-31 link id
//   kind word       0-3 kind, 4 flag, 5-23 length in metres, 24-31 speed in km/h
//   direction word  0-1 one-way rule, 2-3 speed adjustment, 4-7 vehicle class,
//                   16-23 and 24-31 headings in 2-degree units
struct TmqRpLink {
  uint32_t classWord = 0;
  uint32_t kindWord = 0;
  uint32_t dirWord = 0;
};
inline int32_t tmq_rp_LinkClass(const TmqRpLink& l) { return static_cast<int32_t>(l.classWord & 7); }
inline int32_t tmq_rp_LinkNetLevel(const TmqRpLink& l) { return static_cast<int32_t>((l.classWord >> 3) & 7); }
inline int32_t tmq_rp_LinkAccess(const TmqRpLink& l) { return static_cast<int32_t>((l.classWord >> 6) & 0xF); }
inline constexpr uint32_t kRpClassTruckRecord = 1u << 12, kRpClassTimeRecord = 1u << 13;
inline bool tmq_rp_LinkPenalty14(const TmqRpLink& l) { return (l.classWord >> 14) & 1; }
inline bool tmq_rp_LinkPenalty15(const TmqRpLink& l) { return (l.classWord >> 15) & 1; }
inline int32_t tmq_rp_LinkId(const TmqRpLink& l) { return static_cast<int32_t>(l.classWord >> 17); }
inline int32_t tmq_rp_LinkKind(const TmqRpLink& l) { return static_cast<int32_t>(l.kindWord & 0xF); }
inline bool tmq_rp_LinkKindFlag(const TmqRpLink& l) { return (l.kindWord >> 4) & 1; }
inline int32_t tmq_rp_LinkMetres(const TmqRpLink& l) { return static_cast<int32_t>((l.kindWord >> 5) & 0x7FFFF); }
inline int32_t tmq_rp_LinkSpeedByte(const TmqRpLink& l) { return static_cast<int32_t>(l.kindWord >> 24); }
inline int32_t tmq_rp_LinkOneway(const TmqRpLink& l) { return static_cast<int32_t>(l.dirWord & 3); }
inline int32_t tmq_rp_LinkSpeedAdjust(const TmqRpLink& l) { return static_cast<int32_t>((l.dirWord >> 2) & 3); }
inline int32_t tmq_rp_LinkVehicleClass(const TmqRpLink& l) { return static_cast<int32_t>((l.dirWord >> 4) & 0xF); }
// Links of vehicle class 4 are closed to cars but open to the vehicles whose
// flags carry one of these bits (lorries).
inline constexpr uint32_t kRpVehicleClass4Open = 0x0F000000u;
inline bool tmq_rp_VehicleClass4Open(uint32_t vehicle_flags) { return (vehicle_flags & kRpVehicleClass4Open) != 0; }
inline int32_t tmq_rp_LinkHeadingLo(const TmqRpLink& l) { return static_cast<int32_t>((l.dirWord >> 16) & 0xFF); }
inline int32_t tmq_rp_LinkHeadingHi(const TmqRpLink& l) { return static_cast<int32_t>(l.dirWord >> 24); }
// Local links (network level 4 and above) serve only the searches near the leg ends.
inline bool tmq_rp_LinkLocal(const TmqRpLink& l) { return tmq_rp_LinkNetLevel(l) >= 4; }

// A directed link end: from its start node over its link to its end node.
struct TmqRpLinkEnd {
  int32_t own = 0;  // position in the node-link table
  int32_t startNode = 0;
  int32_t endNode = 0;
  int32_t link = 0;
  int32_t against = 0;  // 1 when driven against the link's digitised direction
};

struct TmqRpCell {
  TmqDalCell desc{};
  TmqRoadCell rc{};
  int32_t id = 0;  // 0: none loaded
};

// Loads the prepared network cell with the sub-layers of the mask (bit 0
// truck records, bit 1 time records). 0 or the fetch status (205 when the cell
// carries no network).
int32_t tmq_rp_LoadRoutingCell(int32_t cell_id, int32_t sublayer_mask, TmqRpCell* out);
// Hands a loaded cell over to another descriptor (the tables name their
// descriptor); `from` is left empty.
void tmq_rp_MoveRoutingCell(TmqRpCell* to, TmqRpCell* from);
// Gives the cell's blocks back and clears the descriptor; nothing without a cell.
void tmq_rp_ReleaseRoutingCell(TmqRpCell* cell);

bool tmq_rp_CellLink(const TmqRpCell& cell, int32_t link, TmqRpLink* out);
bool tmq_rp_CellLinkEnd(const TmqRpCell& cell, int32_t own, TmqRpLinkEnd* out);
bool tmq_rp_CellNode(const TmqRpCell& cell, int32_t node, TmqNodeRec* out);
inline int32_t tmq_rp_CellLinkEndCount(const TmqRpCell& cell) { return cell.rc.node_link_count; }
// The link ends of a link: along (start node to end node) and against; 0
// where the cell has none.
void tmq_rp_LinkEndsOf(const TmqRpCell& cell, int32_t link, int32_t* along, int32_t* against);
// The 32-byte record a sub-layer of the cell (truck 0, time 1) names for a
// link, and the sub-layer's block the record's offsets point into: the
// sub-layer holds its records and then one record number per link (from 0;
// 0 none). Truck number 1 names the first record; the time sub-layer (the
// road-event table's layer-42 blocks) leaves its first slot unused, so number
// k names slot k. False when the cell was loaded without
// the sub-layer, the link has no record, or the number leaves the records.
inline constexpr int32_t kRpTruckSublayer = 0, kRpTimeSublayer = 1;
bool tmq_rp_SublayerRecord(const TmqRpCell& cell, int32_t sublayer, int32_t link, ByteSpan* record, ByteSpan* block);
// The cell and node that continue a border node in the neighbouring cell;
// false when the node is no border node or nothing matches.
bool tmq_rp_BorderNeighbour(const TmqRpCell& cell, int32_t node, int32_t* neighbour_cell, int32_t* neighbour_node);
