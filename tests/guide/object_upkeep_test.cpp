// The guidance objects kept current fix by fix on routes planned on drawn
// maps: the restart builds the objects ahead, each update counts them down
// by what was driven, passed objects leave and the prompt scheduler hears
// of every object that comes or goes; the merge rules join or drop close
// objects.
#include "guide/object_upkeep.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "guide/guide_update.h"
#include "guide/prompt_events.h"
#include "guide/route_ring.h"
#include "merge_object.h"

namespace {

// What the prompt scheduler was told, in order.
std::vector<std::string>& told() {
  static std::vector<std::string> log;
  return log;
}
void install_recorder() {
  told().clear();
  TmqGuidePromptEvents ev;
  ev.schedule = [](int slot, int) { told().push_back("schedule " + std::to_string(slot)); };
  ev.retire = [](int slot) { told().push_back("retire " + std::to_string(slot)); };
  ev.remove = [](int slot) { told().push_back("remove " + std::to_string(slot)); };
  ev.clear = [] { told().push_back("clear"); };
  tmq_gd_SetPromptEvents(&ev);
}

TmqGuideObject object(int type, int sub, int32_t gap) { return guide_test::merge_object(type, sub, gap); }

TEST(ObjectMerge, CloseObjectsAreJoinedOrDropped) {
  auto work = std::make_unique<TmqGuideWork>();
  TmqGuideEngine engine;
  engine.work = work.get();
  tmq_gd_RingClear(&engine);
  struct Case {
    const char* what;
    int prevType, prevSub, newType, newSub;
    int32_t gap;
    int expect;
  } cases[] = {
      {"destination 25 m behind a turn replaces it", 0, 0, 7, 0, 25, -1},
      {"destination 35 m behind a turn stays", 0, 0, 7, 0, 35, 0},
      {"via point 20 m behind a turn replaces it", 0, 0, 7, 1, 20, -1},
      {"turn 8 m behind a turn is joined", 0, 0, 0, 0, 8, 1},
      {"turn 70 m behind a turn stays", 0, 0, 0, 0, 70, 0},
      {"turn 40 m behind a turn on plain roads stays", 0, 0, 0, 0, 40, 0},
      {"a name change just before a turn gives way", 8, 2, 0, 0, 50, -1},
      {"a name change 90 m before a turn stays", 8, 2, 0, 0, 90, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A destination is never flagged as such unless it is valid.
    TmqGuideObject p = object(c.prevType, c.prevSub, 100), n = object(c.newType, c.newSub, c.gap);
    n.common.valid = 1;
    EXPECT_EQ(tmq_gd_DecideMerge(&engine, &n, &p), c.expect);
  }
  TmqGuideObject n = object(0, 0, 5);
  EXPECT_EQ(tmq_gd_DecideMerge(&engine, &n, nullptr), 0);
}

TEST(ObjectMerge, FarPointKeepsParameterOne) {
  auto work = std::make_unique<TmqGuideWork>();
  TmqGuideEngine engine;
  engine.work = work.get();
  TmqGuideObject o;
  for (auto [p1, expect] : {std::pair{0, 2400}, {2, 2400}, {5, 5310}}) {
    work->params.param1 = static_cast<uint8_t>(p1);
    tmq_gd_BuildFarPoint(&engine, &o);
    EXPECT_EQ(o.common.type, 8);
    EXPECT_EQ(guide_object::sub_kind(o.common), 4);
    EXPECT_EQ(o.common.distanceAhead, expect) << p1;
    EXPECT_EQ(o.common.gap, expect) << p1;
    EXPECT_EQ(work->params.param1, p1);
  }
}

}  // namespace

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;
using guide_test::kDogLeg;
using guide_test::route_metres;

struct UpkeepRig : GuideRig {
  UpkeepRig() : GuideRig(drawn::DrawnMap(kDogLeg, "")) {
    install_recorder();
    // No valid GPS fix: guidance starts at the route's start.
    matched.output.status = 0;
  }
  ~UpkeepRig() { tmq_gd_SetPromptEvents(nullptr); }
  TmqGuideObjects& objects() { return work->objects; }
  const TmqGuideObject& at(int i) { return work->objects.slots[i]; }
  int32_t to_destination() { return work->segmentDistances[store.head.segmentCount - 1]; }
};

TEST(ObjectUpkeep, RestartBuildsTheObjectsAhead) {
  UpkeepRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  EXPECT_EQ(g.work->restart, 1);
  EXPECT_EQ(g.work->routeDistance, route_metres(g.store));
  EXPECT_NEAR(g.work->routeDistance, 420, 4);
  ASSERT_EQ(g.objects().routeCount, 3);
  EXPECT_EQ(g.objects().count, 3);
  // The right turn at b, the left turn at d, the destination at e.
  EXPECT_EQ(g.at(0).common.direction, 2);
  EXPECT_EQ(g.at(1).common.direction, 5);
  EXPECT_EQ(tmq_gd_IsType7Sub0(&g.at(2)), 1);
  EXPECT_NEAR(g.at(0).common.distanceAhead, 160, 3);
  EXPECT_NEAR(g.at(1).common.distanceAhead, 260, 3);
  EXPECT_EQ(g.at(2).common.distanceAhead, g.to_destination());
  EXPECT_NEAR(g.to_destination(), g.work->routeDistance, 3);
  // Each gap runs from the object before.
  EXPECT_EQ(g.at(0).common.gap, g.at(0).common.distanceAhead);
  EXPECT_EQ(g.at(1).common.gap, g.at(1).common.distanceAhead - g.at(0).common.distanceAhead);
  EXPECT_EQ(g.at(2).common.gap, g.at(2).common.distanceAhead - g.at(1).common.distanceAhead);
  const std::vector<std::string> expect = {"clear", "clear", "schedule 0", "schedule 1", "schedule 2"};
  EXPECT_EQ(told(), expect);
}

TEST(ObjectUpkeep, UpdatesCountDownAndRetirePassedObjects) {
  UpkeepRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  const int32_t turn_b = g.at(0).common.distanceAhead, turn_d = g.at(1).common.distanceAhead;
  const int32_t whole = g.to_destination();

  // 100 m along the first street.
  g.place('a', 'b', 100);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  EXPECT_EQ(g.work->restart, 0);
  ASSERT_EQ(g.objects().routeCount, 3);
  EXPECT_NEAR(g.at(0).common.distanceAhead, turn_b - 100, 2);
  EXPECT_EQ(g.at(1).common.distanceAhead - g.at(0).common.distanceAhead, turn_d - turn_b);
  EXPECT_NEAR(g.to_destination(), whole - 100, 2);
  EXPECT_EQ(g.at(2).common.distanceAhead, g.to_destination());
  // The same place again is no movement.
  EXPECT_EQ(tmq_gd_Update(&g.engine), -1);

  // Past b: the right turn leaves, the left turn comes to the front.
  told().clear();
  g.place('b', 'd', 20);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  ASSERT_EQ(g.objects().routeCount, 2);
  EXPECT_EQ(g.at(0).common.direction, 5);
  EXPECT_NEAR(g.at(0).common.distanceAhead, turn_d - turn_b - 20, 2);
  EXPECT_EQ(tmq_gd_IsType7Sub0(&g.at(1)), 1);
  EXPECT_EQ(g.at(1).common.distanceAhead, g.to_destination());
  EXPECT_EQ(told(), std::vector<std::string>{"retire 0"});

  // Past d: only the destination is left.
  g.place('d', 'e', 50);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  ASSERT_EQ(g.objects().routeCount, 1);
  EXPECT_EQ(tmq_gd_IsType7Sub0(&g.at(0)), 1);
  EXPECT_NEAR(g.at(0).common.distanceAhead, 110, 3);
  EXPECT_EQ(g.at(0).common.distanceAhead, g.to_destination());

  // At the end the route is finished once and the objects are emptied.
  g.place('d', 'e', 1e9);
  EXPECT_EQ(tmq_gd_Update(&g.engine), -1);
  EXPECT_EQ(g.cancels, 1);
  EXPECT_EQ(g.objects().routeCount, 0);
  EXPECT_EQ(g.at(0).common.type, kGuideEmptyType);
}

TEST(ObjectUpkeep, FixesThatChangeNothing) {
  UpkeepRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  g.place('a', 'b', 60);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  const int32_t ahead = g.at(0).common.distanceAhead;
  const int32_t x = g.matched.output.x;
  // 49 map units further east in the same direction: ignored; 50: taken.
  g.matched.output.x = x + 49;
  EXPECT_EQ(tmq_gd_Update(&g.engine), -1);
  g.matched.output.x = x + 50;
  EXPECT_EQ(tmq_gd_Update(&g.engine), 0);
  // No position, or no link.
  g.place('a', 'b', 90);
  const uint32_t status = g.matched.output.status;
  g.matched.output.status &= ~kOutKindMask;
  EXPECT_EQ(tmq_gd_Update(&g.engine), -1);
  g.matched.output.status = status;
  g.matched.output.linkId = -1;
  EXPECT_EQ(tmq_gd_Update(&g.engine), -1);
  // Off the road with a route: only the position is kept.
  g.place('a', 'b', 90);
  g.matched.output.status = (status & ~kOutKindMask) | (2u << kOutKindShift);
  EXPECT_EQ(tmq_gd_Update(&g.engine), 0);
  EXPECT_EQ(g.work->lastFixX, g.matched.output.x);
  EXPECT_NEAR(g.at(0).common.distanceAhead, ahead, 1);
  // Every segment passed: nothing to follow.
  g.matched.output.status = status;
  g.place('a', 'b', 120);
  tmq_rp_MarkSegmentState(&g.store, 0, 1);
  EXPECT_EQ(tmq_gd_Update(&g.engine), -1);
  EXPECT_NEAR(g.at(0).common.distanceAhead, ahead, 1);
}

TEST(ObjectUpkeep, VehicleOffTheRingRefillsFromIt) {
  UpkeepRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  // A resync request refills the ring from the vehicle and rebuilds.
  g.place('b', 'd', 30);
  tmq_gd_SetResyncRequest(1);
  told().clear();
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  EXPECT_EQ(g.work->resynchronised, 1);
  EXPECT_EQ(tmq_gd_IsResyncRequested(), 0);
  EXPECT_TRUE(g.entry_is(g.work->ring.first, 'b', 'd'));
  ASSERT_EQ(g.objects().routeCount, 2);
  EXPECT_EQ(g.at(0).common.direction, 5);
  EXPECT_NEAR(g.at(0).common.distanceAhead, 70, 3);
  EXPECT_EQ(told().front(), "clear");
  // A link off the route: the refill fails and the objects are emptied.
  g.place('b', 'c', 30);
  EXPECT_EQ(tmq_gd_Update(&g.engine), -1);
  EXPECT_EQ(g.objects().routeCount, 0);
  EXPECT_EQ(g.objects().count, 0);
}

TEST(ObjectUpkeep, OptionsChangeRebuildsFromBehindTheVehicle) {
  UpkeepRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  EXPECT_EQ(tmq_gd_ApplyOptions(&g.engine), -1);  // empty ring
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  g.place('b', 'd', 60);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  ASSERT_EQ(g.objects().routeCount, 2);
  const int32_t ahead = g.at(0).common.distanceAhead;
  // 60 m into b-d: all of it and 250 m of a-b are given back, the objects
  // are rebuilt from there (the turn at b among them) and the update that
  // follows brings them back to the vehicle, passing the turn at b again.
  told().clear();
  ASSERT_EQ(tmq_gd_ApplyOptions(&g.engine), 0);
  const std::vector<std::string> expect = {"clear", "schedule 0", "schedule 1", "schedule 2", "retire 0"};
  EXPECT_EQ(told(), expect);
  EXPECT_TRUE(g.entry_is(g.work->ring.first, 'b', 'd'));
  ASSERT_EQ(g.objects().routeCount, 2);
  EXPECT_EQ(g.at(0).common.distanceAhead, ahead);
  g.place('b', 'd', 70);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  EXPECT_NEAR(g.at(0).common.distanceAhead, ahead - 10, 2);
  g.store.valid = 0;
  EXPECT_EQ(tmq_gd_ApplyOptions(&g.engine), 2);
}

}  // namespace
#endif
