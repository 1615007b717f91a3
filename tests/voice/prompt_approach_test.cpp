// The approach point ahead of the vehicle and distances along the route to
// points beside it, on drawn maps; the corridor and angle tests on their own.
#include <gtest/gtest.h>

#include <cmath>

#include "voice/approach_point.h"
#include "voice/voice_types.h"

namespace {

TEST(ApproachCorridor, AnglesAndSegments) {
  const struct {
    int32_t angle, centre, half;
    int in;
  } angles[] = {{10, 350, 20, 1}, {331, 350, 20, 1}, {329, 350, 20, 0}, {-1, 90, 1, 1},
                {61, 0, 60, 0},   {300, 0, 60, 1},   {180, 0, 180, 1},  {90, 90, 0, 1}};
  for (const auto& a : angles)
    EXPECT_EQ(tmq_voice_AngleInRange(a.angle, a.centre, a.half), a.in) << a.angle << " around " << a.centre;
  // Bearings: 0 is along +y, 270 along +x.
  EXPECT_EQ(tmq_voice_VectorBearing(0, 10), 0);
  EXPECT_EQ(tmq_voice_VectorBearing(10, 0), 270);
  EXPECT_EQ(tmq_voice_VectorBearing(-10, 0), 90);
  // A segment along x of length 100, width 20: along -10 < a <= 110, across
  // -20 < c <= 20.
  const struct {
    int32_t x, y;
    int near;
  } points[] = {{50, 0, 1},  {50, 20, 1}, {50, 21, 0}, {50, -19, 1}, {50, -20, 0},
                {110, 5, 1}, {111, 5, 0}, {-9, 0, 1},  {-10, 0, 0}};
  for (const auto& p : points) {
    int32_t reach = 0;
    EXPECT_EQ(tmq_voice_NearSegmentAlong(20, p.x, p.y, 0, 0, 100, 0, &reach), p.near) << p.x << "," << p.y;
    EXPECT_EQ(reach, 110);
  }
  // A segment of length 0 holds no point.
  EXPECT_EQ(tmq_voice_NearSegmentAlong(20, 5, 5, 5, 5, 5, 5, nullptr), 0);
  TmqNearRecord r{};
  r.x = 50;
  r.y = 3;
  EXPECT_EQ(tmq_voice_PointNearSegment(&r, 0, 0, 100, 0, 20), 1);
  EXPECT_EQ(tmq_voice_BearingInRange(0, 0, 270, 5, &r), 1);
  EXPECT_EQ(tmq_voice_BearingInRange(0, 0, 0, 5, &r), 0);
}

}  // namespace

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"
#include "util/geodesy.h"

namespace {

using guide_test::GuideRig;

const char* kStraight = R"(
    a------------------------------b------c
                                   |
                                   d
)";
const char* kStraightRoads = "| nodes | name |\n| abc | Long Road |\n| bd | Side |\n";

drawn::DrawnMap straight() {
  drawn::Options o;
  o.metres_x = 50;
  return drawn::DrawnMap(kStraight, kStraightRoads, o);
}

void on_map(TmqLocOutput& o) {
  o.status = (o.status & ~(kOutStateMask | kOutKindMask)) | (2u << kOutStateShift) | (1u << kOutKindShift);
}

TEST(RouteDistanceToPoint, PointBesideTheRouteAhead) {
  GuideRig g{straight()};
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ac"));
  g.place('a', 'b', 100);
  on_map(g.matched.output);
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  TmqVoiceGuide vg;
  vg.guide = &g.engine;
  double mx = 0, my = 0;
  tmq_geo_LatScaleD(g.matched.output.x, g.matched.output.y, &mx, &my);
  // 500 m ahead along the road and 10 m beside it.
  const int32_t px = g.matched.output.x + static_cast<int32_t>(std::lround(500 / mx));
  const int32_t py = g.matched.output.y + static_cast<int32_t>(std::lround(10 / my));
  int32_t d = -1;
  ASSERT_EQ(tmq_voice_RouteDistanceToPoint(&vg, px, py, 20, 2100, &d), 1);
  EXPECT_NEAR(d, 500, 5);
  // 30 m beside it lies outside a 20 m corridor; beyond the limit is too far.
  const int32_t wide = g.matched.output.y + static_cast<int32_t>(std::lround(30 / my));
  EXPECT_EQ(tmq_voice_RouteDistanceToPoint(&vg, px, wide, 20, 2100, &d), 0);
  // The limit holds on a segment that runs beyond it, too.
  EXPECT_EQ(tmq_voice_RouteDistanceToPoint(&vg, px, py, 20, 300, &d), 0);
  // Behind the vehicle is not ahead.
  const int32_t back = g.matched.output.x - static_cast<int32_t>(std::lround(50 / mx));
  EXPECT_EQ(tmq_voice_RouteDistanceToPoint(&vg, back, g.matched.output.y, 20, 2100, &d), 0);
  // Off the map: nothing.
  g.matched.output.status &= ~kOutStateMask;
  EXPECT_EQ(tmq_voice_RouteDistanceToPoint(&vg, px, py, 20, 2100, &d), 0);
}

