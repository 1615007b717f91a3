// Road following without GPS in GPS-only mode: a head unit without gyro and
// odometer bridges a GPS gap near a tunnel on the guided route by moving the
// position along the route's links at the last known speed, one second of travel
// per fix, until the GPS is good again, the tunnel lies a few fixes behind, or the
// route ends. Distances along the road are ground metres on each axis.
#pragma once

#include <cstdint>

#include "loc/gps_records.h"

struct TmqLocState;
struct TmqLocMatcher;

inline constexpr int32_t kLocFollowResult = 4;  // the published position came from road following

// Examines a fix: counts good and weak fixes, takes the speed, and starts or stops
// the following.
void tmq_loc_RoadFollowCheck(TmqLocMatcher* m, TmqLocState* s, const TmqGpsFix* fix);
// 0 when following started; -1 without a route, in guidance or simulation, off the
// route, or with no tunnel link on or within the look-ahead of the route.
int tmq_loc_RoadFollowStart(TmqLocMatcher* m, TmqLocState* s);
// Moves the position one second ahead along the route and commits it: 0, or -1 when
// following cannot go on (the caller stops it).
int tmq_loc_RoadFollowAdvance(TmqLocMatcher* m, TmqLocState* s);
// 0 when a tunnel link lies on the route from entry index on within metres of the
// current position (straight distance to the link's entry point), else -1.
int tmq_loc_RouteTunnelAhead(TmqLocMatcher* m, const TmqLocState* s, int32_t index, double metres);
