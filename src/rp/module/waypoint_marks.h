// Names of the points that end the route's legs, the passed and dropped marks
// of waypoints (kept in the plan point's own mark field), their saving and
// restoring around a simulated drive, a leg reported passed by guidance, and
// route cancellation with the host route callback.
#pragma once

#include <cstdint>

#include "rp/module/module_state.h"

// The first waypoint whose position equals the requested end of the segment.
int32_t tmq_hc_rp_FindSegmentWaypoint(const TmqHcRpState* state, int32_t segment);
// The waypoint that ends segment `segment` of the held route, or -1.
int32_t tmq_hc_rp_GetSegmentWaypoint(int32_t segment);
// Name of a plan point into `out` (at most `count` characters with the
// terminator): kind 1 the start, 2 the destination, 4 avoid point `index`, 8
// the waypoint that ends route segment `index`. Empty for an index out of
// range, a segment no waypoint ends, or another kind.
char16_t* tmq_hc_rp_GetPointName(int32_t kind, int32_t index, char16_t* out, int32_t count);
// Name of the point that ends leg `leg` (-1 the start; the last leg the
// destination, "目的地" when unnamed; others the waypoint, "经由地" when unnamed).
char16_t* tmq_hc_rp_GetWaypointName(int32_t leg, char16_t* out, int32_t bytes);
// Mode 1 saves and clears the marks, 2 restores them, 3 clears them.
void tmq_hc_rp_SyncWaypointFlags(int32_t mode);
void tmq_hc_rp_NoteWaypointPrompt(int32_t type, uint32_t first_word);
void tmq_hc_rp_OnWaypointPassed(int32_t last);
uint32_t tmq_hc_rp_CancelRoute();
