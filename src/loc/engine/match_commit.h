// Match commit and position history: the one way a matched position enters the
// positioning state. The commit refuses a step backwards along the same road, keeps
// the previous match, accumulates the distance driven off the route and feeds the
// five-point history from which the current speed is derived.
#pragma once

#include <cstdint>

struct TmqLocState;

// Match kinds.
inline constexpr int32_t kMatchKindNone = 0;
inline constexpr int32_t kMatchKindRoute = 16;
inline constexpr int32_t kMatchKindOther = 32;
inline constexpr int32_t kMatchKindOffRoute = 48;

// What a commit stores.
struct TmqLocMatchCommit {
  int16_t link = -1;
  int16_t node = -1;  // second id word of the link, kept as match_part
  int16_t segment = -1;
  int16_t projection_kind = 0;
  int16_t direction = 0;  // 1 along the link's digitised direction, 0 against it
  int16_t route_flag = 0;
  int32_t match_kind = kMatchKindNone;
  int32_t heading = 0;  // degrees, the direction of travel on the road
  int16_t heading_diff = 0;
  int32_t x = 0, y = 0;    // the committed point
  int32_t x2 = 0, y2 = 0;  // the second point, which the output reports
  int32_t cell = 0;
  int16_t road_class = 0, link_kind = 0, oneway = 0;
  int32_t link_word = 0;
};

// -1 when the new match would step backwards along the matched road (or onto a road
// behind it), else 0.
int tmq_loc_IsBackwardStep(const TmqLocState* s, int16_t link, int32_t cell, int16_t segment, int16_t kind,
                           int16_t direction, int32_t heading, int32_t x, int32_t y);
// Commits a match; 0, or -1 when it was refused as a backward step (only the raw
// point is then kept).
int tmq_loc_CommitMatch(TmqLocState* s, const TmqLocMatchCommit& m);
void tmq_loc_SetMatchPoint(TmqLocState* s, int16_t segment, int32_t x, int32_t y);
void tmq_loc_AccumulateKindDistance(TmqLocState* s, int32_t kind, int32_t x, int32_t y);
void tmq_loc_PushSpeedPoint(TmqLocState* s, int32_t x, int32_t y, int32_t time);
