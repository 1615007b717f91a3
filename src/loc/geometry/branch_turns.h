// Turns at the junctions of a road chain and the lateral offset of a branch: how
// sharply the road turns between two consecutive links of a path, and how far a
// branch leaving at a turn lies to the side of the road.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

// One link of a road path as the chain builder stores it.
struct TmqLocChainEntry {
  int32_t cellId;
  int16_t linkIndex;
  int16_t startNode;
  int16_t endNode;
  int16_t pointCount;  // points of its stored shape
  int16_t form;        // attribute bits 0-3
  int16_t roadKind;
  int16_t branchAttribute;    // attribute bits 8-11
  uint8_t travelCode;         // 0 both ways, 1 start to end, 2 end to start, 3 closed
  uint8_t reversed;           // 1: travelled from its end node to its start node
  const TmqMapPoint* points;  // in the link's own order
  int32_t value;              // length of the stored shape in metres; 0 for a path's first link
};

inline constexpr int kLocChainEntries = 20;

// One path from a start link outward.
struct TmqLocChainBlock {
  int16_t count;
  int16_t mark;
  int32_t spare;
  TmqLocChainEntry entries[kLocChainEntries];
};

// Road width in metres by road class: 15 for classes 0-2, 10 for class 3, 8 otherwise.
int32_t tmq_loc_RoadWidthByClass(int16_t cls);
// *total = turn_before + turn; *offset = (int)(dist x sin|turn|) minus half the road
// width of cls, at least 0. 0 when |total| <= 10, 2 when total > 0, 1 when < 0.
int tmq_loc_BranchOffset(int16_t cls, int32_t turn_before, int32_t turn, int32_t dist, int32_t* total, int32_t* offset);
// Turn between entries row - 1 and row of a block (see tmq_loc_TurnAtPoint): -1 for a
// negative row, a row beyond the block or a missing block; 0 with both outputs 0 for
// row 0. *value receives entry row's length.
int tmq_loc_ChainJunctionTurn(const TmqLocChainBlock* block, int16_t row, int32_t* angle, int32_t* value);
