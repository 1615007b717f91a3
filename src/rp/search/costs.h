// Link, turn and estimate costs of the route search: weighted metres, turn and
// transition penalties and the straight-line estimate. Products are formed in
// 64 bits and every cost saturates at kRpCostMax, so that a long or avoided
// link never wraps round to look cheap.
#pragma once

#include <cstdint>

#include "rp/search/routing_cell.h"

inline constexpr int64_t kRpCostMax = 0x7FFFFFFF;

// Request flag bits the cost model reads.
inline constexpr uint32_t kRpFlagFastest = 0x1;
inline constexpr uint32_t kRpFlagShortest = 0x2;
inline constexpr uint32_t kRpFlagPlainLength = 0x8;  // every link costs its length, no turn costs
inline constexpr uint32_t kRpFlagWalk = 0x10;
inline constexpr uint32_t kRpFlagIgnoreRules = 0x20;

// Link marks of search nodes.
inline constexpr int kRpMarkPreferred = 5;
inline constexpr int kRpMarkForbidden = 6;
inline constexpr int kRpMarkAvoided = 7;
// Links of an earlier route that an alternative run weighs higher, so that the
// next route leaves them where a reasonable detour exists: marks 1 to 4 are
// penalty levels, each adding `penaltyPercent` of the link's cost.
inline constexpr int kRpMarkPenaltyFirst = 1;
inline constexpr int kRpMarkPenaltyLast = 4;

// The cost parameters of one plan. (The search keeps costs worked out for
// them across runs: a field added here joins the comparison in cell_tables.cpp.)
struct TmqRpCostParams {
  uint32_t requestFlags = 0;
  uint32_t secondFlags = 0;
  uint32_t vehicleFlags = 0;
  uint8_t prefRow = 0;     // d
  uint8_t truck = 0;
  int32_t adjust[6][10] = {};
  int32_t transitionPenalty = 15000;  // P (half of what was set)
  int32_t tripPenalty = 2000;         // S
  uint8_t tripMode = 1;               // s
  int16_t turnSide = 0;               // m: 0 or 1 the penalised band, 3 no turn penalties
  int16_t estimateShift = 7;          // e
  int32_t penaltyPercent = 100;       // extra cost per penalty level, in percent of the link's cost
};

