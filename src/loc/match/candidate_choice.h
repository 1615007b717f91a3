// Candidate choice: one record of the fix by the match state (counted confirmation
// while searching, rate or distance while locked, route preference at a crossing)
// and the continuity counter that confirms a lock.
#pragma once

#include <cstdint>

struct TmqLocMatcher;
struct TmqLocState;

// 1 when record r lies behind its road: its foot is past the road's last point in
// its travel direction. A foot past an inner piece of the shape is the corner where
// the next piece starts, still on the road.
int tmq_loc_RecordBehindRoad(const TmqLocMatcher* m, int r);
// The record chosen, -1 none.
int tmq_loc_ChooseCandidate(TmqLocMatcher* m, TmqLocState* s);
// 1 when record r exists and the fused position lies more than 199 m from the
// matched position.
int tmq_loc_IsFarFromMatched(const TmqLocMatcher* m, const TmqLocState* s, int r);
// In the lost state: the record when a switch to its road is confirmed, -1 while
// a road the last locked one leads on to fits the heading about as well.
int tmq_loc_CheckBranchSwitch(TmqLocMatcher* m, const TmqLocState* s, int r);
// Confirms record r (its candidate link) for the lock counter: consecutive fixes on
// the same or a connected road, with the metres driven along them. The counter.
int tmq_loc_UpdateLockCounter(TmqLocMatcher* m, const TmqLocState* s, int r);
