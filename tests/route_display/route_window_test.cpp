// The route window over routes of the real planner on drawn maps: the route
// ahead of the vehicle as a point list and as a bordered line, and the route
// map with a branch road, styled passes and direction arrows, checked by the
// pixels of a software window; and the route pieces the walk collects.
#include "tile/route/route_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/routes/route_catalog.h"
#include "planned_route.h"
#include "road_data_util.h"
#include "support/drawn_map.h"
#include "tile/map_rig.h"
#include "tile/draw/draw.h"
#include "tile/dyna/dyna.h"
#include "tile/ogl/scene/gl_view.h"
#include "tile/module/map_slots.h"
#include "tile/render/render.h"
#include "tile/render/renderer_setup.h"
#include "tile/render/window_view.h"
#include "tile/route/route_ahead.h"
#include "tile/style/style_tables.h"
#include "tile/traffic/traffic_layer.h"
#include "tile/view/view.h"
#include "util/geodesy.h"

namespace {

using road_data::DrawnEngine;

constexpr int kWidth = 400, kHeight = 300;
constexpr int32_t kScale = 5000;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// The route-ahead line's built-in colours.
constexpr uint32_t kAheadOutline = 0xFFD87D1Au, kAheadInside = 0xFFE8B981u;
constexpr uint32_t kRouteMapInside = 0xFF7B7675u;

// Whether a pixel shows the colour, in either channel order of 32-bit windows.
bool Shows(uint32_t pixel, uint32_t colour) {
  auto near = [](uint32_t a, uint32_t b) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(static_cast<int>((a >> (8 * c)) & 0xFF) - static_cast<int>((b >> (8 * c)) & 0xFF)) > 6) return false;
    return true;
  };
  const uint32_t swapped = (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
  return near(pixel, colour) || near(pixel, swapped);
}

double PolylineMetres(const std::vector<TmqMapPoint>& p) {
  double sum = 0;
  for (size_t i = 1; i < p.size(); ++i) sum += tmq_geo_MapDistance(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
  return sum;
}

TmqMapPoint Mid(TmqMapPoint p, TmqMapPoint q) { return {p.x / 2 + q.x / 2, p.y / 2 + q.y / 2}; }

// A renderer with one software window of 32-bit pixels (window 1), the data
// engine's road services and the given style tables.
struct Canvas {
  std::unique_ptr<TmqTileRenderer> r = std::make_unique<TmqTileRenderer>();
  std::unique_ptr<TmqStyleTables> style = std::make_unique<TmqStyleTables>();
  TmqTileLayerDrawOps ops{};

  Canvas() {
    r->screenWidth = kWidth;
    r->screenHeight = kHeight;
    r->mainWindow = r->linkedWindow = 1;
    EXPECT_EQ(tmq_tile_InitDefaults(r.get()), 0);
    EXPECT_EQ(tmq_tile_CreateWindow(r.get(), kWidth, kHeight, 4, 5, nullptr), 1);
    style->newFormat = true;
    r->style = style.get();
    tmq_tile_DalLayerDrawOps(&ops);
    EXPECT_EQ(tmq_tile_SetLayerDrawOps(r.get(), &ops), 0);
  }
  ~Canvas() {
    tmq_tile_CloseAllWindows(r.get());
    tmq_tile_FreeRenderer(r.get());
  }
  uint32_t PixelAt(TmqMapPoint p) const {
    int32_t sx = 0, sy = 0;
    EXPECT_EQ(tmq_tile_MapToScreenSimple(r.get(), p.x, p.y, &sx, &sy, 1), 0);
    EXPECT_TRUE(sx >= 0 && sy >= 0 && sx < kWidth && sy < kHeight) << sx << "," << sy;
    TmqMapWindowInfo info{};
    tmq_tile_GetWindowInfo(r.get(), 1, &info);
    uint32_t v = 0;
    std::memcpy(&v, info.pixels + static_cast<size_t>(sy) * info.stride + static_cast<size_t>(sx) * 4, 4);
    return v;
  }
  int32_t CountPixels(uint32_t colour) const {
    TmqMapWindowInfo info{};
    tmq_tile_GetWindowInfo(r.get(), 1, &info);
    int32_t n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint32_t v = 0;
        std::memcpy(&v, info.pixels + static_cast<size_t>(y) * info.stride + static_cast<size_t>(x) * 4, 4);
        n += Shows(v, colour) ? 1 : 0;
      }
    return n;
  }
};

