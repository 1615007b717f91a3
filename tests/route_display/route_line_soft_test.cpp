// The route line of software windows drawn from the route's links without the
// shape buffer: a route of the real planner on a drawn map, cut at its leg's
// requested ends, started at the vehicle in the vehicle-centred mode, and
// nothing drawn off the route; and the line builder's joins and limits.
#include "tile/route/route_line_soft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine_test_util.h"
#include "mapc/osm_reader.h"
#include "planned_route.h"
#include "road_data_util.h"
#include "support/drawn_map.h"
#include "support/shared_data.h"
#include "tile/map_rig.h"
#include "tile/route/route_run_buffer.h"
#include "tile/route/route_walker.h"
#include "tile/style/style_tables.h"
#include "tile/view/view.h"
#include "util/geodesy.h"
#include "window_pixels.h"

namespace {

using road_data::DrawnEngine;

constexpr int kWidth = 400, kHeight = 300;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kGreen = 3, kBlue = 5;
constexpr int32_t kRouteStyle = 10001, kPassedStyle = 10050;

int ClearWhite(TmqHcMapState* s, int window, const int32_t*) {
  return tmq_tile_ClearWindow(s->renderer, kWhite, window);
}

// The route in blue, the passed route in green, 5 px.
void BuildStyle(TmqStyleTables* t) {
  t->newFormat = true;
  t->dayColours[kBlue] = 0xFF0000FFu;
  t->dayColours[kGreen] = 0xFF00FF00u;
  t->lineStyles[1] = {kBlue, 5, -1, 0};
  t->lineStyles[2] = {kGreen, 5, -1, 0};
  t->rules[0] = {1, 0, 0, -1, 0, 0};
  t->rules[1] = {kRouteStyle, 0, 1, -1, 0, 0};
  t->rules[2] = {kPassedStyle, 0, 2, -1, 0, 0};
  t->ruleCount = 3;
}

bool IsGreen(uint32_t v) {
  const uint32_t lo = v & 0xFF, mid = (v >> 8) & 0xFF, hi = (v >> 16) & 0xFF;
  return mid > 200 && lo < 60 && hi < 60;
}

bool IsWhite(uint32_t v) { return (v & 0xFFFFFF) == 0xFFFFFF; }

TmqMapPoint Mid(TmqMapPoint p, TmqMapPoint q) { return {p.x / 2 + q.x / 2, p.y / 2 + q.y / 2}; }

class RouteLineSoft : public ::testing::Test {
 protected:
  void SetUp() override {
    d = std::make_unique<DrawnEngine>(drawn::DrawnMap(R"(
        a------------b------------c------------d
                     |
                     e
    )"));
    ASSERT_TRUE(d->engine);
    // The leg starts half-way a-b and ends half-way c-d.
    start = Mid(at('a'), at('b'));
    end = Mid(at('c'), at('d'));
    ASSERT_EQ(route.Plan(start, {end}), 0);
    style = std::make_unique<TmqStyleTables>();
    BuildStyle(style.get());
    rig.Create(kWidth, kHeight);
    rig.renderer->style = style.get();
    tmq_hc_map_SetFrameDrawer(ClearWhite);
    const TmqMapPoint centre = Mid(at('b'), at('c'));
    rig.Start(centre.x, centre.y);
    ASSERT_EQ(tmq_hc_map_SetScale(10000), 0);
    ASSERT_EQ(tmq_hc_map_Update(0), 0);
    view = rig.renderer->windows[1].view;
    ASSERT_NE(view, nullptr);
    route.display.renderer = rig.renderer.get();
  }
  void TearDown() override { rig.Release(); }
  TmqMapPoint at(char node) const {
    const mapc::MapPoint p = d->set.at(node);
    return {p.x, p.y};
  }
  uint32_t PixelAt(TmqMapPoint p) const { return route_test::MapPixel(rig.renderer.get(), p, kWidth, kHeight); }
  int32_t Draw(const TmqShapeRoute* links) {
    tmq_tile_ClearWindow(rig.renderer.get(), kWhite, 1);
    return tmq_tile_DrawRouteLineSoft(&route.display, links, view, 1, kRouteStyle);
  }
  int32_t Draw() { return Draw(&route.view.route); }
  // The vehicle matched to route link i the way the route travels it.
  void PutVehicleOn(int32_t i, TmqMapPoint p) {
    const TmqShapeRouteLink& l = route.view.links[static_cast<size_t>(i)];
    route.display.vehicle = TmqRouteVehicle{p.x, p.y, l.linkNumber, l.cellId,
                                            (1u << 24) | (1u << 30) | (l.reverse != 0 ? 0u : kVehicleDirectionBit)};
    route.display.drawingMode = 1u << 4;
  }
  // The route link that ends at node n (within the compiler's rounding).
  int32_t LinkEndingAt(char n) const {
    for (size_t i = 0; i < route.view.links.size(); ++i) {
      const TmqMapPoint p = route.view.links[i].end, q = at(n);
      if (std::abs(p.x - q.x) < 10 && std::abs(p.y - q.y) < 10) return static_cast<int32_t>(i);
    }
    return -1;
  }

  std::unique_ptr<DrawnEngine> d;
  route_test::PlannedRoute route;
  std::unique_ptr<TmqStyleTables> style;
  MapRig rig;
  const TmqTileView* view = nullptr;
  TmqMapPoint start{}, end{};
};

// The whole leg between its requested ends, nothing before, after or beside it.
TEST_F(RouteLineSoft, LegCutAtItsEnds) {
  ASSERT_EQ(route.view.links.size(), 3u);
  ASSERT_EQ(Draw(), 0);
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c'), dd = at('d');
  const struct {
    const char* where;
    TmqMapPoint p;
    bool route;
  } cases[] = {
      {"after the start cut", Mid(start, b), true}, {"b-c", Mid(b, c), true},
      {"before the end cut", Mid(c, end), true},    {"before the leg's start", Mid(a, start), false},
      {"after the leg's end", Mid(end, dd), false}, {"the side road", Mid(b, at('e')), false},
  };
  for (const auto& k : cases) EXPECT_EQ(!IsWhite(PixelAt(k.p)), k.route) << k.where;
}

// Vehicle-centred mode: the leg starts at the vehicle, on its first, a middle
// or its last link.
TEST_F(RouteLineSoft, VehicleCentredLegStartsAtTheVehicle) {
  const TmqMapPoint b = at('b'), c = at('c');
  const struct {
    const char* where;
    char linkEnd;
    TmqMapPoint vehicle, behind, ahead;
  } cases[] = {
      {"first link", 'b', Mid(start, b), Mid(start, Mid(start, b)), Mid(b, c)},
      {"middle link", 'c', Mid(b, c), Mid(b, Mid(b, c)), Mid(Mid(b, c), c)},
      {"last link", 'd', Mid(c, end), Mid(c, Mid(c, end)), Mid(Mid(c, end), end)},
  };
  for (const auto& k : cases) {
    const int32_t link = LinkEndingAt(k.linkEnd);
    ASSERT_GE(link, 0) << k.where;
    PutVehicleOn(link, k.vehicle);
    ASSERT_EQ(Draw(), 0) << k.where;
    EXPECT_TRUE(IsWhite(PixelAt(k.behind))) << k.where;
    EXPECT_FALSE(IsWhite(PixelAt(k.ahead))) << k.where;
    EXPECT_TRUE(IsWhite(PixelAt(Mid(end, at('d'))))) << k.where;
  }
  // Off the route the whole leg is drawn.
  route.display.vehicle.state = 0;
  ASSERT_EQ(Draw(), 0);
  EXPECT_FALSE(IsWhite(PixelAt(Mid(start, b))));
}

// What the route line refuses, drawing nothing.
TEST_F(RouteLineSoft, Refusals) {
  const TmqMapPoint bc = Mid(at('b'), at('c'));
  EXPECT_EQ(tmq_tile_DrawRouteLineSoft(nullptr, &route.view.route, view, 1, kRouteStyle), -1);
  EXPECT_EQ(Draw(nullptr), -1);
  EXPECT_NE(tmq_tile_DrawRouteLineSoft(&route.display, &route.view.route, view, 9, kRouteStyle), 0);
  // Legs that name more links than the route holds.
  TmqShapeRoute shorter = route.view.route;
  shorter.linkCount -= 1;
  EXPECT_EQ(Draw(&shorter), -1);
  EXPECT_TRUE(IsWhite(PixelAt(bc)));
  // A leg without links.
  const uint32_t word = route.legs[0].linkWord;
  route.legs[0].linkWord &= (1u << kRouteLegCountShift) - 1;
  EXPECT_EQ(Draw(), -1);
  EXPECT_TRUE(IsWhite(PixelAt(bc)));
  route.legs[0].linkWord = word;
  route.holder.state = 0;
  EXPECT_EQ(Draw(), -1);
}

const TmqShapeRoute* g_links = nullptr;
const TmqShapeRoute* CurrentLinks() { return g_links; }

// The route line of the shape buffer draws from the route's links when the
// buffer cannot be built, and from the current route's links only.
TEST_F(RouteLineSoft, ShapeBufferLineFallsBackToTheLinks) {
  const TmqMapPoint bc = Mid(at('b'), at('c'));
  route.header->built = 0;
  route.display.buildShapes = nullptr;
  auto draw = [&] {
    tmq_tile_ClearWindow(rig.renderer.get(), kWhite, 1);
    return tmq_tile_DrawRouteLinks(&route.display, nullptr, view, 3, 10050, kRouteStyle, 1);
  };
  EXPECT_EQ(draw(), -1) << "no current route";
  EXPECT_TRUE(IsWhite(PixelAt(bc)));
  g_links = &route.view.route;
  tmq_hc_SetShapeRouteSource(CurrentLinks);
  EXPECT_EQ(draw(), 0);
  EXPECT_FALSE(IsWhite(PixelAt(bc)));
  EXPECT_TRUE(IsWhite(PixelAt(Mid(at('a'), start))));
  EXPECT_TRUE(IsWhite(PixelAt(Mid(bc, {bc.x, bc.y + 3000}))));
  // Both route lines put back the wide-line mode they replaced by the
  // route-line mode.
  const uint32_t flags = rig.renderer->display.mapFlags;
  const uint32_t modes = (5u << 24) | (2u << 16) | 1u;
  for (const uint8_t built : {uint8_t{0}, uint8_t{1}}) {
    route.header->built = built;
    rig.renderer->display.mapFlags = modes;
    EXPECT_EQ(draw(), 0) << int{built};
    EXPECT_EQ(rig.renderer->display.mapFlags, modes) << int{built};
  }
  rig.renderer->display.mapFlags = flags;
  route.header->built = 3;  // marked as failed
  EXPECT_EQ(draw(), 0);
  EXPECT_FALSE(IsWhite(PixelAt(bc)));
  tmq_hc_SetShapeRouteSource(nullptr);
  g_links = nullptr;
}

// A run of window points split at the vehicle's point: by passed-route mode
// the part behind it in the passed-route style, left out or in the route
// style, and no gap where a full run is drawn and continued.
TEST_F(RouteLineSoft, RouteRunSplitByPassedMode) {
  ASSERT_LT(view->scale, 76437);  // the run holds window points here
  constexpr int32_t kY = 150, kStep = 40, kPoints = 10, kSplit = 4;
  std::vector<TmqShapePoint> line;
  for (int32_t i = 0; i < kPoints; ++i) line.push_back({20 + kStep * i, kY, 0});
  TmqRouteLineContext c;
  c.renderer = rig.renderer.get();
  c.view = view;
  c.window = 1;
  c.passedStyle = kPassedStyle;
  c.routeStyle = kRouteStyle;
  const struct {
    uint32_t mode;
    const char* behind;
  } cases[] = {{0, "route"}, {1, "white"}, {2, "passed"}};
  for (const auto& k : cases) {
    tmq_tile_ClearWindow(rig.renderer.get(), kWhite, 1);
    TmqRouteRun run;
    run.Reset(&c, k.mode, 4);
    // Joined pieces of three points (0-2, 2-4, ...) overfill the run of four;
    // with the driven part left out the pieces behind the vehicle are not
    // appended at all.
    for (int32_t from = 0; from + 1 < kPoints; from += 2) {
      if (k.mode == 1 && from + 2 <= kSplit) continue;
      ASSERT_EQ(tmq_tile_AppendRouteRun(&run, line.data() + from, std::min(3, kPoints - from), 0, 1, 1), 0);
      if (from + 2 == kSplit) {
        run.splitState = 1;
        run.splitIndex = run.count - 1;
      }
    }
    ASSERT_EQ(tmq_tile_FlushRouteRun(&run), 0);
    for (int32_t i = 0; i + 1 < kPoints; ++i) {
      const uint32_t v = route_test::WindowPixel(rig.renderer.get(), 20 + kStep * i + kStep / 2, kY);
      const std::string want = i < kSplit ? k.behind : "route";
      const std::string got = IsWhite(v) ? "white" : IsGreen(v) ? "passed" : "route";
      EXPECT_EQ(got, want) << "mode " << k.mode << " segment " << i;
    }
  }
}

// The run's joins and limits without a window, and the box of its points.
TEST(RouteRun, JoinsLimitsAndBox) {
  TmqRouteRun run;
  const TmqMapPoint a[] = {{0, 0}, {10, 0}}, b[] = {{10, 0}, {20, 0}}, gap[] = {{50, 5}, {60, 7}};
  EXPECT_EQ(tmq_tile_AppendRouteRun(&run, a, 2, 0, 1, 0), -1) << "no run buffers";
  run.Reset(nullptr, 0, 4);
  ASSERT_EQ(tmq_tile_AppendRouteRun(&run, a, 2, 0, 1, 0), 0);
  ASSERT_EQ(tmq_tile_AppendRouteRun(&run, b, 2, 0, 1, 0), 0);
  EXPECT_EQ(run.count, 3) << "the joint once";
  ASSERT_EQ(tmq_tile_AppendRouteRun(&run, gap, 2, 1, 1, 0), 0);
  ASSERT_EQ(run.count, 2) << "a new piece apart from the run starts it again";
  EXPECT_EQ(run.points[0].x, 60);
  ASSERT_EQ(tmq_tile_AppendRouteRun(&run, a, 2, 0, 0, 0), 0);
  ASSERT_EQ(tmq_tile_AppendRouteRun(&run, b, 2, 0, 0, 0), 0);
  EXPECT_EQ(run.count, 3) << "a full run goes on from its last point";
  EXPECT_EQ(run.points[0].x, 10);
  const TmqShapePoint many[5] = {};
  EXPECT_EQ(tmq_tile_AppendRouteRun(&run, many, 5, 0, 0, 1), -1);
  EXPECT_EQ(run.count, 4);
  TmqMapRect box{};
  tmq_tile_PointsBox(gap, 2, 0, &box);
  EXPECT_EQ(box.xmin, 50);
  EXPECT_EQ(box.ymin, 5);
  EXPECT_EQ(box.xmax, 60);
  EXPECT_EQ(box.ymax, 7);
  const TmqShapePoint deep[] = {{3, -4, 9}, {-1, 8, 2}};
  tmq_tile_PointsBox(deep, 2, 1, &box);
  EXPECT_EQ(box.xmin, -1);
  EXPECT_EQ(box.ymax, 8);
}

// The builder: joint points held once, a gap starts a new polyline, pieces
// reversed on request, and a piece beyond the capacity refused.
TEST(RouteLineBuilder, JoinsGapsAndLimits) {
  TmqRouteLineBuilder b;
  EXPECT_EQ(tmq_tile_RouteLineAppend(&b, nullptr, 0, 0), -1) << "no point array";
  b.Reset(nullptr, nullptr, 0, -1);
  const TmqMapPoint first[] = {{0, 0}, {10, 0}}, joined[] = {{10, 0}, {20, 0}}, apart[] = {{50, 5}, {60, 5}};
  ASSERT_EQ(tmq_tile_RouteLineAppend(&b, first, 2, 0), 0);
  ASSERT_EQ(tmq_tile_RouteLineAppend(&b, joined, 2, 0), 0);
  EXPECT_EQ(b.count, 3);
  ASSERT_EQ(tmq_tile_RouteLineAppend(&b, apart, 2, 1), 0);
  ASSERT_EQ(b.count, 2) << "a gap restarts the line";
  EXPECT_EQ(b.points[0].x, 60);
  EXPECT_EQ(b.points[1].x, 50);
  // A piece that does not fit the free room starts the builder afresh.
  std::vector<TmqMapPoint> many(kRouteLineBuilderCapacity);
  for (size_t i = 0; i < many.size(); ++i) many[i] = {50 - static_cast<int32_t>(i), 5};
  ASSERT_EQ(tmq_tile_RouteLineAppend(&b, many.data(), kRouteLineBuilderCapacity, 0), 0);
  EXPECT_EQ(b.count, kRouteLineBuilderCapacity);
  many.push_back({-2000, 5});
  EXPECT_EQ(tmq_tile_RouteLineAppend(&b, many.data(), static_cast<int32_t>(many.size()), 0), -1);
  EXPECT_EQ(b.count, kRouteLineBuilderCapacity);
  tmq_tile_RouteLineFlush(&b);
  EXPECT_EQ(b.count, 0);
}

}  // namespace

namespace {

double SegmentDistance(double px, double py, const TmqMapPoint& a, const TmqMapPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
  const double t = len > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len, 0.0, 1.0) : 0.0;
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// A route of the real planner over compiled Sha Tin drawn from its links: the
// route's colour along the route's own shape, white well away from it.
TEST(RouteLineSoftRegion, ShaTinRouteDrawnAlongItsShape) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  const std::string dir = road_data::compile_network(model, "route_line_soft_shatin");
  engine_test::Engine engine(dir, 48 << 20);
  // Two road points some 600-900 m apart that the planner joins.
  route_test::PlannedRoute route;
  bool planned = false;
  for (size_t i = 0; i < model.roads.size() && !planned; i += 11) {
    if (model.roads[i].points.empty()) continue;
    const TmqMapPoint a{model.roads[i].points[0].x, model.roads[i].points[0].y};
    for (size_t k = i + 1; k < model.roads.size() && !planned; k += 13) {
      if (model.roads[k].points.empty()) continue;
      const TmqMapPoint b{model.roads[k].points.back().x, model.roads[k].points.back().y};
      const double m = tmq_geo_MapDistance(a.x, a.y, b.x, b.y);
      if (m > 600 && m < 900) planned = route.Plan(a, {b}) == 0 && route.ShapeLinks() > 3;
      if (!planned && m > 600 && m < 900) break;
    }
  }
  ASSERT_TRUE(planned);
  std::vector<TmqMapPoint> shape;
  for (int32_t s = 0; s < route.ShapeLinks(); ++s) {
    const std::vector<TmqMapPoint> p = route.Read(s);
    shape.insert(shape.end(), p.begin(), p.end());
  }
  ASSERT_GE(shape.size(), 2u);
  TmqMapRect box{};
  tmq_tile_PointsBox(shape.data(), static_cast<int32_t>(shape.size()), 0, &box);

