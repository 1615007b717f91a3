// Plan points, waypoint marks, avoid items, the point checks that need no
// road data, and the tally of route events per kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rp/module/plan_request.h"
#include "rp/module/stored_forms.h"
#include "rp_module_fixture.h"
#include "tile/module.h"
#include "voice/objects_ahead.h"

namespace {

using rp_module_test::at;
using rp_module_test::ModuleState;

std::u16string name_of(const TmqPlanPoint& p) { return std::u16string(p.name); }

// ---- plan points (slots 0-16) --------------------------------------------------------

TEST(RpPlanPoints, SettersAndCopies) {
  ModuleState m;
  TmqHcRpState& s = m.state;
  const TmqMapPoint a = at(411000000, 80000000), b = at(411100000, 80100000);
  struct Case {
    const char* what;
    int32_t result;
    int32_t expected;
  };
  TmqPlanPoint out;
  const Case cases[] = {
      {"set start", tmq_hc_rp_SetStart(&a, u"Start"), 0},
      {"set start without point", tmq_hc_rp_SetStart(nullptr, u"x"), kRpmBadArgument},
      {"set destination", tmq_hc_rp_SetDestination(&b, u"End"), 0},
      {"set destination without point", tmq_hc_rp_SetDestination(nullptr, nullptr), kRpmBadArgument},
      {"add avoid point", tmq_hc_rp_AddAvoidPoint(&a, u"Avoid"), 0},
      {"copy start", tmq_hc_rp_CopyStart(&out), 0},
      {"copy start without target", tmq_hc_rp_CopyStart(nullptr), kRpmBadArgument},
      {"copy destination without target", tmq_hc_rp_CopyDestination(nullptr), kRpmBadArgument},
      {"copy avoid point 0", tmq_hc_rp_CopyAvoidPoint(0, &out), 0},
      {"copy avoid point 1 of 1", tmq_hc_rp_CopyAvoidPoint(1, &out), kRpmBadArgument},
      {"copy waypoint of none", tmq_hc_rp_CopyWaypoint(0, &out), kRpmBadArgument},
      {"swap waypoints of none", tmq_hc_rp_SwapWaypoints(0, 0), kRpmFull},
      {"set waypoint of none", tmq_hc_rp_SetWaypoint(0, &a, nullptr), kRpmFull},
      {"swap avoid points 0 0", tmq_hc_rp_SwapAvoidPoints(0, 0), 0},
      {"swap avoid points 0 1", tmq_hc_rp_SwapAvoidPoints(0, 1), kRpmFull},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(name_of(s.start), u"Start");
  EXPECT_EQ(tmq_hc_rp_GetPointCount(), 1);
  EXPECT_NE(s.flags & kRpfPointsChanged, 0u);
}

TEST(RpPlanPoints, WaypointInsertPositions) {
  ModuleState m(4);
  const TmqMapPoint p[] = {at(1, 1), at(2, 2), at(3, 3), at(4, 4), at(5, 5)};
  // Into an empty list any index gives position 0.
  EXPECT_EQ(tmq_hc_rp_InsertWaypoint(77, 0, &p[0], u"a"), 0);
  EXPECT_EQ(tmq_hc_rp_AppendWaypoint(&p[1], u"b"), 0);
  EXPECT_EQ(tmq_hc_rp_AppendWaypoint(&p[2], u"c"), 0);
  struct Case {
    int16_t index, before;
    int32_t expected;
    int32_t position;
  };
  // (2, 0) puts the point behind index 2, (2, 1) in front of it; an index
  // outside the list is refused.
  const Case cases[] = {{5, 0, kRpmBadArgument, -1}, {-1, 1, kRpmBadArgument, -1}, {2, 0, 0, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(tmq_hc_rp_InsertWaypoint(c.index, c.before, &p[3], u"d"), c.expected) << c.index;
    if (c.position >= 0) {
      EXPECT_EQ(m.state.waypoints[c.position].x, 4) << c.index;
    }
  }
  // The list holds W = 4: the next insertion is refused whatever its index.
  EXPECT_EQ(tmq_hc_rp_InsertWaypoint(0, 1, &p[4], nullptr), kRpmFull);
  EXPECT_EQ(tmq_hc_rp_GetWaypointCount(), 4);

  ModuleState n(4);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&p[i], nullptr), 0);
  EXPECT_EQ(tmq_hc_rp_InsertWaypoint(2, 1, &p[3], nullptr), 0);
  EXPECT_EQ(n.state.waypoints[2].x, 4);
  EXPECT_EQ(n.state.waypoints[3].x, 3);
  EXPECT_EQ(tmq_hc_rp_SwapWaypoints(0, 3), 0);
  EXPECT_EQ(n.state.waypoints[0].x, 3);
  EXPECT_EQ(tmq_hc_rp_SetWaypoint(1, nullptr, nullptr), kRpmBadArgument);
  EXPECT_EQ(tmq_hc_rp_SetWaypoint(1, &p[4], u"e"), 0);
  EXPECT_EQ(name_of(n.state.waypoints[1]), u"e");
}

TEST(RpPlanPoints, NamesOfUnsetPointsAndClearing) {
  ModuleState m;
  const TmqMapPoint a = at(100, 200), unset = at(0, 5);
  ASSERT_EQ(tmq_hc_rp_SetStart(&a, u"Home"), 0);
  // An unset point with no name keeps the old name; with an empty one empties it.
  ASSERT_EQ(tmq_hc_rp_SetStart(&unset, nullptr), 0);
  EXPECT_EQ(name_of(m.state.start), u"Home");
  ASSERT_EQ(tmq_hc_rp_SetStart(&unset, u""), 0);
  EXPECT_EQ(name_of(m.state.start), u"");
  // A long name is cut to 19 characters and terminated.
  ASSERT_EQ(tmq_hc_rp_SetStart(&a, u"abcdefghijklmnopqrstuvwxyz"), 0);
  EXPECT_EQ(name_of(m.state.start), u"abcdefghijklmnopqrs");
  EXPECT_NE(tmq_hc_rp_GetPlanStart(), nullptr);
  ASSERT_EQ(tmq_hc_rp_ClearPlanPoints(1), 0);
  EXPECT_EQ(tmq_hc_rp_GetPlanStart(), nullptr);
  TmqPlanPoint copy;
  ASSERT_EQ(tmq_hc_rp_CopyStart(&copy), 0);
  EXPECT_EQ(name_of(copy), u"abcdefghijklmnopqrs");

  ASSERT_EQ(tmq_hc_rp_AddAvoidPoint(&a, nullptr), 0);
  ASSERT_EQ(tmq_hc_rp_AddAvoidPoint(&a, nullptr), 0);
  EXPECT_EQ(tmq_hc_rp_DeleteAvoidPoint(5), kRpmFull);
  EXPECT_EQ(tmq_hc_rp_DeleteAvoidPoint(1), 0);
  EXPECT_EQ(tmq_hc_rp_GetPointCount(), 1);
  EXPECT_EQ(tmq_hc_rp_DeleteAvoidPoint(-1), 0);
  EXPECT_EQ(tmq_hc_rp_GetPointCount(), 0);
  // A suspended route hides the points from the pointer getters only.
  ASSERT_EQ(tmq_hc_rp_SetDestination(&a, nullptr), 0);
  m.state.flags |= kRpfSuspended;
  EXPECT_EQ(tmq_hc_rp_GetPlanDestination(), nullptr);
  EXPECT_EQ(tmq_hc_rp_CopyDestination(&copy), 0);
}

// A plan point's name that does not fit its field is cut at the end of its
// last whole word (the arrival prompt and the maneuver list speak and show
// it); one that fits is kept whole. Given names and names the describer finds
// for a point alike, for the start, the destination and a waypoint.
TEST(RpPlanPoints, LongNamesAreCutAtAWordEnd) {
  struct Case {
    const char* what;
    const char16_t* name;
    const char16_t* stored;
  };
  const Case cases[] = {
      {"19 characters fill the field", u"Avenue des Anémones", u"Avenue des Anémones"},
      {"a cut inside a word drops the word", u"Avenue de l'Annonciade", u"Avenue de"},
      {"a cut on a space keeps the words before it", u"Boulevard Princesse Charlotte", u"Boulevard Princesse"},
      {"a name without spaces is cut at the field", u"沙田正街沙田正街沙田正街沙田正街沙田正街",
       u"沙田正街沙田正街沙田正街沙田正街沙田正"},
  };
  static const char16_t* described = nullptr;
  for (const Case& c : cases) {
    ModuleState m(2);
    const TmqMapPoint a = at(100, 200), b = at(300, 400), w = at(500, 600);
    ASSERT_EQ(tmq_hc_rp_SetStart(&a, c.name), 0);
    ASSERT_EQ(tmq_hc_rp_SetDestination(&b, c.name), 0);
    ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&w, c.name), 0);
    EXPECT_EQ(name_of(m.state.start), c.stored) << c.what;
    EXPECT_EQ(name_of(m.state.destination), c.stored) << c.what;
    EXPECT_EQ(name_of(m.state.waypoints[0]), c.stored) << c.what;
    // A point set without a name takes the describer's, fitted the same way.
    described = c.name;
    tmq_hc_rp_SetDescriber([](const TmqMapPoint*, int32_t, char16_t* out, int32_t capacity) {
      int32_t i = 0;
      for (; i < capacity - 1 && described[i] != 0; ++i) out[i] = described[i];
      out[i] = 0;
    });
    ASSERT_EQ(tmq_hc_rp_SetDestination(&b, nullptr), 0);
    tmq_hc_rp_SetDescriber(nullptr);
    EXPECT_EQ(name_of(m.state.destination), c.stored) << c.what << " (described)";
  }
}

