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
// Confirms record r for the crossing counter, at most once per fix: the same road
// as the last one, or a road the last one leads into and that comes after it on a
// junction chain, moved on by less than a fix's drive (at least 30 m), counts on
// with the metres moved; anything else starts the count afresh. The counter.
int tmq_loc_UpdateCrossingCounter(TmqLocMatcher* m, const TmqLocState* s, int r);
// Notes record r's road in the road history: a known road counts a hit and a use;
// a new road entered from one in the history inherits its predecessors (at most 10,
// the oldest dropped) and its uses plus one; else it starts with one use. A full
// history (50 roads) drops its oldest road.
void tmq_loc_RecordRoadHistory(TmqLocMatcher* m, int r);
// The uses of record r's road in the road history, 0 when unknown.
int tmq_loc_GetRoadHistoryCount(const TmqLocMatcher* m, int r);
void tmq_loc_ClearRoadHistory(TmqLocMatcher* m);
// With the side mode and history mode on and a positive side hint: the record
// tmq_loc_PickBySide picks for side 1 (hint 1) or 2 (any other hint); else -1.
int tmq_loc_PickBySideHint(TmqLocMatcher* m, const TmqLocState* s);
// The best-rated usable record whose road leaves to `side` (side mode 1), or has no
// side while side 2 is wanted (side mode 2); a record on the matched road wins at
// once, and a route record within 0.5 of the best rate wins over it. -1 none, or
// with a side distance below 1 m.
int tmq_loc_PickBySide(TmqLocMatcher* m, const TmqLocState* s, int side);
// 1 when, at a crossing with several ways on, record r (off the route, on another
// road than the last locked one) heads 60 degrees or more away from the heading
// last locked.
int tmq_loc_IsHeadingReversal(const TmqLocMatcher* m, const TmqLocState* s, int r);
// Confirms record r (its candidate link) for the lock counter: consecutive fixes on
// the same or a connected road, with the metres driven along them. The counter.
int tmq_loc_UpdateLockCounter(TmqLocMatcher* m, const TmqLocState* s, int r);
