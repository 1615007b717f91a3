// Junction analysis on the ring of routes planned over drawn junctions, and
// the guidance object slots.
#include "guide/junction_analysis.h"

#include <gtest/gtest.h>

#include "guide/branch_decisions.h"
#include "guide/guide_objects.h"

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"
#endif

namespace {

TEST(GuideObjects, EmptySlotsAndTests) {
  TmqGuideObjects objects;
  tmq_gd_ResetObjects(&objects);
  for (const TmqGuideObject& o : objects.slots) {
    EXPECT_EQ(o.common.type, kGuideEmptyType);
    EXPECT_EQ(o.common.direction, 7);
    EXPECT_EQ(o.subCount, 0);
  }
  EXPECT_EQ(objects.count, 0);
  TmqGuideObject o;
  tmq_gd_ClearObject(&o);
  o.common.type = 7;
  EXPECT_EQ(tmq_gd_IsType7Sub0(&o), 0);  // not valid yet
  o.common.valid = 1;
  EXPECT_EQ(tmq_gd_IsType7Sub0(&o), 1);
  EXPECT_EQ(tmq_gd_IsType7Or8Sub027(&o), 1);
  guide_object::set_sub_kind(o.common, 2);
  EXPECT_EQ(tmq_gd_IsType7WithSub(&o), 1);
  // A junction view of one junction is judged by that junction.
  o.common.type = 8;
  guide_object::set_sub_kind(o.common, 1);
  o.subCount = 1;
  o.subs[0].common.type = 8;
  guide_object::set_sub_kind(o.subs[0].common, 7);
  EXPECT_EQ(tmq_gd_IsType8Sub027(&o), 1);
  EXPECT_EQ(tmq_gd_IsType8Sub1(&o), 1);
  o.viewKindWord = 2u << 8;
  EXPECT_EQ(tmq_gd_IsType8Sub1Kind2(&o), 1);
  o.viewWord = 315000214;
  EXPECT_EQ(tmq_gd_IsType8Sub5OrMarked(&o), 1);
  const struct {
    uint8_t type;
    int sub;
    uint8_t direction;
    int crossing;
  } cases[] = {{3, 1, 7, 1}, {4, 3, 6, 1}, {4, 0, 0, 0}, {6, 1, 0, 1}, {10, 4, 7, 1},
               {8, 1, 0, 0}, {8, 6, 7, 1}, {0, 8, 2, 1}, {0, 0, 4, 1}, {0, 0, 2, 0}};
  for (const auto& c : cases) {
    TmqGuideObject t;
    tmq_gd_ClearObject(&t);
    t.common.type = c.type;
    t.common.direction = c.direction;
    guide_object::set_sub_kind(t.common, c.sub);
    EXPECT_EQ(tmq_gd_IsCrossingCandidate(&t), c.crossing) << int(c.type) << "/" << c.sub;
    t.common.head |= 1u << 31;
    EXPECT_EQ(tmq_gd_IsCrossingCandidate(&t), 0);
  }
}

TEST(GuideObjects, TwoWayForkWritesTheLeftBranchFirst) {
  auto branch = [](int32_t angle, int state, int link) {
    TmqRoadStretch s{};
    s.turnAngle = static_cast<int16_t>(angle);
    s.branchState = static_cast<uint8_t>(state);
    s.subCount = 1;
    s.subs[0] = {100, static_cast<uint32_t>(link), 0, 0};
    return s;
  };
  const struct {
    int32_t chosen_angle, other_angle;
    int kind;
    int first_link;
  } cases[] = {
      {15, 345, 2, 1},  // the route on the left one: kind 2, its link first
      {345, 15, 3, 2},  // on the right one: the other is on the left
      {0, 300, 0, 1},   // straight on, the other well to the right
      {300, 0, 5, 2},   // the other goes straight on, on the left
  };
  for (const auto& c : cases) {
    const TmqRoadStretch b[] = {branch(180, 4, 9), branch(c.chosen_angle, 0, 1), branch(c.other_angle, 0, 2)};
    TmqGuideObject o;
    tmq_gd_ClearObject(&o);
    ASSERT_EQ(tmq_gd_FillForkObject(b, 3, 1, &o), 0) << c.chosen_angle;
    EXPECT_EQ(guide_object::third_code(o.common), c.kind) << c.chosen_angle;
    EXPECT_EQ(o.refByte, c.kind);
    EXPECT_TRUE(guide_object::has_refs(o.common));
    EXPECT_EQ(o.refCount, 2);
    EXPECT_EQ(tmq_link_ref_link(o.refs[0]), c.first_link) << c.chosen_angle;
  }
  const TmqRoadStretch three[] = {branch(180, 4, 9), branch(0, 0, 1), branch(30, 6, 2), branch(330, 1, 3)};
  TmqGuideObject o;
  tmq_gd_ClearObject(&o);
  EXPECT_EQ(tmq_gd_FillForkObject(three, 4, 1, &o), -1);
}

#ifdef NAVI_HAVE_MAPC
using guide_test::GuideRig;

const char* kCross = R"(
        n
        |
    w---x---e---f
        |
        s
)";
const char* kCrossRoads = "| nodes | name |\n| wxe | Main |\n| ef | Main East |\n| nxs | Cross |\n";

