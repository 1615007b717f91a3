// Routes of the real planner on drawn maps read back through route display:
// the shape links in travel order cut at the legs' ends, the vehicle's place on
// the route, points projected onto it and distances along it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dal/road_network/route_link_services.h"
#include "planned_route.h"
#include "road_data_util.h"
#include "support/drawn_map.h"
#include "util/geodesy.h"

namespace {

using road_data::DrawnEngine;

class DrawnRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    d = std::make_unique<DrawnEngine>(drawn::DrawnMap(R"(
        a--------b--------c
                 |        |
                 d--------e
    )"));
    ASSERT_TRUE(d->engine);
  }
  TmqMapPoint at(char node) const {
    const mapc::MapPoint p = d->set.at(node);
    return {p.x, p.y};
  }
  static TmqMapPoint mid(TmqMapPoint p, TmqMapPoint q) { return {p.x / 2 + q.x / 2, p.y / 2 + q.y / 2}; }
  static double metres(TmqMapPoint p, TmqMapPoint q) { return tmq_geo_MapDistance(p.x, p.y, q.x, q.y); }
  static double along(const std::vector<TmqMapPoint>& p) {
    double sum = 0;
    for (size_t i = 1; i < p.size(); ++i) sum += metres(p[i - 1], p[i]);
    return sum;
  }
  std::unique_ptr<DrawnEngine> d;
  route_test::PlannedRoute route;
};

