// A route of the real planner drawn into a software map window through the
// route walker and the software run drawer, and through the route line of the
// shape buffer: the route's colour along the part ahead, the driven part in
// the passed-route style or left out, and a styled range in the style of its
// display kind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "planned_route.h"
#include "road_data_util.h"
#include "support/drawn_map.h"
#include "tile/map_rig.h"
#include "tile/route/route_in_window.h"
#include "tile/route/route_walker.h"
#include "tile/style/style_tables.h"
#include "tile/view/view.h"
#include "window_pixels.h"

namespace {

using road_data::DrawnEngine;

constexpr int kWidth = 400, kHeight = 300;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kGreen = 3, kRed = 4, kBlue = 5;

int ClearWhite(TmqHcMapState* s, int window, const int32_t*) {
  return tmq_tile_ClearWindow(s->renderer, kWhite, window);
}

// Route blue, passed route green, display kind 1 red; all 5 px.
void BuildStyle(TmqStyleTables* t) {
  t->newFormat = true;
  t->dayColours[kGreen] = 0xFF00FF00u;
  t->dayColours[kRed] = 0xFFFF0000u;
  t->dayColours[kBlue] = 0xFF0000FFu;
  t->lineStyles[1] = {kBlue, 5, -1, 0};
  t->lineStyles[2] = {kGreen, 5, -1, 0};
  t->lineStyles[3] = {kRed, 5, -1, 0};
  t->rules[0] = {1, 0, 0, -1, 0, 0};
  t->rules[1] = {10001, 0, 1, -1, 0, 0};
  t->rules[2] = {10050, 0, 2, -1, 0, 0};
  t->rules[3] = {10093, 0, 3, -1, 0, 0};
  t->ruleCount = 4;
}

// Which of the three colours a pixel shows, whatever the byte order: green
// sits in the middle, red and blue are the two outer channels.
std::string Colour(uint32_t v) {
  const uint32_t lo = v & 0xFF, mid = (v >> 8) & 0xFF, hi = (v >> 16) & 0xFF;
  if ((v & 0xFFFFFF) == 0xFFFFFF) return "white";
  if (mid > 200 && lo < 60 && hi < 60) return "green";
  if (mid < 60 && (lo > 200) != (hi > 200)) return "red-or-blue";
  return "other";
}

class RoutePixels : public ::testing::Test {
 protected:
  void SetUp() override {
    d = std::make_unique<DrawnEngine>(drawn::DrawnMap(R"(
        a------------b------------c
    )"));
    ASSERT_TRUE(d->engine);
    ASSERT_EQ(route.Plan(at('a'), {at('c')}), 0);
    style = std::make_unique<TmqStyleTables>();
    BuildStyle(style.get());
    rig.Create(kWidth, kHeight);
    rig.renderer->style = style.get();
    tmq_hc_map_SetFrameDrawer(ClearWhite);
    const TmqMapPoint b = at('b');
    rig.Start(b.x, b.y);
    ASSERT_EQ(tmq_hc_map_SetScale(10000), 0);
    ASSERT_EQ(tmq_hc_map_Update(0), 0);
    line.renderer = rig.renderer.get();
    line.view = rig.renderer->windows[1].view;
    line.window = 1;
    ASSERT_NE(line.view, nullptr);
    map = TmqMapRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  }
  void TearDown() override { rig.Release(); }
  TmqMapPoint at(char node) const {
    const mapc::MapPoint p = d->set.at(node);
    return {p.x, p.y};
  }
  uint32_t PixelAt(TmqMapPoint p) const { return route_test::MapPixel(rig.renderer.get(), p, kWidth, kHeight); }
  static TmqMapPoint mid(TmqMapPoint p, TmqMapPoint q) { return {p.x / 2 + q.x / 2, p.y / 2 + q.y / 2}; }
  int32_t Draw(uint32_t flags = 0) {
    tmq_tile_ClearWindow(rig.renderer.get(), kWhite, 1);
    return tmq_tile_RenderRoute(&route.display, &map, tmq_tile_DrawRouteRunSoft, &line, flags);
  }
  int32_t DrawLinks() {
    tmq_tile_ClearWindow(rig.renderer.get(), kWhite, 1);
    route.display.renderer = rig.renderer.get();
    return tmq_tile_DrawRouteLinks(&route.display, nullptr, line.view, 3, 10050, 10001, 1);
  }

  std::unique_ptr<DrawnEngine> d;
  route_test::PlannedRoute route;
  std::unique_ptr<TmqStyleTables> style;
  MapRig rig;
  TmqRouteLineContext line;
  TmqMapRect map{};
};

// What the part behind the vehicle shows by passed-route mode.
constexpr struct {
  uint32_t mode;
  const char* behind;
} kPassedModes[] = {{0, "red-or-blue"}, {1, "white"}, {2, "green"}};

// Through the route walker with the run drawer, and through the route line of
// the shape buffer, which walks the same way at this scale.
TEST_F(RoutePixels, DrivenPartByPassedRouteMode) {
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c');
  route.PutVehicleOn(0, mid(a, b));
  // The vehicle half-way a-b: (a, b) quarter behind it, (b, c) ahead.
  const TmqMapPoint behind = mid(a, mid(a, b)), ahead = mid(b, c);
  for (const bool links : {false, true}) {
    for (const auto& k : kPassedModes) {
      route.display.drawingMode = k.mode << 4;
      ASSERT_EQ(links ? DrawLinks() : Draw(), 0);
      EXPECT_EQ(Colour(PixelAt(behind)), k.behind) << "mode " << k.mode << " links " << links;
      EXPECT_EQ(Colour(PixelAt(ahead)), "red-or-blue") << "mode " << k.mode << " links " << links;
    }
  }
  // Away from the route the window stays white.
  EXPECT_EQ(Colour(PixelAt({ahead.x, ahead.y + 3000})), "white");
}

TEST_F(RoutePixels, StyledRangeInItsKindsStyle) {
  // Shape link 1 (b-c) in display kind 1: red, the rest blue.
  TmqRouteSegmentStyle styles[1] = {{7, 1, 1, 0, 1}};
  route.display.styles = styles;
  route.display.styleCount = 1;
  ASSERT_EQ(Draw(kRouteSplitByStyle), 0);
  const uint32_t first = PixelAt(mid(at('a'), at('b'))), second = PixelAt(mid(at('b'), at('c')));
  EXPECT_EQ(Colour(first), "red-or-blue");
  EXPECT_EQ(Colour(second), "red-or-blue");
  EXPECT_NE(first & 0xFFFFFF, second & 0xFFFFFF);  // red and blue swap channels
}

}  // namespace

namespace {

// On coarse scales the route line of the shape buffer draws through the
// route's own points, split at the vehicle all the same.
TEST_F(RoutePixels, RouteLinksOnCoarseScales) {
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c');
  // The vehicle half-way b-c: a-b behind it, the last quarter ahead.
  ASSERT_EQ(tmq_hc_map_SetScale(80000), 0);
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  ASSERT_GT(line.view->scale, 76436);
  ASSERT_EQ(route.ShapeLinks(), 2);
  route.PutVehicleOn(1, mid(b, c));
  for (const auto& k : kPassedModes) {
    route.display.drawingMode = k.mode << 4;
    ASSERT_EQ(DrawLinks(), 0);
    EXPECT_EQ(Colour(PixelAt(mid(a, b))), k.behind) << "mode " << k.mode;
    EXPECT_EQ(Colour(PixelAt(mid(mid(b, c), c))), "red-or-blue") << "mode " << k.mode;
  }
}

// The route line of the shape buffer refuses what it cannot draw.
TEST_F(RoutePixels, RouteLinksRefusals) {
  route.display.renderer = rig.renderer.get();
  EXPECT_EQ(tmq_tile_DrawRouteLinks(nullptr, nullptr, line.view, 3, 10050, 10001, 1), -1);
  EXPECT_NE(tmq_tile_DrawRouteLinks(&route.display, nullptr, line.view, 3, 10050, 10001, 9), 0);
  // A first leg without route links draws nothing.
  const uint32_t word = route.legs[0].linkWord;
  route.legs[0].linkWord &= (1u << kRouteLegCountShift) - 1;
  tmq_tile_ClearWindow(rig.renderer.get(), kWhite, 1);
  EXPECT_EQ(tmq_tile_DrawRouteLinks(&route.display, nullptr, line.view, 3, 10050, 10001, 1), -1);
  EXPECT_EQ(Colour(PixelAt(mid(at('b'), at('c')))), "white");
  route.legs[0].linkWord = word;
  route.holder.state = 0;
  EXPECT_EQ(tmq_tile_DrawRouteLinks(&route.display, nullptr, line.view, 3, 10050, 10001, 1), -1);
}

}  // namespace

namespace {

// A style block as route owners keep it: the 16-byte head, then one record.
std::vector<uint8_t> StyleBlock(int32_t stride, int32_t count, int32_t offset, uint16_t first, uint16_t last,
                                uint32_t kind) {
  std::vector<uint8_t> b(16 + 16, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); };
  put32(0, static_cast<uint32_t>(b.size()));
  put32(4, static_cast<uint32_t>(stride));
  put32(8, static_cast<uint32_t>(count));
  put32(12, static_cast<uint32_t>(offset));
  put32(16, 7);
  put16(20, first);
  put16(22, last);
  put32(28, kind);
  return b;
}

// A route handed in with its shape buffer: the plain line without styles,
// the link-by-link line with a style block that reads (a damaged block draws
// the plain line), and GL render kinds refused without a GL map scene.
TEST_F(RoutePixels, RouteInWindowByRenderKindAndStyleBlock) {
  TmqTileRenderer* r = rig.renderer.get();
  const TmqMapPoint ab = mid(at('a'), at('b')), bc = mid(at('b'), at('c'));
  auto draw = [&](const std::vector<uint8_t>* block) {
    tmq_tile_ClearWindow(r, kWhite, 1);
    return tmq_tile_DrawRouteInWindow(r, &route.holder, route.header, 1, 10001, 10050, block ? block->data() : nullptr,
                                      block ? static_cast<int32_t>(block->size()) : 0);
  };
  ASSERT_EQ(draw(nullptr), 0);
  const uint32_t plain = PixelAt(bc);
  EXPECT_EQ(Colour(plain), "red-or-blue");
  EXPECT_EQ(Colour(PixelAt(ab)), "red-or-blue");
  EXPECT_EQ(Colour(PixelAt({bc.x, bc.y + 3000})), "white");

  const std::vector<uint8_t> kind1 = StyleBlock(16, 1, 16, 1, 1, 1);  // shape link 1 (b-c) in display kind 1
  ASSERT_EQ(draw(&kind1), 0);
  EXPECT_EQ(Colour(PixelAt(bc)), "red-or-blue");
  EXPECT_NE(PixelAt(bc) & 0xFFFFFF, plain & 0xFFFFFF) << "b-c in the kind's style";
  EXPECT_EQ(PixelAt(ab) & 0xFFFFFF, plain & 0xFFFFFF);

  const struct {
    const char* what;
    std::vector<uint8_t> block;
  } damaged[] = {
      {"records past the end", StyleBlock(16, 2, 16, 1, 1, 1)},
      {"offset inside the head", StyleBlock(16, 1, 8, 1, 1, 1)},
      {"stride below a record", StyleBlock(8, 1, 16, 1, 1, 1)},
      {"negative count", StyleBlock(16, -1, 16, 1, 1, 1)},
      {"head cut short", std::vector<uint8_t>(10, 0)},
  };
  std::vector<TmqRouteSegmentStyle> read;
  EXPECT_TRUE(tmq_tile_ReadRouteStyleBlock(kind1.data(), static_cast<int32_t>(kind1.size()), &read));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].key, 7u);
  EXPECT_EQ(read[0].first, 1);
  for (const auto& d : damaged) {
    EXPECT_FALSE(tmq_tile_ReadRouteStyleBlock(d.block.data(), static_cast<int32_t>(d.block.size()), &read)) << d.what;
    ASSERT_EQ(draw(&d.block), 0) << d.what;
    EXPECT_EQ(PixelAt(bc) & 0xFFFFFF, plain & 0xFFFFFF) << d.what;
  }

  // Refusals: no route, no shape buffer, a bad window, GL windows without a scene.
  EXPECT_EQ(tmq_tile_DrawRouteInWindow(r, nullptr, route.header, 1, 10001, 10050, nullptr, 0), -1);
  EXPECT_EQ(tmq_tile_DrawRouteInWindow(r, &route.holder, nullptr, 1, 10001, 10050, nullptr, 0), -1);
  EXPECT_NE(tmq_tile_DrawRouteInWindow(r, &route.holder, route.header, 9, 10001, 10050, nullptr, 0), 0);
  const uint32_t flags = r->windows[1].flags;
  for (uint32_t kind : {1u, 2u, 3u}) {
    r->windows[1].flags = (flags & ~(3u << kWindowRenderKindShift)) | (kind << kWindowRenderKindShift);
    tmq_tile_ClearWindow(r, kWhite, 1);
    EXPECT_EQ(tmq_tile_DrawRouteInWindow(r, &route.holder, route.header, 1, 10001, 10050, nullptr, 0),
              kRouteInWindowNoGl)
        << kind;
    r->windows[1].flags = flags;
    EXPECT_EQ(Colour(PixelAt(bc)), "white") << kind;
  }
}

}  // namespace
