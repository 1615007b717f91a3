// Routes of the real planner over compiled Sha Tin and Monaco read back
// through route display: the shape joins up, starts and ends at the request,
// its distances add up, and the vehicle and points are placed on it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "mapc/osm_reader.h"
#include "planned_route.h"
#include "road_data_util.h"
#include "support/shared_data.h"
#include "tile/route/route_window.h"
#include "util/geodesy.h"

namespace fs = std::filesystem;

namespace {

double Metres(TmqMapPoint p, TmqMapPoint q) { return tmq_geo_MapDistance(p.x, p.y, q.x, q.y); }

// Pairs of road points of the model between 1.2 and 2.5 km apart.
std::vector<std::pair<TmqMapPoint, TmqMapPoint>> PickEnds(const mapc::MapModel& model) {
  std::vector<std::pair<TmqMapPoint, TmqMapPoint>> pairs;
  const auto& roads = model.roads;
  for (size_t i = 0; i < roads.size() && pairs.size() < 30; i += 7) {
    if (roads[i].points.empty()) continue;
    const TmqMapPoint a{roads[i].points[0].x, roads[i].points[0].y};
    for (size_t k = roads.size() / 2; k < roads.size(); k += 5) {
      if (roads[k].points.empty()) continue;
      const TmqMapPoint b{roads[k].points.back().x, roads[k].points.back().y};
      const double d = Metres(a, b);
      if (d > 1200 && d < 2500) {
        pairs.emplace_back(a, b);
        break;
      }
    }
  }
  return pairs;
}

void CheckRoute(const mapc::MapModel& model, const std::string& tag) {
  const std::string dir = road_data::compile_network(model, tag);
  engine_test::Engine engine(dir, 48 << 20);
  // The first pair the planner joins at the given points (some road points
  // lie on closed-off or separate pieces of the network; a plan whose ends the
  // planner moved onto the main car network does not start at them).
  TmqMapPoint from{}, to{};
  route_test::PlannedRoute route;
  bool planned_one = false;
  for (const auto& [a, b] : PickEnds(model)) {
    if (route.Plan(a, {b}) != 0 || route.planner.carReachUsed) continue;
    from = a, to = b;
    planned_one = true;
    break;
  }
  ASSERT_TRUE(planned_one) << tag;
  const int32_t n = route.ShapeLinks();
  ASSERT_GT(n, 3) << tag;

  std::vector<std::vector<TmqMapPoint>> shapes;
  std::vector<TmqMapPoint> whole;
  double measured = 0;
  for (int32_t s = 0; s < n; ++s) {
    shapes.push_back(route.Read(s));
    const std::vector<TmqMapPoint>& p = shapes.back();
    if (p.empty()) continue;
    if (!whole.empty()) {
      EXPECT_LE(std::abs(whole.back().x - p.front().x), 1) << tag << " shape link " << s;
      EXPECT_LE(std::abs(whole.back().y - p.front().y), 1) << tag << " shape link " << s;
    }
    for (size_t i = 1; i < p.size(); ++i) measured += Metres(p[i - 1], p[i]);
    whole.insert(whole.end(), p.begin(), p.end());
  }
  ASSERT_GE(whole.size(), 2u);
  // The requested ends lie on roads, so the route starts and ends at them.
  EXPECT_LT(Metres(whole.front(), from), 5.0) << tag;
  EXPECT_LT(Metres(whole.back(), to), 5.0) << tag;

  // Cumulative distance of the last shape link: the measured shape, and the
  // planner's own link lengths less the cut parts, within a few per cent.
  TmqRouteShapeReader rd;
  ASSERT_EQ(tmq_tile_BindShapeReader(&route.display, &rd, 0, route.area.data(), false), 0);
  const int32_t total = tmq_tile_CalcRouteDistance(&rd, tmq_tile_GetRouteCutRecords(route.area.data()),
                                                   tmq_tile_GetRouteDistanceCache(route.area.data()), n - 1);
  EXPECT_NEAR(total, measured, 0.03 * measured + n) << tag;
  int64_t planned = 0;
  for (int32_t len : route.lengths) planned += len;
  const TmqRouteCutRecord& cut = tmq_tile_GetRouteCutRecords(route.area.data())[0];
  planned -= cut.startMetres + cut.endMetres;
  EXPECT_NEAR(static_cast<double>(planned), measured, 0.05 * measured + 10) << tag;

  // The vehicle on a shape link half-way along is placed there; a point on
  // that link projects onto it.
  int32_t middle = n / 2;
  while (middle < n && shapes[static_cast<size_t>(middle)].size() < 2) ++middle;
  ASSERT_LT(middle, n);
  const std::vector<TmqMapPoint>& mp = shapes[static_cast<size_t>(middle)];
  const TmqMapPoint on{mp[0].x / 2 + mp[1].x / 2, mp[0].y / 2 + mp[1].y / 2};
  route.display.drawingMode = 2u << 4;
  route.PutVehicleOn(middle, on);
  int32_t s = -1, r = -1;
  int16_t seg = -1, in = -1;
  tmq_tile_LocateVehicleOnRoute(&route.display, &route.holder, &s, &r, &seg, &in);
  // A link may be travelled twice (a U-turn): the first shape link of it from the leg's start.
  EXPECT_EQ(route.Record(s).word1 & 0xFFFF, route.Record(middle).word1 & 0xFFFF) << tag;
  EXPECT_EQ(route.Record(s).linkRef, route.Record(middle).linkRef) << tag;
  EXPECT_EQ(seg, 0);
  TmqRoutePosition pos;
  ASSERT_EQ(tmq_tile_ProjectPointOnRoute(&route.display, &on, 10, 0, &pos, route.area.data()), 0) << tag;
  EXPECT_LE(pos.distance, 1) << tag;
  fs::remove_all(dir);
}

TEST(CompiledRegionRoute, ShaTin) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  CheckRoute(model, "route_display_shatin");
}