class RouteWindow : public ::testing::Test {
 protected:
  void Plan(const char* drawing, std::vector<char> via) {
    d = std::make_unique<DrawnEngine>(drawn::DrawnMap(drawing));
    ASSERT_TRUE(d->engine);
    std::vector<TmqMapPoint> points;
    for (char c : via) points.push_back(at(c));
    ASSERT_EQ(route.Plan(at('a'), points), 0);
    route.display.renderer = canvas.r.get();
  }
  // The route a -> c over a drawing of roads ab, bc and bd as given, and a
  // label style for every road class.
  void PlanLabelled(const char* drawing, const drawn::Road& ab, const drawn::Road& bc, const drawn::Road& bd) {
    d = std::make_unique<DrawnEngine>(drawn::DrawnMap(drawing, {{"ab", ab}, {"bc", bc}, {"bd", bd}}));
    ASSERT_TRUE(d->engine);
    ASSERT_EQ(route.Plan(at('a'), {at('c')}), 0);
    route.display.renderer = canvas.r.get();
    TmqStyleTables& t = *canvas.style;
    t.textStyles[1] = TmqTextStyle{10, 3, 0, 0};
    t.labelRuleCount = 1;
    t.labelRules[0] = TmqLabelRule{0, 0, 1, 1};
  }
  TmqMapPoint at(char node) const {
    const mapc::MapPoint p = d->set.at(node);
    return {p.x, p.y};
  }
  // A request centred on `centre` over the whole window.
  TmqRouteWindowRequest Request(TmqMapPoint centre, uint32_t mode) {
    TmqRouteWindowRequest q;
    q.engine = &route.display;
    q.centreX = centre.x;
    q.centreY = centre.y;
    q.left = 0, q.top = 0, q.right = kWidth - 1, q.bottom = kHeight - 1;
    q.anchorX = kWidth / 2, q.anchorY = kHeight / 2;
    q.scale = kScale;
    q.workArea = route.area.data();
    q.mode = mode;
    return q;
  }
  int32_t Draw(const TmqRouteWindowRequest& q) {
    tmq_tile_ClearWindow(canvas.r.get(), kWhite, 1);
    return tmq_tile_RenderWindow2D(q);
  }
  // The route ahead as (x, y) points (capacity 2002).
  std::vector<TmqMapPoint> Ahead(int32_t metres, int32_t* rc = nullptr) {
    std::vector<TmqMapPoint> out(kRoutePieceMaxPoints);
    int32_t n = static_cast<int32_t>(out.size());
    const int32_t result = tmq_tile_GetRouteShapeAhead(&route.display, 0, metres, out.data(), &n, route.area.data());
    if (rc != nullptr) *rc = result;
    out.resize(static_cast<size_t>(n));
    return out;
  }

  Canvas canvas;
  std::unique_ptr<DrawnEngine> d;
  route_test::PlannedRoute route;
};

constexpr char kStraight[] = R"(
    a------------b------------c
)";

constexpr char kWithBranch[] = R"(
    a------------b------------c
                 |
                 |
                 d
)";

