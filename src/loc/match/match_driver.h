// The per-fix road-matching driver: keeps the vehicle locked on one road from fix
// to fix (state 8), searches for a road when it has none (states 4, 12 and 2),
// chooses the next road at the end of the locked one (state 1), and answers the
// questions of dead reckoning through the positioning engine's match seam.
#pragma once

#include <cstdint>

#include "loc/gps_records.h"
#include "loc/match/match_context.h"

struct TmqLocState;

// Clears the matcher and fills its seam; the caller installs it with
// tmq_loc_InstallMatcher.
void tmq_loc_MatcherInit(TmqLocMatcher* m);
// Points the positioning state's seam at the matcher (null removes it).
void tmq_loc_InstallMatcher(TmqLocState* s, TmqLocMatcher* m);
// One fix, as the per-fix step hands it on (its course already turned into degrees
// counter-clockwise from east): 1 when a match was committed, 0 when the fused
// position stays unmatched.
int tmq_loc_MatchFix(TmqLocMatcher* m, TmqLocState* s, const TmqGpsFix* fix);

// A search without a trusted heading (standing or creeping) within 15 m of the
// matched position starts from that position and its heading: 1 when it did.
int tmq_loc_SnapToMatched(TmqLocMatcher* m, const TmqLocState* s);
// 1 when a wide search is worth trying: a road was matched, GPS alone, no
// guidance, a route of one segment or a match off the route, and the fused
// position still within 500 m of the matched one (200 m off the route without a
// route, 1000 m on roads of attribute 1).
int tmq_loc_CanRelock(TmqLocMatcher* m, const TmqLocState* s);
// Search with widened tolerances: the route's links near the fused position
// (heading within 120 degrees, 500 m), else every link within 200 m (heading
// within 90 degrees). 0 when it locked a road; 1 otherwise (the fused position is
// then published unmatched and a lost state becomes unlocked when nothing
// qualified). The tolerances are restored on return.
int tmq_loc_WideSearch(TmqLocMatcher* m, TmqLocState* s);
// In road environment 4, off a kind-7 road whose attribute bits 6-7 are set: a
// search among the kind-7 links only; 0 when it locked one, else 1 (state kept).
int tmq_loc_KindSevenSearch(TmqLocMatcher* m, TmqLocState* s);
// At a crossing without a fitting way on, with usable sensors: when the gyro turned
// more than 15 degrees over the last 20 m towards a side that a way on of the
// junction list turns off to by more than 30 degrees, and the dead-reckoned pose
// lies within the node distance of the node, that pose is published unmatched: 0.
// Otherwise -1.
int tmq_loc_CheckDrTurnAtNode(TmqLocMatcher* m, TmqLocState* s, int r);
int tmq_loc_SearchStep(TmqLocMatcher* m, TmqLocState* s);
int tmq_loc_TrackStep(TmqLocMatcher* m, TmqLocState* s);
int tmq_loc_CrossingStep(TmqLocMatcher* m, TmqLocState* s);

struct TmqLocNearbyRoads;
// The nearby-road list around the last valid position (the seam's question): fetched
// afresh with refetch, else from this fix's candidates; filed by road, sorted by
// distance, the locked road first. The answer's count; 0 without a match.
int tmq_loc_MatcherNearbyRoads(TmqLocMatcher* m, TmqLocState* s, TmqLocNearbyRoads* answer, int refetch);
// Locks onto entry index of the list: its candidate record becomes the matched,
// locked road. 1; 0 when the entry is the inserted current road or its record no
// longer names the entry's link (a fix ran since the list was built).
int tmq_loc_MatcherLockNearby(TmqLocMatcher* m, TmqLocState* s, int index, TmqMapPoint* point, int32_t* cell,
                              int16_t* link);
// Right after the road was lost (the previous output had a match kind, this one
// none, and no record was chosen in this fix): the candidate choice runs once more
// under the previous match state; a chosen record whose link is no dead end becomes
// the matched and locked position. 0 when it re-locked; else -1 with the state back.
int tmq_loc_MatcherQuickRelock(TmqLocMatcher* m, TmqLocState* s);
// Drops the lock: no locked road, no candidates, records or anchor.
void tmq_loc_MatcherClearLock(TmqLocMatcher* m, TmqLocState* s);