TEST(CompiledRegionRoute, Monaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  CheckRoute(model, "route_display_monaco");
}

// The route window's road-number service on routes along Sha Tin's numbered
// roads (Sha Tin Road is route 1, Tai Po Road route 9): each such route has
// links that answer its road's number, and every number answered is one the
// data's roads carry.
TEST(CompiledRegionRoute, ShaTinRouteLinksAnswerTheirRoadNumbers) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  std::set<std::u16string> numbers;
  for (const mapc::Road& road : model.roads)
    if (!road.route_no.empty()) numbers.insert(road.route_no);
  ASSERT_GE(numbers.size(), 2u);
  const std::string dir = road_data::compile_network(model, "route_numbers_shatin");
  engine_test::Engine engine(dir, 48 << 20);
  TmqTileLayerDrawOps ops{};
  tmq_tile_DalLayerDrawOps(&ops);
  using NumberFn = int (*)(int32_t cell, int32_t link, char16_t* buffer, int32_t* bytes);
  const auto number = reinterpret_cast<NumberFn>(ops.slots[kLayerOpRoadNumber]);
  ASSERT_NE(number, nullptr);
  int routes = 0;
  std::set<std::u16string> found;
  for (const mapc::Road& road : model.roads) {
    if (road.route_no.empty() || road.points.size() < 2) continue;
    const TmqMapPoint a{road.points.front().x, road.points.front().y}, b{road.points.back().x, road.points.back().y};
    route_test::PlannedRoute route;
    if (Metres(a, b) < 300 || route.Plan(a, {b}) != 0) continue;
    ++routes;
    bool own = false;
    for (int32_t s = 0; s < route.ShapeLinks(); ++s) {
      const TmqShapeRecord& r = route.Record(s);
      char16_t text[20];
      int32_t bytes = sizeof text;
      const int32_t cell = static_cast<int32_t>(r.linkRef), link = static_cast<int32_t>(r.word1 & 0xFFFF);
      if (number(cell, link, text, &bytes) != 0) continue;
      const std::u16string answered(text, static_cast<size_t>(bytes / 2));
      EXPECT_EQ(numbers.count(answered), 1u) << "cell " << cell << " link " << link;
      own = own || answered == road.route_no;
      found.insert(answered);
    }
    EXPECT_TRUE(own) << "the route along road " << road.source_id;
  }
  EXPECT_GE(routes, 5);
  EXPECT_GE(found.size(), 2u);
  fs::remove_all(dir);
}

}  // namespace
