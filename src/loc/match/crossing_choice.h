// Choice among the ways on of a crossing: the best record on the road last locked
// or a road it leads on to, the branch the junction chains favour, the record on
// the locked road next to the node, and the crossing rule that weighs them against
// the best-rated and the route's records.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

// A choice answer: keep the current match for this fix.
inline constexpr int kLocKeepMatch = -2;

// Bits of TmqLocMatcher::choice_rules.
inline constexpr uint16_t kLocRuleLockedRoad = 1u << 0;  // by the node the locked road's record carries on
inline constexpr uint16_t kLocRuleBranch = 1u << 1;      // the branch pick overrides the crossing's result
inline constexpr uint16_t kLocRuleLockSwitch = 1u << 2;  // history mode holds the reachable road
// A crossing result that leaves the route or turns 60 degrees or more from the road
// arrived by waits for the crossing counter.
inline constexpr uint16_t kLocRuleCrossingConfirm = 1u << 3;

// Bits of TmqLocMatcher::junction_mode.
// A locked road met without passing its node behind (a lock by the search or by
// history mode) whose way in lies on the match trail, at a node with another way:
// the crossing starts again at that node, from the road it was entered by.
inline constexpr uint16_t kLocJunctionEntryBehind = 1u << 0;
// The locked two-way road's record turned the other way than the fix before (the
// vehicle turned round on it): the crossing starts at the end it was heading to.
inline constexpr uint16_t kLocJunctionTurnRound = 1u << 1;
// Lost or unlocked, a candidate on the paths driven from the last crossings (or on
// the recent trail) gains in rate, and lost, one on neither is out.
inline constexpr uint16_t kLocJunctionDrivenPaths = 1u << 2;

struct TmqLocMatcher;
struct TmqLocState;

// Among the usable records on the last locked road or a road it leads on to: the
// nearest in environment 0, else the best-rated on the route, else the best-rated.
// With one record that record at rate 0. -1 none; *rate its rate.
int tmq_loc_PickReachableBest(const TmqLocMatcher* m, double* rate);
// Like the reachable best, also admitting records after the locked road on a
// junction chain; without a route record the branch the chains connect to the
// best one. -1 none; *rate its rate.
int tmq_loc_PickBranchCandidate(const TmqLocMatcher* m, double* rate);
// The nearest usable record of a branch that the junction chains order with r's
// link (a link on every chain is no branch); r when there is none or no anchor.
int tmq_loc_PickConnectedBest(const TmqLocMatcher* m, int r, double* rate);
// When b, off the route, lies by the crossing node: the nearest way-on record on
// the last locked road, with *at the raw point of the nearest way-on record (on the
// route when there is one). -1 none.
int tmq_loc_PickOnLockedRoad(const TmqLocMatcher* m, const TmqLocState* s, int b, TmqMapPoint* at);
// The crossing rule over the best-rated record b, the best rival a on another road,
// the best route record br and the record of least heading difference h: the
// record, -1 none, or -2 to keep the current match for this fix (with the
// confirmation rule, while the crossing counter has not reached the lock
// requirements).
int tmq_loc_ChooseAtCrossing(TmqLocMatcher* m, TmqLocState* s, int b, int a, int br, int h);
// In history mode: 1 when the lock decision is made (*out the record): the road
// reachable from the locked one while the best record leads it only a little or
// the vehicle is still near the crossing, else the best record, which ends history
// mode. 0 without history mode or records.
int tmq_loc_CheckLockSwitch(TmqLocMatcher* m, const TmqLocState* s, int b, int a, int br, int* out);
