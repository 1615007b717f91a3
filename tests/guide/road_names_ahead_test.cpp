// Road names ahead over a planned route on a drawn map.
#include "guide/road_names_ahead.h"

#include <gtest/gtest.h>

#include <string>

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;

// The side roads to f, g and h make junctions of b, c and d; no table below names them, and the
// route from a to e leaves them aside.
const char* kRoads = R"(
    a-----b-----c-----d-----e
          |     |     |
          f     g     h
)";

// Sums the half-open range of route links [from, to), so equal bounds give 0: route_length(g, 1,
// 1) adds nothing when the name changes on link 1.
int32_t route_length(const GuideRig& g, int32_t from, int32_t to) {
  int32_t m = 0;
  for (int32_t k = from; k < to; ++k) m += tmq_rp_LinkLength(g.store.links[static_cast<size_t>(k)]);
  return m;
}

TEST(RoadNamesAhead, DistanceUntilTheRoadNameChanges) {
  const struct {
    const char* what;
    const char* table;
    int32_t changeAt;  // route link where the new name starts; 4: no change
    const char16_t* next;
  } cases[] = {
      {"A, A, unnamed, B: the second A and the unnamed link count",
       "| nodes | name |\n| abc | Alpha Road |\n| de | Beta Road |\n", 3, u"Alpha Road"},
      {"the name changes on the next link", "| nodes | name |\n| ab | Alpha Road |\n| bcde | Beta Road |\n", 1,
       u"Beta Road"},
      {"one road to the end", "| nodes | name |\n| abcde | Alpha Road |\n", 4, u"Alpha Road"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GuideRig g{drawn::DrawnMap(kRoads, c.table)};
    ASSERT_TRUE(g.d.engine);
    ASSERT_TRUE(g.plan("ae"));
    ASSERT_EQ(g.store.linksUsed, 4);
    g.place('a', 'b', 10);
    ASSERT_EQ(g.step(), 0);
    const int32_t first = ring_entry::length(*g.work->ring.first);
    // With changeAt 3 this is the first ring entry plus links 1 and 2; with changeAt 4 it runs to
    // the route's end.
    EXPECT_NEAR(tmq_gd_GetCurrentRoadDistance(&g.engine), first + route_length(g, 1, c.changeAt), 1);
    int32_t metres = -1;
    char16_t changed[80] = {u'x'};
    const int found = tmq_gd_GetNameChangeDistance(&g.engine, &metres, changed, 80);
    if (c.changeAt < 4) {
      ASSERT_EQ(found, 0);
      // The bounds leave open how much of the vehicle's own link is counted, from none of it to
      // the whole first ring entry.
      EXPECT_GE(metres, route_length(g, 1, c.changeAt));
      EXPECT_LE(metres, first + route_length(g, 1, c.changeAt) + 1);
      EXPECT_EQ(std::u16string(changed), u"Beta Road");
    } else {
      EXPECT_EQ(found, -1);
      EXPECT_EQ(metres, 0);
      EXPECT_EQ(changed[0], 0);
    }
    char16_t next[80];
    ASSERT_EQ(tmq_gd_GetNextRoadName(&g.engine, next, 80), 0);
    // The next name need not differ from the current one: in the first case it is still Alpha
    // Road, while the name change above reports Beta Road.
    EXPECT_EQ(std::u16string(next), c.next);
  }
}

TEST(RoadNamesAhead, WithoutARouteThereIsNothingAhead) {
  GuideRig g{drawn::DrawnMap(kRoads, "| nodes | name |\n| abcde | Alpha Road |\n")};
  // The buffer and metres start with non-empty values, so the checks prove that a failed call
  // clears them.
  char16_t next[8] = {u'x'};
  EXPECT_EQ(tmq_gd_GetCurrentRoadDistance(&g.engine), 0);
  EXPECT_EQ(tmq_gd_GetNextRoadName(&g.engine, next, 8), -1);
  EXPECT_EQ(next[0], 0);
  EXPECT_EQ(tmq_gd_GetNextRoadName(&g.engine, nullptr, 8), -1);
  EXPECT_EQ(tmq_gd_GetCurrentRoadDistance(nullptr), 0);
  int32_t metres = 7;
  EXPECT_EQ(tmq_gd_GetNameChangeDistance(&g.engine, &metres, next, 8), -1);
  EXPECT_EQ(metres, 0);
}

}  // namespace
#endif
