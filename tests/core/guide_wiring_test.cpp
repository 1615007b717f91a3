// Engine creation starts guidance: its parameters carry the route options it
// begins with, and the location update's route-following hook runs the
// guidance update; destruction takes the hook out again.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "guide/guide_module.h"
#include "guide/guide_params.h"
#include "loc/module/loc_module.h"
#include "loc/module/update_hooks.h"

using namespace coretest;

namespace {

// A place in the default data set's town.
constexpr int32_t kX = 407700000;
constexpr int32_t kY = 83100000 + 9702 / 2;

intptr_t param(int32_t id) {
  intptr_t v = -1;
  EXPECT_EQ(tmq_gd_GetParam(tmq_gd_ModuleEngine(), id, &v), 0) << id;
  return v;
}

}  // namespace

TEST_F(CoreTest, CreatedEngineStartsGuidanceWithTheRouteOptions) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  TmqGuideEngine* g = tmq_gd_ModuleEngine();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->work, tmq_gd_GetEngine()->work);
  // Guidance's own defaults, then the route options and route planning's
  // start-up.
  EXPECT_EQ(param(108), 0);
  EXPECT_EQ(param(104), 0);
  EXPECT_EQ(param(3), 1);
  EXPECT_EQ(param(428), 1);
  EXPECT_EQ(param(105), 1);
  EXPECT_EQ(param(1), 2);
  EXPECT_EQ(param(201), 0);
  EXPECT_EQ(param(4), 6000);
  EXPECT_NE(tmq_hc_loc_GetUpdateHooks().follow_route, nullptr);
  ASSERT_EQ(tmq_hc_Destroy(ctx_), 0);
  EXPECT_EQ(tmq_hc_loc_GetUpdateHooks().follow_route, nullptr);
  EXPECT_EQ(tmq_gd_ModuleEngine(), nullptr);
}

TEST_F(CoreTest, RouteFollowingHookRunsTheGuidanceUpdate) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  TmqHcLocState* L = tmq_hc_loc_GetState();
  ASSERT_NE(L, nullptr);
  TmqGuideWork* w = tmq_gd_ModuleEngine()->work;
  const TmqLocUpdateHooks& h = tmq_hc_loc_GetUpdateHooks();
  ASSERT_NE(h.follow_route, nullptr);
  // A fix beside a road with no route: guidance keeps its position.
  TmqLocOutput& o = L->matched.output;
  o.x = kX, o.y = kY;
  o.linkId = 5;
  o.status = 2u << kOutKindShift;
  EXPECT_EQ(h.follow_route(h.ctx, 1, 1), 0);
  EXPECT_EQ(w->lastFixX, kX);
  EXPECT_EQ(w->lastFixY, kY);
  // On a road without a route guidance has nothing to follow, but it holds
  // the look-ahead to its floor.
  tmq_gd_SetParam(tmq_gd_ModuleEngine(), 4, 1000);
  o.x += 100;
  o.status = 1u << kOutKindShift;
  EXPECT_EQ(h.follow_route(h.ctx, 1, 1), 0);
  EXPECT_EQ(param(4), 3000);
  EXPECT_EQ(tmq_gd_FollowRoute(), -1);
}