TEST(RpPlanPoints, AvoidPointListFull) {
  ModuleState m(2, 1);
  const TmqMapPoint a = at(10, 10);
  EXPECT_EQ(tmq_hc_rp_AddAvoidPoint(&a, nullptr), 0);
  EXPECT_EQ(tmq_hc_rp_AddAvoidPoint(&a, nullptr), kRpmFull);
}

// ---- waypoint marks ---------------------------------------------------------------------

// Waypoints west of Greenwich and south of the equator have negative
// coordinates: they are neither passed nor dropped, are copied out as they
// lie and go into the request.
TEST(RpWaypointMarks, NegativeCoordinatesAreNoMarks) {
  ModuleState m;
  const TmqMapPoint west = at(-266000000, 186000000);   // -73.9 degrees, 51.7 degrees
  const TmqMapPoint south = at(545000000, -122000000);  // 151.4 degrees, -33.9 degrees
  ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&west, u"W"), 0);
  ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&south, u"S"), 0);
  TmqPlanPoint out;
  ASSERT_EQ(tmq_hc_rp_CopyWaypoint(0, &out), 0);
  EXPECT_EQ(out.x, west.x);
  EXPECT_EQ(out.y, west.y);
  ASSERT_EQ(tmq_hc_rp_CopyWaypoint(1, &out), 0);
  EXPECT_EQ(out.x, south.x);
  EXPECT_EQ(out.y, south.y);
  ASSERT_NE(tmq_hc_rp_GetWaypointPos(1, 1), nullptr);
  const TmqMapPoint dest = at(1000, 1000);
  tmq_hc_rp_SetDestination(&dest, nullptr);
  tmq_hc_rp_BuildRequestPoints(&m.state);
  ASSERT_EQ(m.state.request.points.size(), 3u);
  EXPECT_EQ(m.state.request.points[0].x, west.x);
  EXPECT_EQ(m.state.request.points[0].passed, 0);
  EXPECT_EQ(m.state.request.points[1].y, south.y);
}

