// Route following's interface table (registry id 2): the guidance state,
// maneuver lists, remaining distances and times, options, prompt kinds,
// junction pictures, road names, notices, the restriction items, route
// sections and charges, and the host's five route callbacks in slots 16-20.
//
// The table is filled twice: first with the direct entries (each operation
// itself, or wrapped in the route-record lock), then, unless creation flag
// 0x800 is set, the slots that touch guidance data with entries that take
// the core lock (slot 4 then posts the avoid request to the core worker).
#pragma once

#include <cstdint>

struct TmqRpApi;

inline constexpr int kFollowApiSlots = 55;

// direct 1: every operation slot; direct 0: the lock-taking entries over
// slots 0-12, 15, 21, 22 and 45-54. Slots 16-20 are never written.
void tmq_hc_rp_InstallFollowApi(TmqRpApi* table, int direct);

// Slot 38: metres along the route to the first road ahead with another
// name; 0 without a route.
int32_t tmq_hc_rp_GetDistanceToNameChange();
