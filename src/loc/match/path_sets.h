// Road path sets for the dead-reckoning corrections: chain blocks grown from every
// plausible road near an anchor point of the recent track, so that the shape of the
// track driven can be compared with the roads around it.
#pragma once

#include <cstdint>

#include "loc/match/path_expansion.h"
#include "util/geo_types.h"

// One road a path set may start from.
struct TmqLocStartRecord {
  int32_t cell;
  int16_t link;
  uint8_t travel;   // 1 forwards, 0 reversed, 255 undecided
  uint8_t code;     // direction of travel of the link
  double distance;  // metres from the anchor
  int16_t start_node, end_node;
  int16_t route_index;  // -1 off the route
};

// Where the vehicle is and has been.
struct TmqLocTrackInput {
  const TmqMapPoint* history;  // positions, oldest first
  int32_t history_count;
  TmqMapPoint pose;  // current position
  int32_t heading;   // current heading, degrees counter-clockwise from east
  double units_x, units_y;
};

// Sort order: both on the route: the lower route index first; otherwise the
// nearer first. Negative when a comes first, positive when b does, 0 when neither.
int tmq_loc_CompareStartRecords(const TmqLocStartRecord& a, const TmqLocStartRecord& b);
// The anchor of the recent track inside the box centre +- half sizes: walking the
// history back from the newest point, the first point outside the box, or the first
// inside once more than 180 m lie behind; the oldest point when the walk ends.
// Without two history points, the current position.
TmqMapPoint tmq_loc_PathAnchor(const TmqLocTrackInput& in, TmqMapPoint centre, int32_t half_w, int32_t half_h);
// Grows chain blocks from the roads within 30 m of the anchor that run within 30
// degrees of the reference heading (the route's heading at the anchor, else the
// current heading); roads met by an earlier start's blocks start none of their own.
// *block_count: capacity in, blocks out. 0; -1 when no road lies near the anchor.
int tmq_loc_ExpandFromNearbyRoads(const TmqLocTrackInput& in, TmqMapPoint centre, int32_t half_w, int32_t half_h,
                                  int32_t limit, TmqLocChainBlock* blocks, int32_t* block_count, TmqMapPoint* store,
                                  int32_t* point_count);

// The turn of one road path ahead of the matched road.
inline constexpr int kLocTurnProfileMax = 20;
struct TmqLocTurnProfileEntry {
  int16_t block;
  int16_t turn_class;  // 0 none, 1 turning left overall, 2 right, 3 by 180 degrees or more
  int32_t total_turn;  // degrees, the signed heading changes along the path summed (left positive)
  int32_t distance;    // metres from the vehicle to the path's sharpest single turn
};
struct TmqLocTurnProfile {
  TmqLocTurnProfileEntry entries[kLocTurnProfileMax];
  int32_t count;
};
// The roads ahead of the matched link (cell, link, travelled along its digitised
// direction when travel is 1) within 30 m of the position: the paths are grown into
// `paths` (a short matched link hands over to its way on along the route), or, when
// `junction` is given (lock mode 1), are those chains; then each path's total turn,
// its class and the distance to its sharpest turn. 0.
int tmq_loc_BuildTurnProfile(int32_t cell, int16_t link, int16_t travel, TmqMapPoint position, double units_x,
                             double units_y, const TmqLocChainBlock* junction, int32_t junction_count,
                             TmqLocChainBlock* paths, int32_t* path_count, TmqMapPoint* store, int32_t* point_count,
                             TmqLocTurnProfile* profile);
// The matched link (cell, link) on the route with the route link before it and,
// unless the road forks there, the one way on after it: one path of at most three
// entries in `block`, their shapes in the store (emptied first). 1 with *count 1;
// 0 with *count 0 when the matched link is not on the route; -1 otherwise.
int tmq_loc_BuildMatchedRoadPath(int32_t cell, int16_t link, double units_x, double units_y, TmqLocChainBlock* block,
                                 TmqMapPoint* store, int32_t* point_count, int32_t* count);
