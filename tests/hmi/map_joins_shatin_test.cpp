// The map module joined in the created engine over compiled Sha Tin: a route
// planned along the main road and driven fix by fix. The module reaches route
// planning, guidance and positioning through its own neighbours: the route's
// markers stand at its ends and are drawn, the route overview centres on the
// route, the junction zoom hears the distance to the next junction, and the
// road-ahead view is drawn with the render file's classes.
#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/routes/shape_buffer.h"
#include "core_fixture.h"
#include "dal/road_network/links_ahead.h"
#include "hmi/map_view/map_symbol_pictures.h"
#include "loc/module/loc_module.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "rp/follow/follow_state.h"
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#include "support/gps_input.h"
#include "support/shared_data.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_module.h"
#include "tile/render/render.h"
#include "voice/voice.h"
#include "voice/voice_internal.h"

namespace {

namespace fs = std::filesystem;
constexpr double kUnitsPerMetre = 3600000.0 / 111320.0, kPi = 3.141592653589793;

struct Fix {
  int32_t x, y;
  int16_t course;  // compass degrees
  double metres;
};

class MapJoinsOnShaTin : public coretest::CoreTest {
 protected:
  void SetUp() override {
    if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) GTEST_SKIP() << "no Sha Tin extract";
    mapc::OsmReadStats stats;
    std::string error;
    ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model_, stats, error)) << error;
    dir_ = std::string(NAVI_TEST_BINARY_DIR) + "/map_joins_tmp/shatin_" + std::to_string(::getpid());
    fs::remove_all(dir_);
    mapc::WriteOptions options;
    options.version = model_.version;
    options.road_network = true;
    mapc::CompileStats compiled;
    ASSERT_TRUE(mapc::compile_model(model_, dir_, options, compiled, error)) << error;
    // Fixes about 30 m apart along the main road of most shape points.
    const mapc::Road* road = nullptr;
    for (const auto& r : model_.roads)
      if (r.road_class <= 4 && (road == nullptr || r.points.size() > road->points.size())) road = &r;
    ASSERT_NE(road, nullptr);
    mapc::MapPoint last = road->points.front();
    double metres = 0;
    for (const auto& p : road->points) {
      const double step = std::hypot(p.x - last.x, p.y - last.y) / kUnitsPerMetre;
      if (!fixes_.empty() && step < 30) continue;
      const double lat = last.y / 3600000.0 * kPi / 180.0;
      const long course = std::lround(std::atan2((p.x - last.x) * std::cos(lat), p.y - last.y) * 180.0 / kPi);
      metres += step;
      fixes_.push_back({static_cast<int32_t>(p.x), static_cast<int32_t>(p.y),
                        static_cast<int16_t>((course % 360 + 360) % 360), metres});
      last = p;
      if (fixes_.size() == 40) break;
    }
    ASSERT_GE(fixes_.size(), 12u);
    coretest::CoreTest::SetUp();
    ASSERT_EQ(CreateOverDataSet(dir_, TMQ_CF_NO_WORKER), 0);
    created_ = true;
    map_ = tmq_hc_map_GetState();
    ASSERT_NE(map_, nullptr);
    ASSERT_NE(map_->renderer, nullptr);
    tmq_hmi_JoinMapSymbols();
  }
  void TearDown() override {
    if (created_) coretest::CoreTest::TearDown();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Plans from Sha Tin Centre Street to Fo Tan Road, a route with turns, and
  // lays the fixes about 30 m apart along the route's shape.
  bool Plan() {
    tmq_hc_loc_SetNavigationMode(kNavModeDriving);
    from_ = {static_cast<int32_t>(std::lround(114.18739 * 3600000)),
             static_cast<int32_t>(std::lround(22.37908 * 3600000))};
    to_ = {static_cast<int32_t>(std::lround(114.19873 * 3600000)),
           static_cast<int32_t>(std::lround(22.38843 * 3600000))};
    if (tmq_hc_rp_SetStart(&from_, u"A") != 0 || tmq_hc_rp_SetDestination(&to_, u"D") != 0 || tmq_hc_rp_Plan(1, 0) != 0)
      return false;
    TmqMapPoint* shape = nullptr;
    const int32_t count = tmq_hc_GetShapePoints(&shape, nullptr);
    route_.clear();
    if (shape == nullptr || count < 2) return true;
    TmqMapPoint last = shape[0];
    double metres = 0;
    for (int32_t i = 1; i < count; ++i) {
      const TmqMapPoint& a = shape[i - 1];
      const TmqMapPoint& b = shape[i];
      const double cosLat = std::cos(a.y / 3600000.0 * kPi / 180.0);
      const double length = std::hypot((b.x - a.x) * cosLat, b.y - a.y) / kUnitsPerMetre;
      const long course = std::lround(std::atan2((b.x - a.x) * cosLat, b.y - a.y) * 180.0 / kPi);
      for (double t = 0; t < length; t += 30) {
        const double f = t / length;
        route_.push_back({static_cast<int32_t>(std::lround(a.x + (b.x - a.x) * f)),
                          static_cast<int32_t>(std::lround(a.y + (b.y - a.y) * f)),
                          static_cast<int16_t>((course % 360 + 360) % 360), metres + t});
      }
      metres += length;
      last = b;
    }
    (void)last;
    return true;
  }
  // One fix through positioning and route following, at 10 m/s.
  bool Drive(const Fix& f) {
    TmqHcLocState* L = tmq_hc_loc_GetState();
    const int32_t speed = static_cast<int32_t>(std::lround(10 * 3600 / 0.5144444));
    const int second = static_cast<int>(f.metres / 10);
    const TmqLocInput in = navi_test::gps_input(
        f.x, f.y, 120000 + second / 3600 * 10000 + second / 60 % 60 * 100 + second % 60, speed, 8, f.course);
    if (L == nullptr || tmq_hc_loc_PushInput(&L->input, &in, nullptr) != 0) return false;
    uint32_t status = 0;
    tmq_hc_loc_UpdateLocked(&status);
    // The prompts are not part of this drive.
    TmqVoiceQueue* q = tmq_hc_voice_GetState();
    if (q != nullptr) {
      q->queuedCount = 0;
      if (q->owner != nullptr) *q->owner = 1;
      q->owner = nullptr;
    }
    return true;
  }

  mapc::MapModel model_;
  std::string dir_;
  std::vector<Fix> fixes_;
  std::vector<Fix> route_;  // fixes along the planned route
  bool created_ = false;
  TmqHcMapState* map_ = nullptr;
  TmqMapPoint from_{}, to_{};
};