TEST_F(RouteWindow, ShapeAheadFromTheVehicleUpToADistance) {
  Plan(kStraight, {'c'});
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c');
  const TmqMapPoint vehicle = Mid(a, b);
  route.PutVehicleOn(0, vehicle);
  int32_t rc = -99;
  const std::vector<TmqMapPoint> all = Ahead(-1, &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_GE(all.size(), 3u);
  EXPECT_LE(std::abs(all.front().x - vehicle.x) + std::abs(all.front().y - vehicle.y), 2);
  EXPECT_EQ(all.back().x, c.x);
  const double rest = tmq_geo_MapDistance(vehicle.x, vehicle.y, c.x, c.y);
  EXPECT_NEAR(PolylineMetres(all), rest, 2.0);

  // A distance ends the list at the first shape point that reaches it.
  const double toB = tmq_geo_MapDistance(vehicle.x, vehicle.y, b.x, b.y);
  for (const int32_t metres : {static_cast<int32_t>(toB / 2), static_cast<int32_t>(toB + rest / 4)}) {
    std::vector<TmqMapPoint> part = Ahead(metres);
    ASSERT_GE(part.size(), 2u);
    EXPECT_GE(PolylineMetres(part) + 0.5, metres) << metres;
    part.pop_back();
    EXPECT_LT(PolylineMetres(part), metres) << metres;
  }

  // 12-byte points when the capacity is negative; the point count without an array.
  std::vector<TmqShapePoint> wide(64);
  int32_t n = -64;
  ASSERT_EQ(tmq_tile_GetRouteShapeAhead(&route.display, 0, -1, wide.data(), &n, route.area.data()), 0);
  ASSERT_EQ(n, static_cast<int32_t>(all.size()));
  EXPECT_EQ(wide[n - 1].x, c.x);
  n = 0;
  EXPECT_EQ(tmq_tile_GetRouteShapeAhead(&route.display, 0, -1, nullptr, &n, route.area.data()), 0);
  EXPECT_EQ(n, static_cast<int32_t>(route.header->pointCount));
}

TEST_F(RouteWindow, ShapeAheadRefusals) {
  Plan(kStraight, {'c'});
  TmqMapPoint p[4];
  int32_t n = 4;
  EXPECT_EQ(tmq_tile_GetRouteShapeAhead(&route.display, 0, -1, p, nullptr, route.area.data()), -2);
  int32_t zero = 0;
  EXPECT_EQ(tmq_tile_GetRouteShapeAhead(&route.display, 0, -1, p, &zero, route.area.data()), -2);
  EXPECT_EQ(tmq_tile_GetRouteShapeAhead(&route.display, 0, -1, p, &n, nullptr), -10);
  // A vehicle that is not matched to the route and stands off it is not placed.
  route.display.vehicle = TmqRouteVehicle{at('b').x, at('b').y + 20000, 0, 0, 0};
  n = 4;
  EXPECT_EQ(tmq_tile_GetRouteShapeAhead(&route.display, 0, -1, p, &n, route.area.data()), 1);
  EXPECT_EQ(n, 0);
  route.holder.state = 0;
  n = 4;
  EXPECT_EQ(tmq_tile_GetRouteShapeAhead(&route.display, 0, -1, p, &n, route.area.data()), -1);
}

TEST_F(RouteWindow, RefusalsBeforeDrawing) {
  Plan(kStraight, {'c'});
  TmqRouteWindowRequest q = Request(at('b'), 0);
  q.workArea = nullptr;
  EXPECT_EQ(tmq_tile_RenderWindow2D(q), -2);
  q = Request(at('b'), 0);
  route.holder.state = 0;
  EXPECT_EQ(Draw(q), -3);  // route ahead without a route
  EXPECT_EQ(canvas.CountPixels(kWhite), kWidth * kHeight);
  route.holder.state = 1;
  canvas.r->flagWord &= ~kRendererRoadServices;
  EXPECT_EQ(Draw(q), -9);
  canvas.r->flagWord |= kRendererRoadServices;
  // A scale so fine that the line would be under 12 map units wide.
  q.scale = 20;
  EXPECT_EQ(Draw(q), -3);
  EXPECT_EQ(canvas.CountPixels(kWhite), kWidth * kHeight);
}

TEST_F(RouteWindow, RouteAheadLineFromTheVehicleOn) {
  Plan(kStraight, {'c'});
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c');
  const TmqMapPoint vehicle = Mid(a, b);
  route.PutVehicleOn(0, vehicle);
  TmqRouteWindowRequest q = Request(b, 0);
  ASSERT_EQ(Draw(q), 0);
  // One pass: the bordered line in its outline colour ahead, nothing behind.
  EXPECT_TRUE(Shows(canvas.PixelAt(Mid(b, c)), kAheadOutline));
  EXPECT_TRUE(Shows(canvas.PixelAt(Mid(vehicle, b)), kAheadOutline));
  EXPECT_TRUE(Shows(canvas.PixelAt(Mid(a, vehicle)), kWhite)) << std::hex << canvas.PixelAt(Mid(a, vehicle));
  // A distance shorter than to b leaves the far link undrawn.
  q.aheadDistance = static_cast<int32_t>(tmq_geo_MapDistance(vehicle.x, vehicle.y, b.x, b.y) / 2);
  ASSERT_EQ(Draw(q), 0);
  EXPECT_TRUE(Shows(canvas.PixelAt(Mid(b, c)), kWhite));

  // Graded passes: the inside is drawn in the inside colour stepped by the
  // pass word (here darkened by 8 in each channel).
  q.aheadDistance = -1;
  route.display.routePasses = 2 | (8u << 6) | (8u << 12) | (8u << 18);
  ASSERT_EQ(Draw(q), 0);
  const uint32_t stepped = kAheadInside - 0x080808u;
  EXPECT_TRUE(Shows(canvas.PixelAt(Mid(b, c)), stepped));
  // The wide-line flag doubles the widths: the outline reaches further aside.
  int32_t sx = 0, sy = 0;
  tmq_tile_MapToScreenSimple(canvas.r.get(), Mid(b, c).x, Mid(b, c).y, &sx, &sy, 1);
  TmqMapWindowInfo info{};
  auto rowPixel = [&](int32_t y) {
    tmq_tile_GetWindowInfo(canvas.r.get(), 1, &info);
    uint32_t v = 0;
    std::memcpy(&v, info.pixels + static_cast<size_t>(y) * info.stride + static_cast<size_t>(sx) * 4, 4);
    return v;
  };
  auto halfWidth = [&] {
    int32_t h = 0;
    while (sy + h + 1 < kHeight && !Shows(rowPixel(sy + h + 1), kWhite)) ++h;
    return h;
  };
  const int32_t narrow = halfWidth();
  q.wideLines = 1;
  ASSERT_EQ(Draw(q), 0);
  EXPECT_GE(halfWidth(), 2 * narrow - 2);
}

TEST_F(RouteWindow, CallerBufferGetsThePictureAndTheWindowIsClosed) {
  Plan(kStraight, {'c'});
  route.PutVehicleOn(0, Mid(at('a'), at('b')));
  std::vector<uint32_t> pixels(kWidth * kHeight, 0xDEADBEEFu);
  TmqRouteWindowRequest q = Request(at('b'), 0);
  q.buffer = reinterpret_cast<uint8_t*>(pixels.data());
  q.bufferWidth = kWidth;
  q.bufferHeight = kHeight;
  ASSERT_EQ(tmq_tile_RenderWindow2D(q), 0);
  int32_t line = 0, cleared = 0;
  for (uint32_t v : pixels) {
    line += Shows(v, kAheadOutline) ? 1 : 0;
    cleared += (v & 0xFFFFFF) == 0 ? 1 : 0;
  }
  EXPECT_GT(line, 200);
  EXPECT_GT(cleared, kWidth * kHeight / 2);
  EXPECT_NE(tmq_tile_CheckWindow(canvas.r.get(), 2), 0);
  // The window is closed also when the picture fails.
  route.holder.state = 0;
  q.mode = 1;
  q.scale = 20;
  EXPECT_EQ(tmq_tile_RenderWindow2D(q), 0);  // no route: the background only
  EXPECT_NE(tmq_tile_CheckWindow(canvas.r.get(), 2), 0);
}

TEST_F(RouteWindow, RouteMapWithBranchRoadAndArrows) {
  Plan(kWithBranch, {'c'});
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c'), dd = at('d');
  // The branch road b-d in red by the rule of its road class, the route's
  // passes in green, direction arrows in black.
  const DrawnEngine::Link bd = d->link('b', 'd');
  const auto classOf = reinterpret_cast<TmqLayerLinkClassFn>(canvas.ops.slots[kLayerOpLinkClass]);
  const int32_t branchClass = classOf(bd.cell, bd.link);
  ASSERT_GE(branchClass, 0);
  TmqStyleTables& t = *canvas.style;
  t.dayColours[3] = 0xFF0000FFu;  // red
  t.dayColours[4] = 0xFF00FF00u;  // green
  t.lineStyles[1] = {3, 9, -1, 0};
  t.lineStyles[2] = {3, 13, -1, 0};
  t.lineStyles[3] = {4, 25, -1, 0};
  t.lineStyles[4] = {4, 12, -1, 0};
  t.rules[0] = {static_cast<uint32_t>(branchClass), 0, 1, 2, 0, 0};
  t.rules[1] = {3010001, 0, 3, 4, 0, 0};
  t.ruleCount = 2;
  t.classStyles[0] = {20004, 1, 0};
  t.classStyleCount = 1;
  t.dayColours[5] = 0xFF000000u;  // black
  t.fillStyles[1].colour = 5;

  TmqRouteWindowRequest q = Request(b, 1);
  ASSERT_EQ(Draw(q), 0);
  const TmqMapPoint branch = Mid(Mid(b, dd), dd);
  EXPECT_TRUE(Shows(canvas.PixelAt(branch), 0xFF0000FFu)) << std::hex << canvas.PixelAt(branch);
  // The route's passes: the kind pass in rule 3010001's colour over the inside.
  EXPECT_FALSE(Shows(canvas.PixelAt(Mid(a, b)), kWhite));
  EXPECT_FALSE(Shows(canvas.PixelAt(Mid(b, c)), kWhite));
  EXPECT_TRUE(Shows(canvas.PixelAt(Mid(a, Mid(a, b))), 0xFF00FF00u));  // between arrows
  EXPECT_GT(canvas.CountPixels(0xFF000000u), 20);
  // Without rule 3010001 no arrows and the route in its built-in inside colour.
  t.ruleCount = 1;
  ASSERT_EQ(Draw(q), 0);
  EXPECT_EQ(canvas.CountPixels(0xFF000000u), 0);
  EXPECT_TRUE(Shows(canvas.PixelAt(Mid(a, b)), kRouteMapInside));
  EXPECT_TRUE(Shows(canvas.PixelAt(branch), 0xFF0000FFu));
  // Branch roads switched off.
  route.display.routeWindowFlags = 1u << 3;
  ASSERT_EQ(Draw(q), 0);
  EXPECT_TRUE(Shows(canvas.PixelAt(branch), kWhite));
}

// The picture is projected through its GL view record, which also places its
// labels: the route lies on the record's pixels, flat, turned and tilted, and
// flat the record puts map points where the window's own view does.
TEST_F(RouteWindow, PictureIsDrawnThroughItsViewRecord) {
  Plan(kWithBranch, {'c'});
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c');
  struct Case {
    int16_t perspective;
    int16_t pitch;
    int32_t rotation;
  };
  for (const Case k : {Case{0, 0, 0}, Case{0, 0, 35}, Case{1, 30, 0}, Case{1, 50, 300}}) {
    SCOPED_TRACE(testing::Message() << "pitch " << k.pitch << " rotation " << k.rotation);
    canvas.r->pitch = k.pitch;
    TmqRouteWindowRequest q = Request(b, 1);
    q.perspective = k.perspective;
    q.rotation = k.rotation;
    q.anchorY = kHeight * 2 / 3;
    ASSERT_EQ(Draw(q), 0);
    const TmqGlView& gl = tmq_tile_RouteWindowGlView();
    ASSERT_TRUE(gl.Valid());
    TmqMapWindowInfo info{};
    tmq_tile_GetWindowInfo(canvas.r.get(), 1, &info);
    for (const TmqMapPoint p : {b, Mid(a, b), Mid(b, c), Mid(b, Mid(b, c)), Mid(Mid(a, b), b)}) {
      float gx = 0, gy = 0, depth = 0;
      ASSERT_EQ(tmq_gl_MapToScreen(p.x, p.y, 0, &gx, &gy, &depth, &gl), 0);
      EXPECT_GT(depth, 0.0f);
      const int32_t x = static_cast<int32_t>(std::lround(gx)), y = static_cast<int32_t>(std::lround(gy));
      ASSERT_TRUE(x >= 0 && y >= 0 && x < kWidth && y < kHeight) << x << "," << y;
      uint32_t v = 0;
      std::memcpy(&v, info.pixels + static_cast<size_t>(y) * info.stride + static_cast<size_t>(x) * 4, 4);
      EXPECT_FALSE(Shows(v, kWhite)) << x << "," << y;
      if (k.perspective != 0) continue;
      int32_t sx = 0, sy = 0;
      ASSERT_EQ(tmq_tile_MapToScreen(canvas.r->windows[1].view, p.x, p.y, &sx, &sy), 0);
      EXPECT_NEAR(gx, sx, 2.0f);
      EXPECT_NEAR(gy, sy, 2.0f);
    }
  }
}

// The route map names the route's roads and the roads branching off it
// through the label lists; the road the vehicle is on goes unnamed, and the
// map's own lists come back afterwards.
TEST_F(RouteWindow, RouteMapNamesItsRoadsThroughTheLabelLists) {
  ASSERT_NO_FATAL_FAILURE(
      PlanLabelled(kWithBranch, {.name = "Tai Po Road"}, {.name = "Fo Tan Road"}, {.name = "Lok King Street"}));
  canvas.style->dayColours[3] = 0xFF112233u;
  canvas.r->display.labelFlags |= 1u;  // road names
  TmqDynaText& kept = canvas.r->dynaText.records[kDynaPoiList][0];
  tmq_tile_SetDynaText(&kept, u"kept");
  canvas.r->dynaText.counts[kDynaPoiList] = 1;

  auto names = [&] {
    std::vector<std::u16string> out;
    for (const TmqDynaText& l : tmq_tile_LastRouteWindowLabels().drawn)
      if ((l.Kinds() & kDynaRoadName) != 0) out.emplace_back(l.text);
    std::sort(out.begin(), out.end());
    return out;
  };
  TmqRouteWindowRequest q = Request(at('b'), 1);
  ASSERT_EQ(Draw(q), 0);
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"Fo Tan Road", u"Lok King Street", u"Tai Po Road"}));
  for (const TmqDynaText& l : tmq_tile_LastRouteWindowLabels().drawn) {
    EXPECT_GE(l.box.left, 0);
    EXPECT_LT(l.box.right, kWidth);
  }
  EXPECT_EQ(canvas.r->dynaText.counts[kDynaPoiList], 1);
  EXPECT_EQ(std::u16string(canvas.r->dynaText.records[kDynaPoiList][0].text), u"kept");
  EXPECT_EQ(canvas.r->dynaText.counts[kDynaRoadNameList], 0);

  // The vehicle on Tai Po Road: the route's label of it is left out.
  route.PutVehicleOn(0, Mid(at('a'), at('b')));
  ASSERT_EQ(Draw(q), 0);
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"Fo Tan Road", u"Lok King Street"}));
  // Road names off: none.
  canvas.r->display.labelFlags &= ~3u;
  ASSERT_EQ(Draw(q), 0);
  EXPECT_TRUE(names().empty());
}

