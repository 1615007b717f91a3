// Transit journeys: the request's checks, plans over the standard sample
// feed checked against its stop times, and small feeds for loops, lines that
// serve the same platforms and transfers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "poi/transit/bus_journey.h"
#include "poi/transit/bus_queries.h"
#include "transit_fixture.h"

namespace {

using namespace transit_test;
namespace fs = std::filesystem;

class TransitJourneys : public TransitFiles {
 protected:
  static TmqBusStopRef Ref(int32_t lineId, int32_t stopId, bool last = false) {
    int32_t line = 0, stop = 0, n = 0;
    EXPECT_EQ(tmq_bus_FindLineIndex(lineId, &line), 0);
    EXPECT_EQ(tmq_bus_FindStopIndex(stopId, &stop), 0);
    TmqBusStopRef refs[128];
    EXPECT_EQ(tmq_bus_GetLineStopRefs(line, refs, 128, &n), 0);
    TmqBusStopRef found{};
    for (int i = 0; i < n; ++i)
      if (refs[i].stop == stop) {
        found = refs[i];
        if (!last) break;
      }
    return found;
  }
  // A request between two stops given by id, without a start time.
  static TmqBusPlanRequest Between(int32_t from, int32_t to) {
    TmqBusPlanRequest q{};
    q.originIds[0] = from;
    q.destinationIds[0] = to;
    q.originCount = q.destinationCount = 1;
    StopPoint(from, &q.originX, &q.originY);
    StopPoint(to, &q.destinationX, &q.destinationY);
    q.noStartTime = 1;
    return q;
  }
  static void StopPoint(int32_t id, int32_t* x, int32_t* y) {
    TmqBusStopInfo s{};
    ASSERT_EQ(tmq_bus_GetStop(id, &s), 0);
    *x = s.x;
    *y = s.y;
  }
  int Plan(const TmqBusPlanRequest& q) {
    std::memset(plans_, 0x5A, sizeof plans_);
    count_ = -1;
    return tmq_bus_PlanJourney(&q, plans_, &count_);
  }

