// The planning command over the real route-planning module on the compiled
// Sha Tin extract.
#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include <memory>
#include <string>
#include <vector>

#include "hmi/hmi.h"
#include "rp/module/params_file.h"
#include "rp/module/plan_points.h"
#include "rp/module/route_kinds.h"
#include "rp_module_fixture.h"
#include "shatin_network.h"
#include "support/shared_data.h"

namespace {

using ShaTin = hmitest::ShaTinNetwork;
const ShaTin* sha_tin() { return hmitest::sha_tin_network("hmi_route_shatin"); }

int32_t g_vx = 0, g_vy = 0;

class RouteOnShaTin : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) GTEST_SKIP() << "no Sha Tin extract";
    data_ = sha_tin();
    ASSERT_NE(data_, nullptr);
    engine_ = std::make_unique<engine_test::Engine>(data_->dir, 48 << 20);
    module_ = std::make_unique<rp_module_test::ModuleState>();
    module_->state.paramsPath = engine_test::fresh_dir("hmi_route") + "/" + kRpParamsFileName;
    module_->state.dataSetName = "SHATIN";
    tmq_hmi_ResetParams();
    tmq_hmi_Params().settings[hmi_settings::kRoutePreference] = 1;
    tmq_hmi_ResetRouteServices();
    tmq_hmi_JoinRouteModules();
    // The map view, the place descriptions and the notices are not part of
    // this test: the vehicle is a point of its own.
    TmqHmiRouteServices& s = tmq_hmi_RouteServices();
    s.getCenter = [](int, int32_t* x, int32_t* y) {
      *x = g_vx;
      *y = g_vy;
      return 0;
    };
    s.setCenter = [](int, int32_t x, int32_t y) {
      g_vx = x;
      g_vy = y;
      return 0;
    };
    s.describe = nullptr;
    s.broadcast = nullptr;
    s.matchClass = nullptr;
    s.avoidedRoadCount = nullptr;
    s.currentPageName = nullptr;
  }
  void TearDown() override {
    tmq_hmi_ResetRouteServices();
    tmq_hmi_ResetParams();
    module_.reset();
    engine_.reset();
  }
  // Two points that plan both ways (the extract has one-way roads ending at
  // its border), planned from the first to the second.
  bool PlannedPair(TmqPlanPoint* a, TmqPlanPoint* b) {
    for (size_t i = 0; i < data_->points.size(); ++i)
      for (size_t j = data_->points.size(); j-- > i + 1;) {
        *a = TmqPlanPoint{};
        *b = TmqPlanPoint{};
        a->x = data_->points[i].x, a->y = data_->points[i].y;
        b->x = data_->points[j].x, b->y = data_->points[j].y;
        if (tmq_hmi_PlanBetweenPoints(b, u"乙", a, u"甲") == 0 && tmq_hmi_PlanBetweenPoints(a, u"甲", b, u"乙") == 0)
          return true;
      }
    return false;
  }
  const ShaTin* data_ = nullptr;
  std::unique_ptr<engine_test::Engine> engine_;
  std::unique_ptr<rp_module_test::ModuleState> module_;
};

TEST_F(RouteOnShaTin, PlansBetweenRoadPointsAndKeepsTheReturnPoint) {
  TmqPlanPoint a{}, b{};
  ASSERT_TRUE(PlannedPair(&a, &b));
  EXPECT_GT(tmq_hc_rp_GetRouteStatus(), 0);
  EXPECT_EQ(tmq_hmi_GetRoutePlannedFlag(), 1);
  EXPECT_EQ(g_vx, a.x);
  EXPECT_EQ(tmq_hmi_GetTargetPoint().x, a.x);
  EXPECT_EQ(std::u16string(tmq_hmi_GetTargetPoint().name), u"甲");
  EXPECT_EQ(tmq_hmi_HasRouteEnds(), 1);

  // The return trip leads back to the start and makes the place left the
  // next return point.
  ASSERT_EQ(tmq_hmi_PlanReturnTrip(), 0);
  EXPECT_GT(tmq_hc_rp_GetRouteStatus(), 0);
  TmqPlanPoint d{};
  ASSERT_EQ(tmq_hc_rp_CopyDestination(&d), 0);
  EXPECT_EQ(d.x, a.x);
  EXPECT_EQ(d.y, a.y);
  EXPECT_EQ(tmq_hmi_GetTargetPoint().x, b.x);

  // A new destination a few metres from the vehicle: the route module's
  // point check refuses it, the plan is left without a route.
  g_vx = b.x;
  g_vy = b.y;
  TmqPlanPoint near = b;
  near.x += 10;
  const int r = tmq_hmi_PlanRoute(kHmiPlanNewDestination, 0, 1, &near, u"近");
  EXPECT_EQ(r, 79);
  EXPECT_EQ(tmq_hmi_GetRoutePlannedFlag(), 0);
  EXPECT_LE(tmq_hc_rp_GetRouteStatus(), 0);
}

}  // namespace
#endif