  TmqStyleTables style;
  BuildStyle(&style);
  MapRig rig;
  rig.Create(kWidth, kHeight);
  rig.renderer->style = &style;
  tmq_hc_map_SetFrameDrawer(ClearWhite);
  rig.Start(box.xmin / 2 + box.xmax / 2, box.ymin / 2 + box.ymax / 2);
  ASSERT_EQ(tmq_hc_map_SetScale(20000), 0);
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  TmqTileRenderer* r = rig.renderer.get();
  const TmqTileView* view = r->windows[1].view;
  ASSERT_NE(view, nullptr);
  route.display.renderer = r;
  tmq_tile_ClearWindow(r, kWhite, 1);
  ASSERT_EQ(tmq_tile_DrawRouteLineSoft(&route.display, &route.view.route, view, 1, kRouteStyle), 0);

  std::vector<TmqMapPoint> screen;
  for (const TmqMapPoint& p : shape) {
    int32_t sx = 0, sy = 0;
    tmq_tile_MapToScreenSimple(r, p.x, p.y, &sx, &sy, 1);
    screen.push_back({sx, sy});
  }
  int inside = 0, coloured = 0;
  for (size_t i = 0; i + 1 < screen.size(); ++i) {
    const TmqMapPoint m{screen[i].x / 2 + screen[i + 1].x / 2, screen[i].y / 2 + screen[i + 1].y / 2};
    if (m.x < 3 || m.y < 3 || m.x >= kWidth - 3 || m.y >= kHeight - 3) continue;
    ++inside;
    coloured += IsWhite(route_test::WindowPixel(r, m.x, m.y)) ? 0 : 1;
  }
  ASSERT_GT(inside, 3);
  EXPECT_GE(coloured, inside * 9 / 10) << coloured << " of " << inside;
  int away = 0, stray = 0;
  for (int32_t y = 5; y < kHeight; y += 10) {
    for (int32_t x = 5; x < kWidth; x += 10) {
      double nearest = 1e9;
      for (size_t i = 0; i + 1 < screen.size(); ++i)
        nearest = std::min(nearest, SegmentDistance(x, y, screen[i], screen[i + 1]));
      if (nearest < 12) continue;
      ++away;
      stray += IsWhite(route_test::WindowPixel(r, x, y)) ? 0 : 1;
    }
  }
  EXPECT_GT(away, 100);
  EXPECT_EQ(stray, 0);
  rig.Release();
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// On coarse scales, with the vehicle on a leg out of view, the legs after it
// are drawn in the route style, not as passed route.
TEST(RouteLinesCoarse, VehicleLegOutOfView) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------b----------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------c--------------------e
  )"));
  ASSERT_TRUE(d.engine);
  const auto at = [&](char n) {
    const mapc::MapPoint p = d.set.at(n);
    return TmqMapPoint{p.x, p.y};
  };
  route_test::PlannedRoute route;
  ASSERT_EQ(route.Plan(at('a'), {at('b'), at('e')}), 0);
  TmqStyleTables style;
  BuildStyle(&style);
  MapRig rig;
  rig.Create(kWidth, kHeight);
  rig.renderer->style = &style;
  tmq_hc_map_SetFrameDrawer(ClearWhite);
  const TmqMapPoint ce = Mid(at('c'), at('e'));
  rig.Start(ce.x, ce.y);
  ASSERT_EQ(tmq_hc_map_SetScale(10000), 0);
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  ASSERT_EQ(tmq_hc_map_SetScale(80000), 0);
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  TmqTileRenderer* r = rig.renderer.get();
  const TmqTileView* view = r->windows[1].view;
  ASSERT_NE(view, nullptr);
  ASSERT_GT(view->scale, 76436);
  int32_t sx = 0, sy = 0;
  tmq_tile_MapToScreenSimple(r, at('b').x, at('b').y, &sx, &sy, 1);
  ASSERT_LT(sx, -100) << "the first leg lies west of the window";
  route.display.renderer = r;
  route.PutVehicleOn(0, Mid(at('a'), at('b')));
  route.display.drawingMode = 2u << 4;
  tmq_tile_ClearWindow(r, kWhite, 1);
  ASSERT_EQ(tmq_tile_DrawRouteLinks(&route.display, nullptr, view, 3, kPassedStyle, kRouteStyle, 1), 0);
  const uint32_t v = route_test::MapPixel(r, ce, kWidth, kHeight);
  EXPECT_FALSE(IsWhite(v));
  EXPECT_FALSE(IsGreen(v));
  rig.Release();
}

}  // namespace