// The route points of the last request, by index: the waypoints kept, then
// the destination; a passed one is left out only while passed points are
// hidden and the caller asks so.
TEST(RpWaypointMarks, RoutePointsAreTheRequestsPointsByIndex) {
  ModuleState m;
  const TmqMapPoint w0 = at(5, 7), w1 = at(9, 11), dest = at(20, 20);
  tmq_hc_rp_AppendWaypoint(&w0, u"A");
  tmq_hc_rp_AppendWaypoint(&w1, u"B");
  tmq_hc_rp_SetDestination(&dest, nullptr);
  m.state.waypoints[0].mark = kWaypointPassed;
  tmq_hc_rp_BuildRequestPoints(&m.state);
  struct Case {
    int32_t index, skip;
    bool hide;
    const TmqMapPoint* want;  // null: no point
  };
  const Case cases[] = {
      {0, 1, false, &w0},      {1, 1, false, &w1},    {2, 1, false, &dest}, {3, 1, false, nullptr},
      {-1, 0, false, nullptr}, {0, 1, true, nullptr}, {0, 0, true, &w0},    {2, 1, true, &dest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " skip " << c.skip << " hide " << c.hide);
    if (c.hide)
      m.state.flags |= kRpfHidePassed;
    else
      m.state.flags &= ~kRpfHidePassed;
    const TmqMapPoint* p = tmq_hc_rp_GetRoutePoint(c.index, c.skip);
    if (c.want == nullptr) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, c.want->x);
    EXPECT_EQ(p->y, c.want->y);
  }
}

TEST(RpWaypointMarks, PassedAndDroppedWaypoints) {
  ModuleState m;
  const TmqMapPoint w0 = at(5, 7), w1 = at(9, 11), dest = at(20, 20);
  tmq_hc_rp_AppendWaypoint(&w0, u"A");
  tmq_hc_rp_AppendWaypoint(&w1, u"B");
  tmq_hc_rp_SetDestination(&dest, nullptr);
  m.state.waypoints[0].mark = kWaypointDropped;
  m.state.waypoints[1].mark = kWaypointPassed;
  TmqPlanPoint out;
  ASSERT_EQ(tmq_hc_rp_CopyWaypoint(0, &out), 0);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, 0);
  ASSERT_EQ(tmq_hc_rp_CopyWaypoint(1, &out), 0);
  EXPECT_EQ(out.x, 9);
  tmq_hc_rp_BuildRequestPoints(&m.state);
  ASSERT_EQ(m.state.request.points.size(), 2u);
  EXPECT_EQ(m.state.request.points[0].x, 9);
  EXPECT_EQ(m.state.request.points[0].passed, 1);
  // A passed waypoint is hidden from the markers once passed ones are hidden.
  m.state.flags |= kRpfHidePassed;
  EXPECT_EQ(tmq_hc_rp_GetWaypointPos(1, 1), nullptr);
  EXPECT_NE(tmq_hc_rp_GetWaypointPos(1, 0), nullptr);
  EXPECT_EQ(tmq_hc_rp_GetWaypointPos(0, 0), nullptr);

  // Saved around a simulated drive and put back exactly.
  tmq_hc_rp_SyncWaypointFlags(1);
  EXPECT_EQ(m.state.waypoints[0].mark, kWaypointAhead);
  EXPECT_EQ(m.state.waypoints[1].mark, kWaypointAhead);
  tmq_hc_rp_SyncWaypointFlags(2);
  EXPECT_EQ(m.state.waypoints[0].mark, kWaypointDropped);
  EXPECT_EQ(m.state.waypoints[1].mark, kWaypointPassed);
  tmq_hc_rp_SyncWaypointFlags(3);
  EXPECT_EQ(m.state.waypoints[0].mark, kWaypointAhead);
}

