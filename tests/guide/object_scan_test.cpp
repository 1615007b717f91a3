// The object scan over the ring of routes planned on drawn maps: a turn at
// a crossing, nothing for going straight on (the scan marker keeps where the
// scan stopped), a sharp bend where no other road branches off, and the
// exits of a roundabout.
#include "guide/object_scan.h"

#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;

const char* kCross = R"(
        n
        |
    w---x---e---f
        |
        s
)";
const char* kCrossRoads =
    "| nodes | name | class |\n| wxe | Main | |\n| ef | Main East | |\n| nxs | Cross | primary |\n";

TEST(ObjectScan, TurnAtACrossing) {
  GuideRig g{drawn::DrawnMap(kCross, kCrossRoads)};
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("wn"));
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  TmqGuideObject o;
  ASSERT_EQ(tmq_gd_BuildNextObject(&g.engine, &o), 0);
  EXPECT_EQ(o.common.type, 0);
  EXPECT_EQ(guide_object::sub_kind(o.common), 0);
  EXPECT_EQ(o.common.direction, kTurnLeft);
  EXPECT_EQ(o.common.valid, 1);
  EXPECT_EQ(o.common.maneuver, 1);
  EXPECT_NEAR(o.common.distanceAhead, 40, 2);
  EXPECT_EQ(o.fromRing, 0);
  EXPECT_EQ(o.toRing, 1);
  EXPECT_EQ(g.work->ring.objectsIndex, 1);
  // The object stands at the crossing node and names the main road beyond it.
  const mapc::MapPoint x = g.d.set.at('x');
  EXPECT_LE(std::abs(o.common.x - x.x), 20);
  EXPECT_LE(std::abs(o.common.y - x.y), 20);
  EXPECT_EQ(std::u16string(o.common.roadName), u"Cross");
  EXPECT_EQ((o.tail >> 8) & 0xFF, 0u);
}

TEST(ObjectScan, StraightOnLeavesTheScanMarker) {
  const char* map = R"(
        n
        |
    w---x---e---f
        |   |
        s   t
  )";
  GuideRig g{drawn::DrawnMap(map, "| nodes | name |\n| wxef | Main |\n| nxs | Cross |\n| et | Side |\n")};
  ASSERT_TRUE(g.d.engine);
  // A window that ends before the destination.
  ASSERT_EQ(tmq_gd_SetParam(&g.engine, 4, 60), 0);
  ASSERT_TRUE(g.plan("wf"));
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  ASSERT_GE(g.work->ring.count, 3);
  TmqGuideObject o;
  EXPECT_EQ(tmq_gd_BuildNextObject(&g.engine, &o), -1);
  const TmqGuideObject& marker = g.work->objects.slots[kGuideScanSlot];
  EXPECT_EQ(marker.common.type, kGuideEmptyType);
  EXPECT_EQ(marker.common.valid, 0);
  EXPECT_TRUE(g.entry_is(tmq_gd_RingAt(&g.work->ring, marker.toRing), 'x', 'e'));
  // The distance runs to the start of the entry where the scan stopped.
  EXPECT_EQ(marker.common.distanceAhead, ring_entry::length(*tmq_gd_RingAt(&g.work->ring, 0)));
}

TEST(ObjectScan, SharpBendWithoutBranches) {
  const char* bend = R"(
      a-----b
            |
            |
            c
  )";
  const char* roads = "| nodes | name |\n| ab | One |\n| bc | Two |\n";
  for (int param108 : {1, 0}) {
    SCOPED_TRACE(param108);
    GuideRig g{drawn::DrawnMap(bend, roads)};
    ASSERT_TRUE(g.d.engine);
    ASSERT_EQ(tmq_gd_SetParam(&g.engine, 108, param108), 0);
    ASSERT_TRUE(g.plan("ac"));
    ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
    TmqGuideObject o;
    const int r = tmq_gd_BuildNextObject(&g.engine, &o);
    if (param108 == 0) {
      // Without the bend's object the scan goes on to the destination.
      ASSERT_EQ(r, 0);
      EXPECT_EQ(tmq_gd_IsType7Sub0(&o), 1);
      continue;
    }
    ASSERT_EQ(r, 0);
    EXPECT_EQ(o.common.type, 8);
    EXPECT_EQ(guide_object::sub_kind(o.common), 0);
    EXPECT_EQ(o.common.direction, kTurnRight);
    EXPECT_EQ(o.tail & (1u << 27), 0u);
  }
}

// A roundabout of four one-way kind-10 links driven anticlockwise
// (a, b, c, d), with a road leaving at each of its corners.
const char* kRoundabout = R"(
        n
        |
        |
        a
       / \
  w---b   d---e
       \ /
        c
        |
        |
        s
)";
const char* kRoundaboutRoads =
    "| nodes | name | kind | oneway |\n| wb | West | | |\n| de | East | | |\n| an | North | | |\n"
    "| cs | South | | |\n| ab | | 10 | yes |\n| bc | | 10 | yes |\n| cd | | 10 | yes |\n| da | | 10 | yes |\n";

// Plans the route (drawn node letters) and builds its first object: the
// roundabout's, with the exit number and the count of roads around it.
void roundabout_object(GuideRig& g, const char* route, int exitNumber, int roads, TmqGuideObject* o) {
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan(route));
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  ASSERT_EQ(tmq_gd_BuildNextObject(&g.engine, o), 0);
  EXPECT_EQ(o->common.type, 4);
  EXPECT_EQ(guide_object::sub_kind(o->common), 4);
  EXPECT_EQ(guide_object::first_code(o->common), exitNumber);
  EXPECT_EQ(guide_object::second_code(o->common), roads);
}

