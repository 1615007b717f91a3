// Leg calculation: the search strategy picked by a leg's straight length and
// the memory class, its retries with wider settings, and the leg's path
// stored into the staged route.
//
// Strategies: 2 searches the detailed network, 4 goes through network level
// 4, 5 through levels 4 and 5. A data set compiled without the networks of
// levels 4 and 5 gives an upper-level chain no level-4 cells (0x80041101),
// and a leg whose chain failed (or whose path broke a rule of the road cells)
// is searched once more on the detailed network with the wide flag, so a long
// leg is not lost for want of an upper level.
#pragma once

#include <cstdint>

#include "rp/plan/planner.h"
#include "util/geo_types.h"

inline constexpr int32_t kRpStrategyDetailed = 2;
inline constexpr int32_t kRpStrategyLevel4 = 4;
inline constexpr int32_t kRpStrategyLevel5 = 5;

// The level-2 distance limit: (3000000, 2400000 or 1500000 by memory class
// 0, 1, 2) x f / 16 map units.
int64_t tmq_rp_LevelDistanceLimit(const TmqRpPlanner* planner);
// 2, 4 or 5 for a leg of straight distance d (map units) between o and e. In
// memory class 0 a leg longer than a third of the level-2 limit over dense
// data (0x400000 bytes of level-2 network around) goes to level 4 with f = 16.
int32_t tmq_rp_ChooseSearchLevel(TmqRpPlanner* planner, int64_t d, TmqMapPoint o, TmqMapPoint e);
bool tmq_rp_IsShortLeg(const TmqRpPlanner* planner, int64_t d);
// Leg search of strategy 2 on the detailed network, and of strategy 4 or 5
// through the upper levels; the leg found is appended to the staged route.
// 0; 26; 3; 4/5 no link near the destination/origin; 0x80041101 no cells of
// an upper level; 0x80041107 no entry point; a search status.
int32_t tmq_rp_SearchLeg(TmqRpPlanner* planner, int32_t leg, TmqMapPoint from, TmqMapPoint to);
int32_t tmq_rp_SearchLegAlt(TmqRpPlanner* planner, int32_t strategy, int32_t leg, TmqMapPoint from, TmqMapPoint to);
// Calculates leg `leg` from one point to the next and appends it to the
// staged route, with the stage progress codes 3, (9, 6, 8, 7,) 5 and 4, or 10
// when cancelled. 0; 26; 3; 4/5 no link near the destination/origin; a
// search status.
int32_t tmq_rp_CalcLeg(TmqRpPlanner* planner, int32_t leg, TmqMapPoint from, TmqMapPoint to);
