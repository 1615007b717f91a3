// The road-ahead view drawn from the road network: the current link, the links
// ahead and the roads around them read through a stand-in guidance service
// record over a drawn road, five 200 m links a-b-c-d-e-f driven eastwards with
// the guidance object at e and the vehicle at b.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dal/road_data_util.h"
#include "dal/road_network/links_ahead.h"
#include "support/drawn_map.h"
#include "support/stand_in_guide.h"
#include "tile/module/road_ahead.h"
#include "tile/render/render.h"
#include "tile/style/style_files.h"
#include "tile/style/style_tables.h"
#include "util/geodesy.h"

namespace {

using road_data::DrawnEngine;

using guide_test::StandInGuide;

struct DrawRecorder {
  int draws = 0;
  TmqRoadAheadRecord record{};
  std::vector<TmqLinkAhead> linksAhead, roads;
  std::vector<int32_t> extentX;  // map x of the four extremes
  static int draw(void* host, const TmqRoadAheadState* s) {
    auto* r = static_cast<DrawRecorder*>(host);
    ++r->draws;
    r->record = s->record;
    r->linksAhead.assign(s->linksAhead, s->linksAhead + s->linksAheadCount);
    r->roads.assign(s->roads, s->roads + s->roadCount);
    r->extentX.clear();
    if (s->hasExtent)
      for (const auto& p : s->extent.points) r->extentX.push_back(p[0]);
    return 0;
  }
};

class RoadAheadNetwork : public ::testing::Test {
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
    for (int i = 0; i < 5; ++i) {
      const DrawnEngine::Link l = d_->link(names[i], names[i + 1]);
      links_.push_back(l);
      TmqDalRingEntry e{};
      e.cell_id = l.cell;
      e.link = static_cast<int16_t>(l.link);
      e.against = static_cast<uint8_t>(l.direction);
      e.length_word = 200u << 1;
      e.distance_word = 200u << 6;
      guide_.ring.push_back(e);
    }
    const mapc::MapPoint e = d_->set.at('e'), b = d_->set.at('b');
    guide_.object = {links_[3].cell, static_cast<int16_t>(links_[3].link), static_cast<int16_t>(links_[3].direction),
                     e.x, e.y, 300, 2, 3};
    guide_.vehicle = {b.x, b.y};
    guide_.in_range = kTmqGuideObjectAhead;

    const road_data::Box box = road_data::model_box(d_->set.map.model);
    const int32_t margin = 2000;
    network_.rect[0] = static_cast<int32_t>(box.x0) - margin;
    network_.rect[1] = static_cast<int32_t>(box.y0) - margin;
    network_.rect[2] = static_cast<int32_t>(box.x1) + margin;
    network_.rect[3] = static_cast<int32_t>(box.y1) + margin;
    network_.draw = &DrawRecorder::draw;
    network_.drawHost = &recorder_;
    services_ = tmq_tile_RoadAheadNetworkServices(&network_);
    in_ = TmqRoadAheadScaleInput{nullptr, nullptr, 0, 0, 0, 199, 239, 100, 200, 800, 480, 90, 90, 0, 60, 0, false};
    state_ = std::make_unique<TmqRoadAheadState>();
  }
  void TearDown() override { tmq_dal_set_guide_service(nullptr); }

  // One frame as the per-frame entry runs it: the record, then the view.
  int Frame() {
    TmqRoadAheadRecord record{};
    if (services_.currentLink(services_.host, &record) != 0) record = TmqRoadAheadRecord{};
    return tmq_tile_DrawRoadAheadView(state_.get(), &services_, &in_, &record, 1, 70, false);
  }
  // Which of the drawn links (0 = a-b ... 4 = e-f) the entries are, in order.
  std::vector<int> Order(const std::vector<TmqLinkAhead>& list) const {
    std::vector<int> out;
    for (const TmqLinkAhead& l : list)
      for (int k = 0; k < 5; ++k)
        if (l.cell_id == links_[static_cast<size_t>(k)].cell && l.link == links_[static_cast<size_t>(k)].link)
          out.push_back(k);
    return out;
  }

  std::unique_ptr<DrawnEngine> d_;
  std::vector<DrawnEngine::Link> links_;
  StandInGuide guide_;
  DrawRecorder recorder_;
  TmqRoadAheadNetwork network_{};
  TmqRoadAheadServices services_{};
  TmqRoadAheadScaleInput in_{};
  std::unique_ptr<TmqRoadAheadState> state_;
};