// The route map's shields: with road numbers on, the numbered roads of the
// route and beside it get one each, the number their road carries in the data.
TEST_F(RouteWindow, RouteMapShieldsCarryTheRoadsNumbers) {
  ASSERT_NO_FATAL_FAILURE(PlanLabelled(kWithBranch, {.name = "Tai Po Road"}, {.name = "Fo Tan Road", .ref = "G4"},
                                       {.name = "Lok King Street", .ref = "S1"}));
  TmqStyleTables& t = *canvas.style;
  // One flat shield set: caps and digits of 10 x 16 pixels.
  t.glyphSetCount = 1;
  for (auto& g : t.glyphSets[0].glyphs) {
    const uint16_t w = 10, h = 16;
    std::memcpy(g.bytes, &w, 2);
    std::memcpy(g.bytes + 2, &h, 2);
  }
  auto shields = [&] {
    std::vector<std::u16string> out;
    for (const TmqDynaText& l : tmq_tile_LastRouteWindowLabels().drawn)
      if ((l.Kinds() & kDynaShield) != 0) out.emplace_back(l.text);
    std::sort(out.begin(), out.end());
    return out;
  };
  const TmqRouteWindowRequest q = Request(at('b'), 1);
  canvas.r->display.labelFlags |= 1u | (1u << 2);  // road names and numbers
  ASSERT_EQ(Draw(q), 0);
  EXPECT_EQ(shields(), (std::vector<std::u16string>{u"G4", u"S1"}));
  canvas.r->display.labelFlags &= ~(3u << 2);  // numbers off
  ASSERT_EQ(Draw(q), 0);
  EXPECT_TRUE(shields().empty());
}

