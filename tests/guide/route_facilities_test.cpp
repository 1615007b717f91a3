// Facilities along the route over a planned route on a drawn map. The
// compiled data sets carry no level-4 marks or facility node types, so the
// walk is shown on a route whose links are given them in the route record.
#include "guide/route_facilities.h"

#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;

const char* kExits = R"(
    a-----b-----c-----d-----e
          |     |     |
          f     g     h
)";
const char* kExitRoads =
    "| nodes | name |\n| abcde | Ring Road |\n| bf | First Exit |\n| cg | Second Exit |\n| dh | Third Exit |\n";

// Marks route link k with the level-4 mark and the end-node type.
void mark(TmqRouteStore& s, int32_t k, int type) {
  TmqRouteLink& l = s.links[static_cast<size_t>(k)];
  l.word2 = (l.word2 & ~(0xFu << 27)) | (1u << 22) | (static_cast<uint32_t>(type) << 27);
}

TEST(RouteFacilities, FacilitiesAheadOnTheMarkedRoad) {
  GuideRig g{drawn::DrawnMap(kExits, kExitRoads)};
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(g.store.linksUsed, 4);
  const int32_t len1 = tmq_rp_LinkLength(g.store.links[1]), len2 = tmq_rp_LinkLength(g.store.links[2]);
  mark(g.store, 0, 7);
  mark(g.store, 1, 5);
  mark(g.store, 2, 3);
  mark(g.store, 3, 7);  // the route's last link: never a facility
  TmqRouteFacility f[8] = {};
  ASSERT_EQ(tmq_gd_CollectRouteFacilities(&g.engine, 3, 0, 0, 0, 25, f, 8), 3);
  EXPECT_EQ(f[0].kind, 0);
  EXPECT_EQ(f[0].distance, 25);
  EXPECT_EQ(f[1].kind, 1);
  EXPECT_EQ(f[1].distance, 25 + len1);
  EXPECT_EQ(f[2].kind, 2);
  EXPECT_EQ(f[2].distance, 25 + len1 + len2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::u16string(f[i].roadName), u"Ring Road") << i;
    EXPECT_EQ(f[i].segment, 0);
    EXPECT_EQ(f[i].routeLink, i);
    EXPECT_EQ(f[i].cellId, g.store.links[static_cast<size_t>(i)].cellId);
    EXPECT_EQ(f[i].linkIndex, g.store.links[static_cast<size_t>(i)].linkIndex);
  }
  // Kinds, capacity and limit.
  TmqRouteFacility h[8] = {};
  EXPECT_EQ(tmq_gd_CollectRouteFacilities(&g.engine, 1, 0, 0, 0, 25, h, 8), 1);
  EXPECT_EQ(tmq_gd_CollectRouteFacilities(&g.engine, 2, 0, 0, 0, 25, h, 8), 2);
  EXPECT_EQ(tmq_gd_CollectRouteFacilities(&g.engine, 3, 0, 0, 0, 25, h, 2), 2);
  EXPECT_EQ(tmq_gd_CollectRouteFacilities(&g.engine, 3, -1, 0, 0, 25, h, 8), 0);
  // Starting behind the vehicle's link, and where the marked road ends.
  EXPECT_EQ(tmq_gd_CollectRouteFacilities(&g.engine, 3, 0, 0, 1, 10, h, 8), 2);
  g.store.links[1].word2 &= ~(1u << 22);
  EXPECT_EQ(tmq_gd_CollectRouteFacilities(&g.engine, 3, 0, 0, 0, 25, h, 8), 1);
}

TEST(RouteFacilities, ListNeedsAMatchedVehicleOnAMarkedRoad) {
  GuideRig g{drawn::DrawnMap(kExits, kExitRoads)};
  ASSERT_TRUE(g.d.engine);
  TmqRouteFacility f[4];
  EXPECT_EQ(tmq_gd_ListRouteFacilities(3, 0, f, 4), 0);  // no route
  ASSERT_TRUE(g.plan("ae"));
  for (int32_t k = 0; k < 3; ++k) mark(g.store, k, 7);
  g.place('b', 'c', 20);
  // The drawn roads carry no mark of their own: nothing is listed.
  EXPECT_EQ(tmq_gd_ListRouteFacilities(3, 0, f, 4), 0);
  g.matched.output.status &= ~kOutKindMask;
  EXPECT_EQ(tmq_gd_ListRouteFacilities(3, 0, f, 4), 0);
  // Where the vehicle is on the route's links.
  const auto bc = g.d.link('b', 'c');
  const TmqMapPoint at{g.matched.output.x, g.matched.output.y};
  int32_t segment = -1, link = -1, distance = -1;
  ASSERT_EQ(tmq_gd_LocateOnRouteLinks(static_cast<uint32_t>(bc.cell), bc.link, bc.direction, g.matched.output.segment,
                                      &at, &segment, &link, &distance),
            0);
  EXPECT_EQ(segment, 0);
  EXPECT_EQ(link, 1);
  EXPECT_NEAR(distance, tmq_rp_LinkLength(g.store.links[1]) - 20, 2);
  EXPECT_EQ(tmq_gd_LocateOnRouteLinks(static_cast<uint32_t>(bc.cell), bc.link, 1 - bc.direction,
                                      g.matched.output.segment, &at, &segment, &link, &distance),
            -1);
  // A passed segment is not searched.
  tmq_rp_MarkSegmentState(&g.store, 0, 1);
  EXPECT_EQ(tmq_gd_LocateOnRouteLinks(static_cast<uint32_t>(bc.cell), bc.link, bc.direction, 0, &at, &segment, &link,
                                      &distance),
            -1);
  // A link of the cell is itself.
  TmqLinkInfo info;
  ASSERT_EQ(tmq_dal_read_link(bc.link, bc.cell, &info, 0, nullptr, nullptr), 0);
  EXPECT_EQ(tmq_gd_LinkIsRef(&info, static_cast<uint32_t>(bc.cell), bc.link), 1);
  EXPECT_EQ(tmq_gd_LinkIsRef(&info, static_cast<uint32_t>(bc.cell), bc.link + 1), 0);
}

}  // namespace
#endif