int32_t tmq_rp_PrefIndex(uint32_t request_flags);
// Defaults of the planner start, with the preference row of the flags.
void tmq_rp_InitCostParams(TmqRpCostParams* p, uint32_t request_flags);
// Short-trip penalty from the plan's straight distance in metres.
void tmq_rp_SetTripPenalty(TmqRpCostParams* p, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

int64_t tmq_rp_ScaleCost(int64_t amount, uint32_t request_flags, int64_t weight, int32_t cls);
int64_t tmq_rp_ClassCost(const TmqRpCostParams& p, int64_t amount, int32_t cls, int32_t kind, int32_t speed_adjust);
// Cost of a link with a search node's mark: {cost, cost before mark and
// vehicle adjustments, length} into the triple when it is given.
int64_t tmq_rp_LinkCost(const TmqRpCostParams& p, const TmqRpLink* link, int mark, int64_t* triple);
int64_t tmq_rp_VehicleClassCost(int64_t cost, uint32_t vehicle_flags, int32_t cls, int64_t cap);

int32_t tmq_rp_TurnAngle(const TmqRpLinkEnd& a, const TmqRpLink& la, const TmqRpLinkEnd& b, const TmqRpLink& lb);
int32_t tmq_rp_TurnClass(const TmqRpLinkEnd& a, const TmqRpLink& la, const TmqRpLinkEnd& b, const TmqRpLink& lb,
                         bool truck);
// Model 1: angle turn cost and transition cost (used from seeds and at the end test).
int64_t tmq_rp_TurnCost(const TmqRpCostParams& p, const TmqRpLinkEnd& a, const TmqRpLink& la, const TmqRpLinkEnd& b,
                        const TmqRpLink& lb);
int64_t tmq_rp_TransitionCost(const TmqRpCostParams& p, const TmqRpLinkEnd& a, const TmqRpLink& la,
                              const TmqRpLinkEnd& b, const TmqRpLink& lb);
// Special links (kinds 4 and 10) are the parts of a junction or a service
// road: while the search runs over them (a special-link run), no turn is
// charged between them, and the turn out of them is charged from the link end
// the run entered by, as one turn.
inline constexpr int32_t kRpSpecialKind = 4, kRpSpecialKind10 = 10;
inline bool tmq_rp_LinkSpecial(const TmqRpLink& l) {
  return tmq_rp_LinkKind(l) == kRpSpecialKind || tmq_rp_LinkKind(l) == kRpSpecialKind10;
}
// A special-link run as the loop's turn cost reads it: the kind of the
// special link it started with, the link end it entered by, and the metres
// from the node it started at to the node being left.
struct TmqRpSpecialTurn {
  int32_t kind = 0;
  TmqRpLinkEnd entered;
  TmqRpLink enteredLink;
  int32_t metresFromStart = 0;
};
// Model 2: the turn cost the loop charges from link end a into link end b;
// `same_link_run` is the metres already run on a's link (the popped item's
// tag); `special` the special-link run the search is on (null: none).
int64_t tmq_rp_LoopTurnCost(const TmqRpCostParams& p, const TmqRpLinkEnd& a, const TmqRpLink& la, const TmqRpLinkEnd& b,
                            const TmqRpLink& lb, int32_t same_link_run, const TmqRpSpecialTurn* special = nullptr);

// Whether no turn or transition cost under the parameters falls below 0 (all
// amounts and weights per metre are 0 or more), so that adding one never
// makes a cost smaller.
bool tmq_rp_TurnCostsNonNegative(const TmqRpCostParams& p);

// The map distance in metres as tmq_geo_MapDistanceInt works it out, with a
// root that needs no integer division (the estimate's distance, worked out
// for every node a run reaches).
int32_t tmq_rp_EstimateDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Straight-line estimate from a point to the destination, weighted like the
// cheapest road of the preference.
int64_t tmq_rp_Heuristic(const TmqRpCostParams& p, int32_t x, int32_t y, int32_t dest_x, int32_t dest_y);

int32_t tmq_rp_ClassSpeed(int32_t cls);

// Traffic words of a cell from an outside provider, one per link indexed by
// link index (entry 0 unused): bits 0-6 a speed in km/h, 7-9 the traffic state
// (3 closed), 29-31 the road class the speed was measured for.
struct TmqRpTrafficWords {
  const uint32_t* words = nullptr;
  int32_t count = 0;  // link count + 1
};
inline constexpr uint32_t kRpTrafficClosed = 3;
inline uint32_t tmq_rp_TrafficState(uint32_t word) { return (word >> 7) & 7; }
// False when the word reports the link closed.
inline bool tmq_rp_TrafficOpen(uint32_t word) { return tmq_rp_TrafficState(word) != kRpTrafficClosed; }
// The link's word, or 0 (free flow, open) without one.
inline uint32_t tmq_rp_TrafficWord(const TmqRpTrafficWords& t, int32_t link) {
  return t.words != nullptr && link > 0 && link < t.count ? t.words[link] : 0;
}
// Cost factor of a link's traffic in 128ths (128 without a word).
int32_t tmq_rp_TrafficFactor(int32_t cls, int32_t link, const TmqRpTrafficWords& t);
// Cost scaled by the traffic factor, saturated.
int64_t tmq_rp_TrafficCost(int64_t cost, int32_t cls, int32_t link, const TmqRpTrafficWords& t);
// Speed in km/h for the travel time of a link: `base` (the link's own or its
// class's speed), slowed by the traffic factor when the cell has words.
int32_t tmq_rp_LinkSpeed(int32_t base, int32_t cls, int32_t link, const TmqRpTrafficWords& t);

// Adds costs with saturation.
inline int64_t tmq_rp_CostAdd(int64_t a, int64_t b) {
  const int64_t s = a + b;
  return s > kRpCostMax ? kRpCostMax : s;
}