TEST(JunctionAnalysis, BranchesOfTheRouteAtACrossing) {
  GuideRig g{drawn::DrawnMap(kCross, kCrossRoads)};
  ASSERT_TRUE(g.d.engine);
  const struct {
    const char* route;
    char exit_from, exit_to;  // the last route link inside the chosen branch
    int cls;
    int compete;
  } cases[] = {
      {"wn", 'x', 'n', kTurnLeft, 0},
      {"ws", 'x', 's', kTurnRight, 0},
      // The short road on merges with the one beyond it into one branch.
      {"wf", 'e', 'f', kTurnStraight, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    ASSERT_TRUE(g.plan(c.route));
    ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
    TmqRouteRing& ring = g.work->ring;
    TmqRoadStretch branches[kJunctionMaxBranches];
    int32_t count = 0, chosen = -1;
    TmqRouteRingEntry* exit = nullptr;
    int compete = -1;
    ASSERT_EQ(tmq_gd_AnalyseJunction(&g.engine, tmq_gd_RingAt(&ring, 0), kJunctionMaxBranches, branches, &count,
                                     &chosen, &exit, &compete),
              0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(chosen, 1);
    const auto w = g.d.link('x', 'w');
    EXPECT_EQ(tmq_gd_LinkInStretch(static_cast<uint32_t>(w.cell), w.link, &branches[0]), 1);
    EXPECT_EQ(branches[0].turnAngle, 180);
    EXPECT_EQ(branches[chosen].branchState, c.cls);
    EXPECT_EQ(branches[chosen].announcedClass, c.cls);
    EXPECT_TRUE(g.entry_is(exit, c.exit_from, c.exit_to));
    EXPECT_EQ(compete, c.compete);
    // Straight on, the roads either side are side-road hints.
    const uint32_t hints = tmq_gd_RingAt(&ring, 0)->w[3] >> 30;
    EXPECT_EQ(hints, c.cls == kTurnStraight ? 3u : 0u);
  }
  // Through a node of two links the road simply goes on.
  ASSERT_TRUE(g.plan("wf"));
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  TmqRoadStretch branches[kJunctionMaxBranches];
  int32_t count = 0, chosen = -1;
  int compete = -1;
  ASSERT_EQ(tmq_gd_AnalyseJunction(&g.engine, tmq_gd_RingAt(&g.work->ring, 1), kJunctionMaxBranches, branches, &count,
                                   &chosen, nullptr, &compete),
            0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(branches[chosen].announcedClass, kTurnStraight);
  EXPECT_EQ(compete, 0);
  // The last link of the route ends at the destination: nothing beyond it.
  EXPECT_EQ(tmq_gd_AnalyseJunction(&g.engine, tmq_gd_RingAt(&g.work->ring, 2), kJunctionMaxBranches, branches, &count,
                                   nullptr, nullptr, nullptr),
            -1);
}

TEST(JunctionAnalysis, UTurnAtADeadEndRoad) {
  GuideRig g{drawn::DrawnMap(R"(
      a-----b-----c
            |
            d
  )",
                             "| nodes | name |\n| abc | Main |\n| bd | Side |\n")};
  ASSERT_TRUE(g.d.engine);
  // Into the side road and back out: the junction at b is passed twice.
  ASSERT_TRUE(g.plan("adc"));
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  TmqRouteRing& ring = g.work->ring;
  ASSERT_GE(ring.count, 3);
  TmqRoadStretch branches[kJunctionMaxBranches];
  int32_t count = 0, chosen = -1;
  TmqRouteRingEntry* exit = nullptr;
  ASSERT_EQ(tmq_gd_AnalyseJunction(&g.engine, tmq_gd_RingAt(&ring, 0), kJunctionMaxBranches, branches, &count, &chosen,
                                   &exit, nullptr),
            0);
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(g.entry_is(exit, 'b', 'd'));
  EXPECT_EQ(branches[chosen].branchState, kTurnRight);
}
#endif

}  // namespace