  TmqBusPlan plans_[kBusMaxPlans];
  int16_t count_ = 0;
};

// From the Stagecoach to Amargosa Valley the feed offers two journeys: the
// shuttle (route STBA, "30") to the airport and route AAMV ("50") on from
// there, changing on the airport's one platform; or the city line (route
// CITY, "40") to North Ave / D Ave N and the Saturday trip
// FUNNY_BLOCK_NADAVAMV1 ("Wurst3") from there.
TEST_F(TransitJourneys, SampleFeedStagecoachToAmargosaValley) {
  if (!fs::exists(kSampleFeed)) GTEST_SKIP() << "no sample feed at " << kSampleFeed;
  OpenSample();
  const int32_t stagecoach = StopId(u"Stagecoach"), airport = StopId(u"Nye County Airport"),
                amv = StopId(u"Amargosa Valley"), nadav = StopId(u"North Ave / D Ave N");
  const int32_t shuttle = LineId(u"30 Shuttle"), toAmv = LineId(u"50 to Amargosa Valley"), city = LineId(u"40"),
                wurst = LineId(u"Wurst3 Funny Block Trip to Amargosa Valley on Saturdays");
  ASSERT_GT(shuttle, 0);
  ASSERT_GT(toAmv, 0);
  ASSERT_GT(city, 0);
  ASSERT_GT(wurst, 0);
  ASSERT_EQ(Plan(Between(stagecoach, amv)), 0);
  // Longer journeys over Furnace Creek Resort follow the two.
  ASSERT_GE(count_, 2);
  for (int k = 0; k < count_; ++k) {
    const TmqBusPlan& p = plans_[k];
    EXPECT_EQ(p.legs[0].boardStop, stagecoach);
    EXPECT_EQ(p.legs[p.legCount - 1].alightStop, amv);
    for (int i = 0; i + 1 < p.legCount; ++i) EXPECT_EQ(p.legs[i].alightStop, p.legs[i + 1].boardStop);
    if (k >= 2) {
      EXPECT_GT(p.legCount, 2);
    }
  }
  struct Leg {
    int32_t line, from, to;
  };
  const std::vector<std::vector<Leg>> journeys = {{{shuttle, stagecoach, airport}, {toAmv, airport, amv}},
                                                  {{city, stagecoach, nadav}, {wurst, nadav, amv}}};
  std::set<int> matched;
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const TmqBusPlan& p = plans_[k];
    ASSERT_EQ(p.legCount, 2);
    EXPECT_EQ(p.serviceState, 0) << "no start time";
    int which = -1;
    for (size_t j = 0; j < journeys.size(); ++j)
      if (p.legs[0].lineIds[0] == journeys[j][0].line) which = static_cast<int>(j);
    ASSERT_GE(which, 0);
    matched.insert(which);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      const Leg& e = journeys[static_cast<size_t>(which)][static_cast<size_t>(i)];
      const TmqBusPlanLeg& leg = p.legs[i];
      ASSERT_EQ(leg.lineCount, 1);
      EXPECT_EQ(leg.lineIds[0], e.line);
      EXPECT_EQ(leg.boardStop, e.from);
      EXPECT_EQ(leg.alightStop, e.to);
      const TmqBusStopRef a = Ref(e.line, e.from), b = Ref(e.line, e.to);
      EXPECT_EQ(leg.distance, b.distance - a.distance);
      EXPECT_EQ(leg.stops, b.ordinal - a.ordinal + 1);
      // Buses: the ride cost d / 7, 10 s a stop and 600 s of waiting.
      const int32_t cost = leg.distance / 7 + (b.ordinal - a.ordinal) * 10 + 600;
      EXPECT_EQ(leg.minutes, (cost + 30) / 60);
      TmqBusStopInfo s{};
      ASSERT_EQ(tmq_bus_GetStop(e.from, &s), 0);
      EXPECT_EQ(leg.boardPlatform, s.platforms[0].id);
    }
    for (int w = 0; w < 3; ++w) {
      EXPECT_EQ(p.walks[w].distance, 0) << "stops given by id, the change on one platform";
      EXPECT_EQ(p.walks[w].count, 0);
    }
    // Only the legs and walks of the plan are written.
    EXPECT_EQ(p.walks[3].distance, 0x5A5A);
    EXPECT_EQ(p.legs[2].distance, 0x5A5A5A5A);
    EXPECT_EQ(p.walks[0].extra[0], 0x5A);
  }
  EXPECT_EQ(matched.size(), 2u);
  EXPECT_EQ(plans_[0].legs[0].stops, 3) << "fewer stops first: Stagecoach, N A Ave, D Ave N";

  // From the points themselves: stops within 2,000 m of them, walking from
  // Stagecoach to North Ave / D Ave N (about 1,450 m) among the ways.
  TmqBusPlanRequest q = Between(stagecoach, amv);
  q.originCount = q.destinationCount = 0;
  ASSERT_EQ(Plan(q), 0);
  ASSERT_GE(count_, 2);
  bool walked = false;
  for (int k = 0; k < count_; ++k) {
    const TmqBusPlan& p = plans_[k];
    EXPECT_EQ(p.legs[p.legCount - 1].alightStop, amv);
    EXPECT_LE(p.walks[0].distance, 2000);
    EXPECT_EQ(p.walks[p.legCount].distance, 0);
    walked |= p.legs[0].boardStop == nadav && p.walks[0].distance > 1000;
    if (p.legs[0].boardStop == stagecoach) {
      EXPECT_EQ(p.walks[0].distance, 0);
    }
  }
  EXPECT_TRUE(walked);

  // Route AAMV runs from 8:00 to 14:00 (its last trip's arrival); the shuttle
  // from 6:00 to 22:50 and the Saturday trip from 20:00 to 21:00.
  int16_t first = 0, last = 0;
  ASSERT_EQ(tmq_bus_GetLineServiceHours(toAmv, &first, &last), 0);
  ASSERT_EQ(first, 480);
  ASSERT_EQ(last, 840);
  struct Case {
    int16_t start, state;  // of the journey over the airport
  } cases[] = {{420, 3}, {450, 1}, {480, 0}, {834, 0}, {836, 2}, {900, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    q = Between(stagecoach, amv);
    q.noStartTime = 0;
    q.startMinute = c.start;
    ASSERT_EQ(Plan(q), 0);
    ASSERT_GE(count_, 2) << "lines not running still yield journeys";
    int state = -1;
    for (int k = 0; k < count_; ++k)
      if (plans_[k].legs[1].lineIds[0] == toAmv) state = plans_[k].serviceState;
    EXPECT_EQ(state, c.state);
    if (c.state == 0) {
      EXPECT_EQ(plans_[0].legs[1].lineIds[0], toAmv) << "a running journey first";
    }
  }
}

