// The road-ahead view in the map module's frame: a map update while a route is
// followed draws the view from the data engine's road network into the third
// window and brings it into the linked window's drawing rectangle. The road is a
// drawing, five 200 m links a-b-c-d-e-f driven eastwards, with a stand-in guidance
// whose next object is at e and whose vehicle is at b.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dal/road_data_util.h"
#include "map_rig.h"
#include "support/drawn_map.h"
#include "support/stand_in_guide.h"
#include "tile/module/map_module.h"
#include "tile/render/render.h"
#include "tile/render/window_view.h"

namespace {

using guide_test::StandInGuide;
using road_data::DrawnEngine;

constexpr int kWidth = 200, kHeight = 160;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int32_t kDrawRect[4] = {100, 0, kWidth - 1, kHeight - 1};

TmqHcMapPosition g_fix{};
int g_routeMode = 1;

void PositionSource(TmqHcMapPosition* p) { *p = g_fix; }
int ClearWhite(TmqHcMapState* s, int window, const int32_t*) {
  return tmq_tile_ClearWindow(s->renderer, kWhite, window);
}
int RouteMode() { return g_routeMode; }

class MapRoadAheadFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drawn::Options opt;
    opt.metres_x = 40;
    d_ = std::make_unique<DrawnEngine>(drawn::DrawnMap(R"(
        a----b----c----d----e----f
    )",
                                                       "| nodes | name |\n| ab | A |\n| bc | B |\n| cd | C |\n"
                                                       "| de | D |\n| ef | E |\n",
                                                       opt));
    ASSERT_TRUE(d_->engine);
    const char* names = "abcdef";
    std::vector<DrawnEngine::Link> links;
    for (int i = 0; i < 5; ++i) {
      const DrawnEngine::Link l = d_->link(names[i], names[i + 1]);
      links.push_back(l);
      TmqDalRingEntry e{};
      e.cell_id = l.cell;
      e.link = static_cast<int16_t>(l.link);
      e.against = static_cast<uint8_t>(l.direction);
      e.length_word = 200u << 1;
      e.distance_word = 200u << 6;
      guide_.ring.push_back(e);
    }
    const mapc::MapPoint e = d_->set.at('e'), b = d_->set.at('b');
    guide_.object = {links[3].cell,
                     static_cast<int16_t>(links[3].link),
                     static_cast<int16_t>(links[3].direction),
                     e.x,
                     e.y,
                     300,
                     2,
                     3};
    guide_.vehicle = {b.x, b.y};
    guide_.in_range = kTmqGuideObjectAhead;
    g_fix = TmqHcMapPosition{b.x, b.y, 90, 0, 1, 0, 1, 1};
    g_routeMode = 1;

    rig_.Create(kWidth, kHeight);
    ASSERT_EQ(tmq_tile_CreateWindow(rig_.renderer.get(), kWidth, kHeight, 4, 5, nullptr), 2);
    rig_.renderer->thirdWindow = 2;
    TmqHcMapNeighbours n{};
    n.routeMode = RouteMode;
    tmq_hc_map_SetNeighbours(&n);
    tmq_hc_map_SetFrameDrawer(ClearWhite);
    tmq_hc_map_SetPositionSource(PositionSource);
    rig_.Start(b.x, b.y);
    s_ = rig_.state;
    s_->viewUpdater = tmq_hc_map_UpdateViewLinked;
    s_->mode2 |= kMode2RouteView;
    std::memcpy(s_->view.drawRect, kDrawRect, sizeof(kDrawRect));
  }
  void TearDown() override {
    tmq_dal_set_guide_service(nullptr);
    rig_.Release();
  }
  uint32_t Pixel(int window, int x, int y) const {
    TmqMapWindowInfo info{};
    tmq_tile_GetWindowInfo(rig_.renderer.get(), window, &info);
    uint32_t v = 0;
    std::memcpy(&v, info.pixels + static_cast<size_t>(y) * info.stride + static_cast<size_t>(x) * 4, 4);
    return v;
  }
  // A full frame as the update runs it per fix.
  int Frame() {
    s_->redraw |= kRedrawFull | kRedrawThirdView;
    return tmq_hc_map_Update(0);
  }

  std::unique_ptr<DrawnEngine> d_;
  StandInGuide guide_;
  MapRig rig_;
  TmqHcMapState* s_ = nullptr;
};

// With a guidance record the frame draws the road ahead into the third window,
// turned so that the approach points up, and shows it in the drawing rectangle,
// centred on the rectangle's middle (the host gave no centre of its own).
TEST_F(MapRoadAheadFrameTest, FrameDrawsTheRoadAheadFromTheNetwork) {
  tmq_dal_set_guide_service(&guide_.service);
  ASSERT_EQ(tmq_tile_ClearWindow(rig_.renderer.get(), kWhite, 2), 0);
  ASSERT_EQ(Frame(), 0);
  const int cx = (kDrawRect[0] + kDrawRect[2]) / 2, cy = (kDrawRect[1] + kDrawRect[3]) / 2;
  const uint32_t route = Pixel(2, cx, cy), background = Pixel(2, 2, 2);
  EXPECT_NE(route, background);
  EXPECT_NE(background, kWhite) << "the view clears its own background";
  // The route runs up and down through the guidance point at the centre (its
  // pixels agree up to the line's anti-aliasing); beside it lies background.
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) return false;
    return true;
  };
  for (int dy : {-40, -20, 20, 40}) EXPECT_TRUE(near(Pixel(2, cx, cy + dy), route)) << "row " << cy + dy;
  for (int dx : {-40, 40}) EXPECT_EQ(Pixel(2, cx + dx, cy), background) << "column " << cx + dx;
  // The linked window shows the third window inside the drawing rectangle only.
  int differing = 0;
  for (int y = 0; y < kHeight; y += 4)
    for (int x = 0; x < kWidth; x += 4) {
      const bool inside = x >= kDrawRect[0] && x <= kDrawRect[2] && y >= kDrawRect[1] && y <= kDrawRect[3];
      if (inside ? Pixel(1, x, y) != Pixel(2, x, y) : Pixel(1, x, y) != kWhite) ++differing;
    }
  EXPECT_EQ(differing, 0);
}

// Without a guidance record, with no object in range or at a junction the frame
// draws no road-ahead view: the third window keeps what it held.
TEST_F(MapRoadAheadFrameTest, NoRoadAheadWithoutAGuidanceObject) {
  const struct {
    const char* what;
    bool installed;
    int in_range;
  } cases[] = {{"no guidance record", false, kTmqGuideObjectAhead},
               {"no object in range", true, 0},
               {"junction form", true, kTmqGuideJunction}};
  for (const auto& c : cases) {
    tmq_dal_set_guide_service(c.installed ? &guide_.service : nullptr);
    guide_.in_range = c.in_range;
    ASSERT_EQ(tmq_tile_ClearWindow(rig_.renderer.get(), kWhite, 2), 0);
    ASSERT_EQ(Frame(), 0) << c.what;
    EXPECT_EQ(tmq_hc_map_DrawGuideView(s_, g_fix.x, g_fix.y, 0), 0) << c.what;
    EXPECT_EQ(Pixel(2, kWidth / 2, kHeight / 2), kWhite) << c.what;
  }
}

}  // namespace
