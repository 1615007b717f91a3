// Leg ends from map points and the places of a route's ends on the shapes of
// its first and last links.
#pragma once

#include <cstdint>

#include "rp/record/route_record.h"
#include "rp/search/link_shape.h"
#include "rp/search/search_run.h"
#include "util/geo_types.h"

inline constexpr int32_t kRpNoLinkNearDestination = 4;
inline constexpr int32_t kRpNoLinkNearOrigin = 5;
// Radius of the nearest-link search around a leg end, in map units.
inline constexpr int32_t kRpLegEndRadius = 500000;

// What a leg end must offer a car beside its access: none, a way onto the
// main car network (an origin), a way from it (a destination), both (a via
// point, which ends one leg and starts the next on the same link).
enum TmqRpLegRole : int32_t { kRpLegAnyRole = 0, kRpLegOrigin = 1, kRpLegDestination = 2, kRpLegVia = 3 };

// The link nearest to a point that the request's vehicle may use, on the
// road cells of `level`: 0 with the leg end (its cell id the one whose
// network holds the link); 1 when none lies within the radius; a status.
// For an origin or a destination of a car plan, links a car could not be
// routed from or to (the data's car-reach marks) are passed over.
int32_t tmq_rp_FindLegEnd(int32_t level, int32_t x, int32_t y, uint32_t vehicle_flags, uint32_t request_flags,
                          TmqRpLegEnd* out, TmqRpLegRole role = kRpLegAnyRole);

// Sets, for segment `row` (or, with -1, every segment not yet passed), where
// its start and end lie on its first and last links and how many metres of
// those links the route drives. 0; -1 without a route or for a segment
// without links; a placing status.
int32_t tmq_rp_SetLegEndOffsets(TmqRouteStore* store, int32_t row);