TEST_F(TransitJourneys, RequestChecks) {
  SmallFeed f;
  f.stops += "A,A,22.38,114.19,0,\nB,B,22.39,114.19,0,\n";
  f.routes += "R,1,,3\n";
  f.trips += "R,S,T,,0\n";
  f.times += "T,8:00:00,8:00:00,A,1\nT,8:10:00,8:10:00,B,2\n";
  OpenSmall(f);
  const int32_t a = StopId(u"A"), b = StopId(u"B");
  struct Case {
    const char* what;
    void (*change)(TmqBusPlanRequest*);
    int result;
  } cases[] = {
      {"as it is", [](TmqBusPlanRequest*) {}, 0},
      {"walking limit below 0", [](TmqBusPlanRequest* q) { q->walkLimit = -1; }, -7},
      {"walking limit 30001", [](TmqBusPlanRequest* q) { q->walkLimit = 30001; }, -7},
      {"walking limit 30000", [](TmqBusPlanRequest* q) { q->walkLimit = 30000; }, 0},
      {"transfer limit below 0", [](TmqBusPlanRequest* q) { q->transferLimit = -1; }, -7},
      {"start 1441", [](TmqBusPlanRequest* q) { q->noStartTime = 0, q->startMinute = 1441; }, -7},
      {"start 1440", [](TmqBusPlanRequest* q) { q->noStartTime = 0, q->startMinute = 1440; }, 0},
      {"start -1 with a time", [](TmqBusPlanRequest* q) { q->noStartTime = 0, q->startMinute = -1; }, -7},
      {"start -1 without", [](TmqBusPlanRequest* q) { q->startMinute = -1; }, 0},
      {"mode 6", [](TmqBusPlanRequest* q) { q->mode = 6; }, -7},
      {"preference 5", [](TmqBusPlanRequest* q) { q->preference = 5; }, -7},
      {"weight 101", [](TmqBusPlanRequest* q) { q->weights[2] = 101; }, -7},
      {"weight below 0", [](TmqBusPlanRequest* q) { q->weights[0] = -0.5f; }, -7},
      {"weight not a number", [](TmqBusPlanRequest* q) { q->weights[1] = std::nanf(""); }, -7},
      {"negative count", [](TmqBusPlanRequest* q) { q->originCount = -1; }, -7},
      {"count past the list", [](TmqBusPlanRequest* q) { q->destinationCount = 101; }, -7},
      {"same stops on both sides", [](TmqBusPlanRequest* q) { q->destinationIds[0] = q->originIds[0]; }, -7},
      {"unknown stop", [](TmqBusPlanRequest* q) { q->originIds[0] = 999; }, -1},
      {"a point beyond the poles", [](TmqBusPlanRequest* q) { q->originY = 400 * 3600000; }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TmqBusPlanRequest q = Between(a, b);
    c.change(&q);
    EXPECT_EQ(Plan(q), c.result);
    if (c.result != 0) {
      EXPECT_EQ(count_, 0);
    }
  }
  EXPECT_EQ(tmq_bus_PlanJourney(nullptr, plans_, &count_), -7);

  // Defaults: limits of 0, weights of 0 and a weight of 1.5.
  TmqBusPlanRequest q = Between(a, b);
  q.weights[1] = 1.5f;
  auto p = std::make_unique<TmqBusPrepared>();
  ASSERT_EQ(tmq_bus_PreparePlan(&q, p.get()), 0);
  EXPECT_EQ(p->walkLimit, 2000);
  EXPECT_EQ(p->transferLimit, 500);
  EXPECT_EQ(p->rideWeight, 1000);
  EXPECT_EQ(p->walkWeight, 1500);
  EXPECT_EQ(p->stopWeight, 1000);
  EXPECT_EQ(p->waitWeight, 1500);
  q.preference = 4;
  q.weights[1] = 0;
  ASSERT_EQ(tmq_bus_PreparePlan(&q, p.get()), 0);
  EXPECT_EQ(p->rideWeight, 3000);
  EXPECT_EQ(p->walkWeight, 1100);

  q = Between(a, b);
  tmq_bus_Close(ctx_->engine);
  EXPECT_EQ(Plan(q), kBusNotReady);
  EXPECT_EQ(count_, 0);
}

// A loop A-B-C-D-A boarded at C reaches B over the loop's end: its ordinals
// and distances carry on from the last reference.
TEST_F(TransitJourneys, LoopBoardedPastItsStartRunsOverTheEnd) {
  SmallFeed f;
  f.stops += "A,A,22.38,114.19,0,\nB,B,22.39,114.19,0,\nC,C,22.39,114.20,0,\nD,D,22.38,114.20,0,\n";
  f.routes += "L,Loop,,3\n";
  f.trips += "L,S,T,,0\n";
  f.times += "T,,,A,1\nT,,,B,2\nT,,,C,3\nT,,,D,4\nT,,,A,5\n";
  OpenSmall(f);
  const int32_t loop = LineId(u"Loop");
  const int32_t a = StopId(u"A"), b = StopId(u"B"), c = StopId(u"C");
  ASSERT_EQ(Plan(Between(c, b)), 0);
  ASSERT_EQ(count_, 1);
  const TmqBusPlanLeg& leg = plans_[0].legs[0];
  ASSERT_EQ(plans_[0].legCount, 1);
  EXPECT_EQ(leg.lineIds[0], loop);
  const TmqBusStopRef rb = Ref(loop, b), rc = Ref(loop, c), end = Ref(loop, a, true);
  EXPECT_EQ(leg.stops, rb.ordinal - rc.ordinal + end.ordinal + 1) << "C, D, A, B";
  EXPECT_EQ(leg.stops, 4);
  EXPECT_EQ(leg.distance, rb.distance - rc.distance + end.distance);
}

// Two routes between the same platforms make one plan listing both; a line
// is not boarded again after a change.
TEST_F(TransitJourneys, LinesBetweenTheSamePlatformsShareOnePlan) {
  SmallFeed f;
  f.stops += "A,A,22.38,114.19,0,\nB,B,22.39,114.19,0,\nC,C,22.40,114.19,0,\nE,E,22.41,114.19,0,\n";
  f.routes += "R1,1,,3\nR2,2,,3\nR3,3,,3\n";
  f.trips += "R1,S,T1,,0\nR2,S,T2,,0\nR3,S,T3,,0\n";
  f.times += "T1,,,A,1\nT1,,,B,2\nT1,,,C,3\nT2,,,A,1\nT2,,,B,2\nT3,,,C,1\nT3,,,E,2\n";
  OpenSmall(f);
  const int32_t a = StopId(u"A"), b = StopId(u"B"), c = StopId(u"C"), e = StopId(u"E");
  ASSERT_EQ(Plan(Between(a, b)), 0);
  ASSERT_EQ(count_, 1) << "one plan for both lines";
  ASSERT_EQ(plans_[0].legCount, 1);
  ASSERT_EQ(plans_[0].legs[0].lineCount, 2);
  EXPECT_EQ(std::set<int32_t>({plans_[0].legs[0].lineIds[0], plans_[0].legs[0].lineIds[1]}),
            std::set<int32_t>({LineId(u"1"), LineId(u"2")}));
  EXPECT_EQ(plans_[0].walks[1].distance, 0);
  EXPECT_EQ(plans_[0].walks[2].distance, 0x5A5A) << "a one-leg plan writes two walk blocks";

  // A to E: line 1 to C, then line 3; never line 1 twice.
  ASSERT_EQ(Plan(Between(a, e)), 0);
  ASSERT_GE(count_, 1);
  for (int i = 0; i < count_; ++i) {
    const TmqBusPlan& p = plans_[i];
    for (int k = 0; k + 1 < p.legCount; ++k) EXPECT_NE(p.legs[k].lineIds[0], p.legs[k + 1].lineIds[0]);
  }
  ASSERT_EQ(plans_[0].legCount, 2);
  EXPECT_EQ(plans_[0].legs[0].lineIds[0], LineId(u"1"));
  EXPECT_EQ(plans_[0].legs[0].alightStop, c);
  EXPECT_EQ(plans_[0].legs[1].lineIds[0], LineId(u"3"));
  EXPECT_EQ(plans_[0].legs[0].lineCount, 1) << "line 2 does not reach C";
}

// Changing between two nearby stops walks between them; beyond the transfer
// limit there is no journey.
TEST_F(TransitJourneys, TransfersWalkWithinTheLimit) {
  SmallFeed f;
  // X1 and X2 lie about 220 m apart.
  f.stops += "A,A,22.38,114.19,0,\nX1,X one,22.39,114.19,0,\nX2,X two,22.392,114.19,0,\nE,E,22.40,114.19,0,\n";
  f.routes += "R1,1,,3\nR2,2,,3\n";
  f.trips += "R1,S,T1,,0\nR2,S,T2,,0\n";
  f.times += "T1,,,A,1\nT1,,,X1,2\nT2,,,X2,1\nT2,,,E,2\n";
  OpenSmall(f);
  const int32_t a = StopId(u"A"), e = StopId(u"E");
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, m = 0;
  StopPoint(StopId(u"X one"), &x1, &y1);
  StopPoint(StopId(u"X two"), &x2, &y2);
  ASSERT_EQ(tmq_bus_MetreDistance(x1, y1, x2, y2, &m), 0);
  ASSERT_GT(m, 100);
  ASSERT_LT(m, 500);
  ASSERT_EQ(Plan(Between(a, e)), 0);
  ASSERT_EQ(count_, 1);
  EXPECT_EQ(plans_[0].legCount, 2);
  EXPECT_EQ(plans_[0].walks[1].distance, m);
  EXPECT_EQ(plans_[0].walks[1].minutes, (m + 30) / 60);
  TmqBusPlanRequest q = Between(a, e);
  q.transferLimit = m - 1;
  ASSERT_EQ(Plan(q), 0);
  EXPECT_EQ(count_, 0) << "too far to change";
}

// A bus and a railway side by side: the rail preference leaves the bus-only
// journey out, the others keep both.
TEST_F(TransitJourneys, RailPreferenceLeavesBusOnlyJourneysOut) {
  SmallFeed f;
  f.stops +=
      "A,Bus A,22.38,114.19,0,\nB,Bus B,22.40,114.19,0,\n"
      "RA,Rail A,22.3805,114.19,0,\nRB,Rail B,22.4005,114.19,0,\n";
  f.routes += "BUS,B1,,3\nRAIL,R1,,2\n";
  f.trips += "BUS,S,T1,,0\nRAIL,S,T2,,0\n";
  f.times += "T1,,,A,1\nT1,,,B,2\nT2,,,RA,1\nT2,,,RB,2\n";
  OpenSmall(f);
  const int32_t bus = LineId(u"B1"), rail = LineId(u"R1");
  TmqBusPlanRequest q = Between(StopId(u"Bus A"), StopId(u"Bus B"));
  q.originCount = q.destinationCount = 0;
  struct Case {
    int16_t preference;
    std::set<int32_t> lines;
  } cases[] = {{0, {bus, rail}}, {1, {bus, rail}}, {3, {bus, rail}}, {4, {rail}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preference);
    q.preference = c.preference;
    ASSERT_EQ(Plan(q), 0);
    std::set<int32_t> lines;
    for (int k = 0; k < count_; ++k) {
      ASSERT_EQ(plans_[k].legCount, 1);
      lines.insert(plans_[k].legs[0].lineIds[0]);
    }
    EXPECT_EQ(lines, c.lines);
  }
  q.preference = 4;
  ASSERT_EQ(Plan(q), 0);
  ASSERT_EQ(count_, 1);
  EXPECT_GT(plans_[0].walks[0].distance, 0) << "walked to the station";
}

// Start and end stops near the points: rail stations before bus stops, and a
// stop near both points kept on the side where it is nearer.
TEST_F(TransitJourneys, CandidatesRailFirstAndOnTheNearerSide) {
  SmallFeed f;
  f.stops +=
      "A,Bus A,22.380,114.19,0,\nM,Middle,22.385,114.19,0,\nB,Bus B,22.390,114.19,0,\n"
      "RA,Rail A,22.378,114.19,0,\nRB,Rail B,22.392,114.19,0,\n";
  f.routes += "BUS,B1,,3\nRAIL,R1,,2\n";
  f.trips += "BUS,S,T1,,0\nRAIL,S,T2,,0\n";
  f.times += "T1,,,A,1\nT1,,,M,2\nT1,,,B,3\nT2,,,RA,1\nT2,,,RB,2\n";
  OpenSmall(f);
  int32_t index[5];
  const char16_t* names[] = {u"Bus A", u"Middle", u"Bus B", u"Rail A", u"Rail B"};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(tmq_bus_FindStopIndex(StopId(names[i]), &index[i]), 0);
  TmqBusPlanRequest q = Between(StopId(u"Bus A"), StopId(u"Bus B"));
  q.originCount = q.destinationCount = 0;
  q.originY += 3600;  // a thousandth of a degree north of Bus A: Middle is nearer the origin
  auto p = std::make_unique<TmqBusPrepared>();
  ASSERT_EQ(tmq_bus_PreparePlan(&q, p.get()), 0);
  std::vector<int16_t> origins, destinations;
  for (int i = 0; i < p->originCount; ++i) origins.push_back(p->origins[i].stop);
  for (int i = 0; i < p->destinationCount; ++i) destinations.push_back(p->destinations[i].stop);
  ASSERT_GE(origins.size(), 2u);
  EXPECT_EQ(origins[0], index[3]) << "the station first though further";
  EXPECT_GT(p->origins[0].distance, p->origins[1].distance);
  EXPECT_NE(std::find(origins.begin(), origins.end(), index[1]), origins.end()) << "Middle stays at the origin";
  EXPECT_EQ(std::find(destinations.begin(), destinations.end(), index[1]), destinations.end());
  EXPECT_EQ(destinations[0], index[4]);
  q.mode = 1;
  ASSERT_EQ(tmq_bus_PreparePlan(&q, p.get()), 0);
  for (int i = 0; i < p->originCount; ++i) EXPECT_NE(p->origins[i].stop, index[3]) << "buses only";
}

TEST(TransitOrder, ServiceStatesLeadTheOrder) {
  struct Case {
    int a, b, result;
  } cases[] = {{0, 0, 0}, {0, 3, -1}, {3, 0, 1}, {2, 3, 1}, {3, 2, -1}, {1, 3, -1}, {3, 1, -1}, {2, 2, 0}};
  for (const Case& c : cases) EXPECT_EQ(tmq_bus_CompareServiceStates(c.a, c.b), c.result) << c.a << " " << c.b;
  TmqBusLabel a{}, b{};
  a.weightedCost = 1000, b.weightedCost = 1250;
  a.totalCost = b.totalCost = 100;
  EXPECT_LT(tmq_bus_CompareLabels(&a, &b, 0), 0) << "cheaper by more than a fifth";
  b.weightedCost = 1150;
  EXPECT_EQ(tmq_bus_CompareLabels(&a, &b, 0), 0);
  EXPECT_LT(tmq_bus_CompareLabels(&a, &b, 1), 0) << "preference 1 wants a tenth";
  b.singleKind = 1;
  a.weightedCost = 5000;
  EXPECT_LT(tmq_bus_CompareLabels(&a, &b, 4), 0) << "bus-only journeys come last";
  // A ride of 7000 m over 10 stops on a bus costs 1000 + 100 + 600 s.
  EXPECT_EQ(tmq_bus_RideCost(7000, 1) + tmq_bus_StopCost(10, 1) + tmq_bus_WaitCost(1), 1700);
  EXPECT_EQ(tmq_bus_RideCost(7000, 2) + tmq_bus_StopCost(10, 2) + tmq_bus_WaitCost(2), 500 + 400 + 360);
}

// Label lists of a stop (capacity 5): one label per line sequence and per
// platform sequence, no longer journey that only adds rides to a listed one,
// and room kept for bus-only journeys.
TEST(TransitOrder, LabelInsertion) {
  TmqBusPrepared p{};
  p.preference = 1;
  auto label = [](int32_t cost, std::vector<int16_t> lines, int16_t kind = 0) {
    TmqBusLabel l{};
    l.totalCost = cost;
    l.weightedCost = int64_t{cost} * 1000;
    l.singleKind = kind;
    l.legCount = static_cast<int16_t>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      l.legs[i].line = lines[i];
      l.legs[i].boardPlatform = static_cast<int16_t>(100 + lines[i]);
      l.legs[i].alightPlatform = static_cast<int16_t>(200 + lines[i]);
    }
    return l;
  };
  TmqBusLabel store[5];
  TmqBusLabelList list{store, 0, 0, 5};
  auto costs = [&] {
    std::vector<int32_t> out;
    for (int i = 0; i < list.count; ++i) out.push_back(list.labels[i].totalCost);
    return out;
  };
  for (int32_t c : {3000, 1000, 2000}) {
    const TmqBusLabel l = label(c, {static_cast<int16_t>(c / 1000)});
    EXPECT_EQ(tmq_bus_InsertLabel(&l, &list, &p), 1);
  }
  EXPECT_EQ(costs(), (std::vector<int32_t>{1000, 2000, 3000}));
  TmqBusLabel l = label(2500, {2});
  EXPECT_EQ(tmq_bus_InsertLabel(&l, &list, &p), 0) << "the same line, dearer";
  l = label(1500, {3});
  EXPECT_EQ(tmq_bus_InsertLabel(&l, &list, &p), 1) << "the same line, cheaper: replaces it";
  EXPECT_EQ(costs(), (std::vector<int32_t>{1000, 1500, 2000}));
  l = label(5000, {1, 7});
  EXPECT_EQ(tmq_bus_InsertLabel(&l, &list, &p), 0) << "line 1 and one ride more, dearer";
  l = label(500, {1, 7});
  EXPECT_EQ(tmq_bus_InsertLabel(&l, &list, &p), 1) << "more rides but cheaper";
  for (int16_t line : {8, 9}) {
    l = label(4000 + line, {line});
    tmq_bus_InsertLabel(&l, &list, &p);
  }
  EXPECT_EQ(costs(), (std::vector<int32_t>{500, 1000, 1500, 2000, 4008}));
  l = label(9000, {10});
  EXPECT_EQ(tmq_bus_InsertLabel(&l, &list, &p), 0) << "full, and dearer than all";
  l = label(9000, {10}, 1);
  EXPECT_EQ(tmq_bus_InsertLabel(&l, &list, &p), 1) << "a bus-only journey takes the last other place";
  EXPECT_EQ(costs(), (std::vector<int32_t>{500, 1000, 1500, 2000, 9000}));
  EXPECT_EQ(list.kind1, 1);
}

}  // namespace
