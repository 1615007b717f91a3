// What a route costs: the charged base links of planned routes with the toll
// a vehicle pays, on a drawn tolled road and on the tolled roads of the
// Andorra and Monaco extracts compiled with the project's toll source.
#include "guide/route_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/shared_data.h"

#ifdef NAVI_HAVE_MAPC
#include "dal/road_network/link_side_tables.h"
#include "guide/guide_params.h"
#include "guide_rig.h"
#include "mapc/osm_reader.h"
#include "mapc/toll_source.h"
#include "support/tolled_bridge_map.h"

namespace {

using guide_test::GuideOnRoute;
using guide_test::GuideRig;
using road_data::DrawnEngine;

constexpr TmqVehicleProfile kCar{0, 4, 0, 2, 0, 0, 1500, 0};
constexpr TmqVehicleProfile kLorry{1, 2, 0, 3, 0, 0, 26000, 0};

void summary_on(TmqGuideEngine* engine, int on) {
  ASSERT_EQ(tmq_gd_SetParam(engine, 425, on), 0);
  ASSERT_EQ(tmq_gd_SetParam(engine, 427, on), 0);
}

// Every charge point from the first; the one after the last must fail.
std::vector<TmqSummaryItem> all_items(int32_t count) {
  std::vector<TmqSummaryItem> items;
  for (int32_t i = 0; i < count; ++i) {
    TmqSummaryItem it;
    EXPECT_EQ(tmq_gd_GetSummaryItem(i, &it), 0) << i;
    items.push_back(it);
  }
  TmqSummaryItem past;
  EXPECT_EQ(tmq_gd_GetSummaryItem(count, &past), -1);
  return items;
}

using drawn::tolled_bridge_map;

TEST(RouteSummary, TheTollOfADrawnBridgeIsChargedOnceAndItsLinksStepInRouteOrder) {
  GuideRig g(tolled_bridge_map());
  ASSERT_TRUE(g.plan("ae"));
  summary_on(&g.engine, 1);
  // No vehicle yet: nothing is priced.
  EXPECT_EQ(tmq_gd_GetChargedLinkCount(), 0);
  EXPECT_EQ(tmq_gd_GetRouteChargeTotal(), 0);
  TmqSummaryItem it;
  EXPECT_EQ(tmq_gd_GetSummaryItem(0, &it), -1) << "the totals are not computed";
  ASSERT_EQ(tmq_gd_SetSummaryPoint(&kCar), 0);
  EXPECT_EQ(tmq_gd_GetChargedLinkCount(), 2);
  // One passage of the bridge, though it is met on two links.
  EXPECT_EQ(tmq_gd_GetRouteChargeTotal(), 250);
  const std::vector<TmqSummaryItem> items = all_items(2);
  const DrawnEngine::Link bc = g.link('b', 'c'), cd = g.link('c', 'd');
  EXPECT_EQ(items[0].cellId, static_cast<uint32_t>(bc.cell));
  EXPECT_EQ(items[0].linkIndex, bc.link);
  EXPECT_EQ(items[1].linkIndex, cd.link);
  for (const TmqSummaryItem& i : items) {
    EXPECT_EQ(i.amount, 250) << "each link alone is one passage";
    EXPECT_EQ(i.chargeFlags, kChargePlainRule) << "a fixed toll";
    EXPECT_EQ(i.segment, 0);
    EXPECT_NEAR(i.length, 220, 2);
  }
  // The first starts where the free road ends; the second right after it.
  EXPECT_NEAR(items[0].distance, 220, 5);
  EXPECT_EQ(items[1].distance, items[0].distance + items[0].length);
  EXPECT_EQ(items[1].expansionIndex, items[0].expansionIndex + 1);
  // Back to item 0 and on to item 1 again: the cursor steps both ways.
  TmqSummaryItem again;
  ASSERT_EQ(tmq_gd_GetSummaryItem(0, &again), 0);
  EXPECT_EQ(again.distance, items[0].distance);
  EXPECT_EQ(again.expansionIndex, items[0].expansionIndex);
  ASSERT_EQ(tmq_gd_GetSummaryItem(1, &again), 0);
  EXPECT_EQ(again.distance, items[1].distance);
  // A new vehicle alone keeps the cached total; a reset prices it anew.
  ASSERT_EQ(tmq_gd_SetSummaryPoint(&kLorry), 0);
  EXPECT_EQ(tmq_gd_GetRouteChargeTotal(), 250);
  ASSERT_EQ(tmq_gd_ResetSummary(), 0);
  EXPECT_EQ(tmq_gd_GetRouteChargeTotal(), 0) << "the reset cleared the vehicle";
  ASSERT_EQ(tmq_gd_SetSummaryPoint(&kLorry), 0);
  EXPECT_EQ(tmq_gd_GetRouteChargeTotal(), 1275);
  EXPECT_EQ(tmq_gd_GetChargedLinkCount(), 2);
  EXPECT_EQ(tmq_gd_GetRouteKind47Count(), 0);
}

TEST(RouteSummary, AFreeRouteAndASwitchedOffSummaryChargeNothing) {
  GuideRig g(tolled_bridge_map());
  ASSERT_TRUE(g.plan("ab"));
  summary_on(&g.engine, 1);
  ASSERT_EQ(tmq_gd_SetSummaryPoint(&kCar), 0);
  EXPECT_EQ(tmq_gd_GetChargedLinkCount(), 0);
  EXPECT_EQ(tmq_gd_GetRouteChargeTotal(), 0);
  TmqSummaryItem it;
  EXPECT_EQ(tmq_gd_GetSummaryItem(0, &it), -1);
  // Switched off, every operation answers as without a summary.
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_ResetSummary(), 0);
  ASSERT_EQ(tmq_gd_SetParam(&g.engine, 427, 0), 0);
  EXPECT_EQ(tmq_gd_SetSummaryPoint(&kCar), -1);
  EXPECT_EQ(tmq_gd_ResetSummary(), -1);
  EXPECT_EQ(tmq_gd_GetChargedLinkCount(), 0);
  EXPECT_EQ(tmq_gd_GetRouteChargeTotal(), 0);
  EXPECT_EQ(tmq_gd_GetSummaryItem(0, &it), -1);
  EXPECT_EQ(tmq_gd_GetWorkAreaSize(), static_cast<int32_t>(sizeof(TmqGuideWork)));
}