// The stored 48-byte form keeps the marks in the signs; reading converts back.
TEST(RpWaypointMarks, StoredFormCarriesMarksInSigns) {
  struct Case {
    int32_t x, y;
    uint8_t mark;
    int32_t stored_x, stored_y;
  };
  const Case cases[] = {
      {5, 7, kWaypointAhead, 5, 7},
      {5, 7, kWaypointPassed, -5, 7},
      {5, 7, kWaypointDropped, -5, -7},
      // West of Greenwich and south of the equator: outside the map range,
      // so that the signs still say the marks and the values come back whole.
      {-5, 7, kWaypointAhead, -5 + 1300000000, 7},
      {-5, -7, kWaypointAhead, -5 + 1300000000, -7},
      {-5, -7, kWaypointPassed, -5 - 1300000000, -7 + 700000000},
      {5, -7, kWaypointDropped, -5, -7 - 700000000},
  };
  for (const Case& c : cases) {
    TmqPlanPoint p;
    p.x = c.x, p.y = c.y, p.mark = c.mark;
    uint8_t b[plan_point_form::kSize];
    tmq_hc_rp_WritePlanPoint(b, p, true);
    EXPECT_EQ(rd_i32(b + plan_point_form::kX), c.stored_x);
    EXPECT_EQ(rd_i32(b + plan_point_form::kY), c.stored_y);
    const TmqPlanPoint back = tmq_hc_rp_ReadPlanPoint(b, true);
    EXPECT_EQ(back.x, c.x);
    EXPECT_EQ(back.y, c.y);
    EXPECT_EQ(back.mark, c.mark);
  }
}

TEST(RpWaypointMarks, NamesOfLegEnds) {
  ModuleState m;
  const TmqMapPoint w = at(-5, 7), dest = at(20, 20);
  tmq_hc_rp_AppendWaypoint(&w, u"...附近");
  tmq_hc_rp_SetDestination(&dest, u"...附近");
  m.state.waypoints[0].mark = kWaypointDropped;
  m.state.store.valid = 1;
  m.state.store.head.segmentCount = 2;
  m.state.store.segments[0].endX = -5, m.state.store.segments[0].endY = 7;
  m.state.store.segments[1].endX = 20, m.state.store.segments[1].endY = 20;
  char16_t out[20];
  EXPECT_EQ(tmq_hc_rp_FindSegmentWaypoint(&m.state, 0), 0);
  EXPECT_EQ(std::u16string(tmq_hc_rp_GetWaypointName(0, out, sizeof out)), u"经由地");
  EXPECT_EQ(std::u16string(tmq_hc_rp_GetWaypointName(1, out, sizeof out)), u"目的地");
  tmq_hc_rp_SetStart(&dest, u"Here");
  EXPECT_EQ(std::u16string(tmq_hc_rp_GetWaypointName(-1, out, sizeof out)), u"Here");
}

// Plan point names by kind: start, destination, avoid point, the waypoint
// ending a route segment; empty for what is out of range or another kind.
TEST(RpWaypointMarks, PointNamesByKind) {
  ModuleState m;
  const TmqMapPoint s = at(1, 2), d = at(30, 40), w0 = at(-8, 9), w1 = at(11, 12), a = at(50, 60);
  tmq_hc_rp_SetStart(&s, u"Start");
  tmq_hc_rp_SetDestination(&d, u"Goal");
  tmq_hc_rp_AppendWaypoint(&w0, u"West");
  tmq_hc_rp_AppendWaypoint(&w1, u"Pass");
  tmq_hc_rp_AddAvoidPoint(&a, u"Jam");
  m.state.waypoints[0].mark = kWaypointDropped;  // still found by its position
  m.state.store.valid = 1;
  m.state.store.head.segmentCount = 3;
  m.state.store.segments[0].endX = 11, m.state.store.segments[0].endY = 12;
  m.state.store.segments[1].endX = -8, m.state.store.segments[1].endY = 9;
  m.state.store.segments[2].endX = 30, m.state.store.segments[2].endY = 40;
  struct Case {
    int32_t kind, index;
    std::u16string name;
  };
  const Case cases[] = {{1, 0, u"Start"}, {2, 0, u"Goal"}, {4, 0, u"Jam"}, {4, 1, u""},  {4, -1, u""},
                        {8, 0, u"Pass"},  {8, 1, u"West"}, {8, 2, u""},    {8, 3, u""},  {8, -1, u""},
                        {3, 0, u""},      {0, 0, u""}};
  for (const Case& c : cases) {
    char16_t out[20];
    out[0] = u'x';
    EXPECT_EQ(std::u16string(tmq_hc_rp_GetPointName(c.kind, c.index, out, 20)), c.name) << c.kind << "/" << c.index;
  }
  EXPECT_EQ(tmq_hc_rp_GetSegmentWaypoint(1), 0);
  EXPECT_EQ(tmq_hc_rp_GetSegmentWaypoint(2), -1);
  // A short output keeps its terminator.
  char16_t two[3];
  EXPECT_EQ(std::u16string(tmq_hc_rp_GetPointName(1, 0, two, 3)), u"St");
}

// A host that answers as the HMI does: a passed waypoint of a simulated drive
// keeps its mark shown (bit 1 cleared), one of a real drive is dropped (bit 2
// set); the second call without a word answers 1.
struct HostCall {
  int32_t code;
  bool withWord;
  uint32_t word;
};
std::vector<HostCall> g_host;
int hmi_like_host(int32_t code, uint32_t* word) {
  g_host.push_back({code, word != nullptr, word != nullptr ? *word : 0});
  if (word == nullptr) return 1;
  if (code == 0) *word = (*word & 1) ? (*word & ~2u) : (*word | 4u);
  return code == 0 ? 1 : 0;
}