TEST_F(RoadAheadNetwork, DrawnFromTheCurrentLinkAndTheLinksAhead) {
  tmq_dal_set_guide_service(&guide_.service);
  ASSERT_EQ(Frame(), 0);
  ASSERT_EQ(recorder_.draws, 1);
  // The record names the object's link d-e, 300 m on, the look-ahead point 100 m before e.
  const TmqRoadAheadRecord& rec = recorder_.record;
  EXPECT_EQ(rec.flags, 0u);
  EXPECT_EQ(rec.cell, links_[3].cell);
  EXPECT_EQ(rec.link, links_[3].link);
  EXPECT_EQ(rec.distance, 300);
  const mapc::MapPoint dd = d_->set.at('d'), e = d_->set.at('e'), b = d_->set.at('b');
  EXPECT_EQ(rec.x, e.x);
  EXPECT_NEAR(tmq_geo_MapDistance(rec.aheadX, rec.aheadY, (dd.x + e.x) / 2, (dd.y + e.y) / 2), 0, 3);
  // The links within 500 m either way of d-e, in route order.
  EXPECT_EQ(Order(recorder_.linksAhead), (std::vector<int>{1, 2, 3, 4}));
  // The road table holds every link ahead and the roads around them (a-b too).
  std::vector<int> roads = Order(recorder_.roads);
  std::sort(roads.begin(), roads.end());
  EXPECT_EQ(roads, (std::vector<int>{0, 1, 2, 3, 4}));
  // The extent runs from the vehicle at b to the guidance point e, not beyond.
  ASSERT_EQ(recorder_.extentX.size(), 4u);
  EXPECT_EQ(*std::min_element(recorder_.extentX.begin(), recorder_.extentX.end()), b.x);
  EXPECT_EQ(*std::max_element(recorder_.extentX.begin(), recorder_.extentX.end()), e.x);
  // The approach runs east: heading 0 (anticlockwise from east), compass bearing 90,
  // which the view puts at the top.
  EXPECT_TRUE(rec.heading <= 1 || rec.heading >= 359) << rec.heading;
  EXPECT_NEAR(state_->rotation, 90, 1);
  EXPECT_EQ(state_->rotation, tmq_tile_RoadAheadRotation(rec.heading));
  road_data::expect_nothing_held(d_->engine->work);
}

// The view drawn into a window: the route runs straight up through the guidance
// point at the centre (the approach points up); beside it is background.
TEST_F(RoadAheadNetwork, RouteDrawnUpThroughTheGuidancePoint) {
  tmq_dal_set_guide_service(&guide_.service);
  network_.draw = nullptr;
  ASSERT_EQ(Frame(), 0);
  auto r = std::make_unique<TmqTileRenderer>();
  r->mainWindow = r->linkedWindow = 1;
  ASSERT_EQ(tmq_tile_InitDefaults(r.get()), 0);
  ASSERT_EQ(tmq_tile_CreateWindow(r.get(), 128, 128, 4, 5, nullptr), 1);
  const TmqRoadAheadPens pens{0xFFFFFFFFu, 0xFF808080u, 0xFF404040u, 2, 1, 0xFF0000FFu, 0xFF000080u, 3, 1};
  ASSERT_EQ(tmq_tile_DrawRoadAheadLines(r.get(), 1, state_.get(), &pens, services_.readShape, services_.host), 0);
  TmqMapWindowInfo info{};
  ASSERT_EQ(tmq_tile_GetWindowInfo(r.get(), 1, &info), 0);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = info.pixels + static_cast<size_t>(y) * info.stride + static_cast<size_t>(x) * info.bytesPerPixel;
    return std::vector<uint8_t>(p, p + info.bytesPerPixel);
  };
  // Route pixels agree up to the line's anti-aliasing.
  auto near = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < a.size(); ++i)
      if (std::abs(a[i] - b[i]) > 8) return false;
    return true;
  };
  const auto route = pixel(64, 64), background = pixel(2, 2);
  EXPECT_FALSE(near(route, background));
  for (int dy : {-30, -15, 15, 30}) EXPECT_TRUE(near(pixel(64, 64 + dy), route)) << "row " << 64 + dy;
  for (int dx : {-30, 30}) EXPECT_EQ(pixel(64 + dx, 64), background) << "column " << 64 + dx;
  // With an arrow pen the turn arrow lies on the route around the guidance point,
  // before and after it, and nowhere beside the route but for its head.
  TmqRoadAheadPens arrowPens = pens;
  arrowPens.arrow = 0xFF00FF00u;
  arrowPens.arrowOutline = 0xFF00FF00u;
  arrowPens.arrowWidth = 2;
  ASSERT_EQ(tmq_tile_DrawRoadAheadLines(r.get(), 1, state_.get(), &arrowPens, services_.readShape, services_.host), 0);
  auto green = [&](int x, int y) {
    const auto p = pixel(x, y);
    return p[1] > 200 && p[0] < 60 && p[2] < 60;
  };
  EXPECT_TRUE(green(64, 64));
  int before = 0, after = 0, beside = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      if (!green(x, y)) continue;
      if (std::abs(x - 64) > 6)
        ++beside;
      else if (y > 66)
        ++before;
      else if (y < 62)
        ++after;
    }
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
  EXPECT_EQ(beside, 0);
  EXPECT_EQ(tmq_tile_DrawRoadAheadLines(r.get(), 9, state_.get(), &pens, services_.readShape, services_.host), -8);
  EXPECT_EQ(tmq_tile_DrawRoadAheadLines(r.get(), 1, state_.get(), &pens, nullptr, services_.host), -2);
  tmq_tile_CloseAllWindows(r.get());
  tmq_tile_FreeRenderer(r.get());
}