TEST(RouteSummary, ALinkWithoutTollIdsHasNoCharge) {
  GuideRig g(tolled_bridge_map());
  const DrawnEngine::Link ab = g.link('a', 'b'), bc = g.link('b', 'c');
  int32_t amount = -5;
  int rule = -5;
  EXPECT_EQ(tmq_gd_ChargeAtLink(&kCar, static_cast<uint32_t>(ab.cell), ab.link, 200, &amount, &rule), -1);
  EXPECT_EQ(amount, -5);
  ASSERT_EQ(tmq_gd_ChargeAtLink(&kCar, static_cast<uint32_t>(bc.cell), bc.link, 200, &amount, &rule), 0);
  EXPECT_EQ(amount, 250);
  EXPECT_EQ(rule, 1);
  // A vehicle no class fits still has a charge on a tolled link, of 0.
  const TmqVehicleProfile bus{0, 40, 0, 2, 0, 0, 12000, 0};
  ASSERT_EQ(tmq_gd_ChargeAtLink(&bus, static_cast<uint32_t>(bc.cell), bc.link, 200, &amount, &rule), 0);
  EXPECT_EQ(amount, 0);
}

// The tolled roads of the extracts: a route along the longest tolled link
// pays its toll's class-1 charge for a car.
class RouteSummaryOfExtracts : public ::testing::TestWithParam<const char*> {};

TEST_P(RouteSummaryOfExtracts, ARouteOverTheTolledRoadPaysItsToll) {
  const std::string rel = GetParam();
  NAVI_REQUIRE_SHARED_DATA(rel);
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(rel), model, rs, err)) << err;
  mapc::WriteOptions opt;
  opt.version = model.version;
  opt.road_network = true;
  ASSERT_TRUE(mapc::load_toll_source(std::string(NAVI_SOURCE_DIR) + "/data/tolls/tolls.txt", opt.tolls, err)) << err;
  const std::string dir =
      engine_test::fresh_dir("summary_" + rel.substr(rel.rfind('/') + 1, rel.find('.') - rel.rfind('/') - 1));
  mapc::CompileStats stats;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, stats, err)) << err;
  engine_test::Engine engine(dir, 48 << 20);
  // The longest tolled link.
  int32_t cell = 0, link = 0, length = 0, id = 0;
  road_data::for_each_road_cell(road_data::model_box(model), [&](int32_t c, const TmqDalCell&, const TmqRoadCell& rc) {
    for (int32_t l = 1; l <= rc.link_count; ++l) {
      const int32_t toll = tmq_dal_get_kind48_entry(c, l, nullptr, nullptr);
      TmqLinkInfo info;
      if (toll <= 0 || tmq_dal_read_link(l, c, &info, 1, nullptr, nullptr) != 0) continue;
      if (static_cast<int32_t>(info.length) > length)
        cell = c, link = l, length = static_cast<int32_t>(info.length), id = toll;
    }
  });
  ASSERT_GT(length, 50) << "the extract has a tolled link";
  int32_t charge = -1;
  for (const mapc::TollRoad& t : opt.tolls.tolls)
    if (t.id == id)
      for (const mapc::TollClass& c : t.classes)
        if (c.id == 1) charge = c.charge;
  ASSERT_GT(charge, 0);
  // From a quarter to three quarters along its shape.
  TmqMapPoint pts[512];
  int32_t n = 512;
  ASSERT_EQ(tmq_dal_read_link(link, cell, nullptr, 0, pts, &n), 0);
  ASSERT_GE(n, 2);
  const auto along = [&](double f) {
    const double at = f * (n - 1);
    const int32_t i = std::min<int32_t>(static_cast<int32_t>(at), n - 2);
    const double r = at - i;
    return TmqMapPoint{pts[i].x + static_cast<int32_t>((pts[i + 1].x - pts[i].x) * r),
                       pts[i].y + static_cast<int32_t>((pts[i + 1].y - pts[i].y) * r)};
  };
  GuideOnRoute g;
  g.start(3);
  ASSERT_TRUE(g.plan_points({along(0.25), along(0.75)}));
  summary_on(&g.engine, 1);
  ASSERT_EQ(tmq_gd_SetSummaryPoint(&kCar), 0);
  const int32_t count = tmq_gd_GetChargedLinkCount();
  ASSERT_GE(count, 1);
  EXPECT_EQ(tmq_gd_GetRouteChargeTotal(), charge);
  int32_t before = -1;
  for (const TmqSummaryItem& i : all_items(count)) {
    EXPECT_GT(tmq_dal_get_kind48_entry(static_cast<int32_t>(i.cellId), i.linkIndex, nullptr, nullptr), 0);
    EXPECT_GE(i.distance, before);
    EXPECT_GE(i.length, 0);
    before = i.distance;
  }
}

INSTANTIATE_TEST_SUITE_P(Extracts, RouteSummaryOfExtracts,
                         ::testing::Values("traces/andorra.osm.pbf", "osm/monaco.osm.pbf"));

}  // namespace
#endif
