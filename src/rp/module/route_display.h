// The renderer's route display along the held route as the route-planning
// table offers it: the route segment style records and the collection and
// walk of the route ahead. Each runs under the guidance lock through the
// core's route-display hooks; without a renderer that carries them the
// answer is -1.
#pragma once

#include <cstdint>

inline constexpr int32_t kRouteDisplayAbsent = -1;

// The hook record of slot 91: the function the walk calls for each step, with
// its context.
struct TmqRouteWalkHook {
  int32_t (*function)(void* context, const void* walkStep) = nullptr;
  void* context = nullptr;
};

int32_t tmq_hc_rp_GetRouteStyleCount();                                       // slot 88
int32_t tmq_hc_rp_GetRouteStyle(int32_t index, int32_t* start, void* record);  // slot 89
int32_t tmq_hc_rp_CollectRouteAhead(int32_t mode, int32_t word2, int32_t word3);  // slot 90
// 22 without a hook function.
int32_t tmq_hc_rp_WalkRouteAhead(const TmqRouteWalkHook* hook, int32_t word1, int32_t word2,
                                 int32_t word3);  // slot 91