// The route from the middle of a-b through c to the middle of d-e: the shape
// links join end to end, start and end at the requested points, and every
// inner point is a point of the planned link's own shape.
TEST_F(DrawnRoute, ShapeReadBackFollowsThePlannedLinks) {
  const TmqMapPoint start = mid(at('a'), at('b')), end = mid(at('d'), at('e'));
  ASSERT_EQ(route.Plan(start, {at('c'), end}), 0);
  ASSERT_EQ(route.store.head.segmentCount, 2);
  ASSERT_GT(route.ShapeLinks(), 2);
  std::vector<TmqMapPoint> whole;
  for (int32_t s = 0; s < route.ShapeLinks(); ++s) {
    const std::vector<TmqMapPoint> p = route.Read(s);
    if (p.empty()) continue;
    // Shape links join exactly; across a waypoint the two legs' cut points
    // are the waypoint projected onto each (a map unit apart at most).
    if (!whole.empty()) {
      EXPECT_LE(std::abs(whole.back().x - p.front().x), 1) << "shape link " << s;
      EXPECT_LE(std::abs(whole.back().y - p.front().y), 1) << "shape link " << s;
    }
    // The link's own points in travel order hold every point but the cut ends.
    const TmqShapeRecord& r = route.Record(s);
    std::vector<TmqMapPoint> own(256);
    int32_t n = static_cast<int32_t>(own.size());
    ASSERT_EQ(tmq_dal_get_link_shape(static_cast<int32_t>(r.word1 & 0xFFFF), static_cast<int32_t>(r.linkRef), 6,
                                     own.data(), &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    own.resize(static_cast<size_t>(n));
    if (r.word1 & kShapeDirectionBits) std::reverse(own.begin(), own.end());
    for (size_t i = 1; i + 1 < p.size(); ++i)
      EXPECT_NE(std::find_if(own.begin(), own.end(), [&](TmqMapPoint q) { return q.x == p[i].x && q.y == p[i].y; }),
                own.end());
    whole.insert(whole.end(), p.begin() + (whole.empty() ? 0 : 1), p.end());
  }
  ASSERT_GE(whole.size(), 2u);
  EXPECT_LT(metres(whole.front(), start), 2.0);
  EXPECT_LT(metres(whole.back(), end), 2.0);
  // Half of a-b, b-c, c-e and half of e-d.
  const double drawn =
      metres(start, at('b')) + metres(at('b'), at('c')) + metres(at('c'), at('e')) + metres(at('e'), end);
  EXPECT_NEAR(along(whole), drawn, drawn * 0.01);

  // Both legs recorded their cuts: the first leg starts and the second ends inside a link.
  const TmqRouteCutRecord* cuts = tmq_tile_GetRouteCutRecords(route.area.data());
  EXPECT_NE(cuts[0].flags & kCutStartValid, 0u);
  EXPECT_NE(cuts[1].flags & kCutEndValid, 0u);
  EXPECT_EQ(cuts[0].startX, whole.front().x);
  EXPECT_EQ(cuts[1].endX, whole.back().x);
  EXPECT_GT(cuts[0].startMetres, 0);
  EXPECT_GT(cuts[1].endMetres, 0);
}

// Cumulative distances grow shape link by shape link by the link's measured
// length, end at the route's length, and find the shape link at a distance.
TEST_F(DrawnRoute, DistancesAlongTheRoute) {
  const TmqMapPoint start = mid(at('a'), at('b')), end = mid(at('d'), at('e'));
  ASSERT_EQ(route.Plan(start, {end}), 0);
  std::vector<double> measured;
  for (int32_t s = 0; s < route.ShapeLinks(); ++s) measured.push_back(along(route.Read(s)));
  TmqRouteShapeReader rd;
  ASSERT_EQ(tmq_tile_BindShapeReader(&route.display, &rd, 0, route.area.data(), false), 0);
  TmqRouteCutRecord* cuts = tmq_tile_GetRouteCutRecords(route.area.data());
  TmqRouteDistanceCache* window = tmq_tile_GetRouteDistanceCache(route.area.data());
  double sum = 0;
  int32_t previous = 0;
  for (int32_t s = 0; s < route.ShapeLinks(); ++s) {
    sum += measured[static_cast<size_t>(s)];
    const int32_t at_s = tmq_tile_CalcRouteDistance(&rd, cuts, window, s);
    EXPECT_GE(at_s, previous) << s;
    EXPECT_NEAR(at_s, sum, 2.0 + s) << s;
    previous = at_s;
  }
  EXPECT_EQ(window->words[kRouteDistanceFirst], 0);
  EXPECT_EQ(window->words[kRouteDistanceLast], kRouteDistanceSpan - 1);

  int32_t half = previous / 2, link = -7, length = -7;
  EXPECT_EQ(tmq_tile_FindShapeLinkAtDistance(&route.display, &half, &link, &length, route.area.data()), 0);
  ASSERT_GE(link, 0);
  EXPECT_GE(half, previous / 2);
  EXPECT_LT(half - length, previous / 2);
  // Beyond the route's end the index stays -1 and the distance is untouched.
  int32_t beyond = previous + 100;
  EXPECT_EQ(tmq_tile_FindShapeLinkAtDistance(&route.display, &beyond, &link, &length, route.area.data()), 0);
  EXPECT_EQ(link, -1);
  EXPECT_EQ(beyond, previous + 100);
}

// The window of cached distances slides with the asked shape link and is
// cleared when it moves down by its whole span.
TEST_F(DrawnRoute, DistanceWindowSlides) {
  ASSERT_EQ(route.Plan(at('a'), {at('e')}), 0);
  TmqRouteShapeReader rd;
  ASSERT_EQ(tmq_tile_BindShapeReader(&route.display, &rd, 0, route.area.data(), false), 0);
  TmqRouteDistanceCache* window = tmq_tile_GetRouteDistanceCache(route.area.data());
  int32_t* w = window->words;
  w[kRouteDistanceFirst] = 3000;
  w[kRouteDistanceLast] = 3000 + kRouteDistanceSpan - 1;
  for (int32_t i = 0; i < kRouteDistanceSpan; ++i) w[i] = 77;
  const int32_t d0 = tmq_tile_CalcRouteDistance(&rd, tmq_tile_GetRouteCutRecords(route.area.data()), window, 0);
  EXPECT_GT(d0, 0);
  EXPECT_EQ(w[kRouteDistanceFirst], 0);
  for (int32_t i = 1; i < kRouteDistanceSpan; ++i) ASSERT_EQ(w[i], -1) << i;
}

// The vehicle matched to a link of the route is placed on that shape link,
// its route link and leg; exactly at the route's start it is at 0.
TEST_F(DrawnRoute, VehicleOnTheRoute) {
  ASSERT_EQ(route.Plan(mid(at('a'), at('b')), {at('c'), mid(at('d'), at('e'))}), 0);
  const int32_t last = route.ShapeLinks() - 1;
  route.display.drawingMode = 2u << 4;
  route.PutVehicleOn(last, at('e'));
  int32_t s = -1, r = -1;
  int16_t seg = -1, in = -1;
  EXPECT_EQ(tmq_tile_LocateVehicleOnRoute(&route.display, &route.holder, &s, &r, &seg, &in), 0);
  EXPECT_EQ(s, last);
  EXPECT_EQ(r, route.header->linkEntries - 1);
  EXPECT_EQ(seg, 1);
  EXPECT_EQ(in, route.legs[1].LinkCount() - 1);
  EXPECT_EQ(route.display.vehicleShapeLink, last);

  // Back on the first link: found by the wrap-around from shape link 0.
  route.PutVehicleOn(0, mid(at('a'), at('b')));
  route.display.vehicle.x += 1;
  EXPECT_EQ(tmq_tile_LocateVehicleOnRoute(&route.display, &route.holder, &s, &r, &seg, &in), 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(route.display.vehicleShapeLink, 0);

  // Travelling the link the other way is not on the route.
  route.display.vehicle.state ^= kVehicleDirectionBit;
  route.display.vehicleShapeLink = last;
  EXPECT_EQ(tmq_tile_LocateVehicleOnRoute(&route.display, &route.holder, &s, &r, &seg, &in), 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(route.display.vehicleShapeLink, 0);

  // Exactly at the requested start.
  route.display.vehicle = TmqRouteVehicle{route.legs[0].startX, route.legs[0].startY, 0, 0, 0};
  route.display.vehicleShapeLink = 3;
  EXPECT_EQ(tmq_tile_LocateVehicleOnRoute(&route.display, &route.holder, &s, &r, &seg, &in), 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(route.display.vehicleShapeLink, 0);

  // Passed-route mode 0 with no shape-link output: nothing is searched.
  route.display.drawingMode = 0;
  route.PutVehicleOn(last, at('e'));
  r = 9;
  EXPECT_EQ(tmq_tile_LocateVehicleOnRoute(&route.display, &route.holder, nullptr, &r, &seg, &in), 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(seg, 0);

  // Off the route in mode 2 after a completed first leg: the start of the second leg.
  route.display.drawingMode = 2u << 4;
  route.legs[0].linkWord |= 1u << 16;
  route.display.vehicle.state = 0;
  EXPECT_EQ(tmq_tile_LocateVehicleOnRoute(&route.display, &route.holder, &s, &r, &seg, &in), 0);
  EXPECT_EQ(seg, 1);
  EXPECT_EQ(in, 0);
  EXPECT_EQ(r, route.legs[0].LinkCount());
  EXPECT_EQ(s, tmq_hc_ShapeLinks(route.header)[r].firstRecord);
}

// Points projected onto the route: a drawn node on it, a point far away, and
// the route's start.
TEST_F(DrawnRoute, PointsProjectedOntoTheRoute) {
  const TmqMapPoint start = mid(at('a'), at('b'));
  ASSERT_EQ(route.Plan(start, {at('c'), mid(at('d'), at('e'))}), 0);
  TmqRoutePosition pos;
  const TmqMapPoint c = at('c');
  ASSERT_EQ(tmq_tile_ProjectPointOnRoute(&route.display, &c, 20, 0, &pos, route.area.data()), 0);
  EXPECT_EQ(pos.flags & kRoutePositionStateMask, kRoutePositionFound);
  // c ends the first leg and starts the second (within the geometry's rounding).
  EXPECT_LE(pos.distance, 1);
  EXPECT_LE(std::abs(pos.x - c.x), 5);
  EXPECT_LE(std::abs(pos.y - c.y), 5);
  EXPECT_TRUE(pos.segment == 0 || pos.segment == 1) << pos.segment;

  const TmqMapPoint far{c.x + 200000, c.y + 200000};
  EXPECT_EQ(tmq_tile_ProjectPointOnRoute(&route.display, &far, 50, 0, &pos, route.area.data()), 1);
  EXPECT_EQ(pos.distance, -1);
  EXPECT_EQ(pos.flags & kRoutePositionStateMask, 0u);

  ASSERT_EQ(tmq_tile_ProjectPointOnRoute(&route.display, nullptr, -1, 0, &pos, route.area.data()), 0);
  EXPECT_EQ(pos.shapeLink, 0);
  EXPECT_LE(pos.distance, 10);
  EXPECT_EQ(pos.routeLink, 0);

  // Without a work area the call takes its own point buffer.
  ASSERT_EQ(tmq_tile_ProjectPointOnRoute(&route.display, &c, 20, 0, &pos, nullptr), 0);
  EXPECT_LE(pos.distance, 1);

  // No route present.
  route.holder.state = 0;
  EXPECT_EQ(tmq_tile_ProjectPointOnRoute(&route.display, &c, 20, 0, &pos, route.area.data()), -1);
  EXPECT_EQ(tmq_tile_ProjectPointOnRoute(&route.display, &c, 20, 0, nullptr, route.area.data()), -10);
}

// The vehicle on the route placed by the position search without a point.
TEST_F(DrawnRoute, VehiclePositionWithoutAPoint) {
  ASSERT_EQ(route.Plan(mid(at('a'), at('b')), {at('e')}), 0);
  const int32_t last = route.ShapeLinks() - 1;
  const std::vector<TmqMapPoint> p = route.Read(last);
  ASSERT_GE(p.size(), 2u);
  route.PutVehicleOn(last, mid(p[0], p[1]));
  TmqRouteShapeReader rd;
  ASSERT_EQ(tmq_tile_BindShapeReader(&route.display, &rd, 0, route.area.data(), false), 0);
  TmqRoutePosition pos{};
  ASSERT_EQ(tmq_tile_FindRoutePosition(&route.display, &rd, nullptr, 20, 0, &pos,
                                       tmq_tile_GetRouteCutRecords(route.area.data())),
            0);
  EXPECT_EQ(pos.shapeLink, last);
  EXPECT_EQ(pos.flags & kRoutePositionStateMask, kRoutePositionFound);
  EXPECT_LE(pos.distance, 1);
}

}  // namespace
