// What the dead-reckoning side of positioning asks of map matching and the route:
// the matched road's shape and direction, how two links meet, and the route marks.
// Map matching installs these answers; without it (no seam, or a missing function)
// every question gets the answer "no road", so dead reckoning runs on GPS alone.
#pragma once

#include <cstdint>

#include "loc/gps_records.h"
#include "util/geo_types.h"

struct TmqLocState;
struct TmqLocRefFix;

// The road that the GPS credibility test scores best around a reference fix (the
// road on the route when it is nearly as near and well aligned): its link, the
// projected point, its distance (metres) and projection kind, and the direction
// (map units) and ground bearing of its shape segment in the travel direction, both
// degrees 0..359; and the best point on the matched road or a road connected to it.
struct TmqLocRoadScore {
  int32_t cell;
  int16_t link;
  double distance;
  int16_t kind;
  TmqMapPoint point;
  int16_t direction;  // 1 along the link's digitised direction, 0 against
  int16_t segment;    // shape segment of the point
  double heading, bearing;
  int16_t has_connected;
  TmqMapPoint connected_point;
};

// A road branching around the last locked position: whether it qualifies as a
// road the vehicle may have turned into, its turn (degrees, the sign gives the side)
// and its distance (metres).
struct TmqLocSideRoad {
  int16_t flag;
  int16_t turn;
  int32_t distance;
};
inline constexpr int kLocSideRoadMax = 20;

struct TmqLocMatchSeam {
  void* ctx = nullptr;
  // 1 when the matched road can serve the gyro turn calibration (readable, not a
  // ramp, long enough), else 0.
  int (*road_qualifies)(void* ctx, const TmqLocState* s) = nullptr;
  // Local bearing and direction (degrees, mathematical sense) of the matched road at
  // the matched point; -1 when unavailable, else 0.
  int (*road_local_direction)(void* ctx, const TmqLocState* s, double* bearing, double* direction) = nullptr;
  // Shape of a link, at most max points; the point count, or -1 when unreadable.
  int (*read_link_shape)(void* ctx, int32_t cell, int16_t link, TmqMapPoint* points, int max) = nullptr;
  // How two links meet: 0 not at all, else the meeting code 1..4.
  int (*links_connected)(void* ctx, int16_t link_a, int32_t cell_a, int16_t link_b, int32_t cell_b) = nullptr;
  // 1 when the new link lies behind the matched one in the route area's order.
  int (*route_area_order)(void* ctx, int16_t link, int32_t cell) = nullptr;
  // Marks the route links before the matched one as passed.
  void (*mark_route_passed)(void* ctx, int32_t cell, int16_t link, int16_t direction) = nullptr;
  // Side class of a link at a held point: 0 none, 1 or 2.
  int (*link_side)(void* ctx, int32_t cell, int16_t link, int16_t direction) = nullptr;
  // Map matching of the run mode's position; 1 when it committed a match (through
  // tmq_loc_CommitMatch), 0 when no road was found.
  int (*match)(void* ctx, TmqLocState* s, const TmqGpsFix* fix) = nullptr;
  // Candidate links of the current fix, at most max; their count.
  int (*candidate_links)(void* ctx, int32_t* cells, int16_t* links, int max) = nullptr;
  // The nearby-road list of the current position with the limits the state holds
  // now (refetch: fetch the links afresh instead of the fix's candidates); the
  // answer's count.
  int (*nearby_roads)(void* ctx, TmqLocState* s, struct TmqLocNearbyRoads* answer, int refetch) = nullptr;
  // Locks matching onto entry index of the nearby-road list: its point, cell and
  // link become the matched road. 1, or 0 when the entry is not held.
  int (*lock_nearby)(void* ctx, TmqLocState* s, int index, TmqMapPoint* point, int32_t* cell, int16_t* link) = nullptr;
  // The attribute word of a link; 0, or -1 when it cannot be read.
  int (*link_attr)(void* ctx, int32_t cell, int16_t link, uint32_t* attr) = nullptr;
  // 1 when a road of link kind 7 lies near the matched position, else 0.
  int (*near_kind_seven)(void* ctx, const TmqLocState* s) = nullptr;
  // Road following in GPS-only mode: examines a fix (starting or stopping the
  // following), and moves the followed position one fix ahead (0 published, -1 ended).
  void (*road_follow_check)(void* ctx, TmqLocState* s, const TmqGpsFix* fix) = nullptr;
  int (*road_follow_advance)(void* ctx, TmqLocState* s) = nullptr;
  // Clears the matcher's candidate tables and chosen record (a road-lock reset).
  void (*clear_lock)(void* ctx, TmqLocState* s) = nullptr;
  // Offers this fix's candidates to the ordinary choice once more under the match
  // state before the road was lost; 0 when it re-locked, else -1.
  int (*quick_relock)(void* ctx, TmqLocState* s) = nullptr;
  // 1 while the candidate choice of this fix found a record, else 0.
  int (*candidate_chosen)(void* ctx, const TmqLocState* s) = nullptr;
  // Scores the roads within the search radius of the reference fix (heading within
  // 60 degrees, at most 30 m away); 0 with the best, -1 when none counts.
  int (*score_roads)(void* ctx, TmqLocState* s, const TmqLocRefFix* ref, TmqLocRoadScore* out) = nullptr;
  // Makes the link the locked road of map matching.
  void (*set_locked_road)(void* ctx, TmqLocState* s, int32_t cell, int16_t link) = nullptr;
  // 1 when map matching follows the road (it is among the candidate links of its
  // last fix), else 0.
  int (*road_followed)(void* ctx, const TmqLocState* s, int32_t cell, int16_t link) = nullptr;
  // 1 when the matched point lies within 50 m of the matched road's end node in the
  // travel direction and other roads meet there, else 0.
  int (*near_road_end)(void* ctx, const TmqLocState* s) = nullptr;
  // The record chosen at the last lock: 0 with its heading difference (degrees) and
  // distance (metres), -1 when there is none.
  int (*last_lock_record)(void* ctx, const TmqLocState* s, int16_t* heading_diff, double* distance) = nullptr;
  // The backed-up road around a pose among the roads matching follows (see
  // tmq_loc_MatcherScoreFollowed): 0 with the best, -1 without; *count the roads scored.
  int (*score_followed)(void* ctx, TmqLocState* s, TmqMapPoint at, int32_t heading, int32_t* count,
                        TmqLocRoadScore* out) = nullptr;
  // The number of roads matching follows.
  int (*followed_count)(void* ctx) = nullptr;
  // The last locked position takes the road's point, link, direction and segment.
  void (*save_locked_pos)(void* ctx, const TmqLocRoadScore* road, int32_t heading) = nullptr;
  // Matching follows only the one road from now on.
  void (*follow_only)(void* ctx, int32_t cell, int16_t link) = nullptr;
  // The side roads around the last locked position, at most max; their count.
  int (*side_roads)(void* ctx, const TmqLocState* s, TmqLocSideRoad* out, int max) = nullptr;
  // 1 when the segment from a to b crosses a road of classes 0 to 3 among the links
  // in the square of half side `half` (map units) around its middle, else 0.
  int (*main_road_crossed)(void* ctx, const TmqLocState* s, TmqMapPoint a, TmqMapPoint b, int32_t half) = nullptr;
  // Turn shape matching of the track from step first on: -1 nothing done, 0 no
  // turn or no road, else the result of moving the position onto the best road (0
  // moved, -1 not). *shift_again is set to 1 when the track drifted so far that it
  // is to be shifted halfway once more.
  int (*turn_shape_match)(void* ctx, TmqLocState* s, int32_t first, int* shift_again) = nullptr;
  // Adds the matched road to the road history when it changed; 0 when nothing was
  // added.
  int (*push_road_history)(void* ctx, TmqLocState* s) = nullptr;
  // Without a GPS fix: carries the locked position `metres` along its road (see
  // tmq_loc_CarryAlongLocked); 0 published, 1 nothing moved, -1 the step ends.
  int (*carry_along)(void* ctx, TmqLocState* s, double metres, double heading, double turn) = nullptr;
};

