// The fixture of the GL route tests on a drawn map: a route of the real
// planner from a over b to c along one straight road, a GL rig of the test's
// API (parameter) with a route scene and the route style, and a camera looking
// down on the route with a to c across 300 pixels.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "planned_route.h"
#include "road_data_util.h"
#include "route_gl_rig.h"
#include "support/drawn_map.h"

namespace route_gl_rig {

class DrawnRouteGl : public ::testing::TestWithParam<int> {
 protected:
  // Call from SetUp, then return when the test was skipped or failed.
  void StartOn(int16_t width, int16_t height) {
    d = std::make_unique<road_data::DrawnEngine>(drawn::DrawnMap(R"(
        a------------b------------c
    )"));
    ASSERT_TRUE(d->engine);
    ASSERT_EQ(route.Plan(at('a'), {at('c')}), 0);
    gl_rig::Options o;
    o.api = GetParam();
    o.width = width, o.height = height;
    if (rig.Start(o) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
    ASSERT_EQ(rig.started, 0);
    scene = std::make_unique<Scene>(&rig.engine);
    BuildStyle(&style);
    rig.renderer->style = &style;
    camera.LookAt(rig, &layers, &view, at('a'), at('c'), 300);
  }
  bool Started() const { return !IsSkipped() && !HasFailure(); }
  TmqMapPoint at(char node) const {
    const mapc::MapPoint p = d->set.at(node);
    return {p.x, p.y};
  }
  static TmqMapPoint mid(TmqMapPoint p, TmqMapPoint q) { return {p.x / 2 + q.x / 2, p.y / 2 + q.y / 2}; }

  std::unique_ptr<road_data::DrawnEngine> d;
  route_test::PlannedRoute route;
  gl_rig::Rig rig;
  std::unique_ptr<Scene> scene;
  TmqStyleTables style;
  TmqGlRouteLayers layers;
  TmqTileView view;
  Camera camera;
};

}  // namespace route_gl_rig