// The route map with the window's map layers: the roads of the view's cells
// that have a route-window rule (their class + 3000000) are drawn in its
// colours under the route, and only then; widths under four arc steps draw nothing.
TEST_F(RouteWindow, RouteMapDrawsTheWindowsRoadsUnderTheirOwnRules) {
  Plan(R"(
    e-------------------------f


    a------------b------------c
)",
       {'c'});
  const TmqMapPoint side = Mid(at('e'), at('f'));
  ASSERT_EQ(tmq_tile_InstallRecordSizeHook(), 0);  // the renderer's start-up: records of every size are walked
  TmqStyleTables& t = *canvas.style;
  t.dayColours[3] = 0xFF0000FFu;  // red inside
  t.dayColours[4] = 0xFF00FF00u;  // green outline
  t.lineStyles[1] = {3, 14, -1, 0};
  t.lineStyles[2] = {4, 20, -1, 0};
  t.ruleCount = 0;
  for (uint32_t cls = 0; cls < 64; ++cls) t.rules[t.ruleCount++] = {3000000 + cls, 0, 1, 2, 0, 0};
  TmqRouteWindowRequest q = Request(at('b'), 1);
  ASSERT_EQ(Draw(q), 0);
  EXPECT_TRUE(Shows(canvas.PixelAt(side), kWhite)) << std::hex << canvas.PixelAt(side);  // no map layers asked for
  q.mode = 1 | kRouteWindowMapLayers;
  ASSERT_EQ(Draw(q), 0);
  EXPECT_TRUE(Shows(canvas.PixelAt(side), 0xFF0000FFu)) << std::hex << canvas.PixelAt(side);
  EXPECT_GT(canvas.CountPixels(0xFF00FF00u), 50);  // the outlines beside the insides
  EXPECT_TRUE(Shows(canvas.PixelAt(Mid(at('a'), at('b'))), kRouteMapInside));  // the route over them
  // Lines narrower than four of the picture's arc steps (12 pixels) are left out.
  t.lineStyles[1].width = 11;
  t.lineStyles[2].width = 11;
  ASSERT_EQ(Draw(q), 0);
  EXPECT_TRUE(Shows(canvas.PixelAt(side), kWhite)) << std::hex << canvas.PixelAt(side);
  // Without the rules the roads are not drawn.
  t.lineStyles[1].width = 14;
  t.ruleCount = 0;
  ASSERT_EQ(Draw(q), 0);
  EXPECT_TRUE(Shows(canvas.PixelAt(side), kWhite)) << std::hex << canvas.PixelAt(side);
}

