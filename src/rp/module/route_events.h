// Counts of what the held route passes: the planner's restriction counters
// and the route events of the kinds list pages set (plan option 2).
#pragma once

#include <cstdint>

#include "rp/module/module_state.h"
#include "rp/plan/route_links.h"

inline constexpr int32_t kRouteEventKinds = 8;
inline constexpr int32_t kRouteEventNoRoute = -1;
inline constexpr int32_t kRouteEventNoKinds = -22;
inline constexpr int32_t kRouteEventUnreadable = -3;
inline constexpr int32_t kRouteResultNoRoute = -17;
inline constexpr int32_t kRouteResultCatalogue = -1;
// At most this many marked links are read from the route.
inline constexpr int32_t kRouteEventItemCapacity = 2048;

// The restriction counters along the held route. 0; 22 null out; 33 no
// state; -1 no route held or a cell of the route cannot be read.
int32_t tmq_hc_rp_CountRestrictions(TmqRpRestrictionCounts* out);  // slot 59

// Counts, per kind of the list, the items whose marks share a bit with the
// kind's mask. The index + 1 of the first kind that occurs, 0 when none does.
int32_t tmq_hc_rp_TallyRouteEvents(const TmqRpResultItem* items, int32_t count, const std::vector<uint32_t>& kinds,
                                   int16_t out[kRouteEventKinds]);

// Route event counts per kind of the kinds list, the marked links read with
// the alternate vehicle in force. The index + 1 of the first kind that
// occurs, 0 none; -1 no route held; -22 empty kinds list; -3 the marked
// links cannot be read; 22 null out; 33 no state. In online mode the items
// are the service's event items of the route, by their first word.
int32_t tmq_hc_rp_CountRouteEvents(int16_t out[kRouteEventKinds]);  // slot 104

// The held route's marked links (result items) with the alternate vehicle
// record in force for the duration: the number written, at most `capacity`;
// -17 no route held; -1 a catalogue route (its links are the service's) or a
// cell of the route that cannot be read; 22 null items or a negative
// capacity; 33 no state. `counts` (may be null) receives the restriction
// counters of the same walk.
int32_t tmq_hc_rp_ExtractResultAlt(uint32_t checks, TmqRpResultItem* items, int32_t capacity,
                                   TmqRpRestrictionCounts* counts);  // slot 60
