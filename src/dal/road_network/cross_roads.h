// Cross roads ahead of a link: from a link and a direction of travel the
// search follows the road to its next junction, explores the network from
// there breadth first up to a distance limit, and reports the named major
// roads (class value 1 or 2) whose name differs from the start road's,
// ordered by the sector of their turn angle and then by distance.
//
// Bearings are network word 2 bits 24-31 (along the link) and 16-23 (against
// it) in units of 2 degrees; the class value is network word 1 bits 0-3.
//
// Each search has a work area of its own (512 nodes and their order), taken
// for the call, so searches may run on several threads at once.
#pragma once

#include <cstdint>

#include "dal/road_network/link_records.h"

inline constexpr int kTmqCrossNodeSlots = 512;
inline constexpr int kTmqCrossNodeMax = 511;    // nodes in use at most
inline constexpr int kTmqCrossBranchMax = 16;   // branches of one node taken at a time
inline constexpr int kTmqCrossNameBytes = 64;   // names compared and reported, in bytes
inline constexpr int32_t kTmqCrossFarKey = 0x0FFFFFFF;
inline constexpr int32_t kTmqCrossNearLimit = 30001;  // metres below which the distance enters the key

// Node states.
inline constexpr int8_t kTmqCrossApproach = -1;  // 255: a link of the approach
inline constexpr int8_t kTmqCrossOpen = 0;
inline constexpr int8_t kTmqCrossHandled = 1;
inline constexpr int8_t kTmqCrossExit = 2;

// One link reached by the search.
struct TmqCrossRoadNode {
  int32_t cell_id;
  int16_t link;
  int8_t direction;    // 0 along the link, 1 against it
  int8_t state;        // kTmqCrossApproach, Open, Handled or Exit
  int16_t far_node;    // the node the link leads to (its own number)
  int16_t parent;      // index of the node it was reached from; -1 none
  int32_t distance;    // metres from the end of the start link to the far end of this link
  int16_t angle;       // turn angle in degrees, -1 when none
  int32_t key;         // order key
  int8_t name_flag;    // 1 when the link's road record names it (more than 2 bytes)
  int8_t class_value;  // network word 1 bits 0-3
};

// One reported cross road. Fields not named here are zero.
struct TmqCrossRoad {
  int32_t cell_id;
  int16_t link;
  int8_t direction;
  int32_t x, y;  // the far node, map units
  int32_t cell_id2;
  int16_t link2;
  int16_t far_node;
  int8_t name_length;  // bytes
  int16_t angle;
  int32_t distance;
  char16_t name[kTmqCrossNameBytes / 2];
};

// Searches the cross roads ahead of `link` of `cell_id`. direction: 0 along
// the link, positive against it, negative from the link's one-way code (2
// against, else along). *count (optional): the capacity of results in records
// on entry, the number of results on return; with a capacity of 0 or less the
// results are only counted. 0; 210 link outside 1..link count; 208 no memory
// for the work area; the fetch status of the start cell. Later failures shorten the search, with status 0.
int tmq_dal_find_cross_roads(int32_t cell_id, int16_t link, int16_t direction, int32_t limit, TmqCrossRoad* results,
                             int32_t* count);

// Clears the result and fills it from the node: the far node's position and
// the link's road name are looked up.
void tmq_dal_fill_cross_road(const TmqCrossRoadNode* node, TmqCrossRoad* result);

// 1 when the name is empty, when the link's road name is empty or when the two
// are equal; else 0.
int tmq_dal_same_road_name(const char16_t* name, int32_t cell_id, int32_t link);

// Turn angle in -90..270 degrees from an arriving to a departing bearing (the
// geometry routines keep the name tmq_dal_turn_angle for their 0..359 turn).
int32_t tmq_dal_cross_turn_angle(int32_t arrival, int32_t departure);
// Sector 1..11 of a turn angle (1 straight on, 2 back, then by growing offset).
int tmq_dal_angle_sector(int32_t angle);
// sector x 2^24 + distance, or kTmqCrossFarKey from 30001 metres on.
int32_t tmq_dal_cross_road_key(int32_t angle, int32_t distance);

// Index of the first of the first `count` nodes that is open; -1 when none.
int32_t tmq_dal_next_open_node(const TmqCrossRoadNode* nodes, int32_t count);
// 1 when one of the first `count` nodes has this link number (in any cell).
int tmq_dal_node_list_has_link(int32_t link, const TmqCrossRoadNode* nodes, int32_t count);
// 1 when the link of a node-link entry may be travelled out of its node, by
// the one-way code of its network entry (null counts as code 0).
int tmq_dal_link_passable(const TmqNodeLink* entry, const uint8_t* network_entry);
// Position at which a node with `key` enters the first m entries of the order
// list (ordered by the keys of the nodes they index; in front of equal keys).
int32_t tmq_dal_key_insert_pos(int32_t key, const TmqCrossRoadNode* nodes, const int16_t* order, int32_t m);
