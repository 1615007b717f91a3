// The route-planning module's interface table (registry id 5) and its place
// in the core: the hooks through which engine creation starts and releases it
// and through which the core worker runs its tasks 3 (plan) and 6 (swap ends
// and plan).
#pragma once

#include <cstdint>

struct TmqHcRpApi;

inline constexpr int kHcRpSlots = 114;

// The installers the core calls: flag 1 the direct operations of every slot;
// flag 0 the lock-taking entries over the marked slots (slots 28 and 33 then
// post their request to the core worker and answer 0).
void tmq_hc_rp_InstallApi(TmqHcRpApi* table, int flag);