// ---- the pieces the walk collects ----

class Pieces : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer.assign(kRoutePieceBufferBytes, 0);
    c.buffer = buffer.data();
    c.display = &display;
  }
  int Run(std::vector<TmqShapePoint> points, int32_t shapeLink) {
    c.report.firstShapeLink = c.report.lastShapeLink = shapeLink;
    return tmq_tile_CollectRoutePiece(&display, &c, points.data(), static_cast<int32_t>(points.size()), 0, scratch,
                                      kRouteScratchSlots, nullptr);
  }
  static std::vector<TmqShapePoint> Line(int32_t from, int32_t n) {
    std::vector<TmqShapePoint> p;
    for (int32_t i = 0; i < n; ++i) p.push_back({from + i, 0, 0});
    return p;
  }
  TmqRouteDisplay display;
  TmqRoutePieceCollector c;
  std::vector<uint8_t> buffer;
  int32_t scratch[2 * kRouteScratchSlots] = {};
};

TEST_F(Pieces, RunsOfOneKindJoinOthersStartNewPieces) {
  TmqRouteSegmentStyle styles[1] = {{1, 0, 3, 0, 2}};
  display.styles = styles;
  display.styleCount = 1;
  ASSERT_EQ(Run(Line(0, 3), 0), 0);
  ASSERT_EQ(Run(Line(2, 3), 1), 0);  // same kind, shares (2, 0): joins
  EXPECT_EQ(c.routePieces, 1);
  EXPECT_EQ(c.PieceAt(0)->Count(), 6);
  EXPECT_EQ(c.PieceAt(0)->Kind(), 2);
  ASSERT_EQ(Run(Line(10, 3), 2), 0);  // does not touch: a new piece
  EXPECT_EQ(c.routePieces, 2);
  display.styleCount = 0;  // runs without a kind never join
  ASSERT_EQ(Run(Line(12, 3), 4), 0);
  ASSERT_EQ(Run(Line(14, 3), 5), 0);
  EXPECT_EQ(c.routePieces, 4);
  EXPECT_EQ(c.PieceAt(c.currentPiece)->Kind(), -1);
}

TEST_F(Pieces, PieceCountLimitAndFullBuffer) {
  TmqRouteSegmentStyle styles[1] = {{1, 0, 100, 0, 1}};
  display.styles = styles;
  display.styleCount = 1;
  ASSERT_EQ(Run(Line(0, 1500), 0), 0);
  ASSERT_EQ(Run(Line(1499, 501), 1), 0);  // 1500 + 501 + 2 > 2002: a new piece
  EXPECT_EQ(c.routePieces, 2);
  ASSERT_EQ(Run(Line(1999, 499), 2), 0);  // 501 + 499 + 2 fits
  EXPECT_EQ(c.routePieces, 2);
  // 65,536 bytes hold no more than about 8,190 points with their headers.
  int rc = 0;
  for (int32_t k = 3; k < 20 && rc == 0; ++k) rc = Run(Line(10000 * k, 1000), k);
  EXPECT_EQ(rc, -1);
  EXPECT_LE(c.topUsed + c.bottomUsed, kRoutePieceBufferBytes);
}

}  // namespace

// ---- slots 107 and 123 of the map module ----

