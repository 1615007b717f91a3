// Guidance objects in walking mode: the walking merge rules, and the
// walking pipeline kept by restart and the per-fix update on drawn maps.
#include "guide/walking_objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "guide/guide_update.h"
#include "guide/prompt_events.h"
#include "guide/route_ring.h"
#include "merge_object.h"

namespace {

TmqGuideObject object(int type, int sub, int32_t gap) { return guide_test::merge_object(type, sub, gap, true); }

// Calls the merge rule directly on pairs of made-up objects. The ring is cleared first, so no
// route entries stand behind the pair.
TEST(WalkMerge, ShortDistancesDecide) {
  auto work = std::make_unique<TmqGuideWork>();
  TmqGuideEngine engine;
  engine.work = work.get();
  tmq_gd_RingClear(&engine);
  struct Case {
    const char* what;
    int prevType, prevSub, newType, newSub;
    int32_t gap;
    // Sign of the result: 1 drops the new object, -1 drops the previous one, 0 keeps both. A
    // waypoint 20 m after a junction gives -1, so the junction goes; at 25 m the result is 0.
    int expect;
  } cases[] = {
      {"junction 8 m behind a junction is absorbed by it", 0, 0, 0, 0, 8, 1},
      {"junction 11 m behind a junction stays", 0, 0, 0, 0, 11, 0},
      {"junctions 40 m apart stay (no ramp rule in walking)", 0, 0, 0, 0, 40, 0},
      {"waypoint 20 m after a junction absorbs it", 0, 0, 7, 1, 20, -1},
      {"waypoint 25 m after a junction stays", 0, 0, 7, 1, 25, 0},
      {"destination 25 m after a junction absorbs it", 0, 0, 7, 0, 25, -1},
      {"destination 30 m after a junction stays", 0, 0, 7, 0, 30, 0},
      {"name change 4 m before a junction gives way", 8, 2, 0, 0, 4, -1},
      {"name change 6 m before a junction absorbs it", 8, 2, 0, 0, 6, 1},
      {"a view object is never absorbed", 0, 0, 8, 1, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the new object's gap varies; the previous one stays at 100. The table lists the
    // previous object first, but the call takes the new one first.
    TmqGuideObject p = object(c.prevType, c.prevSub, 100), n = object(c.newType, c.newSub, c.gap);
    EXPECT_EQ(tmq_voice_WalkMergeTest(&engine, &n, &p), c.expect);
  }
  TmqGuideObject n = object(7, 0, 5);
  // With no previous object there is nothing to merge, even at a gap of 5.
  EXPECT_EQ(tmq_voice_WalkMergeTest(&engine, &n, nullptr), 0);
}

}  // namespace

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;
using guide_test::kDogLeg;

// The log has static storage because the event lambdas capture nothing and so cannot reach a rig's
// members.
std::string& told() {
  static std::string log;
  return log;
}

constexpr uint32_t kNameChangeOn = 1u << 13;

struct WalkRig : GuideRig {
  WalkRig() : GuideRig(drawn::DrawnMap(kDogLeg, guide_test::kDogLegRoads)) {
    // The log outlives each rig, so entries from an earlier test must go before the hooks can add
    // new ones.
    told().clear();
    TmqGuidePromptEvents ev;
    ev.schedule = [](int slot, int) { told() += "s" + std::to_string(slot) + " "; };
    ev.retire = [](int slot) { told() += "r" + std::to_string(slot) + " "; };
    ev.isTextMode = [] { return 1; };
    tmq_gd_SetPromptEvents(&ev);
    matched.output.status = 0;
  }
  // Runs before the base rig is destroyed, so the hooks are withdrawn while its engine still
  // exists.
  ~WalkRig() { tmq_gd_SetPromptEvents(nullptr); }
  const TmqGuideObject& at(int i) const { return work->objects.slots[i]; }
};

TEST(WalkingObjects, RestartAndUpdatesKeepTheWalkingObjects) {
  WalkRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  g.work->runMode = 1;
  // Set so that the empty name-change slot checked below cannot be put down to this bit being
  // clear.
  g.work->params.flags |= kNameChangeOn;
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  ASSERT_EQ(g.work->objects.routeCount, 3);
  EXPECT_EQ(g.at(0).common.direction, 2);
  EXPECT_EQ(g.at(1).common.direction, 5);
  EXPECT_EQ(tmq_gd_IsType7Sub0(&g.at(2)), 1);
  EXPECT_EQ(g.work->objects.fresh, 1);
  // Walking keeps no name-change object.
  EXPECT_EQ(g.at(kGuideNameChangeSlot).common.type, kGuideEmptyType);
  EXPECT_EQ(told(), "s0 s1 s2 ");

  // At 100 along a-b with about 60 left, the turn at b lies near 160.
  g.place('a', 'b', 100);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  EXPECT_NEAR(g.at(0).common.distanceAhead, 60, 3);
  // Past b the right turn leaves.
  told().clear();
  g.place('b', 'd', 20);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  ASSERT_EQ(g.work->objects.routeCount, 2);
  EXPECT_EQ(g.at(0).common.direction, 5);
  // The turn at d moves from slot 1 to slot 0, yet the log holds one retirement and no new
  // scheduling.
  EXPECT_EQ(told(), "r0 ");
  EXPECT_EQ(g.at(kGuideNameChangeSlot).common.type, kGuideEmptyType);
}

TEST(WalkingObjects, PlainRoadsAreNoFacility) {
  WalkRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  g.work->runMode = 1;
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  TmqRouteRing& ring = g.work->ring;
  TmqGuideObject o;
  tmq_gd_ClearObject(&o);
  for (TmqRouteRingEntry* e = ring.first; e != nullptr; e = tmq_gd_RingNext(&ring, e)) {
    TmqRouteRingEntry* f = tmq_gd_RingNext(&ring, e);
    // The last entry has no follower to pair with; that case is checked after the loop with a null
    // second entry.
    if (f == nullptr) break;
    EXPECT_EQ(tmq_voice_BuildFacilityObject(&g.engine, e, f, &o), -1);
  }
  EXPECT_EQ(tmq_voice_BuildFacilityObject(&g.engine, ring.first, nullptr, &o), -1);
}

}  // namespace
#endif