int tmq_loc_SeamRoadQualifies(const TmqLocState* s);
int tmq_loc_SeamRoadLocalDirection(const TmqLocState* s, double* bearing, double* direction);
int tmq_loc_SeamReadLinkShape(const TmqLocState* s, int32_t cell, int16_t link, TmqMapPoint* points, int max);
int tmq_loc_SeamLinksConnected(const TmqLocState* s, int16_t link_a, int32_t cell_a, int16_t link_b, int32_t cell_b);
int tmq_loc_SeamRouteAreaOrder(const TmqLocState* s, int16_t link, int32_t cell);
void tmq_loc_SeamMarkRoutePassed(const TmqLocState* s, int32_t cell, int16_t link, int16_t direction);
int tmq_loc_SeamLinkSide(const TmqLocState* s, int32_t cell, int16_t link, int16_t direction);
int tmq_loc_SeamMatch(TmqLocState* s, const TmqGpsFix* fix);
void tmq_loc_SeamRoadFollowCheck(TmqLocState* s, const TmqGpsFix* fix);
int tmq_loc_SeamRoadFollowAdvance(TmqLocState* s);
int tmq_loc_SeamQuickRelock(TmqLocState* s);
int tmq_loc_SeamCandidateChosen(const TmqLocState* s);
int tmq_loc_SeamScoreRoads(TmqLocState* s, const TmqLocRefFix* ref, TmqLocRoadScore* out);
void tmq_loc_SeamSetLockedRoad(TmqLocState* s, int32_t cell, int16_t link);
int tmq_loc_SeamRoadFollowed(const TmqLocState* s, int32_t cell, int16_t link);
int tmq_loc_SeamNearRoadEnd(const TmqLocState* s);
int tmq_loc_SeamLastLockRecord(const TmqLocState* s, int16_t* heading_diff, double* distance);
int tmq_loc_SeamScoreFollowed(TmqLocState* s, TmqMapPoint at, int32_t heading, int32_t* count, TmqLocRoadScore* out);
int tmq_loc_SeamFollowedCount(const TmqLocState* s);
void tmq_loc_SeamSaveLockedPos(const TmqLocState* s, const TmqLocRoadScore* road, int32_t heading);
void tmq_loc_SeamFollowOnly(const TmqLocState* s, int32_t cell, int16_t link);
int tmq_loc_SeamSideRoads(const TmqLocState* s, TmqLocSideRoad* out, int max);
int tmq_loc_SeamMainRoadCrossed(const TmqLocState* s, TmqMapPoint a, TmqMapPoint b, int32_t half);
int tmq_loc_SeamTurnShapeMatch(TmqLocState* s, int32_t first, int* shift_again);
int tmq_loc_SeamPushRoadHistory(TmqLocState* s);
int tmq_loc_SeamCarryAlong(TmqLocState* s, double metres, double heading, double turn);
int tmq_loc_SeamCandidateLinks(const TmqLocState* s, int32_t* cells, int16_t* links, int max);
