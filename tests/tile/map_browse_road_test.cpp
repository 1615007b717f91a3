// The planned route's road under the browse cursor, highlighted by the map frame:
// a drawn T of roads read through the data engine, the planned route a stand-in
// that holds the road b-c only, and a style with the highlight and avoided-road
// rules. The result code of each case and the highlight's pixels are checked.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dal/road_data_util.h"
#include "dal/road_network/near_roads.h"
#include "map_rig.h"
#include "support/drawn_map.h"
#include "tile/render/window_view.h"
#include "tile/style/style_tables.h"

namespace {

using road_data::DrawnEngine;

constexpr int kWidth = 400, kHeight = 300;
constexpr int kRed = 3, kBlue = 4;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

TmqHcMapPosition g_fix{};
bool g_route = true;
DrawnEngine::Link g_onRoute{};
std::vector<std::string> g_log;

void PositionSource(TmqHcMapPosition* p) { *p = g_fix; }
// The map is drawn before the frame's layers (here: left white by the test), so
// the layers' own map seam draws nothing.
int DrawNothing(TmqHcMapState*, int, const int32_t*) { return 0; }
int HasPlannedRoute() { return g_route ? 1 : 0; }
int RouteHoldsRoad(const TmqNearRoad* road) {
  return road->cell_id == g_onRoute.cell && road->link == g_onRoute.link ? 1 : 0;
}
int HasAvoidedRoads(int32_t kinds) {
  g_log.push_back("ask:" + std::to_string(kinds));
  return 1;
}
void DrawAvoidedRoads(uint32_t inner, uint32_t, int32_t width, int32_t, int window) {
  g_log.push_back("avoided:" + std::to_string(inner) + ":" + std::to_string(width) + ":" + std::to_string(window));
}

class MapBrowseRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drawn::Options opt;
    opt.metres_x = 20;
    opt.metres_y = 40;
    d_ = std::make_unique<DrawnEngine>(drawn::DrawnMap(R"(
        a-----b-----c
              |
              |
              d
    )",
                                                       "| nodes | name |\n| abc | A |\n| bd | D |\n", opt));
    ASSERT_TRUE(d_->engine);
    g_onRoute = d_->link('b', 'c');
    ASSERT_NE(g_onRoute.link, 0);
    g_route = true;
    g_log.clear();
    const mapc::MapPoint b = d_->set.at('b');
    g_fix = TmqHcMapPosition{b.x, b.y, 90, 0, 1, 0, 1, 1};

    // Highlight: red 5 px; avoided roads: blue 3 px.
    style_ = std::make_unique<TmqStyleTables>();
    style_->newFormat = true;
    style_->dayColours[kRed] = 0xFFFF0000u;
    style_->dayColours[kBlue] = 0xFF0000FFu;
    style_->lineStyles[1] = {kRed, 5, -1, 0};
    style_->lineStyles[2] = {kBlue, 3, -1, 0};
    style_->rules[0] = {10060, 0, 1, -1, 0, 0};
    style_->rules[1] = {10070, 0, 2, -1, 0, 0};
    style_->ruleCount = 2;

    rig_.Create(kWidth, kHeight);
    rig_.renderer->style = style_.get();
    TmqHcMapNeighbours n{};
    n.hasPlannedRoute = HasPlannedRoute;
    n.routeHoldsRoad = RouteHoldsRoad;
    tmq_hc_map_SetNeighbours(&n);
    TmqHcMapUserData ud{};
    ud.hasAvoidedRoads = HasAvoidedRoads;
    ud.drawAvoidedRoads = DrawAvoidedRoads;
    tmq_hc_map_SetUserData(&ud);
    tmq_hc_map_SetFrameDrawer(DrawNothing);
    tmq_hc_map_SetPositionSource(PositionSource);
    rig_.Start(b.x, b.y);
    s_ = rig_.state;
    s_->mode2 &= ~(3u << 28);
    s_->flags &= ~kFlagRoadZoom;
    s_->redraw |= kRedrawDay;
    s_->redraw &= ~((3u << kRedrawPlacesShift) | kRedrawHistoryTracks);
    ASSERT_EQ(tmq_hc_map_SetScale(5000), 0);
  }
  void TearDown() override { rig_.Release(); }
  // The browse centre at the middle of two drawn nodes, and a whole frame there.
  int FrameBetween(char from, char to) {
    const mapc::MapPoint a = d_->set.at(from), b = d_->set.at(to);
    const int32_t centre[2] = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    tmq_hc_map_SetCenter(1, centre);
    tmq_tile_ClearWindow(rig_.renderer.get(), kWhite, 1);
    s_->redraw |= kRedrawFull;
    return tmq_hc_map_Update(0);
  }
  uint32_t PixelAt(char from, char to) const {
    const mapc::MapPoint a = d_->set.at(from), b = d_->set.at(to);
    int32_t x = 0, y = 0;
    EXPECT_EQ(tmq_tile_MapToScreenSimple(rig_.renderer.get(), (a.x + b.x) / 2, (a.y + b.y) / 2, &x, &y, 1), 0);
    TmqMapWindowInfo info{};
    tmq_tile_GetWindowInfo(rig_.renderer.get(), 1, &info);
    uint32_t v = 0;
    std::memcpy(&v, info.pixels + static_cast<size_t>(y) * info.stride + static_cast<size_t>(x) * 4, 4);
    return v;
  }
  static bool IsRed(uint32_t v) {
    // Red is the strong channel whatever the byte order of the window.
    const int a = v & 0xFF, c = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF;
    return g < 60 && ((a > 200 && c < 60) || (c > 200 && a < 60)) && (v & 0xFFFFFF) != 0xFFFFFF;
  }

  std::unique_ptr<DrawnEngine> d_;
  std::unique_ptr<TmqStyleTables> style_;
  MapRig rig_;
  TmqHcMapState* s_ = nullptr;
};

