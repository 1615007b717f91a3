// Leg calculation: strategy choice by straight distance and memory class, the
// search area table, entry-point lists, and a long leg that falls back from
// the missing upper network levels to the detailed network.
#include "rp/plan/leg_calc.h"
#include "rp/plan/search_areas.h"

#include <gtest/gtest.h>

#include <vector>

#ifdef NAVI_HAVE_MAPC
#include "road_data_util.h"
#include "util/geodesy.h"
#include "support/drawn_map.h"
#endif

namespace {

TEST(SearchAreas, TableScaledByFactorAndMemoryClass) {
  TmqRpAreaTable t;
  tmq_rp_ResetAreaTable(&t, 20, 0);
  const struct {
    uint32_t type;
    int32_t w, h;
  } rows[] = {{7, 210937, 140625},   {9, 210937, 210937},  {3, 562500, 562500},
              {5, 9000000, 6000000}, {1, 13500000, 9000000}, {2, 72000000, 48000000}};
  for (const auto& r : rows) {
    int32_t w = 0, h = 0;
    ASSERT_EQ(tmq_rp_GetArea(&t, r.type, &w, &h), 1) << r.type;
    EXPECT_EQ(w, r.w) << r.type;
    EXPECT_EQ(h, r.h) << r.type;
  }
  EXPECT_EQ(tmq_rp_GetArea(&t, 10, nullptr, nullptr), 0);
  EXPECT_EQ(tmq_rp_SetArea(&t, 10, 1, 1), 0);
  EXPECT_EQ(tmq_rp_SetArea(&t, 7, 5, 6), 1);
  int32_t w = 0, h = 0;
  tmq_rp_GetArea(&t, 7, &w, &h);
  EXPECT_EQ(w, 5);
  tmq_rp_ResetAreaTable(&t, 16, 2);  // the small class has the smaller upper areas
  tmq_rp_GetArea(&t, 6, &w, &h);
  EXPECT_EQ(w, 3600000);
  EXPECT_EQ(h, 2400000);
}

TEST(SearchAreas, WideningAndRectangles) {
  const struct {
    bool wide;
    uint32_t type, option2;
    int32_t expect;
  } cases[] = {{false, 0, 0, 4}, {false, 2, 0, 4}, {true, 0, 0, 2}, {false, 1, 1, 2}, {false, 3, 0, 2}};
  for (const auto& c : cases) EXPECT_EQ(tmq_rp_AreaWidening(c.wide, c.type, c.option2, 4), c.expect);

  TmqRpAreaTable t;
  tmq_rp_ResetAreaTable(&t, 16, 0);
  TmqRpRect r;
  ASSERT_EQ(tmq_rp_SearchArea(&t, 0, true, 9, 1000, 2000, 5000, -3000, &r), 1);
  EXPECT_EQ(r.x0, 1000 - 168750);
  EXPECT_EQ(r.y1, 2000 + 168750);
  ASSERT_EQ(tmq_rp_SearchArea(&t, 0, true, 5, 0, 0, 99, 99, &r), 1);  // loop: a + a/8
  EXPECT_EQ(r.x1, 7200000 + 900000);
  ASSERT_EQ(tmq_rp_SearchArea(&t, 0, false, 6, 0, 0, 100, 100, &r), 1);  // collection: a - 1 round the destination
  EXPECT_EQ(r.x0, 100 - 7199999);
  EXPECT_EQ(tmq_rp_SearchArea(&t, 0, true, 12, 0, 0, 1, 1, &r), 0);
}

// Entry lists stay sorted; a full list keeps the nearest, equal keys queue
// behind those present.
TEST(SearchAreas, InsertByKey) {
  TmqRpEntryList list;
  list.capacity = 3;
  const int64_t keys[] = {50, 10, 30, 30, 5, 60};
  for (int i = 0; i < 6; ++i) {
    TmqRpEntryPoint* e = tmq_rp_InsertByKey(&list, keys[i]);
    if (e != nullptr) e->node = i;
  }
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[0].key, 5);
  EXPECT_EQ(list.entries[1].key, 10);
  EXPECT_EQ(list.entries[2].key, 30);
  EXPECT_EQ(list.entries[2].node, 2);  // the first of the equal keys stayed
  EXPECT_EQ(tmq_rp_InsertByKey(&list, 30), nullptr);
}

#ifdef NAVI_HAVE_MAPC
using road_data::DrawnEngine;

struct Recorder {
  std::vector<int32_t> codes;
  static void record(void* self, int32_t code) { static_cast<Recorder*>(self)->codes.push_back(code); }
};