TEST_F(MapJoinsOnShaTin, RouteMarkersStandAtTheRouteEndsAndAreDrawn) {
  const TmqHcMapNeighbours& n = map_->neighbours;
  ASSERT_NE(n.routeMarkers, nullptr);
  TmqHcMapMarkerList list{};
  EXPECT_NE(n.routeMarkers(&list), 0);  // no route yet: no markers
  ASSERT_TRUE(Plan());
  EXPECT_EQ(n.hasPlannedRoute(), 1);
  ASSERT_EQ(n.routeMarkers(&list), 0);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.kinds[0], 1);
  EXPECT_EQ(list.kinds[1], 2);
  EXPECT_NEAR(list.points[0][0], from_.x, 1);
  EXPECT_NEAR(list.points[1][1], to_.y, 1);
  // The overview centres the map on the route's bounds, which hold both ends.
  int32_t bounds[4] = {INT32_MAX, INT32_MAX, 0, 0};
  ASSERT_EQ(n.routeBounds(bounds), 0);
  for (const TmqMapPoint& p : {from_, to_}) {
    EXPECT_GE(p.x, bounds[0]);
    EXPECT_LE(p.x, bounds[2]);
    EXPECT_GE(p.y, bounds[1]);
    EXPECT_LE(p.y, bounds[3]);
  }
  TmqTileRenderer* r = map_->renderer;
  ASSERT_EQ(tmq_hc_map_ShowRouteOverview(r->screenWidth, r->screenHeight), 0);
  EXPECT_EQ(map_->browseX, static_cast<int32_t>((int64_t{bounds[0]} + bounds[2]) / 2));
  // Over the overview both ends lie on the screen.
  ASSERT_EQ(tmq_hc_map_UpdateLocked(), 0);
  for (const TmqMapPoint& p : {from_, to_}) {
    const int32_t at[2] = {p.x, p.y};
    int16_t screen[2] = {-1, -1};
    ASSERT_EQ(tmq_hc_map_MapToScreen(nullptr, at, screen), 0);
    EXPECT_GE(screen[0], 0);
    EXPECT_LT(screen[0], r->screenWidth);
    EXPECT_GE(screen[1], 0);
    EXPECT_LT(screen[1], r->screenHeight);
  }
}

TEST_F(MapJoinsOnShaTin, TheDriveGivesTheJunctionDistanceAndTheRoadAheadView) {
  ASSERT_TRUE(Plan());
  const TmqHcMapNeighbours& n = map_->neighbours;
  // The road-ahead view of the renderer's hook, drawn into a window of its own
  // on every fix while guidance shows a view.
  TmqTileRenderer* r = map_->renderer;
  ASSERT_NE(r->engine.roadCallbacks.drawRoadAhead, nullptr);
  const int window = tmq_tile_CreateWindow(r, 240, 240, 4, 5, nullptr);
  ASSERT_GT(window, 0);
  std::vector<int32_t> distances;
  int views = 0;
  ASSERT_GE(route_.size(), 20u);
  for (size_t i = 0; i + 1 < route_.size() && views == 0; ++i) {
    ASSERT_TRUE(Drive(route_[i]));
    int32_t d = 0;
    int end = 0;
    if (n.junctionDistance(&d, &end) == 0) distances.push_back(d);
    if (n.routeMode() != 0 &&
        r->engine.roadCallbacks.drawRoadAhead(r->engine.roadCallbacks.roadAheadHost, r, window, 1) == 0)
      ++views;
  }
  ASSERT_FALSE(distances.empty()) << "guidance gave no junction ahead";
  EXPECT_GT(n.speed(), 0);
  ASSERT_GT(views, 0) << "no road-ahead view on the drive";
  TmqMapWindowInfo info{};
  ASSERT_EQ(tmq_tile_GetWindowInfo(r, window, &info), 0);
  // Every background pixel has its lowest bit set; the route ahead is drawn in
  // the route class's colour.
  uint32_t routeColour = 0, outline = 0;
  int32_t width = 0, half = 0;
  ASSERT_EQ(tmq_hc_map_GetStyleValues(kClassRouteAhead, &routeColour, &outline, &width, &half), 0);
  int marked = 0, route = 0, total = 0;
  for (int y = 0; y < info.height; ++y)
    for (int x = 0; x < info.width; ++x) {
      const uint8_t* p = info.pixels + static_cast<size_t>(y) * info.stride + static_cast<size_t>(x) * 4;
      const uint32_t rgb = static_cast<uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16);
      ++total;
      if (p[0] & 1u) ++marked;
      if ((rgb & 0xF8F8F8u) == (routeColour & 0xF8F8F8u)) ++route;
    }
  EXPECT_GT(route, 100) << "no route ahead drawn";
  EXPECT_GT(marked, total / 4) << "the background is not the view's";
  EXPECT_LT(route, total / 2);
}

}  // namespace
#endif
