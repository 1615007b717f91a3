// The route choice and overview pages over the real route-planning module:
// the four routes planned together on the compiled Sha Tin extract, their
// figures on the choice page, and the chosen kind followed by guidance once
// the overview starts it.
#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include <memory>

#include "core/core_block.h"
#include "hmi/shatin_network.h"
#include "route_pages_fixture.h"
#include "rp/module/params_file.h"
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#include "rp/module/route_kinds.h"
#include "rp_module_fixture.h"
#include "support/shared_data.h"

namespace routepages {
namespace {

using ShaTin = hmitest::ShaTinNetwork;
const ShaTin* sha_tin() { return hmitest::sha_tin_network("hmi_route_shatin"); }

constexpr int32_t kKinds[] = {1, 2, 16, 8};

class RouteChoiceOnShaTin : public RoutePagesTest {
 protected:
  void SetUp() override {
    // The base is set up first, so that its tear-down finds what it undoes.
    RoutePagesTest::SetUp();
    if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) GTEST_SKIP() << "no Sha Tin extract";
    data_ = sha_tin();
    ASSERT_NE(data_, nullptr);
    engine_ = std::make_unique<engine_test::Engine>(data_->dir, 48 << 20);
    module_ = std::make_unique<rp_module_test::ModuleState>();
    module_->state.paramsPath = engine_test::fresh_dir("hmi_route_pages") + "/" + kRpParamsFileName;
    module_->state.dataSetName = "SHATIN";
    // The route questions go to the planning module itself; the pages, the
    // map and the stores stay those of the test.
    TmqRoutePageServices& s = tmq_hmi_RoutePageServices();
    const TmqRoutePageServices world = s;
    tmq_hmi_JoinRoutePages();
    const TmqRoutePageServices real = s;
    s = world;
    s.routeFigures = real.routeFigures;
    s.routeFlagged = real.routeFlagged;
    s.selectRoute = real.selectRoute;
    s.showRouteKind = real.showRouteKind;
    s.planKind = real.planKind;
    s.shownKind = real.shownKind;
    s.segmentCount = real.segmentCount;
    s.copyStart = real.copyStart;
    s.copyDestination = real.copyDestination;
  }
  void TearDown() override {
    module_.reset();
    engine_.reset();
    RoutePagesTest::TearDown();
  }
  // Two road points with all four kinds planned between them. The places
  // driven to are not part of this test: the core has no user data meanwhile.
  bool PlanFourRoutes() {
    TmqCore* core = tmq_hc_GetCore();
    TmqHcState* state = core->state;
    core->state = nullptr;
    const bool planned = PlanBetweenRoadPoints();
    core->state = state;
    return planned;
  }
  bool PlanBetweenRoadPoints() {
    for (size_t i = 0; i < data_->points.size(); ++i)
      for (size_t j = data_->points.size(); j-- > i + 1;) {
        if (tmq_hc_rp_SetStart(&data_->points[i], u"甲") != 0 ||
            tmq_hc_rp_SetDestination(&data_->points[j], u"乙") != 0)
          continue;
        if (tmq_hc_rp_Plan(kPlanTypeFixedSet, 0) != 0) continue;
        bool all = true;
        for (int32_t k : kKinds) {
          int32_t m = 0, t = 0;
          all = all && tmq_hc_rp_GetHeldRouteDistTime(static_cast<uint32_t>(k), &m, &t) == 0 && m > 0;
        }
        if (all) return true;
      }
    return false;
  }
  const ShaTin* data_ = nullptr;
  std::unique_ptr<engine_test::Engine> engine_;
  std::unique_ptr<rp_module_test::ModuleState> module_;
};

TEST_F(RouteChoiceOnShaTin, ShowsThePlannedRoutesAndGuidanceFollowsTheChosenOne) {
  ASSERT_TRUE(PlanFourRoutes());
  Setting(route_set::kRoutePreference) = 1;
  tmq_hmi_RoutePagesState().routeChoiceLayout = 1;
  ASSERT_NE(OpenEntry(TMQ_B03_PAGE_ENTRY), nullptr);
  const char* const lengths[] = {"lblDistance1", "lblDistance2", "lblDistance3", "lblDistance4"};
  const char* const times[] = {"lblTime1", "lblTime2", "lblTime3", "lblTime4"};
  for (int i = 0; i < 4; ++i) {
    int32_t metres = 0, seconds = 0;
    ASSERT_EQ(tmq_hc_rp_GetHeldRouteDistTime(static_cast<uint32_t>(kKinds[i]), &metres, &seconds), 0);
    EXPECT_EQ(Text(lengths[i]), tmq_hmi_B03_FormatLength(metres)) << kKinds[i];
    EXPECT_EQ(Text(times[i]), tmq_hmi_B03_FormatTime(seconds)) << kKinds[i];
  }
  EXPECT_EQ(tmq_hc_rp_GetRouteStatus(), 0) << "no route is guidance's while the four are shown";

  // The shortest: the map shows it, then the overview starts guidance on it.
  tmq_hmi_B03_OnCommand(Named("btnShortest1"));
  EXPECT_EQ(tmq_hc_rp_GetShownRouteKey() & 0xFF, 8u);
  ASSERT_EQ(g_world.opened, std::vector<std::string>{"B04"});
  ASSERT_NE(OpenEntry(TMQ_B04_PAGE_ENTRY), nullptr);
  EXPECT_EQ(Text("lblStarted"), u"甲");
  EXPECT_EQ(Text("lblDestName"), u"乙");
  int32_t metres = 0, seconds = 0;
  ASSERT_EQ(tmq_hc_rp_GetHeldRouteDistTime(8, &metres, &seconds), 0);
  EXPECT_EQ(Text("lblDistance"), tmq_hmi_B03_FormatLength(metres));
  tmq_hmi_B04_OnCommand(Named("btnNavigate"));
  EXPECT_EQ(g_world.homes, 1);
  EXPECT_GT(tmq_hc_rp_GetRouteStatus(), 0);
  EXPECT_EQ(tmq_hc_rp_GetRouteKey() & 0xFF, 8u);
}

}  // namespace
}  // namespace routepages
#endif
