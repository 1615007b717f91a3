// Candidate evaluation: the candidate links of a fix are read once into the shape
// pool and cut into straight pieces (the segment table); every piece whose
// direction and distance fit the fused position files one candidate record with
// its projected point, distance, direction, route relation and match rate.
#pragma once

#include <cstdint>

#include "dal/road_network.h"
#include "util/geo_types.h"

struct TmqLocMatcher;
struct TmqLocCandidateRecord;
struct TmqLocJunctionItem;
struct TmqLocState;
struct TmqLocProjection;

// Score weights for this fix from the match state (heading term weight, distance
// term weight).
void tmq_loc_SetMatchWeights(TmqLocMatcher* m, const TmqLocState* s);
// Reads the candidate links and builds the segment table from the pieces that meet
// the box centre +- half (map units). The number of segments.
int32_t tmq_loc_BuildSegments(TmqLocMatcher* m, const TmqLocState* s, int32_t half_x, int32_t half_y);
// 1 along, 0 against, -1 rejected; *diff the heading difference in degrees.
// one_way: 0 both, 1 digitised direction only, 2 against only.
int tmq_loc_TestHeading(const TmqLocMatcher* m, int32_t vehicle, int32_t segment, int one_way, int32_t tolerance,
                        int16_t* diff);
int tmq_loc_TestHeadingDir(int32_t vehicle, int32_t segment, int one_way, int wanted, int32_t tolerance, int16_t* diff);
// The match rate of a distance (metres) and heading difference.
double tmq_loc_MatchRate(const TmqLocMatcher* m, double distance, int32_t heading_diff);
// The rate of a candidate by match state: doubled on the locked road while
// tracking (unless rival roads are held), a bonus for the route's way on at a
// crossing with dead reckoning, a tenth more for route links elsewhere but in the
// lost and start states. beyond: the foot lies past the piece in the travel direction.
double tmq_loc_StateRate(const TmqLocMatcher* m, const TmqLocState* s, const TmqLinkRef& ref, double distance,
                         int32_t heading_diff, int16_t route_flag, bool beyond);
// The rate bonus of a way on at a crossing from the turn dead reckoning measured
// since the node (turn: signed degrees, positive counter-clockwise; lateral: its
// sideways offset in metres) against the way on's junction item: a branch turned
// into gains, one not taken loses; nothing while the offset is 5 m or less.
// heading_diff: degrees; route_flag: 1 on the route, 0 off it, -1 not a route link;
// locked_off_piece: the record lies on the road arrived by, off its piece.
double tmq_loc_CrossingTurnBonus(const TmqLocJunctionItem& item, double turn, double lateral, int32_t heading_diff,
                                 int16_t route_flag, bool locked_off_piece);
// Outside GPS-only mode, a projection p of the fused position that is off its piece
// or `limit` metres or more away is replaced by the projection of the GPS fix on
// the same shape range (points first..last) when that one lies on the range and
// nearer than both p and the limit. Always 0.
int tmq_loc_RefineProjection(const TmqLocState* s, double limit, const TmqMapPoint* points, int32_t first, int32_t last,
                             TmqMapPoint fix, TmqLocProjection* p);
// Evaluates the segment table; 1 when a record was filed.
int tmq_loc_EvaluateCandidates(TmqLocMatcher* m, TmqLocState* s);
// The road nearest the fused position over the whole segment table, without the
// heading test and the filing rules, within the distance limit: *out gets its foot
// (direction 1, route flag -1). 1 when one was found.
int tmq_loc_NearestRoadFallback(const TmqLocMatcher* m, const TmqLocState* s, TmqLocCandidateRecord* out);