namespace {

const TmqShapeRoute* g_shapeRoute = nullptr;
const TmqRouteHolderView* g_heldRoute = nullptr;
DrawnEngine::Link g_matched;

class RouteWindowSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    d = std::make_unique<DrawnEngine>(drawn::DrawnMap(kWithBranch));
    ASSERT_TRUE(d->engine);
    ASSERT_EQ(route.Plan(at('a'), {at('c')}), 0);
    ASSERT_EQ(tmq_hc_CatalogCreateSized(0, 0), 0);
    g_shapeRoute = &route.view.route;
    g_heldRoute = &route.holder;
    tmq_hc_SetShapeRouteSource([] { return g_shapeRoute; });
    tmq_hc_SetRouteHolderSource([] { return g_heldRoute; });
    rig.Create(kWidth, kHeight);
    rig.Start(at('b').x, at('b').y);
    neighbours.matchedLink = [](int32_t* cell, int32_t* link, int* along) {
      *cell = g_matched.cell;
      *link = g_matched.link;
      *along = g_matched.direction == 0 ? 1 : 0;
      return 0;
    };
    tmq_hc_map_SetNeighbours(&neighbours);
    tmq_hc_RouteChanged();
  }
  void TearDown() override {
    rig.Release();
    tmq_hc_SetShapeRouteSource(nullptr);
    tmq_hc_SetRouteHolderSource(nullptr);
    tmq_hc_CatalogDestroy(nullptr);
  }
  TmqMapPoint at(char node) const {
    const mapc::MapPoint p = d->set.at(node);
    return {p.x, p.y};
  }
  std::unique_ptr<DrawnEngine> d;
  route_test::PlannedRoute route;
  MapRig rig;
  TmqHcMapNeighbours neighbours{};
  const int32_t rect[4] = {0, 0, kWidth - 1, kHeight - 1};
  const int32_t anchor[2] = {kWidth / 2, kHeight / 2};
};

TEST_F(RouteWindowSlots, RouteMapAroundTheCentreAndRouteAheadAroundTheVehicle) {
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c');
  // Slot 123 draws the held route into the main window, centred on the map centre.
  tmq_tile_ClearWindow(rig.renderer.get(), kWhite, 1);
  ASSERT_EQ(tmq_hc_map_RenderWindowAt(rect, anchor, kScale, 0, 0, 0, 0), 0);
  int32_t sx = 0, sy = 0;
  ASSERT_EQ(tmq_tile_MapToScreenSimple(rig.renderer.get(), b.x, b.y, &sx, &sy, 1), 0);
  EXPECT_NEAR(sx, kWidth / 2, 1);
  EXPECT_NEAR(sy, kHeight / 2, 1);
  TmqMapWindowInfo info{};
  tmq_tile_GetWindowInfo(rig.renderer.get(), 1, &info);
  auto pixel = [&](TmqMapPoint p) {
    int32_t x = 0, y = 0;
    tmq_tile_MapToScreenSimple(rig.renderer.get(), p.x, p.y, &x, &y, 1);
    uint32_t v = 0;
    std::memcpy(&v, info.pixels + static_cast<size_t>(y) * info.stride + static_cast<size_t>(x) * 4, 4);
    return v;
  };
  EXPECT_TRUE(Shows(pixel(Mid(a, b)), kRouteMapInside));
  EXPECT_TRUE(Shows(pixel(Mid(b, c)), kRouteMapInside));

  // Slot 107: the vehicle on the route's first link, half-way a-b; the route
  // ahead from it into the caller's pixels, heading east (no rotation).
  g_matched = d->link('a', 'b');
  rig.state->position.x = Mid(a, b).x;
  rig.state->position.y = Mid(a, b).y;
  rig.state->position.heading = 90;
  std::vector<uint32_t> pixels(kWidth * kHeight, 0);
  ASSERT_EQ(tmq_hc_map_RenderWindow(rect, anchor, kScale, 0, 0, 0, 0, reinterpret_cast<intptr_t>(pixels.data()), kWidth,
                                    kHeight, -1),
            0);
  // The anchor holds the vehicle; the line runs to the right of it (east), not to the left.
  auto at_px = [&](int x, int y) { return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)]; };
  EXPECT_TRUE(Shows(at_px(kWidth / 2 + 40, kHeight / 2), kAheadOutline));
  EXPECT_EQ(at_px(kWidth / 2 - 40, kHeight / 2) & 0xFFFFFF, 0u);
  // Without a matched link the vehicle is not placed on the route.
  neighbours.matchedLink = nullptr;
  tmq_hc_map_SetNeighbours(&neighbours);
  EXPECT_EQ(tmq_hc_map_RenderWindow(rect, anchor, kScale, 0, 0, 0, 0, reinterpret_cast<intptr_t>(pixels.data()), kWidth,
                                    kHeight, -1),
            1);
}