// Strategy by distance: strict comparisons at the limits of each memory class.
TEST(LegStrategy, ChoiceByDistanceAndMemoryClass) {
  DrawnEngine d(drawn::DrawnMap("a----b"));
  ASSERT_TRUE(d.engine);
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 2);
  TmqRpPlanner p;
  ASSERT_EQ(tmq_rp_Init(&p, &store), 0);
  const TmqMapPoint o{d.set.at('a').x, d.set.at('a').y};
  const struct {
    int32_t cls;
    int64_t d;
    int32_t strategy;
  } cases[] = {
      {0, 1000000, 2},  {0, 3750000, 2},  {0, 3750001, 4},  {0, 37500000, 4},  {0, 37500001, 5},
      {1, 3000000, 2},  {1, 3000001, 4},  {1, 32500001, 5}, {2, 1875000, 2},   {2, 1875001, 4},
      {2, 18750001, 5}, {7, 3750001, 4},
  };
  for (const auto& c : cases) {
    tmq_rp_SetCapacityClass(&p, c.cls);
    const TmqMapPoint e{o.x + static_cast<int32_t>(c.d), o.y};
    EXPECT_EQ(tmq_rp_ChooseSearchLevel(&p, c.d, o, e), c.strategy) << c.cls << " " << c.d;
    EXPECT_EQ(p.factor, 20);
  }
  tmq_rp_SetCapacityClass(&p, 7);  // any other class is class 0
  EXPECT_EQ(p.endListCapacity, 32);
  EXPECT_EQ(tmq_rp_LevelDistanceLimit(&p), 3750000);
  tmq_rp_SetCapacityClass(&p, 2);
  EXPECT_EQ(p.endListCapacity, 16);
  EXPECT_EQ(tmq_rp_LevelDistanceLimit(&p), 1875000);
  EXPECT_TRUE(tmq_rp_IsShortLeg(&p, 187499));
  EXPECT_FALSE(tmq_rp_IsShortLeg(&p, 187500));
  p.copy.preferenceFlags = kRpFlagIgnoreRules;  // always the detailed network
  EXPECT_EQ(tmq_rp_ChooseSearchLevel(&p, 40000000, o, o), 2);
  EXPECT_TRUE(tmq_rp_IsShortLeg(&p, 40000000));
}

// A leg of 130 km goes to level 4; the data set has no network above level 2,
// so the chain (level 4, level 4 with the wider reach, level 5 wide) finds
// no level cells and the leg is found on the detailed network.
TEST(LegStrategy, LongLegFallsBackToDetailedNetwork) {
  drawn::Options wide;
  wide.metres_x = 10000;
  DrawnEngine d(drawn::DrawnMap(R"(
      a-------------b
  )",
                                std::vector<std::pair<std::string, drawn::Road>>{}, wide));
  ASSERT_TRUE(d.engine);
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 2);
  TmqRpPlanner p;
  ASSERT_EQ(tmq_rp_Init(&p, &store), 0);
  Recorder rec;
  p.progress = &Recorder::record;
  p.progressContext = &rec;
  TmqRpRequest r;
  r.start = {d.set.at('a').x, d.set.at('a').y};
  r.points = {{d.set.at('b').x, d.set.at('b').y}};
  r.preferenceFlags = kRpFlagPlainLength;
  ASSERT_EQ(tmq_rp_Plan(&p, &r), 0);
  EXPECT_EQ(rec.codes, (std::vector<int32_t>{1, 3, 9, 6, 9, 6, 9, 6, 5, 4, 2}));
  EXPECT_EQ(store.head.segmentCount, 1);
  EXPECT_EQ(p.lastStrategy, kRpStrategyDetailed);
  EXPECT_EQ(p.factor, 20);
  int64_t metres = 0;  // the road is cut into links on the cell borders it crosses
  for (int32_t i = 0; i < store.linksUsed; ++i) metres += tmq_rp_LinkLength(store.links[i]);
  const double straight = tmq_geo_MapDistance(r.start.x, r.start.y, r.points[0].x, r.points[0].y);
  EXPECT_GT(straight, 120000);
  EXPECT_NEAR(static_cast<double>(metres), straight, straight / 100);
}

// Entry points near the origin: nodes inside the area whose link end leaves
// it. Collected here on level 2 (the level that has a network); level 4 has
// no cells with a network.
TEST(LegStrategy, EntryPointsLeavingTheArea) {
  drawn::Options opt;
  opt.metres_x = 200;
  DrawnEngine d(drawn::DrawnMap(R"(
      a----b-----c------------------------------z
  )",
                                "| nodes | name |\n| ab | Main |\n| bc | Main |\n| cz | Main |\n", opt));
  ASSERT_TRUE(d.engine);
  const mapc::MapPoint a = d.set.at('a'), b = d.set.at('b'), z = d.set.at('z');
  TmqRpAreaTable t;
  tmq_rp_ResetAreaTable(&t, 1, 0);  // type 3: +- 2 x 28125 map units round the origin on sparse data
  TmqRpEntryList list;
  ASSERT_EQ(tmq_rp_CollectEntryPoints(&t, 0, 2, 3, a.x, a.y, z.x, z.y, &list), 0);
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_NEAR(list.entries[0].x, b.x, 4);  // node positions are stored on the cell's grid
  EXPECT_NEAR(list.entries[0].y, b.y, 4);
  EXPECT_EQ(list.entries[0].link, d.link('b', 'c').link);
  // Near the destination the area round z has no node inside that a link
  // enters from outside except z itself, reached over c-z.
  TmqRpEntryList near_z;
  ASSERT_EQ(tmq_rp_CollectEntryPoints(&t, 0, 2, 4, a.x, a.y, z.x, z.y, &near_z), 0);
  ASSERT_EQ(near_z.entries.size(), 1u);
  EXPECT_NEAR(near_z.entries[0].x, z.x, 4);
  TmqRpEntryList upper;
  EXPECT_EQ(tmq_rp_CollectEntryPoints(&t, 0, 4, 3, a.x, a.y, z.x, z.y, &upper), kRpEntryNotFound);
  EXPECT_EQ(tmq_rp_CollectEntryPoints(&t, 0, 2, 7, a.x, a.y, z.x, z.y, &upper), -1);
}
#endif

}  // namespace
