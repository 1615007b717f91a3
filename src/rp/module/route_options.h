// Route following's options as route planning reads them: the prompt word's
// switch for the route event notice and the two planning switches of the
// online request. Both are read through the core's hooks; while route
// following is absent the module answers with what route following starts
// with.
#pragma once

#include <cstdint>

// The 20-byte route options record pages set through route following.
struct TmqRouteOptions {
  uint32_t optFlags = 0;
  int16_t optValue1 = 0, optValue2 = 0, optValue3 = 0;
  int16_t reminderRadius = 0;
  uint32_t optPrompt = 0;
  uint32_t optWalk = 0;
};
static_assert(sizeof(TmqRouteOptions) == 20);

// Bit 8 of the prompt word: a route event notice follows a re-plan.
inline constexpr uint32_t kOptPromptEventNotice = 1u << 8;
// The planning switches in route following's list flags.
inline constexpr uint32_t kListFlagPlanSwitch1 = 1u << 21;
inline constexpr uint32_t kListFlagPlanSwitch2 = 1u << 22;

// The record route following fills at its start-up.
TmqRouteOptions tmq_hc_rp_DefaultRouteOptions();
// Route following's record, or the start-up record while it is absent.
TmqRouteOptions tmq_hc_rp_GetOptionsRecord();
// Route following's list flags, or both planning switches on while it is
// absent (as its start-up leaves them).
uint32_t tmq_hc_rp_GetListFlags();
