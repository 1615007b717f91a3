// Rules of map matching that need no map: the heading tests, the filing and
// distance rules of the candidate evaluation, the choice by state, the score
// weights, the chain lookups, the nearby-road order, projection and carrying in
// ground metres. Candidates are shapes placed straight into the matcher.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "loc/dr/calibration_types.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_thresholds.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/match/chains_ahead.h"
#include "loc/match/crossing_choice.h"
#include "loc/match/match.h"

namespace {

constexpr double kLat = 22.38;  // Sha Tin: a degree of longitude is 8 % shorter than one of latitude
constexpr double kMetresPerDegree = 111194.9266;
constexpr double kPi = 3.14159265358979323846;

// Map point `east`, `north` metres from the origin.
TmqMapPoint At(double east, double north) {
  const double lon = 114.19 + east / (kMetresPerDegree * std::cos(kLat * kPi / 180));
  const double lat = kLat + north / kMetresPerDegree;
  return {static_cast<int32_t>(std::lround(lon * 3600000)), static_cast<int32_t>(std::lround(lat * 3600000))};
}

struct Rig {
  std::unique_ptr<TmqLocState> s = std::make_unique<TmqLocState>();
  std::unique_ptr<TmqLocMatcher> m = std::make_unique<TmqLocMatcher>();
  Rig() {
    tmq_loc_Init(s.get());
    tmq_loc_MatcherInit(m.get());
    const TmqMapPoint o = At(0, 0);
    tmq_loc_UpdateLatScale(s.get(), o.x, o.y);
  }
  // A straight two-way road from a to b (metres), one-way code `travel`.
  void Road(TmqMapPoint a, TmqMapPoint b, int travel = 0) {
    const int c = m->candidate_count++;
    m->candidates[c] = {static_cast<uint32_t>(c + 1) | (static_cast<uint32_t>(travel) << 19), 7};
    m->shapes[c] = {m->pool_used, 2, 1, 2, static_cast<uint32_t>(travel) << 4};
    m->pool[m->pool_used++] = a;
    m->pool[m->pool_used++] = b;
    const int32_t h = tmq_loc_GroundHeading(a, b, s->units_per_metre_x, s->units_per_metre_y);
    m->segments[m->segment_count++] = {static_cast<int16_t>(h), static_cast<int16_t>(c), 0, 1};
  }
  int Evaluate(TmqMapPoint fused, int32_t heading, int32_t state) {
    s->matching_state = state;
    m->fused = fused;
    m->heading = heading;
    tmq_loc_SetMatchWeights(m.get(), s.get());
    return tmq_loc_EvaluateCandidates(m.get(), s.get());
  }
};

TEST(MatchRules, HeadingTest) {
  Rig r;
  struct Case {
    int32_t vehicle, segment;
    int one_way;
    bool untrusted;
    int want;
    int16_t diff;
  };
  const Case cases[] = {
      {90, 90, 0, false, 1, 0},                            // along
      {270, 90, 0, false, 0, 0},                           // against
      {149, 90, 0, false, 1, 59},                          // 59 degrees: inside the tolerance of 60
      {150, 90, 0, false, -1, 0},                          // 60: outside
      {270, 90, 1, false, -1, 0},                          // one way along: against refused
      {90, 90, 2, false, -1, 0},                           // one way against: along refused
      {270, 90, 2, false, 0, 0},  {0, 90, 0, true, 1, 0},  // untrusted heading: a right angle passes, difference 0
      {0, 90, 3, true, -1, 0},                             // closed
      {359, 1, 0, false, 1, 2},                            // across east
  };
  for (const Case& c : cases) {
    r.m->untrusted_heading = c.untrusted ? 1 : 0;
    int16_t diff = -1;
    EXPECT_EQ(tmq_loc_TestHeading(r.m.get(), c.vehicle, c.segment, c.one_way, 60, &diff), c.want)
        << c.vehicle << " on " << c.segment << " type " << c.one_way;
    if (c.want >= 0) {
      EXPECT_EQ(diff, c.diff) << c.vehicle << " on " << c.segment;
    }
  }
  int16_t diff;
  EXPECT_EQ(tmq_loc_TestHeadingDir(90, 90, 0, 0, 60, &diff), -1);  // along, but against is wanted
  EXPECT_EQ(tmq_loc_TestHeadingDir(270, 90, 0, 0, 60, &diff), 0);
}

TEST(MatchRules, FilingAndDistanceRules) {
  struct Case {
    const char* what;
    double start_east;  // the road runs east from here, along y = north
    double north;
    int32_t state;
    int16_t limit;
    int records;
    int16_t beyond;
  };
  const Case cases[] = {
      {"on the road", -100, 5, kMatchLocked, 60, 1, 0},
      {"starts 16 m ahead: dropped", 16, 0, kMatchLocked, 60, 0, 0},
      {"starts 14.9 m ahead: kept", 14.9, 0, kMatchLocked, 60, 1, 0},
      {"starts 16 m ahead while lost: kept", 16, 0, kMatchLost, 60, 1, 0},
      {"unlocked, 10.5 m off its start: dropped", 10.5, 0, kMatchUnlocked, 60, 0, 0},
      {"unlocked, 9.5 m off its start: kept", 9.5, 0, kMatchUnlocked, 60, 1, 0},
      {"65 m away with limit 60: rejected", -100, 65, kMatchLocked, 60, 0, 0},
      {"55 m away with limit 50: kept beyond the limit", -100, 55, kMatchLocked, 50, 1, 1},
  };
  for (const Case& c : cases) {
    Rig r;
    r.s->accept_distance_factor = c.limit;
    r.Road(At(c.start_east, c.north), At(c.start_east + 200, c.north));
    // Lost, only a road on the trail of the roads driven takes part (as the road
    // just left is in the running program).
    if (c.state == kMatchLost)
      r.m->recent_trail.refs[r.m->recent_trail.count++] = {r.m->candidates[0].code | (2u << 16),
                                                          r.m->candidates[0].cell_id};
    EXPECT_EQ(r.Evaluate(At(0, 0), 0, c.state), c.records ? 1 : 0) << c.what;
    ASSERT_EQ(r.m->record_count, c.records) << c.what;
    if (c.records) {
      EXPECT_EQ(r.m->records[0].beyond, c.beyond) << c.what;
    }
  }
}

// With the driven-paths mode, lost or unlocked: a road on the recent trail gains
// 0.8 in rate (unlocked 1.0 while the match trail holds it too, as an empty one
// does), and lost, a road off the trail is refused.
TEST(MatchRules, DrivenPathsWeighTheRecentTrail) {
  struct Case {
    const char* what;
    int32_t state;
    bool on_trail, on_match_trail;
    int records;
    double bonus;
  } cases[] = {
      {"lost, on the trail", kMatchLost, true, false, 1, 0.8},
      {"lost, off the trail: refused", kMatchLost, false, false, 0, 0},
      {"unlocked, on both trails", kMatchUnlocked, true, true, 1, 1.0},
      {"unlocked, on the recent trail only", kMatchUnlocked, true, false, 1, 0.8},
      {"unlocked, off the trail", kMatchUnlocked, false, false, 1, 0},
  };
  for (const Case& c : cases) {
    double rate[2] = {};
    for (const bool mode : {false, true}) {
      Rig r;
      r.m->junction_mode = mode ? kLocJunctionDrivenPaths : 0;
      r.Road(At(-100, 5), At(100, 5));
      const TmqLinkRef road = r.m->candidates[0];
      const TmqLinkRef other{99, 7};
      // Travel direction 2 (either) in bits 16-18.
      r.m->recent_trail.refs[r.m->recent_trail.count++] = {(c.on_trail ? road.code : other.code) | (2u << 16),
                                                          road.cell_id};
      r.m->match_trail.refs[r.m->match_trail.count++] = c.on_match_trail ? road : other;
      r.Evaluate(At(0, 0), 0, c.state);
      ASSERT_EQ(r.m->record_count, mode ? c.records : 1) << c.what;
      if (r.m->record_count > 0) rate[mode] = r.m->records[0].rate;
    }
    if (c.records > 0) {
      EXPECT_NEAR(rate[1] - rate[0], c.bonus, 1e-9) << c.what;
    }
  }
}

TEST(MatchRules, DistancesAreGroundMetresOnBothAxes) {
  // A road 30 m east of the fix and one 30 m north of it are equally far.
  Rig r;
  r.Road(At(30, -100), At(30, 100));
  r.Road(At(-100, 30), At(100, 30));
  r.m->untrusted_heading = 1;
  ASSERT_EQ(r.Evaluate(At(0, 0), 0, kMatchLocked), 1);
  ASSERT_EQ(r.m->record_count, 2);
  // (The latitude-band scale is within half a percent of the sphere.)
  EXPECT_NEAR(r.m->records[0].distance, 30.0, 0.2);
  EXPECT_NEAR(r.m->records[1].distance, 30.0, 0.2);
}

TEST(MatchRules, LockedChoiceFallsBackToTheNearest) {
  // Two parallel roads: a far one that is well aligned and a near one 40 degrees off.
  Rig r;
  r.s->match_angle_limit = 60;
  r.Road(At(-100, 20), At(100, 20));
  r.Road(At(-100, -100), At(100, 68));
  ASSERT_EQ(r.Evaluate(At(0, 0), 0, kMatchLocked), 1);
  ASSERT_EQ(r.m->record_count, 2);
  const double far_rate = r.m->records[0].rate;
  // With the threshold just above the best rate the nearest record is taken.
  r.m->rate_threshold = far_rate + 0.01;
  const int nearest = r.m->records[0].distance < r.m->records[1].distance ? 0 : 1;
  EXPECT_EQ(tmq_loc_ChooseCandidate(r.m.get(), r.s.get()), nearest);
  r.m->rate_threshold = 1.0;
  EXPECT_EQ(tmq_loc_ChooseCandidate(r.m.get(), r.s.get()), r.m->records[0].rate >= r.m->records[1].rate ? 0 : 1);
}

// On roads of environment 0 a record at least 5 m nearer than the best-rated one
// takes its place, among all records and among the route's records.
TEST(MatchRules, ClearlyNearerRecordWinsInEnvironmentZero) {
  struct Case {
    const char* what;
    int16_t env;
    double near_distance;  // the best-rated record lies at 10 m
    int16_t route;         // route flag of both records
    int want;
  };
  const Case cases[] = {
      {"5 m nearer", kLocEnvKindTen, 5.0, -1, 1},
      {"4.9 m nearer", kLocEnvKindTen, 5.1, -1, 0},
      {"5 m nearer on the route", kLocEnvKindTen, 5.0, 1, 1},
      {"other environment", kLocEnvNone, 5.0, -1, 0},
  };
  for (const Case& c : cases) {
    Rig r;
    r.Road(At(-100, 10), At(100, 10));
    r.Road(At(-100, -5), At(100, -5));
    ASSERT_EQ(r.Evaluate(At(0, 0), 0, kMatchLocked), 1) << c.what;
    ASSERT_EQ(r.m->record_count, 2);
    r.m->road_env = c.env;
    r.m->rate_threshold = 0;  // locked: the best record, whatever its rate
    r.m->records[0].rate = 2.0;
    r.m->records[0].distance = 10.0;
    r.m->records[1].rate = 1.5;
    r.m->records[1].distance = c.near_distance;
    r.m->records[0].route_flag = r.m->records[1].route_flag = c.route;
    EXPECT_EQ(tmq_loc_ChooseCandidate(r.m.get(), r.s.get()), c.want) << c.what;
  }
}

// While searching, a record far (over 199 m) from the matched position is
// published at the first fix; near it, the fixes are counted first.
TEST(MatchRules, SearchPublishesAtOnceFarFromTheMatch) {
  struct Case {
    const char* what;
    double matched_north;  // metres of the matched position from the fused one
    int want;
  };
  const Case cases[] = {{"150 m away", 150, -1}, {"250 m away", 250, 0}};
  for (const Case& c : cases) {
    Rig r;
    r.Road(At(-100, 5), At(100, 5));
    const TmqMapPoint matched = At(0, c.matched_north);
    r.s->cur_x = matched.x;
    r.s->cur_y = matched.y;
    r.s->fix_time = 1000;
    ASSERT_EQ(r.Evaluate(At(0, 0), 0, kMatchUnlocked), 1) << c.what;
    EXPECT_EQ(tmq_loc_IsFarFromMatched(r.m.get(), r.s.get(), 0), c.want == 0 ? 1 : 0) << c.what;
    EXPECT_EQ(tmq_loc_ChooseCandidate(r.m.get(), r.s.get()), c.want) << c.what;
    EXPECT_EQ(r.m->lock.counter, 1) << c.what;
  }
}

TEST(MatchRules, ScoreWeightsByState) {
  struct Case {
    int32_t state;
    bool anchor, untrusted, road_hold;
    double heading, distance;
  };
  const Case cases[] = {
      {kMatchAtEnd, true, false, false, 3.0, 2.0},
      {kMatchAtEnd, false, false, false, 1.0, 6.0},
      {kMatchLost, false, false, false, 4.0, 0.5},
      {kMatchStart, false, false, false, 1.0, 6.0},
      {kMatchLocked, false, false, false, 1.0, 6.0},
      {kMatchUnlocked, false, false, false, 1.0, 6.0},
      {kMatchLost, false, true, false, 0.0, 0.5},
      // Rival roads held in view: heading counts three times, whatever the state.
      {kMatchLocked, false, false, true, 3.0, 2.0},
      {kMatchLost, false, false, true, 3.0, 2.0},
      {kMatchAtEnd, true, true, true, 0.0, 2.0},
  };
  for (const Case& c : cases) {
    Rig r;
    r.s->matching_state = c.state;
    r.m->anchor.valid = c.anchor ? 1 : 0;
    r.s->road_hold_flag = c.road_hold ? 1 : 0;
    r.m->untrusted_heading = c.untrusted;
    tmq_loc_SetMatchWeights(r.m.get(), r.s.get());
    EXPECT_DOUBLE_EQ(r.m->heading_weight, c.heading) << c.state << " hold " << c.road_hold;
    EXPECT_DOUBLE_EQ(r.m->distance_weight, c.distance) << c.state << " hold " << c.road_hold;
    EXPECT_DOUBLE_EQ(r.m->third_weight, 1.0);
  }
}

// The rate by state: the locked road doubles while tracking unless rival roads are
// held; route links gain a tenth outside the lost and start states; at a crossing
// with an anchor and dead reckoning the route's way on gains 0.5 unless passed.
TEST(MatchRules, RateByState) {
  Rig r;
  r.Road(At(0, 0), At(100, 0));
  const TmqLinkRef locked = r.m->candidates[0];
  const TmqLinkRef other = {locked.code + 1, locked.cell_id};
  r.m->candidates[kLocCandidateMax] = locked;
  r.m->heading_weight = 1.0;
  r.m->distance_weight = 2.0;
  const double base = tmq_loc_MatchRate(r.m.get(), 10.0, 0);
  struct Case {
    const char* what;
    int32_t state;
    bool is_locked, road_hold, anchor, sensors;
    int16_t route_flag;
    bool beyond;
    double want;
  } cases[] = {
      {"tracking, locked road", kMatchLocked, true, false, false, false, -1, false, 2 * base},
      {"tracking, locked road, rivals held", kMatchLocked, true, true, false, false, -1, false, base},
      {"tracking, another road", kMatchLocked, false, false, false, false, 1, false, base},
      {"unlocked, route link", kMatchUnlocked, false, false, false, false, 1, false, 1.1 * base},
      {"unlocked, off the route", kMatchUnlocked, false, false, false, false, -1, false, base},
      {"lost, route link", kMatchLost, false, false, false, false, 1, false, base},
      {"start, route link", kMatchStart, false, false, false, false, 1, false, base},
      {"crossing, anchor, sensors, route", kMatchAtEnd, false, false, true, true, 1, false, base + 0.5},
      {"crossing, route way on already passed", kMatchAtEnd, false, false, true, true, 1, true, base},
      {"crossing without anchor", kMatchAtEnd, false, false, false, true, 1, false, base},
      {"crossing, GPS only", kMatchAtEnd, false, false, true, false, 1, false, base},
  };
  for (const Case& c : cases) {
    r.s->matching_state = c.state;
    r.s->road_hold_flag = c.road_hold ? 1 : 0;
    r.s->anchor_flag = c.anchor ? 1 : 0;
    r.s->pos_mode = c.sensors ? 4 : 1;
    r.s->flags = c.sensors ? kLocFlagSensorsUsable : 0;
    EXPECT_DOUBLE_EQ(
        tmq_loc_StateRate(r.m.get(), r.s.get(), c.is_locked ? locked : other, 10.0, 0, c.route_flag, c.beyond), c.want)
        << c.what;
  }
}

// The turn dead reckoning measured since the node against a way on's junction
// item: the branch turned into gains, a branch not taken loses.
TEST(MatchRules, CrossingTurnBonus) {
  struct Case {
    const char* what;
    int16_t side, angle, branch_side, branch_turn, span;
    double turn, lateral;
    int32_t heading_diff;
    int16_t route_flag;
    bool locked_off_piece;
    double want;
  };
  const Case cases[] = {
      {"agreeing left turn of 14.6 rounds to 15", 1, -40, 1, -40, 12, 14.6, 8, 0, 1, false, 1.5},
      {"agreeing left turn of 14.5 rounds to 14", 1, -40, 1, -40, 12, 14.5, 8, 0, 1, false, 1.0},
      {"agreeing right turn of 7", 2, 40, 2, 40, 12, -7, 8, 0, 1, false, 0.5},
      {"sideways offset of exactly 5 m: no rule", 1, -40, 1, -40, 12, 20, 5, 0, 1, false, 0.0},
      {"off the route with a heading 16 degrees off: no gain", 1, -40, 1, -40, 12, 20, 8, 16, -1, false, 0.0},
      {"off the route, branch within 5 m: no gain", 1, -40, 1, -40, 5, 20, 8, 0, -1, false, 0.0},
      {"no turn, straight on", 0, 0, 0, 0, 0, 2, 8, 0, -1, false, 0.5},
      {"no turn, the road arrived by off its piece", 0, 0, 0, 0, 0, 2, 8, 0, -1, true, 0.0},
      {"no turn, a turning way on of the route within 5 m", 2, 30, 2, 30, 4, 2, 8, 0, 1, false, 0.5},
      {"no turn, a way on turning 20 and 20", 2, 20, 2, 20, 12, 2, 8, 0, 1, false, -1.5},
      {"no turn, a way on turning 12 and 12", 2, 12, 2, 12, 12, 2, 8, 0, 1, false, -1.0},
      {"no turn, a turning way on off every route", 2, 20, 2, 20, 12, 2, 8, 0, -1, false, 0.0},
      {"left turn, branch leaving to the right", 2, 30, 2, 20, 12, 20, 8, 0, 1, false, -1.5},
      {"left turn, branch to the right turning 12", 2, 30, 2, 12, 12, 20, 8, 0, 1, false, -1.0},
      {"left turn, branch to the right within 5 m", 2, 30, 2, 20, 5, 20, 8, 0, 1, false, 0.0},
  };
  for (const Case& c : cases) {
    TmqLocJunctionItem item{};
    item.side = c.side;
    item.angle = c.angle;
    item.branchSide = c.branch_side;
    item.branchTurn = c.branch_turn;
    item.branchOffset = c.span;
    EXPECT_DOUBLE_EQ(
        tmq_loc_CrossingTurnBonus(item, c.turn, c.lateral, c.heading_diff, c.route_flag, c.locked_off_piece), c.want)
        << c.what;
  }
}

// ---- chain lookups ----

// Records placed by hand on the roads of a rig: candidate, rate, distance in
// metres, route flag and raw point.
struct Placed {
  int16_t candidate;
  double rate, distance;
  int16_t route;
  TmqMapPoint raw;
};

void Place(Rig& r, std::initializer_list<Placed> recs) {
  r.m->record_count = 0;
  for (const Placed& p : recs) {
    TmqLocCandidateRecord& rec = r.m->records[r.m->record_count++];
    rec = {};
    rec.candidate = rec.segment = p.candidate;
    rec.rate = p.rate;
    rec.distance = p.distance;
    rec.route_flag = p.route;
    rec.point = rec.raw = p.raw;
    rec.direction = 1;
    rec.kind = 3;
  }
}

// Three roads from the crossing at the origin: the locked road 0 east, road 1
// north-east, road 2 south-east.
void CrossingRoads(Rig& r) {
  r.Road(At(-100, 0), At(100, 0));
  r.Road(At(0, 0), At(100, 100));
  r.Road(At(0, 0), At(100, -100));
  r.m->locked_cell = r.m->candidates[0].cell_id;
  r.m->locked_link = static_cast<int16_t>(r.m->candidates[0].code & 0xFFFF);
  r.m->locked_heading = r.m->segments[0].heading;
}

// The reachable best: only records on the locked road (or a road it leads on to)
// count; the nearest in environment 0, else the route's best, else the best.
TEST(CrossingChoice, ReachableBestByEnvironment) {
  struct Case {
    const char* what;
    int16_t env;
    int16_t route_of_far;  // route flag of the far, lower-rated locked record
    int want;
  };
  const Case cases[] = {
      {"environment 0: nearest", kLocEnvKindTen, -1, 1},
      {"best rated", kLocEnvNone, -1, 0},
      {"route record first", kLocEnvNone, 1, 1},
  };
  for (const Case& c : cases) {
    Rig r;
    CrossingRoads(r);
    r.m->road_env = c.env;
    // Record 2, the best of all, lies on another road.
    Place(r, {{0, 2.0, 8.0, -1, At(5, 8)}, {0, 1.5, 2.0, c.route_of_far, At(5, 2)}, {1, 3.0, 1.0, -1, At(5, 5)}});
    double rate = -1;
    EXPECT_EQ(tmq_loc_PickReachableBest(r.m.get(), &rate), c.want) << c.what;
    EXPECT_EQ(rate, r.m->records[c.want].rate) << c.what;
  }
  Rig one;
  CrossingRoads(one);
  Place(one, {{1, 3.0, 1.0, -1, At(5, 5)}});
  double rate = -1;
  EXPECT_EQ(tmq_loc_PickReachableBest(one.m.get(), &rate), 0);
  EXPECT_EQ(rate, 0.0);
}

// By the crossing node, with the locked-road rule on, the locked road's record
// carries the position on, at the raw point of the nearest way on; turned 30
// degrees or more from the heading locked it is refused for this fix. With the
// branch rule the locked road's best record is the crossing's answer.
TEST(CrossingChoice, LockedRoadRecordByTheNode) {
  struct Case {
    const char* what;
    uint16_t rules;
    int32_t turn;       // locked heading minus the locked road's heading
    double b_metres;    // b's distance from the node
    int16_t b_heading;  // b's heading difference
    int want;           // -3: the plain rule's answer (b)
  };
  const Case cases[] = {
      {"by the node", kLocRuleLockedRoad, 0, 3, 0, 2},
      {"turned 29 degrees", kLocRuleLockedRoad, 29, 3, 0, 2},
      {"turned 30 degrees", kLocRuleLockedRoad, 30, 3, 0, kLocKeepMatch},
      {"15 m from the node", kLocRuleLockedRoad, 0, 15, 0, -3},
      {"15 m, heading off by 20", kLocRuleLockedRoad, 0, 15, 20, 2},
      {"rule off", 0, 0, 3, 0, -3},
      // The branch rule: the locked road's record wins over a best-rated b.
      {"branch rule", kLocRuleBranch, 0, 15, 0, 2},
  };
  for (const Case& c : cases) {
    Rig r;
    CrossingRoads(r);
    r.s->matching_state = kMatchAtEnd;
    r.m->anchor.valid = 1;
    r.m->anchor.point = At(0, 0);
    r.m->choice_rules = c.rules;
    r.m->locked_heading = (r.m->segments[0].heading + c.turn + 360) % 360;
    // b on road 1 by the node, its rival a on road 2, the locked road's record 2.
    Place(r, {{1, 2.0, 4.0, -1, At(c.b_metres, 0)}, {2, 1.9, 6.0, -1, At(4, -4)}, {0, 1.2, 5.0, -1, At(5, 5)}});
    r.m->records[0].heading_diff = c.b_heading;
    const int got = tmq_loc_ChooseAtCrossing(r.m.get(), r.s.get(), 0, 1, -1, 0);
    EXPECT_EQ(got, c.want == -3 ? 0 : c.want) << c.what;
    if (c.want == 2 && c.rules == kLocRuleLockedRoad) {
      // The position carried is the nearest way on's raw point (b's).
      EXPECT_EQ(r.m->records[2].raw.x, r.m->records[0].raw.x) << c.what;
      EXPECT_EQ(r.m->chosen, 2) << c.what;
    }
  }
}

// History mode: near its crossing the reachable road is held even when a rival
// leads; far from it, after five fixes on the rival, history ends on the rival.
TEST(CrossingChoice, LockSwitchHoldsNearTheCrossing) {
  struct Case {
    const char* what;
    double from_crossing;  // metres
    int16_t fixes;         // lock counter before this fix
    int want;
    int16_t history_after;
  };
  const Case cases[] = {
      {"near, many fixes", 30, 9, 1, 1},
      {"far, five fixes", 150, 4, 0, 0},
      {"80 m, five fixes", 80, 4, 0, 0},
      {"far, two fixes", 150, 1, 1, 1},
  };
  for (const Case& c : cases) {
    Rig r;
    CrossingRoads(r);
    r.s->matching_state = kMatchLocked;
    r.s->fix_time = 1000;
    r.m->choice_rules = kLocRuleLockSwitch;
    r.m->history = 1;
    r.m->history_anchor = At(0, 0);
    r.m->fused = At(c.from_crossing, 0);
    // Record 0 the rival leading, record 1 on the locked road, record 2 a third road.
    Place(r, {{1, 2.0, 3.0, -1, At(c.from_crossing, 2)},
              {0, 1.5, 2.0, -1, At(c.from_crossing, 0)},
              {2, 1.0, 9.0, -1, At(c.from_crossing, -9)}});
    r.m->lock.counter = c.fixes;
    r.m->lock.last = r.m->candidates[1];
    r.m->lock.last_point = r.m->records[0].raw;
    int out = -1;
    ASSERT_EQ(tmq_loc_CheckLockSwitch(r.m.get(), r.s.get(), 0, 2, -1, &out), 1) << c.what;
    EXPECT_EQ(out, c.want) << c.what;
    EXPECT_EQ(r.m->history, c.history_after) << c.what;
  }
  // Without history mode nothing is decided.
  Rig r;
  CrossingRoads(r);
  Place(r, {{1, 2.0, 3.0, -1, At(0, 2)}, {0, 1.5, 2.0, -1, At(0, 0)}});
  int out = -1;
  EXPECT_EQ(tmq_loc_CheckLockSwitch(r.m.get(), r.s.get(), 0, 1, -1, &out), 0);
}

TmqLocChainBlock Block(std::initializer_list<int> links, uint8_t last_reversed = 0) {
  TmqLocChainBlock b{};
  for (int l : links) {
    TmqLocChainEntry& e = b.entries[b.count++];
    e.cellId = 5;
    e.linkIndex = static_cast<int16_t>(l);
  }
  if (b.count) b.entries[b.count - 1].reversed = last_reversed;
  return b;
}

TEST(ChainLookups, BlockEndingWithTellsBlockZeroFromNone) {
  const TmqLocChainBlock blocks[] = {Block({1, 2}), Block({1, 3}, 1)};
  EXPECT_EQ(tmq_loc_FindBlockEndingWith(5, 2, 0, blocks, 2), 0);
  EXPECT_EQ(tmq_loc_FindBlockEndingWith(5, 3, 1, blocks, 2), 1);
  EXPECT_EQ(tmq_loc_FindBlockEndingWith(5, 3, 0, blocks, 2), kLocNoBlock);  // reversed flag differs
  EXPECT_EQ(tmq_loc_FindBlockEndingWith(5, 9, 0, blocks, 2), kLocNoBlock);
  EXPECT_EQ(tmq_loc_FindBlockEndingWith(6, 2, 0, blocks, 2), kLocNoBlock);  // other cell
  EXPECT_NE(kLocNoBlock, 0);
}

TEST(ChainLookups, AllChainsAndOrder) {
  EXPECT_EQ(tmq_loc_InAllChains(nullptr, 0, 1, 5), 1);
  EXPECT_EQ(tmq_loc_ChainOrder(nullptr, 0, 1, 5, 2, 5), -1);
  const TmqLocChainBlock two[] = {Block({1, 2, 4}), Block({1, 3, 4})};
  EXPECT_EQ(tmq_loc_InAllChains(two, 2, 1, 5), 1);
  EXPECT_EQ(tmq_loc_InAllChains(two, 2, 2, 5), 0);
  EXPECT_EQ(tmq_loc_InAllChains(two, 2, 4, 5), 1);
  const TmqLocChainBlock twice[] = {Block({1, 1}), Block({1, 2})};
  EXPECT_EQ(tmq_loc_InAllChains(twice, 2, 1, 5), 0);  // counted twice in the first block
  EXPECT_EQ(tmq_loc_ChainOrder(two, 2, 1, 5, 4, 5), 1);
  EXPECT_EQ(tmq_loc_ChainOrder(two, 2, 4, 5, 1, 5), 0);
  EXPECT_EQ(tmq_loc_ChainOrder(two, 2, 2, 5, 2, 5), 1);
  EXPECT_EQ(tmq_loc_ChainOrder(two, 2, 2, 5, 3, 5), -1);
  EXPECT_EQ(tmq_loc_BlockHasLink(5, 3, &two[1]), 1);
  EXPECT_EQ(tmq_loc_BlockHasLink(5, 3, &two[0]), 0);
}

// ---- nearby-road order ----

TmqLocNearbyEntry Entry(double d, int16_t link, const char16_t* name = u"") {
  TmqLocNearbyEntry e{};
  e.distance = d;
  e.cell = 1;
  e.link = link;
  for (int i = 0; name[i] && i < 19; ++i) e.name[i] = name[i];
  return e;
}

TEST(NearbyRoads, ComparatorIsAStrictWeakOrder) {
  const TmqLocNearbyEntry a = Entry(5, 1), b = Entry(5, 2), c = Entry(7, 3);
  EXPECT_EQ(tmq_loc_CompareNearbyDistance(&a, &b), 0);  // equally near: neither first
  EXPECT_EQ(tmq_loc_CompareNearbyDistance(&a, &a), 0);  // irreflexive
  EXPECT_EQ(tmq_loc_CompareNearbyDistance(&a, &c), -1);
  EXPECT_EQ(tmq_loc_CompareNearbyDistance(&c, &a), 1);
  EXPECT_EQ(tmq_loc_CompareNearbyDistance(nullptr, &a), -1);
  EXPECT_EQ(tmq_loc_CompareNearbyDistance(nullptr, nullptr), 0);
}

TEST(NearbyRoads, CurrentRoadFirstNearestAfter) {
  struct Case {
    const char* what;
    std::vector<TmqLocNearbyEntry> list;
    TmqLocNearbyEntry current;
    std::vector<int16_t> want;
  };
  const Case cases[] = {
      {"equal distances keep their order",
       {Entry(9, 4), Entry(5, 1), Entry(5, 2), Entry(5, 3)},
       Entry(5, 1),
       {1, 2, 3, 4}},
      {"current road moved to the front", {Entry(1, 1), Entry(2, 2), Entry(3, 3)}, Entry(3, 3), {3, 1, 2}},
      {"current road by name", {Entry(1, 1, u"A"), Entry(2, 2, u"Main")}, Entry(0, 9, u"Main"), {2, 1}},
      {"current road inserted, fifth dropped",
       {Entry(1, 1), Entry(2, 2), Entry(3, 3), Entry(4, 4), Entry(5, 5)},
       Entry(50, 9),
       {9, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    std::vector<TmqLocNearbyEntry> list = c.list;
    list.resize(kLocNearbyMax);
    const int32_t n = tmq_loc_OrderNearbyRoads(list.data(), static_cast<int32_t>(c.list.size()), c.current);
    ASSERT_EQ(n, static_cast<int32_t>(c.want.size())) << c.what;
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(list[i].link, c.want[i]) << c.what << " at " << i;
  }
  // Many equal distances sort without reading outside the list.
  std::vector<TmqLocNearbyEntry> same(kLocNearbyMax, Entry(3, 1));
  EXPECT_EQ(tmq_loc_OrderNearbyRoads(same.data(), kLocNearbyMax, Entry(3, 1)), kLocNearbyMax);
}

// ---- projection and walking in ground metres ----

TEST(GroundMetres, ProjectionAndWalkOnBothAxes) {
  double ux, uy;
  const TmqMapPoint o = At(0, 0);
  tmq_loc_UnitsPerMetre(o.x, o.y, &ux, &uy);
  struct Case {
    const char* what;
    TmqMapPoint a, b, p;
    double metres;
    int16_t kind;
  };
  const Case cases[] = {
      {"east-west road, point 20 m north", At(-50, 0), At(50, 0), At(10, 20), 20, 3},
      {"north-south road, point 20 m east", At(0, -50), At(0, 50), At(20, 10), 20, 3},
      {"before the start", At(0, 0), At(100, 0), At(-30, 40), 50, 1},
      {"beyond the end", At(0, 0), At(100, 0), At(130, 40), 50, 2},
  };
  for (const Case& c : cases) {
    const TmqMapPoint pts[] = {c.a, c.b};
    TmqLocProjection p;
    ASSERT_EQ(tmq_loc_ProjectOnShape(c.p, pts, 0, 1, ux, uy, &p), 1);
    EXPECT_NEAR(p.metres, c.metres, 0.3) << c.what;
    EXPECT_EQ(p.kind, c.kind) << c.what;
  }
  // 40 m along an east road and along a north road are 40 ground metres each.
  for (const TmqMapPoint end : {At(100, 0), At(0, 100)}) {
    const TmqMapPoint pts[] = {At(0, 0), end};
    int32_t seg = -1;
    double rest = -1;
    const TmqMapPoint q = tmq_loc_WalkShape(pts, 2, 0, pts[0], true, 40, ux, uy, &seg, &rest);
    const double de = (q.x - pts[0].x) / ux, dn = (q.y - pts[0].y) / uy;
    EXPECT_NEAR(std::hypot(de, dn), 40.0, 0.05);
    EXPECT_EQ(seg, 0);
    EXPECT_EQ(rest, 0);
  }
  // Walking past the end leaves the rest.
  const TmqMapPoint pts[] = {At(0, 0), At(0, 30)};
  double rest = 0;
  tmq_loc_WalkShape(pts, 2, 0, pts[0], true, 40, ux, uy, nullptr, &rest);
  EXPECT_NEAR(rest, 10.0, 0.2);
}

// Straight pieces: a run of segments within the tolerance of the piece's first
// heading is one piece; a repeated point (no heading) ends a piece on both sides.
TEST(GroundMetres, StraightPiecesCutAtBendsAndRepeatedPoints) {
  double ux, uy;
  const TmqMapPoint o = At(0, 0);
  tmq_loc_UnitsPerMetre(o.x, o.y, &ux, &uy);
  struct Case {
    const char* what;
    std::vector<TmqMapPoint> points;
    std::vector<TmqLocStraightPiece> want;
  };
  const Case cases[] = {
      {"one segment", {At(0, 0), At(50, 0)}, {{0, 1, 0}}},
      {"gentle bend within 10 degrees", {At(0, 0), At(50, 0), At(100, 5)}, {{0, 2, 0}}},
      {"right angle", {At(0, 0), At(50, 0), At(50, 50), At(50, 100)}, {{0, 1, 0}, {1, 3, 90}}},
      {"drift past the first heading", {At(0, 0), At(50, 0), At(100, 6), At(150, 16)}, {{0, 2, 0}, {2, 3, 11}}},
      {"repeated point", {At(0, 0), At(50, 0), At(50, 0), At(100, 0)}, {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}}},
      {"west then north", {At(0, 0), At(-50, 0), At(-50, 50)}, {{0, 1, 180}, {1, 2, 90}}},
  };
  for (const Case& c : cases) {
    TmqLocStraightPiece got[8];
    const int32_t n =
        tmq_loc_BuildStraightPieces(c.points.data(), static_cast<int32_t>(c.points.size()), 10, ux, uy, got, 8);
    ASSERT_EQ(n, static_cast<int32_t>(c.want.size())) << c.what;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(got[i].first, c.want[i].first) << c.what << " piece " << i;
      EXPECT_EQ(got[i].last, c.want[i].last) << c.what << " piece " << i;
      EXPECT_NEAR(got[i].heading, c.want[i].heading, 1) << c.what << " piece " << i;
    }
  }
  // The capacity bounds the pieces.
  const TmqMapPoint zigzag[] = {At(0, 0), At(50, 0), At(50, 50), At(100, 50), At(100, 100)};
  TmqLocStraightPiece two[2];
  EXPECT_EQ(tmq_loc_BuildStraightPieces(zigzag, 5, 10, ux, uy, two, 2), 2);
  EXPECT_EQ(two[1].last, 2);
}

// ---- crossing memories ----

// The crossing counter counts fixes on the same road moved on by less than a fix's
// drive; a jump, another road unconnected to the last, or a second call in the
// same fix does not count on.
TEST(CrossingMemory, CrossingCounterCountsConnectedFixes) {
  Rig r;
  CrossingRoads(r);
  r.s->speed_mph = 36000;  // 10 m/s: a fix's drive is at most 30 m
  struct Step {
    const char* what;
    int16_t candidate;
    double east;  // raw point along road 0 or road 1
    int16_t kind;
    int16_t counter;
    int32_t distance;
  };
  const Step steps[] = {
      {"first", 0, 0, 3, 1, 0},
      {"10 m on", 0, 10, 3, 2, 10},
      {"standing off its piece counts a metre", 0, 10, 2, 3, 11},
      {"35 m jump starts afresh", 0, 45, 3, 1, 0},
      {"20 m on", 0, 65, 3, 2, 20},
      {"a road not joined to it starts afresh", 1, 70, 3, 1, 0},
  };
  int32_t time = 1000;
  for (const Step& st : steps) {
    r.s->fix_time = time += 1000;
    Place(r, {{st.candidate, 2.0, 1.0, -1, st.candidate == 0 ? At(st.east, 0) : At(st.east, st.east)}});
    r.m->records[0].kind = st.kind;
    EXPECT_EQ(tmq_loc_UpdateCrossingCounter(r.m.get(), r.s.get(), 0), st.counter) << st.what;
    EXPECT_EQ(r.m->crossing.distance, st.distance) << st.what;
  }
  // Once per fix: the same fix again changes nothing.
  Place(r, {{1, 2.0, 1.0, -1, At(80, 80)}});
  EXPECT_EQ(tmq_loc_UpdateCrossingCounter(r.m.get(), r.s.get(), 0), 1);
  EXPECT_EQ(r.m->crossing.last_point.x, At(70, 70).x);
  EXPECT_EQ(tmq_loc_UpdateCrossingCounter(r.m.get(), r.s.get(), -1), 0);
}

// A way on turned 60 degrees or more from the heading locked, off the route and
// on another road than the locked one, is a heading reversal.
TEST(CrossingMemory, HeadingReversal) {
  struct Case {
    const char* what;
    int16_t candidate;
    int32_t turn;  // degrees from the heading locked to road 1's heading
    int16_t route;
    int16_t anchor_flag;
    int want;
  };
  const Case cases[] = {
      {"turned 45", 1, 45, -1, 1, 0},       {"turned 60", 1, 60, -1, 1, 1},
      {"turned 59", 1, 59, -1, 1, 0},       {"turned 60 the other way", 1, -60, -1, 1, 1},
      {"on the route", 1, 90, 1, 1, 0},     {"the locked road itself", 0, 90, -1, 1, 0},
      {"one way on only", 1, 90, -1, 0, 0},
  };
  for (const Case& c : cases) {
    Rig r;
    CrossingRoads(r);
    r.s->anchor_flag = c.anchor_flag;
    r.m->locked_heading = (r.m->segments[1].heading - c.turn + 360) % 360;
    Place(r, {{c.candidate, 2.0, 1.0, c.route, At(5, 5)}});
    EXPECT_EQ(tmq_loc_IsHeadingReversal(r.m.get(), r.s.get(), 0), c.want) << c.what;
  }
}

// With the confirmation rule a sharp turn at the crossing keeps the current match
// until the crossing counter reaches the lock requirements (3 fixes, 20 m); without
// the rule the turn is taken at once.
TEST(CrossingMemory, ConfirmationHoldsASharpTurn) {
  for (const uint16_t rules : {static_cast<uint16_t>(0), kLocRuleCrossingConfirm}) {
    Rig r;
    CrossingRoads(r);
    r.s->matching_state = kMatchAtEnd;
    r.s->anchor_flag = 1;
    r.s->speed_mph = 36000;
    r.s->required_match_count = 3;
    r.s->required_lock_distance = 20;
    r.m->anchor.valid = 1;
    r.m->anchor.point = At(0, 0);
    r.m->choice_rules = rules;
    r.m->locked_heading = 315;  // road 1 (north-east) turns 90 degrees from it
    std::vector<int> got;
    for (int fix = 0; fix < 4; ++fix) {
      r.s->fix_time = 2000 + fix * 1000;
      const double d = 5 + 12 * fix;
      Place(r, {{1, 3.0, 1.0, -1, At(d, d)}, {2, 1.0, 6.0, -1, At(d, -d)}});
      got.push_back(tmq_loc_ChooseAtCrossing(r.m.get(), r.s.get(), 0, 1, -1, 0));
    }
    const std::vector<int> want =
        rules ? std::vector<int>{kLocKeepMatch, kLocKeepMatch, 0, 0} : std::vector<int>{0, 0, 0, 0};
    EXPECT_EQ(got, want) << "rules " << rules;
  }
}

// Road history: a road matched again counts a hit and a use; a new road that the
// history cannot say it was entered from starts with one use; a full history drops
// its oldest road.
TEST(CrossingMemory, RoadHistoryCountsAndDropsTheOldest) {
  Rig r;
  CrossingRoads(r);
  Place(r, {{0, 2.0, 1.0, -1, At(5, 0)}, {1, 2.0, 1.0, -1, At(5, 5)}});
  tmq_loc_RecordRoadHistory(r.m.get(), 0);
  tmq_loc_RecordRoadHistory(r.m.get(), 0);
  tmq_loc_RecordRoadHistory(r.m.get(), 1);
  EXPECT_EQ(tmq_loc_GetRoadHistoryCount(r.m.get(), 0), 2);
  EXPECT_EQ(tmq_loc_GetRoadHistoryCount(r.m.get(), 1), 1);
  EXPECT_EQ(r.m->road_history.entries[0].hits, 2);
  EXPECT_EQ(r.m->road_history.entries[1].predecessor_count, 0);
  // 49 roads more: the 51st distinct road drops road 0, the oldest.
  for (int i = 0; i < kLocMatchHistoryMax - 1; ++i) {
    r.m->candidates[1] = {static_cast<uint32_t>(100 + i), 9};
    tmq_loc_RecordRoadHistory(r.m.get(), 1);
  }
  EXPECT_EQ(r.m->road_history.count, kLocMatchHistoryMax);
  EXPECT_EQ(tmq_loc_GetRoadHistoryCount(r.m.get(), 0), 0);
  EXPECT_EQ(r.m->road_history.entries[0].link, 2);  // road 1 is now the oldest
  tmq_loc_ClearRoadHistory(r.m.get());
  EXPECT_EQ(tmq_loc_GetRoadHistoryCount(r.m.get(), 1), 0);
  EXPECT_EQ(tmq_loc_GetRoadHistoryCount(r.m.get(), -1), 0);
}

// Without a side hint, or without side mode and history mode, no side pick.
TEST(CrossingMemory, SidePickNeedsHintAndModes) {
  struct Case {
    int32_t hint;
    int16_t side_mode, history;
  };
  const Case cases[] = {{-1, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 1}};
  for (const Case& c : cases) {
    Rig r;
    CrossingRoads(r);
    Place(r, {{1, 2.0, 1.0, -1, At(5, 5)}});
    r.s->side_hint = c.hint;
    r.m->side_mode = c.side_mode;
    r.m->history = c.history;
    EXPECT_EQ(tmq_loc_PickBySideHint(r.m.get(), r.s.get()), -1) << c.hint << " " << c.side_mode << " " << c.history;
  }
  Rig r;
  CrossingRoads(r);
  r.s->stop_hold = 0;  // a side distance below 1 m picks nothing
  Place(r, {{1, 2.0, 1.0, -1, At(5, 5)}});
  r.m->side_mode = 2;
  EXPECT_EQ(tmq_loc_PickBySide(r.m.get(), r.s.get(), 2), -1);
}

// Projection refinement: with sensors, a foot of the fused position off its piece
// (or 60 m or more away) gives way to the fix's foot when that lies on the piece
// and nearer; on GPS alone nothing changes.
TEST(CrossingMemory, ProjectionRefinedByTheFix) {
  struct Case {
    const char* what;
    int16_t pos_mode;
    TmqMapPoint fused, fix;
    bool refined;
  };
  const Case cases[] = {
      {"fused past the road's end, fix on it", 4, At(110, 5), At(90, 3), true},
      {"fused on the road: kept", 4, At(50, 5), At(60, 2), false},
      {"fused 70 m away, fix 10 m", 4, At(50, 70), At(50, 10), true},
      {"fused 70 m away, fix farther", 4, At(50, 70), At(50, -80), false},
      {"fix past the end as well", 4, At(110, 5), At(105, 1), false},
      {"GPS alone", 1, At(110, 5), At(90, 3), false},
  };
  for (const Case& c : cases) {
    Rig r;
    r.s->pos_mode = c.pos_mode;
    const TmqMapPoint road[] = {At(0, 0), At(100, 0)};
    TmqLocProjection p;
    ASSERT_EQ(tmq_loc_ProjectOnShape(c.fused, road, 0, 1, r.s->units_per_metre_x, r.s->units_per_metre_y, &p), 1);
    const TmqLocProjection before = p;
    EXPECT_EQ(tmq_loc_RefineProjection(r.s.get(), 60.0, road, 0, 1, c.fix, &p), 0);
    if (c.refined) {
      EXPECT_EQ(p.kind, 3) << c.what;
      EXPECT_LT(p.metres, before.metres) << c.what;
      EXPECT_NEAR(p.point.x, c.fix.x, 2) << c.what;
    } else {
      EXPECT_EQ(p.point.x, before.point.x) << c.what;
      EXPECT_EQ(p.metres, before.metres) << c.what;
    }
  }
}

// The dead-reckoning turn check at a node: a gyro turn of more than 15 degrees
// over the last 20 m towards the side a way on turns off sharply to, with the
// dead-reckoned pose still by the node, publishes that pose.
TEST(CrossingMemory, DrTurnAtNodePublishesTheDeadReckonedPose) {
  struct Case {
    const char* what;
    int16_t pos_mode;
    double step_turn;  // degrees per 10 m step, positive to the left
    int16_t branch_side;
    int16_t branch_angle;
    double pose_east;  // metres from the node
    int want;
  };
  const Case cases[] = {
      {"left turn, left way on", 4, 8, 1, 45, 10, 0},
      {"right turn, right way on", 5, -8, 2, -50, 10, 0},
      {"left turn, right way on", 4, 8, 2, 45, 10, -1},
      {"turn of 15 degrees is no turn", 4, 5, 1, 45, 10, -1},
      {"way on turns 30 degrees only", 4, 8, 1, 30, 10, -1},
      {"pose 60 m from the node", 4, 8, 1, 45, 60, -1},
      {"GPS alone", 1, 8, 1, 45, 10, -1},
  };
  for (const Case& c : cases) {
    Rig r;
    r.s->pos_mode = c.pos_mode;
    r.s->flags |= kLocFlagSensorsUsable;
    r.s->cal.odo_metres_per_pulse = 0.2;
    r.m->anchor.valid = 1;
    r.m->anchor.point = At(0, 0);
    r.m->chains.item_count = 1;
    r.m->chains.items[0] = {};
    r.m->chains.items[0].branchSide = c.branch_side;
    r.m->chains.items[0].angle = c.branch_angle;
    // Three steps of 10 m: the turns of the newest two and the third (passing 20 m).
    r.s->steps.stepCount = 5;
    for (int i = 1; i < 5; ++i) {
      r.s->steps.entries[i].gyroTurn = c.step_turn;
      r.s->steps.entries[i].pulses = 50;
    }
    TmqLocPose& pose = r.s->step_snapshot.dr.poses[kPoseFree];
    const TmqMapPoint at = At(c.pose_east, 0);
    pose.x = at.x;
    pose.y = at.y;
    pose.heading = 90;
    EXPECT_EQ(tmq_loc_CheckDrTurnAtNode(r.m.get(), r.s.get(), -1), c.want) << c.what;
    if (c.want == 0) {
      EXPECT_EQ(r.s->cur_x, at.x) << c.what;
      EXPECT_EQ(r.m->seam_committed, 1) << c.what;
    }
  }
}

}  // namespace
