// The per-fix step of route following: after positioning matched the
// vehicle, guidance is asked for the route ahead, and the next object, its
// view, the road names, distances and the route's prompts are left in the
// guidance state. Also the module's place among the core's hooks.
#pragma once

#include <cstdint>

#include "rp/follow/follow_state.h"

struct TmqModuleHooks;

// Kinds of a driver run.
inline constexpr int32_t kFollowRefresh = 0;  // from the current guidance data
inline constexpr int32_t kFollowUpdate = 1;   // guidance's per-fix update first
inline constexpr int32_t kFollowForced = 2;   // rebuild even when nothing changed

// 0; 73 route following switched off in the location module; 3 no work
// buffer; 1000 + a guidance query's result.
int32_t tmq_hc_rp_FollowRoute(int32_t kind, int32_t locationLocked);
// Marks the chained prompt of object `objectIndex` in the entry (the voice
// scheduler does not chain prompts yet: the mark is cleared).
void tmq_hc_rp_MarkChainedPrompt(int32_t objectIndex, TmqRoadNameEntry* entry);
// Drops the list of named objects ahead.

// Guidance restarts on the next fix (its own restart request).
void tmq_hc_rp_RequestGuidanceRestart();

// The module's part of the core's hook table.
void tmq_follow_FillCoreHooks(TmqModuleHooks* hooks);