TEST(RpWaypointMarks, CancelWithoutAHost) {
  ModuleState m;
  m.state.store.valid = 1;
  // No callback, no simulated drive: 2 and the route is dropped.
  EXPECT_EQ(tmq_hc_rp_CancelRoute(), 2u);
  EXPECT_EQ(m.state.store.valid, 0);
}

// The simulated drive is told by the map's navigation state of the matched
// position: the passed leg and the cancel go to the host with bit 0 set and
// the route stays; in a real drive the host is called a second time without
// a word, the waypoint is dropped and the cancel drops the route.
TEST(RpWaypointMarks, PassedLegAndCancelReachTheHostByDriveKind) {
  const struct {
    int naviState;
    uint32_t passedWord;  // as handed to the host: bit 0 simulated, bit 2 real, bit 3, announced + 1 from bit 4
    size_t passedCalls;
    uint8_t mark;
    uint32_t cancelResult;
    int32_t validAfterCancel;
  } cases[] = {
      {2, 0x1u | 0x8u | (1u << 4), 1, kWaypointPassed, 0x3u, 1},
      {0, 0x4u | 0x8u | (1u << 4), 2, kWaypointDropped, 1u, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.naviState);
    ModuleState m;
    tmq_hc_map_Attach(nullptr, nullptr, 0);
    tmq_hc_map_SetNaviState(c.naviState);
    const TmqMapPoint w = at(5, 7), dest = at(20, 20);
    tmq_hc_rp_AppendWaypoint(&w, nullptr);
    tmq_hc_rp_SetDestination(&dest, nullptr);
    m.state.store.valid = 1;
    m.state.store.head.segmentCount = 2;
    m.state.store.segments[0].endX = 5, m.state.store.segments[0].endY = 7;
    tmq_rp_SetSegLegState(m.state.store.segments[0], 1);
    m.state.hostCallback = hmi_like_host;
    g_host.clear();
    // The waypoint's prompt was announced before it was passed.
    tmq_hc_rp_NoteWaypointPrompt(7, 1);
    tmq_hc_rp_OnWaypointPassed(1);
    ASSERT_EQ(g_host.size(), c.passedCalls);
    EXPECT_EQ(g_host[0].code, 0);
    EXPECT_TRUE(g_host[0].withWord);
    EXPECT_EQ(g_host[0].word, c.passedWord);
    if (c.passedCalls == 2) {
      EXPECT_FALSE(g_host[1].withWord);
    }
    EXPECT_EQ(m.state.waypoints[0].mark, c.mark);
    EXPECT_EQ(m.state.waypoints[0].x, 5) << "the getters see the point itself";

    g_host.clear();
    // The route's objects ahead came preloaded with it.
    tmq_voice_InitObjectsAhead();
    tmq_voice_GetAheadState()->mode = 1;
    tmq_voice_GetAheadSearchArea()->count = 3;
    EXPECT_EQ(tmq_hc_rp_CancelRoute(), c.cancelResult);
    ASSERT_FALSE(g_host.empty());
    EXPECT_EQ(g_host[0].code, 1);
    EXPECT_EQ(g_host[0].word, (c.naviState == 2 ? 1u : 0u) | 2u);
    EXPECT_EQ(g_host.size(), c.naviState == 2 ? 1u : 2u);
    EXPECT_EQ(m.state.store.valid, c.validAfterCancel);
    // A dropped route takes its objects ahead with it: back to search mode
    // with no candidates; a simulated drive's cancel keeps them.
    EXPECT_EQ(tmq_voice_GetAheadState()->mode, c.validAfterCancel);
    EXPECT_EQ(tmq_voice_GetAheadSearchArea()->count, c.validAfterCancel != 0 ? 3 : 0);
    tmq_hc_map_Detach();
  }
}

// ---- avoid items ---------------------------------------------------------------------------