int g_hookCalls = 0;
int PointHook(TmqGuideObject*, int, TmqPhraseCode*, int) { return ++g_hookCalls, 0; }

TEST(ApproachPoint, NearestPointAheadWithoutARouteIsFollowedUntilLeft) {
  GuideRig g{straight()};
  ASSERT_TRUE(g.d.engine);
  g.place('a', 'b', 100);
  on_map(g.matched.output);
  g.matched.output.heading = 0;  // east, along the road
  TmqLocOutput& m = g.matched.output;
  TmqVoiceGuide vg;
  vg.guide = &g.engine;
  ASSERT_EQ(tmq_voice_InitPromptTables(&vg), 0);
  // Parameter 104 on but no point-prompt hook: nothing happens.
  ASSERT_EQ(tmq_gd_SetParam(&g.engine, 104, 1), 0);
  g.work->objects.slots[kGuidePointSlot].common.type = 3;
  EXPECT_EQ(tmq_voice_CheckApproachPoint(&vg), -1);
  EXPECT_EQ(g.work->objects.slots[kGuidePointSlot].common.type, 3);
  ASSERT_EQ(tmq_gd_SetParam(&g.engine, 301, reinterpret_cast<intptr_t>(&PointHook)), 0);
  // The records around the vehicle are those in hand (a search square that
  // holds the vehicle).
  vg.searchX = m.x, vg.searchY = m.y, vg.searchRadius = 1 << 20;
  auto record = [&](int32_t dx, int32_t dy) {
    TmqNearRecord r{};
    r.x = m.x + dx, r.y = m.y + dy, r.value16 = -1;
    return r;
  };
  const double a61 = 61 * M_PI / 180;
  // The nearest point ahead is exactly 1550 units away: too near.
  vg.pointRecords[0] = record(1550, 0);
  vg.pointRecords[1] = record(static_cast<int32_t>(2000 * std::cos(a61)), static_cast<int32_t>(2000 * std::sin(a61)));
  vg.pointRecords[2] = record(4000, 0);
  vg.pointRecords[3] = record(-1800, 0);  // behind
  vg.pointCount = 4;
  EXPECT_EQ(tmq_voice_CheckApproachPoint(&vg), -1);
  // At 1551 it is chosen; the one 61 degrees off the heading is not, though nearer than 4000.
  vg.pointRecords[0] = record(1551, 0);
  ASSERT_EQ(tmq_voice_CheckApproachPoint(&vg), 0);
  EXPECT_EQ(vg.approachRecord.x, m.x + 1551);
  const TmqGuideObject& o = g.work->objects.slots[kGuidePointSlot];
  EXPECT_EQ(o.common.type, 8);
  EXPECT_EQ(guide_object::sub_kind(o.common), 3);
  double mx = 0, my = 0;
  tmq_geo_LatScaleD(m.x, m.y, &mx, &my);
  EXPECT_EQ(vg.approachDistance, static_cast<int32_t>(1551 * mx));
  EXPECT_EQ(o.common.distanceAhead, vg.approachDistance + 60);
  EXPECT_EQ(o.innerLength, 1050);
  bool slot4 = false;
  for (int i = 0; i < vg.eventCount; ++i) slot4 = slot4 || prompt_event::slot(vg.events[i]) == kGuidePointSlot;
  EXPECT_TRUE(slot4);
  // Still approaching.
  g.work->lastFixX = m.x, g.work->lastFixY = m.y;
  EXPECT_EQ(tmq_voice_CheckApproachPoint(&vg), -1);
  EXPECT_EQ(vg.approachPassed, 0);
  // The vehicle drives past it: passed, then -1 while it is near.
  g.work->lastFixX = m.x;
  m.x += 2000;
  EXPECT_EQ(tmq_voice_CheckApproachPoint(&vg), -1);
  EXPECT_EQ(vg.approachPassed, 1);
  g.work->lastFixX = m.x;
  EXPECT_EQ(tmq_voice_CheckApproachPoint(&vg), -1);
  // More than 1575 units beyond it: left, once.
  m.x = vg.approachRecord.x + 1600;
  EXPECT_EQ(tmq_voice_CheckApproachPoint(&vg), 1);
  // Then a new search, which leaves the point just passed out.
  const int32_t passedX = vg.approachRecord.x;
  tmq_voice_CheckApproachPoint(&vg);
  for (int i = 0; i < vg.pointCount; ++i) EXPECT_NE(vg.pointRecords[i].x, passedX);
  EXPECT_EQ(g_hookCalls, 0);  // the hook speaks; the check only follows the point
}

}  // namespace
#endif