// Without the guidance record, with no object in range and at a junction there is
// no view: -1, nothing drawn, and the view's record is no longer current.
TEST_F(RoadAheadNetwork, NoViewWithoutAGuidanceObject) {
  const struct {
    const char* what;
    bool installed;
    int in_range;
  } cases[] = {{"no guidance record", false, kTmqGuideObjectAhead},
               {"no object in range", true, 0},
               {"junction form", true, kTmqGuideJunction}};
  for (const auto& c : cases) {
    tmq_dal_set_guide_service(&guide_.service);
    guide_.in_range = kTmqGuideObjectAhead;
    *state_ = TmqRoadAheadState{};
    ASSERT_EQ(Frame(), 0) << c.what;
    tmq_dal_set_guide_service(c.installed ? &guide_.service : nullptr);
    guide_.in_range = c.in_range;
    int below = -1;
    EXPECT_EQ(tmq_tile_RefreshRoadAhead(state_.get(), &services_, &below), -1) << c.what;
    EXPECT_EQ(state_->viewState & kRoadAheadCurrent, 0u) << c.what;
    recorder_.draws = 0;
    EXPECT_EQ(Frame(), -1) << c.what;
    EXPECT_EQ(recorder_.draws, 0) << c.what;
  }
}

}  // namespace

