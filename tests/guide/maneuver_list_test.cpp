// The maneuver list of routes planned on drawn maps: the start item, one item
// per turn with the road name after it, via points and the destination, with
// distances that add up to the route's own length; items before the window
// are built again, and asking past the destination fails.
#include "guide/maneuver_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#ifdef NAVI_HAVE_MAPC
#include "guide/guide_update.h"
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;
using guide_test::kDogLeg;
using guide_test::kDogLegRoads;
using guide_test::route_metres;

std::u16string name(const TmqManeuverItem& i) { return std::u16string(i.name); }

struct ListRig : GuideRig {
  std::unique_ptr<TmqManeuverList> list = std::make_unique<TmqManeuverList>();
  explicit ListRig(const char* map, const char* roads) : GuideRig(drawn::DrawnMap(map, roads)) {
    matched.output.status = 0;  // not on a road: lists count from the route start
  }
};

TEST(ManeuverList, TurnsAndTheDestination) {
  ListRig g(kDogLeg, kDogLegRoads);
  ASSERT_TRUE(g.d.engine);
  TmqManeuverItem item;
  EXPECT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 0, &item), -1);  // not opened
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  ASSERT_EQ(tmq_gd_InitManeuverList(&g.engine, 0, g.list.get()), 0);
  EXPECT_EQ(g.list->fromStart, 1);  // asked from the vehicle, but it is on no road

  ASSERT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 0, &item), 0);
  EXPECT_EQ(item.type, kManeuverRoutePoint);
  EXPECT_EQ(item.subKind, -1);
  EXPECT_EQ(item.distance, 0);

  ASSERT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 1, &item), 0);
  EXPECT_EQ(item.type, kManeuverPlain);
  EXPECT_EQ(item.turn, 2);  // right
  EXPECT_EQ(name(item), u"Side Street");
  EXPECT_NEAR(item.distance, 160, 3);
  EXPECT_EQ(item.fromPrevious, item.distance);
  EXPECT_NEAR(item.x, g.d.set.at('b').x, 20);
  EXPECT_NEAR(item.y, g.d.set.at('b').y, 20);
  const int32_t at_b = item.distance;

  ASSERT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 2, &item), 0);
  EXPECT_EQ(item.turn, 5);  // left
  EXPECT_EQ(name(item), u"Low Street");
  EXPECT_NEAR(item.distance, 260, 3);
  EXPECT_EQ(item.fromPrevious, item.distance - at_b);
  const int32_t at_d = item.distance;

  // The destination at the route's own length; built now, then in the window.
  ASSERT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 3, &item), 0);
  EXPECT_EQ(item.type, kManeuverRoutePoint);
  EXPECT_EQ(item.subKind, 0);
  EXPECT_EQ(item.distance, route_metres(g.store));
  EXPECT_EQ(item.fromPrevious, item.distance - at_d);
  EXPECT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 3, &item), 4);
  EXPECT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 4, &item), -1);
  EXPECT_EQ(tmq_gd_GetManeuverItem(g.list.get(), -1, &item), -1);

  // The turn at b leaves onto Side Street.
  uint32_t cell = 0;
  int32_t link = 0;
  ASSERT_EQ(tmq_gd_GetManeuverLink(g.list.get(), 1, &cell, &link), 0);
  const auto bd = g.link('b', 'd');
  EXPECT_EQ(static_cast<int32_t>(cell), bd.cell);
  EXPECT_EQ(link, bd.link);
}

TEST(ManeuverList, ViaPointsAndStraightRoads) {
  ListRig g(kDogLeg, kDogLegRoads);
  ASSERT_TRUE(g.d.engine);
  // Straight along High Street through a via point at b: no turn item.
  ASSERT_TRUE(g.plan("abc"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  ASSERT_EQ(tmq_gd_InitManeuverList(&g.engine, 1, g.list.get()), 0);
  TmqManeuverItem item;
  ASSERT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 1, &item), 0);
  EXPECT_EQ(item.type, kManeuverRoutePoint);
  EXPECT_EQ(item.subKind, 1);
  EXPECT_NEAR(item.distance, 160, 3);
  ASSERT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 2, &item), 0);
  EXPECT_EQ(item.subKind, 0);
  EXPECT_EQ(item.distance, route_metres(g.store));
  EXPECT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 3, &item), -1);
  // An item before the window is built again from the start.
  EXPECT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 0, &item), 0);
  EXPECT_EQ(item.subKind, -1);
}

