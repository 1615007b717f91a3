// Candidate choice: one record of the fix by the match state (counted confirmation
// while searching, rate or distance while locked, route preference at a crossing)
// and the continuity counter that confirms a lock.
#pragma once

#include <cstdint>

struct TmqLocMatcher;
struct TmqLocState;

// The record chosen, -1 none.
int tmq_loc_ChooseCandidate(TmqLocMatcher* m, TmqLocState* s);
// Confirms record r (its candidate link) for the lock counter: consecutive fixes on
// the same or a connected road, with the metres driven along them. The counter.
int tmq_loc_UpdateLockCounter(TmqLocMatcher* m, const TmqLocState* s, int r);
