// The roads the GPS credibility test of dead reckoning weighs around a reference
// fix: the candidate links within the search radius, scored by distance and heading
// like the match, with the road on the route preferred when it is nearly as good;
// the locked road set by dead reckoning; and the roads matching follows.
#pragma once

#include <cstdint>

struct TmqLocMatcher;
struct TmqLocState;
struct TmqLocRefFix;
struct TmqLocRoadScore;

#include "util/geo_types.h"

// 0 with the best road; -1 when no link lies within the radius or none counts.
int tmq_loc_MatcherScoreRoads(TmqLocMatcher* m, TmqLocState* s, const TmqLocRefFix* ref, TmqLocRoadScore* out);
// The backed-up road: the best of the roads matching follows (without the matched
// road and the roads connected to it, while one is matched) around a pose, within
// the distance limit and the heading tolerance of the fix. *candidates: how many
// roads were scored. 0 with the best, -1 without one.
int tmq_loc_MatcherScoreFollowed(TmqLocMatcher* m, TmqLocState* s, TmqMapPoint at, int32_t heading, int32_t* candidates,
                                 TmqLocRoadScore* out);
// The last locked position takes the road's point, link, direction and segment.
void tmq_loc_MatcherSaveLockedPos(TmqLocMatcher* m, const TmqLocRoadScore& road, int32_t heading);
// Matching follows the one road from now on.
void tmq_loc_MatcherFollowOnly(TmqLocMatcher* m, int32_t cell, int16_t link);
void tmq_loc_MatcherSetLockedRoad(TmqLocMatcher* m, TmqLocState* s, int32_t cell, int16_t link);
int tmq_loc_MatcherRoadFollowed(const TmqLocMatcher* m, int32_t cell, int16_t link);