TEST(ManeuverList, FromTheVehicle) {
  ListRig g(kDogLeg, kDogLegRoads);
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  g.place('a', 'b', 100);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  ASSERT_EQ(tmq_gd_InitManeuverList(&g.engine, 0, g.list.get()), 0);
  EXPECT_EQ(g.list->fromStart, 0);
  // Distances count from the vehicle; there is no start item.
  TmqManeuverItem item;
  ASSERT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 0, &item), 0);
  EXPECT_EQ(item.turn, 2);
  EXPECT_NEAR(item.distance, 60, 3);
  EXPECT_EQ(item.distance, g.work->objects.slots[0].common.distanceAhead);
  ASSERT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 2, &item), 0);
  EXPECT_EQ(item.subKind, 0);
  EXPECT_EQ(item.distance, g.work->segmentDistances[0]);
}

}  // namespace
#endif

#ifdef NAVI_HAVE_MAPC
#include "guide/upcoming_maneuvers.h"

namespace {

TEST(UpcomingManeuvers, ItemsAheadBehindTheFirstObject) {
  ListRig g(kDogLeg, kDogLegRoads);
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  TmqManeuverItem items[6];
  int32_t n = 6;
  EXPECT_EQ(tmq_gd_GetUpcomingManeuvers(&g.engine, items, &n), -1);  // parameter 423 off
  ASSERT_EQ(tmq_gd_SetParam(&g.engine, 423, 1), 0);
  g.place('a', 'b', 100);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  // With no item passed yet the list counts from the route's start.
  ASSERT_EQ(tmq_gd_GetUpcomingManeuvers(&g.engine, items, &n), 0);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(items[0].turn, 2);
  EXPECT_NEAR(items[0].distance, 160, 3);
  EXPECT_EQ(items[1].turn, 5);
  EXPECT_EQ(items[2].subKind, 0);
  EXPECT_EQ(items[2].distance, guide_test::route_metres(g.store));
  // Past b the turn there is the reference: the list counts from the
  // vehicle, and the turn at d, the first guidance object's own, is left out.
  g.place('b', 'd', 20);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  n = 6;
  ASSERT_EQ(tmq_gd_GetUpcomingManeuvers(&g.engine, items, &n), 0);
  EXPECT_EQ(g.work->referenceKept, 1);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(items[0].type, kManeuverRoutePoint);
  EXPECT_EQ(items[0].subKind, 0);
  EXPECT_EQ(items[0].distance, g.work->segmentDistances[0]);
  // One asked for, one given.
  n = 1;
  ASSERT_EQ(tmq_gd_GetUpcomingManeuvers(&g.engine, items, &n), 0);
  EXPECT_EQ(n, 1);
  n = 0;
  EXPECT_EQ(tmq_gd_GetUpcomingManeuvers(&g.engine, items, &n), -1);
}

TEST(UpcomingManeuvers, ExitListIsCountedOnce) {
  ListRig g(kDogLeg, kDogLegRoads);
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  // Plain turns are no exits.
  EXPECT_EQ(tmq_gd_CountExits(), 0);
  EXPECT_NE(g.work->flags2 & kGuideExitCountDone, 0u);
  TmqManeuverRecord r;
  EXPECT_EQ(tmq_gd_FindExitIndex(0, &r, nullptr), -1);
  // A count kept from before is given until the list is reset.
  g.work->exitCount = 3;
  EXPECT_EQ(tmq_gd_CountExits(), 3);
  tmq_gd_ResetExitList();
  EXPECT_EQ(tmq_gd_CountExits(), 0);
}

}  // namespace
#endif