TEST(ObjectScan, RoundaboutExits) {
  struct Case {
    const char* route;
    int exitNumber;  // from 0: the first exit after the arriving road
    uint8_t direction;
    char last;       // the roundabout node the route leaves at
    const char16_t* road;
  };
  const Case cases[] = {
      {"ws", 0, kTurnRight, 'c', u"South"},
      {"we", 1, kTurnStraight, 'd', u"East"},
      {"wn", 2, kTurnLeft, 'a', u"North"},
      {"sn", 1, kTurnStraight, 'a', u"North"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    GuideRig g{drawn::DrawnMap(kRoundabout, kRoundaboutRoads)};
    TmqGuideObject o;
    ASSERT_NO_FATAL_FAILURE(roundabout_object(g, c.route, c.exitNumber, 4, &o));  // the arriving road and three exits
    EXPECT_EQ(o.common.direction, c.direction);
    EXPECT_EQ(std::u16string(o.common.roadName), c.road);
    // Placed where the route leaves the roundabout; the links inside it are
    // the object's inner length, its to link the road it leaves on.
    const mapc::MapPoint at = g.d.set.at(c.last);
    EXPECT_LE(std::abs(o.common.x - at.x), 20);
    EXPECT_LE(std::abs(o.common.y - at.y), 20);
    EXPECT_GT(o.innerLength, 0);
    const TmqRouteRingEntry* to = tmq_gd_RingAt(&g.work->ring, o.toRing);
    ASSERT_NE(to, nullptr);
    EXPECT_NE(ring_entry::kind(*to), 10);
    EXPECT_EQ(g.work->ring.objectsIndex, o.toRing);
    // The next object is the destination: nothing is built inside the roundabout.
    TmqGuideObject next;
    ASSERT_EQ(tmq_gd_BuildNextObject(&g.engine, &next), 0);
    EXPECT_EQ(tmq_gd_IsType7Sub0(&next), 1);
  }
}

// A roundabout whose south road has two one-way carriageways, the one into
// the roundabout reached first when driving round it: the road counts once,
// as an exit.
TEST(ObjectScan, RoundaboutTwinCarriagewayArmIsOneExit) {
  const char* map = R"(
    a-----d
    |     |
w---b     e---x
    |     |
    c--f--g
       |  |
       s  t
  )";
  const char* roads =
      "| nodes | name | kind | oneway |\n| wb | West | | |\n| ex | East | | |\n| sf | South | | yes |\n"
      "| gt | South | | yes |\n| ab | | 10 | yes |\n| bc | | 10 | yes |\n| cf | | 10 | yes |\n"
      "| fg | | 10 | yes |\n| ge | | 10 | yes |\n| ed | | 10 | yes |\n| da | | 10 | yes |\n";
  const struct {
    const char* route;
    int exitNumber;
  } cases[] = {{"wt", 0}, {"wx", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    GuideRig g{drawn::DrawnMap(map, roads)};
    TmqGuideObject o;
    roundabout_object(g, c.route, c.exitNumber, 3, &o);  // West, South, East
  }
}

// A main road with a side road of its name (kind 6) alongside: the route
// that leaves the main road onto the side road is told of the exit onto it
// (type 5 sub-kind 3), the one that leaves the side road for the main road
// of the entry back onto it (type 4 sub-kind 3); both stand at the junction
// and lead onto the road of the same name. A side road of another name is a
// plain turn.
const char* kSideRoad = R"(
    w---a-------c---e
         \     /
          p---q
)";

TEST(ObjectScan, SameNameReturnBetweenMainAndSideRoad) {
  struct Case {
    const char* side_name;
    const char* route;
    char junction, to_from, to_to;
    int type, sub;
  } cases[] = {
      {"Main", "wq", 'a', 'a', 'p', 5, 3},
      {"Main", "pe", 'c', 'c', 'e', 4, 3},
      {"Lane", "wq", 'a', 'a', 'p', 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.side_name) + " " + c.route);
    // The side road in links of their own, so that a-p is a link of the data.
    std::string roads = "| nodes | name | class | kind |\n| wace | Main | primary | |\n";
    for (const char* part : {"ap", "pq", "qc"})
      roads += std::string("| ") + part + " | " + c.side_name + " | secondary | 6 |\n";
    GuideRig g{drawn::DrawnMap(kSideRoad, roads.c_str())};
    ASSERT_TRUE(g.d.engine);
    // The drawn side road bends at p and q: no sharp-bend objects there.
    ASSERT_EQ(tmq_gd_SetParam(&g.engine, 108, 0), 0);
    ASSERT_TRUE(g.plan(c.route));
    ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
    TmqGuideObject o;
    ASSERT_EQ(tmq_gd_BuildNextObject(&g.engine, &o), 0);
    EXPECT_EQ(o.common.type, c.type);
    EXPECT_EQ(guide_object::sub_kind(o.common), c.sub);
    EXPECT_TRUE(g.entry_is(tmq_gd_RingAt(&g.work->ring, o.toRing), c.to_from, c.to_to));
    const mapc::MapPoint at = g.d.set.at(c.junction);
    EXPECT_LE(std::abs(o.common.x - at.x), 20);
    EXPECT_LE(std::abs(o.common.y - at.y), 20);
    if (c.sub != 3) continue;
    // The side the route returns on, and the two roads meet at the junction.
    EXPECT_NE(o.common.direction, 7);
    EXPECT_EQ(guide_object::third_code(o.common), 1);
    EXPECT_EQ(std::u16string(o.common.roadName), u"Main");
  }
}

}  // namespace
#endif