TEST(RpAvoidItems, RoomClearAndRoadIds) {
  ModuleState m(20, 20, 74);
  TmqHcRpState& s = m.state;
  // Room for extra items: G - P - 14 - request items.
  EXPECT_EQ(tmq_hc_rp_ExtraItemRoom(&s), 74 - 20 - 14);
  s.request.avoidCount = 14;
  EXPECT_EQ(tmq_hc_rp_ExtraItemRoom(&s), 26);
  s.extraAvoidItems = 26;
  EXPECT_EQ(tmq_hc_rp_AvoidLink(1234, 1, 0), kRpmFull);
  const TmqRoadPair pair{1, 2};
  EXPECT_EQ(tmq_hc_rp_AvoidRoads(&pair, 1, 0), kRpmFull);
  // Online planning refuses single links.
  s.flags |= kRpfOnline;
  EXPECT_EQ(tmq_hc_rp_AvoidLink(1234, 1, 0), kRpmRefused);
  s.flags &= ~kRpfOnline;
  // Cell -1 clears the items and the mirrored count.
  s.flags |= 14 | kRpfMirrorCount;
  EXPECT_EQ(tmq_hc_rp_AvoidLink(-1, 0, 0), 0);
  EXPECT_EQ(s.extraAvoidItems, 0);
  EXPECT_EQ(s.request.avoidCount, 0);
  EXPECT_EQ(s.flags & (kRpfAvoidCountMask | kRpfMirrorCount), 0u);

  // Online, roads become road items from the last pair to the first; a road
  // already among the request's items is not added again.
  s.flags |= kRpfOnline;
  s.request.avoidCount = 1;
  tmq_hc_rp_MakeRoadItem({7, 70}, &s.request.items[0], 7);
  const TmqRoadPair pairs[] = {{5, 50}, {7, 70}, {6, 60}};
  EXPECT_EQ(tmq_hc_rp_AvoidRoads(pairs, 3, 1), 0);
  EXPECT_EQ(s.extraAvoidItems, 2);
  EXPECT_EQ(s.request.items[73].roadId, 60);
  EXPECT_EQ(s.request.items[72].roadId, 50);
  EXPECT_NE(s.flags & kRpfMirrorCount, 0u);
  // Road ids: the count alone, then distinct pairs.
  tmq_hc_rp_MakeRoadItem({7, 70}, &s.request.items[1], 7);
  tmq_hc_rp_MakeRoadItem({8, 80}, &s.request.items[2], 7);
  s.request.avoidCount = 3;
  int32_t count = 0;
  EXPECT_EQ(tmq_hc_rp_GetAvoidRoadIds(nullptr, &count), 0);
  EXPECT_EQ(count, 3);
  TmqRoadPair out[4];
  count = 4;
  EXPECT_EQ(tmq_hc_rp_GetAvoidRoadIds(out, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(out[1].roadId, 80);
  count = 0;
  EXPECT_EQ(tmq_hc_rp_GetAvoidRoadIds(out, &count), kRpmBadArgument);
}

TEST(RpAvoidItems, StoredFormRoundTrip) {
  TmqAvoidItem link;
  link.kind = kAvoidLink, link.filled = kAvoidFilled, link.penalty = 6;
  link.cells[0] = 11, link.cells[1] = 22, link.cells[3] = -44;
  link.links[1] = 7, link.links[2] = -3;
  TmqAvoidItem point;
  point.kind = kAvoidPoint, point.filled = kAvoidFilled, point.x = -100, point.y = 200;
  std::copy_n(u"Pt", 3, point.name);
  for (const TmqAvoidItem& item : {link, point}) {
    uint8_t b[avoid_item_form::kSize];
    tmq_hc_rp_WriteAvoidItem(b, item);
    const TmqAvoidItem back = tmq_hc_rp_ReadAvoidItem(b, false);
    uint8_t again[avoid_item_form::kSize];
    tmq_hc_rp_WriteAvoidItem(again, back);
    EXPECT_EQ(std::vector<uint8_t>(b, b + sizeof b), std::vector<uint8_t>(again, again + sizeof again));
    EXPECT_EQ(back.kind, item.kind);
  }
}

// ---- point checks -----------------------------------------------------------------------------

// Points 1000 map units apart in latitude lie about 31 metres apart.
TEST(RpPointChecks, DistanceCodes) {
  constexpr int32_t kX = 410800000, kY = 80400000;
  const int32_t far = 100000;  // about 3 km
  struct Case {
    const char* what;
    std::vector<TmqMapPoint> waypoints;
    std::vector<TmqMapPoint> avoid;
    TmqMapPoint destination;
    int32_t expected;
  };
  const TmqMapPoint start = at(kX, kY);
  const TmqMapPoint dest = at(kX, kY + 4 * far);
  const Case cases[] = {
      {"start and destination close", {}, {}, at(kX, kY + 1000), 8},
      {"waypoint close to start", {at(kX + 500, kY)}, {}, dest, 7},
      {"two waypoints close", {at(kX, kY + far), at(kX + 800, kY + far)}, {}, dest, 67},
      {"last waypoint close to destination", {at(kX, kY + far), at(kX, kY + 4 * far - 900)}, {}, dest, 69},
      {"avoid point close to start", {}, {at(kX + 300, kY)}, dest, 9},
      {"avoid point close to waypoint", {at(kX, kY + far)}, {at(kX, kY + far + 300)}, dest, 10},
      {"avoid point close to destination", {}, {at(kX, kY + 4 * far - 100)}, dest, 11},
  };
  for (const Case& c : cases) {
    ModuleState m;
    tmq_hc_rp_SetStart(&start, u"s");
    tmq_hc_rp_SetDestination(&c.destination, u"d");
    for (const TmqMapPoint& w : c.waypoints) tmq_hc_rp_AppendWaypoint(&w, u"w");
    for (const TmqMapPoint& a : c.avoid) tmq_hc_rp_AddAvoidPoint(&a, u"a");
    EXPECT_EQ(tmq_hc_rp_CheckPointDistances(&m.state), c.expected) << c.what;
  }
  // 50 metres apart fail (not greater than 50); 51 pass.
  ModuleState m;
  tmq_hc_rp_SetStart(&start, u"s");
  const TmqMapPoint d50 = at(kX, kY + 1613), d52 = at(kX, kY + 1680);
  tmq_hc_rp_SetDestination(&d50, u"d");
  ASSERT_EQ(tmq_hc_rp_CheckPointDistances(&m.state), 8);
  EXPECT_LE(m.state.straightDistance, 50);
  tmq_hc_rp_SetDestination(&d52, u"d");
  EXPECT_EQ(tmq_hc_rp_CheckPointDistances(&m.state), 0);
  EXPECT_GT(m.state.straightDistance, 50);
  // A dropped waypoint takes no part; walking navigation skips the tests.
  const TmqMapPoint near = at(kX + 100, kY);
  tmq_hc_rp_AppendWaypoint(&near, u"w");
  EXPECT_EQ(tmq_hc_rp_CheckPointDistances(&m.state), 7);
  m.state.waypoints[0].mark = kWaypointDropped;
  EXPECT_EQ(tmq_hc_rp_CheckPointDistances(&m.state), 0);
  m.state.waypoints[0].mark = kWaypointAhead;
  m.state.navMode = 1;
  EXPECT_EQ(tmq_hc_rp_CheckPointDistances(&m.state), 0);
}

// A district lookup by latitude bands: north of the line one district with
// data, south of it one without; far south none at all.
int district_by_band(int32_t, int32_t y, TmqPointDistrict* out) {
  if (y < 70000000) return 0;
  *out = TmqPointDistrict{};
  out->code = out->listCode = y >= 80000000 ? 852000 : 440300;
  out->hasData = y >= 80000000 ? 1 : 0;
  std::copy_n(u"Band", 5, out->name);
  return 1;
}

TEST(RpPointChecks, DistrictCodes) {
  struct Case {
    int32_t start_y, dest_y;
    int32_t expected;
    uint8_t kind;
  };
  const Case cases[] = {
      {81000000, 81100000, 0, 0},
      {81000000, 75000000, 15, kPointKindDestination},
      {75000000, 81100000, 15, kPointKindStart},
      {81000000, 60000000, 19, kPointKindDestination},
  };
  for (const Case& c : cases) {
    ModuleState m;
    m.state.flags &= ~kRpfNoDistrictCheck;
    m.state.districtAt = district_by_band;
    const TmqMapPoint a = at(410000000, c.start_y), b = at(410000000, c.dest_y);
    tmq_hc_rp_SetStart(&a, nullptr);
    tmq_hc_rp_SetDestination(&b, nullptr);
    std::vector<TmqPointDistrict> d;
    EXPECT_EQ(tmq_hc_rp_CheckPointDistricts(&m.state, &d), c.expected) << c.start_y << " " << c.dest_y;
    if (c.expected != 0) {
      EXPECT_EQ(m.state.result.pointKind, c.kind);
    }
    if (c.expected == 15) {
      EXPECT_EQ(std::u16string(m.state.result.districtName), u"Band");
    }
    if (c.expected == 0) {
      EXPECT_EQ(d[0].code, 852000);
    }
  }
}

// The route's districts: a route crossing into districts without data gives
// 74 and, with the collect option, lists each missing district once.
TEST(RpPointChecks, RouteDistricts) {
  ModuleState m;
  m.state.districtAt = district_by_band;
  TmqRouteStore& st = m.state.store;
  st.valid = 1;
  st.head.segmentCount = 1;
  const int32_t ys[] = {81000000, 75000000, 75000001, 81000000};
  for (int i = 0; i < 4; ++i) {
    st.links[i].nodeX = 410000000;
    st.links[i].nodeY = ys[i];
    st.links[i].word2 = 2u << 19;  // level 2
  }
  tmq_rp_SetSegLinkCount(st.segments[0], 4);
  st.linksUsed = 4;
  m.state.flags |= kRpfCheckRoute;
  EXPECT_EQ(tmq_hc_rp_CheckRouteDistricts(&m.state), kRpmDistrictsMissing);
  EXPECT_EQ(m.state.flags & kRpfCheckRoute, 0u);
  EXPECT_EQ(m.state.result.missingCount, 0);
  m.state.options |= 1u << 29;
  EXPECT_EQ(tmq_hc_rp_CheckRouteDistricts(&m.state), kRpmDistrictsMissing);
  EXPECT_EQ(m.state.result.missingCount, 1);
  EXPECT_EQ(m.state.districtCodes[0], 440300);
  EXPECT_EQ(m.state.result.pointKind, kPointKindRouteLink);
}

// ---- route event counts ---------------------------------------------------------------------

// Each marked link counts once for every kind whose mask it shares a bit
// with; the answer is the index + 1 of the first kind that occurs.
TEST(RpRouteEvents, TallyPerKind) {
  const std::vector<uint32_t> kinds = {384, 72, 2, 32};  // the default list
  struct Case {
    const char* what;
    std::vector<uint32_t> marks;
    int32_t expected;
    std::vector<int16_t> counts;
  };
  const Case cases[] = {
      {"no items", {}, 0, {0, 0, 0, 0}},
      {"no kind matches", {1, 4, 16}, 0, {0, 0, 0, 0}},
      {"one third kind", {2}, 3, {0, 0, 1, 0}},
      {"one item, two kinds", {2 | 256}, 1, {1, 0, 1, 0}},
      {"several of the second and fourth", {8, 64, 32, 40}, 2, {0, 3, 0, 2}},
  };
  for (const Case& c : cases) {
    std::vector<TmqRpResultItem> items(c.marks.size());
    for (size_t i = 0; i < items.size(); ++i) items[i].marks = c.marks[i];
    int16_t out[kRouteEventKinds];
    std::fill(out, out + kRouteEventKinds, int16_t{99});
    EXPECT_EQ(tmq_hc_rp_TallyRouteEvents(items.data(), static_cast<int32_t>(items.size()), kinds, out), c.expected)
        << c.what;
    for (size_t k = 0; k < c.counts.size(); ++k) EXPECT_EQ(out[k], c.counts[k]) << c.what << " kind " << k;
    for (int k = 4; k < kRouteEventKinds; ++k) EXPECT_EQ(out[k], 0) << c.what;
  }
}

// ---- start-up ---------------------------------------------------------------------------------

// Border regions by the districts of the plan points, and the penalty class
// of the 14 crossing items that follows: crossings toward a region that every
// point or no point lies in are weighed (6); toward one the route enters they
// stay open (0), as they do for online planning.
TEST(RpBorderItems, RegionsAndCrossingPenalties) {
  struct Case {
    const char* what;
    std::vector<int32_t> codes;
    uint8_t macau, hong_kong;
  };
  const Case cases[] = {
      {"all in Hong Kong districts", {852006, 852001}, 0, 255},
      {"Hong Kong to the mainland", {852006, 440300}, 0, 1},
      {"all in Macau", {853000, 853001}, 255, 0},
      {"Macau to Hong Kong", {853001, 852003}, 1, 1},
      {"all on the mainland", {440300, 440104}, 0, 0},
      {"a code past Hong Kong's", {854000}, 0, 0},
  };
  for (const Case& c : cases) {
    uint8_t macau = 9, hong_kong = 9;
    tmq_hc_rp_MarkBorderRegions(c.codes, &macau, &hong_kong);
    EXPECT_EQ(macau, c.macau) << c.what;
    EXPECT_EQ(hong_kong, c.hong_kong) << c.what;
  }

  ModuleState m(2, 1, 32);
  TmqHcRpState& s = m.state;
  auto fill = [&] {
    for (int32_t i = 0; i < kBorderItemCount; ++i) {
      s.request.items[i] = TmqAvoidItem{};
      s.request.items[i].kind = kAvoidLink;
      s.request.items[i].filled = kAvoidFilled;
      s.request.items[i].cells[1] = 100 + i;
    }
  };
  const struct {
    uint8_t macau, hong_kong;
    bool online;
    int16_t toward_macau, toward_hong_kong;
  } penalties[] = {{0, 0, false, 6, 6}, {0, 1, false, 6, 0}, {255, 1, false, 6, 0}, {1, 255, false, 0, 6},
                   {0, 0, true, 0, 0}};
  for (const auto& p : penalties) {
    fill();
    s.flags = p.online ? (s.flags | kRpfOnline) : (s.flags & ~kRpfOnline);
    ASSERT_EQ(tmq_hc_rp_FillBorderItems(&s, p.macau, p.hong_kong), 0);
    EXPECT_EQ(s.request.avoidCount, kBorderItemCount);
    for (int32_t i = 0; i < kBorderItemCount; ++i) {
      EXPECT_EQ(s.request.items[i].penalty, i < 4 ? p.toward_macau : p.toward_hong_kong)
          << "item " << i << " regions " << int(p.macau) << "/" << int(p.hong_kong);
      EXPECT_EQ(s.request.items[i].cells[1], 100 + i) << "a filled crossing keeps its link";
    }
  }
}

TEST(RpModuleState, StartUpCapacities) {
  struct Case {
    int16_t items;
    int16_t expected;
  };
  for (const Case& c : {Case{0, 14}, Case{13, 14}, Case{15, 15}, Case{74, 74}}) {
    ModuleState m(2, 1, c.items);
    EXPECT_EQ(m.state.avoidItemCapacity, c.expected) << c.items;
  }
  TmqHcRpState s;
  ASSERT_EQ(tmq_hc_rp_InitState(&s, nullptr), 0);
  EXPECT_EQ(s.pointLimit, 3);
  EXPECT_EQ(s.options & 0x3FF, 50u);
  EXPECT_EQ((s.options >> 14) & 0xFFF, 300u);
  EXPECT_EQ(s.selectedRoute, -1);
  EXPECT_NE(s.stateFlags & 8, 0);
  tmq_hc_rp_SetState(&s);
  s.request.avoidCount = 31;
  EXPECT_EQ(tmq_hc_rp_AvoidItemsFull(0), 0);
  s.request.avoidCount = 32;
  EXPECT_EQ(tmq_hc_rp_AvoidItemsFull(0), 1);
  EXPECT_EQ(tmq_hc_rp_IsSingleType(0x80000000u), 1);
  EXPECT_EQ(tmq_hc_rp_IsSingleType(3), 0);
  EXPECT_EQ(tmq_hc_rp_IsSingleType(0), 0);
  EXPECT_EQ(tmq_hc_rp_GetSchemeRoute(4), nullptr);
  EXPECT_EQ(tmq_hc_rp_GetSchemeRoute(-1), nullptr);
  tmq_hc_rp_SetState(nullptr);
}

}  // namespace
