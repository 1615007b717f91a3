// The engine half of the simulated drive: a virtual vehicle moved along the
// planned route step by step, its fix written into the matched position and
// guidance updated on it, so that the whole guidance chain runs without GPS.
// At 100 km/h and more it jumps from maneuver to maneuver instead.
#pragma once

#include <cstdint>

#include "guide/guide_work.h"

inline constexpr int kSimRouteEnd = 13;

// 0; 13 when the route has no segments; -1 without an engine.
int tmq_gd_SimStart(TmqGuideEngine* engine);
// One step at `speed` km/h over `distance` metres: 0 moved, 13 the route's
// end reached, -1 a speed outside 1..600 or a failure. The class of the
// step in *classOut unless it failed.
int tmq_gd_SimStep(TmqGuideEngine* engine, int32_t speed, int32_t distance, int32_t* classOut);
// Puts the position from before the drive back: 0.
int tmq_gd_SimStop(TmqGuideEngine* engine);
// The simulated step's class, segment and route link: 0; -1.
int tmq_gd_GetSimPosition(TmqGuideEngine* engine, int32_t* classOut, int32_t* segmentOut, int32_t* linkOut);
// Road class 0, 3, 5 or 7 of a ring entry.
int tmq_gd_RingEntryRoadClass(const TmqRouteRingEntry* entry);
