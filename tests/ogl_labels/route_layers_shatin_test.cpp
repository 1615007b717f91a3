// A route of the real planner over compiled Sha Tin drawn by the GL route
// layers, as a point list and, in 3-D, as link ranges whose real link shapes
// are fetched again: the route's pixels lie where its shape runs, and in 3-D
// from the vehicle on only.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "mapc/osm_reader.h"
#include "planned_route.h"
#include "road_data_util.h"
#include "route_gl_rig.h"
#include "support/shared_data.h"
#include "tile/ogl/core/gl_state.h"
#include "util/geodesy.h"

namespace {

using namespace route_gl_rig;

// The planned route from the first road start that reaches a road end 1.2 to 2.5 km away.
bool PlanAcross(const mapc::MapModel& model, route_test::PlannedRoute* route) {
  const auto& roads = model.roads;
  auto point = [](const mapc::MapPoint& p) { return TmqMapPoint{p.x, p.y}; };
  for (size_t i = 0; i < roads.size(); i += 11) {
    if (roads[i].points.empty()) continue;
    const TmqMapPoint from = point(roads[i].points.front());
    for (size_t k = roads.size() / 3; k < roads.size(); k += 13) {
      if (roads[k].points.empty()) continue;
      const TmqMapPoint to = point(roads[k].points.back());
      const double d = tmq_geo_MapDistance(from.x, from.y, to.x, to.y);
      if (d < 1200 || d > 2500) continue;
      if (route->Plan(from, {to}) == 0 && !route->planner.carReachUsed && route->ShapeLinks() > 10) return true;
      break;
    }
  }
  return false;
}

// The middle of each piece of the route's shape longer than 4 pixels, with its shape link.
struct Sample {
  TmqMapPoint at;
  int32_t shapeLink;
};

TEST(GlRouteLayersShaTin, RouteIsDrawnAlongItsShapeAsPointsAndAsLinkRanges) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  const std::string dir = road_data::compile_network(model, "gl_route_shatin");
  engine_test::Engine engine(dir, 48 << 20);
  route_test::PlannedRoute route;
  ASSERT_TRUE(PlanAcross(model, &route));
  std::vector<std::vector<TmqMapPoint>> shapes;
  TmqMapPoint lo{INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN};
  for (int32_t s = 0; s < route.ShapeLinks(); ++s) {
    shapes.push_back(route.Read(s));
    for (const TmqMapPoint& p : shapes.back()) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
  }
  for (int api : {gl_rig::kEs1, gl_rig::kEs2}) {
    SCOPED_TRACE(api == gl_rig::kEs1 ? "ES 1.x" : "ES 2.0");
    gl_rig::Rig rig;
    gl_rig::Options o;
    o.api = api;
    o.width = 640, o.height = 480;
    if (rig.Start(o) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
    ASSERT_EQ(rig.started, 0);
    Scene scene(&rig.engine);
    TmqStyleTables style;
    BuildStyle(&style);
    rig.renderer->style = &style;
    TmqGlRouteLayers layers;
    TmqTileView view;
    Camera camera;
    camera.LookAt(rig, &layers, &view, lo, hi, 560);
    std::vector<Sample> samples;
    for (int32_t s = 0; s < static_cast<int32_t>(shapes.size()); ++s)
      for (size_t i = 1; i < shapes[s].size(); ++i) {
        const TmqMapPoint p = shapes[s][i - 1], q = shapes[s][i];
        double px = 0, py = 0, qx = 0, qy = 0;
        ToMercator(p, &px, &py);
        ToMercator(q, &qx, &qy);
        if (std::hypot(qx - px, qy - py) > 4 * camera.metres)
          samples.push_back({{p.x / 2 + q.x / 2, p.y / 2 + q.y / 2}, s});
      }
    ASSERT_GT(samples.size(), 20u);
    // The share of samples (of shape links in [first, last]) showing the route's blue.
    auto blueShare = [&](int32_t first, int32_t last) {
      int n = 0, blue = 0;
      for (const Sample& k : samples) {
        if (k.shapeLink < first || k.shapeLink > last) continue;
        const auto px = camera.PixelAt(rig, k.at);
        ++n;
        if (px[2] > 200 && px[0] < 60 && px[1] < 60) ++blue;
      }
      return n > 0 ? static_cast<double>(blue) / n : -1.0;
    };
    const int32_t last = route.ShapeLinks() - 1;
    auto draw = [&] {
      rig.ClearTo(0, 0, 0, 1);
      return tmq_tile_DrawRouteByHooks(&layers, &route.display, &view, 1, kGlRouteStyle, 0, nullptr, 0);
    };
    ASSERT_EQ(draw(), 0);
    EXPECT_GT(blueShare(0, last), 0.97);
    // In 3-D: the same route, link by link.
    rig.S()->placement.word = kGlPlacementOn | 1;
    ASSERT_EQ(draw(), 0);
    EXPECT_GT(blueShare(0, last), 0.97);
    EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
    // From the vehicle half-way on: the links behind it are left out.
    const int32_t middle = last / 2;
    ASSERT_GE(shapes[middle].size(), 2u);
    route.PutVehicleOn(
        middle, {shapes[middle][0].x / 2 + shapes[middle][1].x / 2, shapes[middle][0].y / 2 + shapes[middle][1].y / 2});
    route.display.drawingMode = 1u << 4;
    layers.displayFlags = 1u << 4;
    ASSERT_EQ(draw(), 0);
    EXPECT_GT(blueShare(middle + 1, last), 0.97);
    EXPECT_LT(blueShare(0, middle - 2), 0.2);
    route.display.drawingMode = 0;
    route.display.vehicle = TmqRouteVehicle{};
    tmq_tile_ReleaseRouteLayers(&layers);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