TEST_F(MapBrowseRoadTest, RouteRoadUnderTheCursorIsHighlighted) {
  ASSERT_EQ(tmq_hc_map_SetBrowseMode(1), 0);
  ASSERT_EQ(FrameBetween('b', 'c'), 0);
  EXPECT_EQ(tmq_hc_map_GetBrowseRoadResult(), kBrowseRoadOnRoute);
  EXPECT_TRUE(IsRed(PixelAt('b', 'c'))) << std::hex << PixelAt('b', 'c');
  // The whole road is drawn, not only around the cursor; the side road is not.
  const mapc::MapPoint b = d_->set.at('b'), c = d_->set.at('c');
  int32_t x = 0, y = 0;
  ASSERT_EQ(tmq_tile_MapToScreenSimple(rig_.renderer.get(), (b.x + 3 * c.x) / 4, b.y, &x, &y, 1), 0);
  TmqMapWindowInfo info{};
  tmq_tile_GetWindowInfo(rig_.renderer.get(), 1, &info);
  uint32_t v = 0;
  std::memcpy(&v, info.pixels + static_cast<size_t>(y) * info.stride + static_cast<size_t>(x) * 4, 4);
  EXPECT_TRUE(IsRed(v)) << std::hex << v;
  EXPECT_EQ(PixelAt('b', 'd'), kWhite);
}

// Each case answers its code in slot 18 and draws nothing over the map.
TEST_F(MapBrowseRoadTest, ResultCodesWhereNothingIsHighlighted) {
  struct Case {
    const char* what;
    int browse;
    bool route;
    uint32_t gesture;
    char from, to;
    int code;
  };
  const Case cases[] = {
      {"following the vehicle", 0, true, 0, 'b', 'c', kBrowseRoadNotBrowsing},
      {"a drag in progress", 1, true, 2, 'b', 'c', kBrowseRoadNotBrowsing},
      {"no planned route", 1, false, 0, 'b', 'c', kBrowseRoadNoRoute},
      {"a road not on the route", 1, true, 0, 'b', 'd', kBrowseRoadNone},
  };
  for (const Case& c : cases) {
    g_route = c.route;
    ASSERT_EQ(tmq_hc_map_SetBrowseMode(c.browse), 0) << c.what;
    const mapc::MapPoint a = d_->set.at(c.from), b = d_->set.at(c.to);
    const int32_t centre[2] = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    tmq_hc_map_SetCenter(1, centre);
    s_->redraw = (s_->redraw & ~(3u << kRedrawGestureShift)) | (c.gesture << kRedrawGestureShift);
    tmq_tile_ClearWindow(rig_.renderer.get(), kWhite, 1);
    EXPECT_EQ(tmq_hc_map_DrawRouteRoadAtCursor(s_, 1), c.code) << c.what;
    EXPECT_EQ(tmq_hc_map_GetBrowseRoadResult(), c.code) << c.what;
    s_->redraw &= ~(3u << kRedrawGestureShift);
  }
  EXPECT_TRUE(g_log.empty());
}

// With the avoided-road switch on, the avoided roads are asked for and drawn in
// their own style instead.
TEST_F(MapBrowseRoadTest, AvoidedRoadSwitchDrawsTheAvoidedRoadsInstead) {
  ASSERT_EQ(tmq_hc_map_SetBrowseMode(1), 0);
  s_->redraw |= kRedrawAvoidedRoads;
  ASSERT_EQ(FrameBetween('b', 'c'), 0);
  EXPECT_EQ(tmq_hc_map_GetBrowseRoadResult(), kBrowseRoadAvoidedShown);
  EXPECT_FALSE(IsRed(PixelAt('b', 'c')));
  uint32_t inner = 0, outer = 0;
  int32_t width = 0, half = 0;
  ASSERT_EQ(tmq_hc_map_GetStyleValues(10070, &inner, &outer, &width, &half), 0);
  EXPECT_EQ(width, 3);
  const std::vector<std::string> expected = {"ask:64511", "avoided:" + std::to_string(inner) + ":3:1"};
  EXPECT_EQ(g_log, expected);
}

}  // namespace
