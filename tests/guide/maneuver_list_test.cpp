// The maneuver list of routes planned on drawn maps: the start item, one item
// per turn with the road name after it, via points and the destination, with
// distances that add up to the route's own length; items before the window
// are paged back in by building backwards, and asking past the destination
// fails.
#include "guide/maneuver_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// A staircase of `legs` roads, each of its own name, turning right and left
// in turn: a route from its first node to its last has a turn at every
// corner, more items than the list's window holds.
struct Staircase {
  std::string drawing, table, nodes;
};
Staircase staircase(int legs) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  constexpr int kColumns = 10, kRows = 3;
  const int corners = legs + 1;
  const int width = (corners / 2) * kColumns + 1, height = ((corners - 1) / 2) * kRows + 1;
  std::vector<std::string> grid(static_cast<size_t>(height), std::string(static_cast<size_t>(width), ' '));
  Staircase out;
  out.table = "| nodes | name | class |\n";
  for (int i = 0; i < corners; ++i) {
    const int col = ((i + 1) / 2) * kColumns, row = (i / 2) * kRows;
    grid[static_cast<size_t>(row)][static_cast<size_t>(col)] = kLetters[i];
    out.nodes += kLetters[i];
    if (i == 0) continue;
    if (i % 2 == 1) {
      for (int c = col - kColumns + 1; c < col; ++c) grid[static_cast<size_t>(row)][static_cast<size_t>(c)] = '-';
    } else {
      for (int r = row - kRows + 1; r < row; ++r) grid[static_cast<size_t>(r)][static_cast<size_t>(col)] = '|';
    }
    out.table += std::string("| ") + kLetters[i - 1] + kLetters[i] + " | Road " + std::to_string(i) + " | " +
                 (i % 2 == 1 ? "primary" : "secondary") + " |\n";
  }
  out.drawing = "\n";
  for (const std::string& line : grid) out.drawing += line + "\n";
  return out;
}

bool same_item(const TmqManeuverItem& a, const TmqManeuverItem& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every item paged back in is the item built forward, over the route's
// segments too.
TEST(ManeuverList, PagesBackwardThroughViaPoints) {
  const Staircase stairs = staircase(33);
  ListRig g(stairs.drawing.c_str(), stairs.table.c_str());
  ASSERT_TRUE(g.d.engine);
  // Via points at a corner and halfway along a leg.
  const auto at = [&](size_t k) { return TmqMapPoint{g.d.set.at(stairs.nodes[k]).x, g.d.set.at(stairs.nodes[k]).y}; };
  const TmqMapPoint halfway{(at(20).x + at(21).x) / 2, (at(20).y + at(21).y) / 2};
  ASSERT_TRUE(g.plan_points({at(0), at(9), halfway, at(stairs.nodes.size() - 1)}));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  ASSERT_EQ(tmq_gd_InitManeuverList(&g.engine, 1, g.list.get()), 0);
  std::vector<TmqManeuverItem> ahead;
  TmqManeuverItem item;
  while (tmq_gd_GetManeuverItem(g.list.get(), static_cast<int32_t>(ahead.size()), &item) == 0) ahead.push_back(item);
  ASSERT_GT(static_cast<int>(ahead.size()), kManeuverWindow + 5);
  int vias = 0;
  for (const TmqManeuverItem& i : ahead) vias += i.type == kManeuverRoutePoint && i.subKind > 0 ? 1 : 0;
  EXPECT_EQ(vias, 2);
  for (int32_t i = static_cast<int32_t>(ahead.size()) - 1; i >= 0; --i) {
    ASSERT_GE(tmq_gd_GetManeuverItem(g.list.get(), i, &item), 0) << i;
    EXPECT_TRUE(same_item(item, ahead[static_cast<size_t>(i)]))
        << i << ": type " << int{item.type} << " at " << item.distance << " (" << item.fromPrevious << "), built "
        << int{ahead[static_cast<size_t>(i)].type} << " at " << ahead[static_cast<size_t>(i)].distance << " ("
        << ahead[static_cast<size_t>(i)].fromPrevious << ")";
  }
  EXPECT_EQ(g.list->first, 0);
}

TEST(ManeuverList, PagesBackwardOverALongRoute) {
  constexpr int kLegs = 33;  // the start, 32 turns and the destination: 34 items
  const Staircase stairs = staircase(kLegs);
  ListRig g(stairs.drawing.c_str(), stairs.table.c_str());
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan(std::string{stairs.nodes.front(), stairs.nodes.back()}));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  ASSERT_EQ(tmq_gd_InitManeuverList(&g.engine, 1, g.list.get()), 0);

  // Forward, item by item, to the destination.
  std::vector<TmqManeuverItem> ahead;
  for (int32_t i = 0;; ++i) {
    TmqManeuverItem item;
    const int rc = tmq_gd_GetManeuverItem(g.list.get(), i, &item);
    if (rc != 0) {
      EXPECT_EQ(rc, -1);
      break;
    }
    ahead.push_back(item);
  }
  ASSERT_EQ(static_cast<int>(ahead.size()), kLegs + 1);
  EXPECT_EQ(ahead.front().subKind, -1);
  EXPECT_EQ(ahead.back().subKind, 0);
  for (int i = 1; i < kLegs; ++i) {
    const std::string road = "Road " + std::to_string(i + 1);
    EXPECT_EQ(name(ahead[static_cast<size_t>(i)]), std::u16string(road.begin(), road.end())) << i;
    EXPECT_EQ(ahead[static_cast<size_t>(i)].turn, i % 2 == 1 ? 2 : 5) << i;  // right, then left
  }
  ASSERT_EQ(g.list->first, kLegs + 1 - kManeuverWindow);

  // Back, item by item: each is built again as it was; the start item says so.
  for (int32_t i = kLegs; i >= 0; --i) {
    TmqManeuverItem item;
    const int rc = tmq_gd_GetManeuverItem(g.list.get(), i, &item);
    const bool built = i < kLegs + 1 - kManeuverWindow;
    EXPECT_EQ(rc, i == 0 ? 5 : !built && i == kLegs ? 4 : 0) << i;
    EXPECT_TRUE(same_item(item, ahead[static_cast<size_t>(i)])) << i << " " << item.distance << " "
                                                                   << ahead[static_cast<size_t>(i)].distance;
  }
  EXPECT_EQ(g.list->first, 0);
  EXPECT_EQ(g.list->count, kManeuverWindow);

  // A fresh list asked for item 30 keeps items 7-30, then pages item 3 back
  // in with the three after it, and forward again from there.
  ASSERT_EQ(tmq_gd_InitManeuverList(&g.engine, 1, g.list.get()), 0);
  TmqManeuverItem item;
  ASSERT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 30, &item), 0);
  EXPECT_EQ(g.list->first, 7);
  ASSERT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 3, &item), 0);
  EXPECT_TRUE(same_item(item, ahead[3]));
  EXPECT_EQ(g.list->first, 3);
  EXPECT_EQ(g.list->count, kManeuverWindow);
  for (int32_t i : {4, 26, 27, kLegs}) {
    ASSERT_GE(tmq_gd_GetManeuverItem(g.list.get(), i, &item), 0) << i;
    EXPECT_TRUE(same_item(item, ahead[static_cast<size_t>(i)])) << i;
  }
  // From the start item there is nothing further back.
  ASSERT_EQ(tmq_gd_GetManeuverItem(g.list.get(), 0, &item), 5);
  EXPECT_EQ(tmq_gd_ManeuverStepBack(g.list.get()), -1);
  EXPECT_EQ(tmq_gd_ManeuverStepBack(nullptr), -1);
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