// The view's passes over the default render file: a side road joining the
// route at d is drawn, a road touching neither the route nor a joined road is
// not, the route ahead runs through the guidance point at the window's middle,
// and every background pixel carries the view's mark (its lowest bit set).
class RoadAheadPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    style_ = std::make_unique<TmqStyleTables>();
    if (tmq_tile_LoadDefaultStyleFiles(style_.get(), (std::string(NAVI_DEVICE_DATA_DIR) + "/").c_str()) != 0)
      GTEST_SKIP() << "no default style files";
    drawn::Options opt;
    opt.metres_x = 40;
    d_ = std::make_unique<DrawnEngine>(drawn::DrawnMap(R"(
                       g
                       |
                       |
        a----b----c----d----e----f


                        h--i
    )",
                                                       "| nodes | name |\n| ab | A |\n| bc | B |\n| cd | C |\n"
                                                       "| de | D |\n| ef | E |\n| dg | G |\n| hi | H |\n",
                                                       opt));
    ASSERT_TRUE(d_->engine);
    const char* names = "abcdef";
    for (int i = 0; i < 5; ++i) {
      const DrawnEngine::Link l = d_->link(names[i], names[i + 1]);
      TmqDalRingEntry e{};
      e.cell_id = l.cell;
      e.link = static_cast<int16_t>(l.link);
      e.against = static_cast<uint8_t>(l.direction);
      e.length_word = 200u << 1;
      e.distance_word = 200u << 6;
      guide_.ring.push_back(e);
      if (i == 3) object_ = l;
    }
    const mapc::MapPoint e = d_->set.at('e'), b = d_->set.at('b');
    guide_.object = {object_.cell, static_cast<int16_t>(object_.link), static_cast<int16_t>(object_.direction),
                     e.x, e.y, 300, 2, 3};
    guide_.vehicle = {b.x, b.y};
    guide_.in_range = kTmqGuideObjectAhead;
    tmq_dal_set_guide_service(&guide_.service);
    const road_data::Box box = road_data::model_box(d_->set.map.model);
    network_.rect[0] = static_cast<int32_t>(box.x0) - 2000;
    network_.rect[1] = static_cast<int32_t>(box.y0) - 2000;
    network_.rect[2] = static_cast<int32_t>(box.x1) + 2000;
    network_.rect[3] = static_cast<int32_t>(box.y1) + 2000;
    services_ = tmq_tile_RoadAheadNetworkServices(&network_);
    state_ = std::make_unique<TmqRoadAheadState>();
    TmqRoadAheadScaleInput in{nullptr, nullptr, 0, 0, 0, 199, 239, 100, 200, 800, 480, 90, 90, 0, 60, 0, false};
    TmqRoadAheadRecord record{};
    ASSERT_EQ(services_.currentLink(services_.host, &record), 0);
    ASSERT_EQ(tmq_tile_DrawRoadAheadView(state_.get(), &services_, &in, &record, 1, 70, false), 0);
    r_ = std::make_unique<TmqTileRenderer>();
    r_->mainWindow = r_->linkedWindow = 1;
    ASSERT_EQ(tmq_tile_InitDefaults(r_.get()), 0);
    r_->style = style_.get();
    ASSERT_EQ(tmq_tile_CreateWindow(r_.get(), 256, 256, 4, 5, nullptr), 1);
  }
  void TearDown() override {
    tmq_dal_set_guide_service(nullptr);
    if (r_) {
      tmq_tile_CloseAllWindows(r_.get());
      tmq_tile_FreeRenderer(r_.get());
    }
  }
  // The pixel of a map point in the window (its 32-bit RGBA bytes), or none.
  bool PixelAt(const mapc::MapPoint& p, uint32_t* out) {
    int32_t x = 0, y = 0;
    TmqMapWindowInfo info{};
    if (tmq_tile_MapToScreenSimple(r_.get(), p.x, p.y, &x, &y, 1) != 0 || tmq_tile_GetWindowInfo(r_.get(), 1, &info) != 0 ||
        x < 0 || y < 0 || x >= info.width || y >= info.height)
      return false;
    std::memcpy(out, info.pixels + static_cast<size_t>(y) * info.stride + static_cast<size_t>(x) * 4, 4);
    return true;
  }
  std::unique_ptr<TmqStyleTables> style_;
  std::unique_ptr<DrawnEngine> d_;
  DrawnEngine::Link object_{};
  StandInGuide guide_;
  TmqRoadAheadNetwork network_{};
  TmqRoadAheadServices services_{};
  std::unique_ptr<TmqRoadAheadState> state_;
  std::unique_ptr<TmqTileRenderer> r_;
};

TEST_F(RoadAheadPasses, JoinedSideRoadsRouteAndMarkedBackground) {
  ASSERT_EQ(tmq_tile_DrawRoadAheadPasses(r_.get(), 1, state_.get(), services_.readShape, services_.host), 0);
  auto mid = [&](char a, char b) {
    const mapc::MapPoint p = d_->set.at(a), q = d_->set.at(b);
    return mapc::MapPoint{(p.x + q.x) / 2, (p.y + q.y) / 2};
  };
  uint32_t background = 0, side = 0, loose = 0, route = 0;
  // A corner of the window, far from every road: the background, marked.
  TmqMapWindowInfo info{};
  ASSERT_EQ(tmq_tile_GetWindowInfo(r_.get(), 1, &info), 0);
  std::memcpy(&background, info.pixels, 4);
  EXPECT_EQ(background & 0x00010001u, 0x00010001u) << std::hex << background;
  ASSERT_TRUE(PixelAt(mid('d', 'g'), &side));
  EXPECT_NE(side & 0xFFFFFFu, background & 0xFFFFFFu) << "the joined side road is not drawn";
  ASSERT_TRUE(PixelAt(mid('h', 'i'), &loose));
  EXPECT_EQ(loose & 0xFFFFFFu, background & 0xFFFFFFu) << "a road not joined to the route is drawn";
  // The route before the turn arrow (which covers the last 80 pixels to e).
  const mapc::MapPoint dd = d_->set.at('d'), ee = d_->set.at('e');
  ASSERT_TRUE(PixelAt(mapc::MapPoint{dd.x + (ee.x - dd.x) / 8, dd.y + (ee.y - dd.y) / 8}, &route));
  EXPECT_NE(route & 0xFFFFFFu, background & 0xFFFFFFu);
  EXPECT_NE(route & 0xFFFFFFu, side & 0xFFFFFFu);
  // Without a reader nothing is drawn; a window not in use is refused.
  EXPECT_EQ(tmq_tile_DrawRoadAheadPasses(r_.get(), 1, state_.get(), nullptr, services_.host), -2);
  EXPECT_EQ(tmq_tile_DrawRoadAheadPasses(r_.get(), 9, state_.get(), services_.readShape, services_.host), -8);
}
