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

// 0 with the best road; -1 when no link lies within the radius or none counts.
int tmq_loc_MatcherScoreRoads(TmqLocMatcher* m, TmqLocState* s, const TmqLocRefFix* ref, TmqLocRoadScore* out);
void tmq_loc_MatcherSetLockedRoad(TmqLocMatcher* m, TmqLocState* s, int32_t cell, int16_t link);
int tmq_loc_MatcherRoadFollowed(const TmqLocMatcher* m, int32_t cell, int16_t link);