// The map module's route line drawn by a style table that gives the planned
// route (10001) kRouteColour and its stretches of congested traffic kJamColour.
class RouteLineSlots : public RouteWindowSlots {
 protected:
  static constexpr uint32_t kRouteColour = 0xFFFF0000u, kJamColour = 0xFF00FF00u;
  void SetUp() override {
    RouteWindowSlots::SetUp();
    // The planned route's style along congested traffic: its descriptor's state slots follow its own two.
    const TmqRouteStyleDesc* planned = tmq_tile_FindRouteStyleDesc(10001);
    ASSERT_NE(planned, nullptr);
    style->newFormat = true;
    style->dayColours[5] = kRouteColour;
    style->dayColours[6] = kJamColour;
    style->lineStyles[1] = {5, 5, -1, 0};
    style->lineStyles[2] = {6, 5, -1, 0};
    style->rules[0] = {1, 0, 0, -1, 0, 0};
    style->rules[1] = {10001, 0, 1, -1, 0, 0};
    style->rules[2] = {static_cast<uint32_t>(planned->slots[2 + kRouteLineCongested]), 0, 2, -1, 0, 0};
    style->ruleCount = 3;
    rig.renderer->style = style.get();
    ASSERT_EQ(tmq_hc_map_SetScale(kScale), 0);
    tmq_hc_map_SetFrameDrawer(
        [](TmqHcMapState* s, int window, const int32_t*) { return tmq_tile_ClearWindow(s->renderer, kWhite, window); });
    ASSERT_EQ(tmq_hc_map_Update(0), 0);
  }
  void TearDown() override {
    tmq_hc_map_SetRouteTraffic(nullptr, 0);
    tmq_tile_ShowTrafficLayer(true);
    rig.renderer->style = nullptr;
    RouteWindowSlots::TearDown();
  }
  // Draws the route line; whether it shows the colour half-way along each of its links.
  bool RouteLineShows(uint32_t colour) {
    tmq_tile_ClearWindow(rig.renderer.get(), kWhite, 1);
    if (tmq_hc_map_DrawRouteLine(rig.state, 1) != 0) return false;
    TmqMapWindowInfo info{};
    tmq_tile_GetWindowInfo(rig.renderer.get(), 1, &info);
    for (const TmqMapPoint p : {Mid(at('a'), at('b')), Mid(at('b'), at('c'))}) {
      int32_t x = 0, y = 0;
      if (tmq_tile_MapToScreenSimple(rig.renderer.get(), p.x, p.y, &x, &y, 1) != 0) return false;
      uint32_t v = 0;
      std::memcpy(&v, info.pixels + static_cast<size_t>(y) * info.stride + static_cast<size_t>(x) * 4, 4);
      if (!Shows(v, colour)) return false;
    }
    return true;
  }
  std::unique_ptr<TmqStyleTables> style = std::make_unique<TmqStyleTables>();
};

// The map module's route line draws the held route through the shape buffer,
// whose points run from the route's start (each link from the node the link
// before was left at).
TEST_F(RouteLineSlots, MapRouteLineDrawsTheHeldRouteFromItsStart) {
  const TmqMapPoint a = at('a'), c = at('c');
  TmqMapPoint* points = nullptr;
  const int32_t n = tmq_hc_GetShapePoints(&points, nullptr);
  ASSERT_GE(n, 3);
  EXPECT_EQ(points[0].x, a.x);
  EXPECT_EQ(points[0].y, a.y);
  EXPECT_EQ(points[n - 1].x, c.x);
  EXPECT_TRUE(RouteLineShows(kRouteColour));
}

// The route line along the traffic handed to the map takes the traffic's
// style while the map's traffic layer is shown; switched off, the route is
// drawn plainly at once, and switched on again the known traffic is back
// without being handed over anew.
TEST_F(RouteLineSlots, RouteTrafficFollowsTheTrafficLayerSwitch) {
  const TmqRouteStretch jam{0, 1 << 30, kRouteLineCongested};
  tmq_hc_map_SetRouteTraffic(&jam, 1);
  struct Step {
    bool layerShown;
    uint32_t colour;
  };
  for (const Step step : {Step{true, kJamColour}, Step{false, kRouteColour}, Step{true, kJamColour}}) {
    tmq_tile_ShowTrafficLayer(step.layerShown);
    EXPECT_TRUE(RouteLineShows(step.colour)) << "layer shown " << step.layerShown;
  }
  // Traffic handed over while the layer is off is shown once it is on.
  tmq_tile_ShowTrafficLayer(false);
  tmq_hc_map_SetRouteTraffic(nullptr, 0);
  tmq_hc_map_SetRouteTraffic(&jam, 1);
  EXPECT_TRUE(RouteLineShows(kRouteColour));
  tmq_tile_ShowTrafficLayer(true);
  EXPECT_TRUE(RouteLineShows(kJamColour));
}

// Route planning reads the held route's segment styles and asks for the data
// ahead of the vehicle through the map module: no styles without traffic; one
// styled range along a jam that covers the route, starting at the route's
// start with its length in the record; an index past the last is refused.
TEST_F(RouteLineSlots, HeldRouteStylesAndTheDataAheadForRoutePlanning) {
  EXPECT_EQ(tmq_hc_map_HeldRouteStyleCount(), 0);
  int32_t start = 99;
  TmqRouteStyleInfo info{};
  EXPECT_EQ(tmq_hc_map_HeldRouteStyle(0, &start, &info), -2) << "no records";
  const TmqRouteStretch jam{0, 1 << 30, kRouteLineCongested};
  tmq_hc_map_SetRouteTraffic(&jam, 1);
  ASSERT_EQ(tmq_hc_map_HeldRouteStyleCount(), 1);
  ASSERT_EQ(tmq_hc_map_HeldRouteStyle(0, &start, &info), 0);
  EXPECT_EQ(start, 0);
  EXPECT_GT(info.word >> 18 & 0x1FFF, 0u) << "the range's length in metres";
  EXPECT_EQ(tmq_hc_map_HeldRouteStyle(1, &start, &info), -7);
  tmq_tile_ShowTrafficLayer(false);
  EXPECT_EQ(tmq_hc_map_HeldRouteStyleCount(), 0) << "the traffic layer is off";
  tmq_tile_ShowTrafficLayer(true);
  EXPECT_EQ(tmq_hc_map_CollectHeldRouteAhead(kRouteAheadRoads | kRouteAheadBaseMap, 0, 4), 0);
  EXPECT_EQ(tmq_hc_map_CollectHeldRouteAhead(0, 0, 4), -2) << "no kinds";
}

}  // namespace
