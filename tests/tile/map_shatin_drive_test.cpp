// A headless drive along a road of compiled Sha Tin: the map module over the
// renderer that draws the real map (the data engine and the default style), fed a
// position per fix along the road's shape, heading-up. Each fix moves the view onto
// the vehicle, turns it by the heading-up rule, redraws the map and calls the
// host's hooks in the frame's order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "render/map_render.h"
#include "support/shared_data.h"
#include "tile/draw/draw.h"
#include "tile/module/map_module.h"
#include "tile/render/render.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 800, kHeight = 480;
constexpr double kUnitsPerMetre = 3600000.0 / 111320.0;  // north-south

std::vector<std::string> g_log;
TmqHcMapPosition g_fix{};

void PositionSource(TmqHcMapPosition* p) { *p = g_fix; }
int ViewParamHook(uint32_t*, TmqHcMapViewBlock*, void*, int32_t*, int) {
  g_log.push_back("75");
  return 0;
}
int AfterViewHook(TmqHcMapViewBlock*, int window) {
  g_log.push_back("76:" + std::to_string(window));
  return 0;
}
int NotifyHook(int code, intptr_t, intptr_t, intptr_t) {
  g_log.push_back("97:" + std::to_string(code));
  return 0;
}

// Degrees anticlockwise from east of the way from a to b, as positioning gives
// the heading.
int32_t Heading(const mapc::MapPoint& a, const mapc::MapPoint& b) {
  const double lat = a.y / 3600000.0 * 3.141592653589793 / 180.0;
  const double east = (b.x - a.x) * std::cos(lat), north = b.y - a.y;
  const int32_t h = static_cast<int32_t>(std::lround(std::atan2(north, east) * 180.0 / 3.141592653589793));
  return (h % 360 + 360) % 360;
}

TEST(MapShaTinDrive, FixesAlongARoadMoveTurnAndRedrawTheMap) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  if (!fs::exists(std::string(NAVI_DEVICE_DATA_DIR) + "/quelvardnavisymbol.dll")) GTEST_SKIP() << "no style files";
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  const std::string dir = std::string(NAVI_TEST_BINARY_DIR) + "/drive_tmp/shatin_" + std::to_string(::getpid());
  fs::remove_all(dir);
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, cs, err)) << err;

  // Fixes about 60 m apart along the road of most shape points.
  const mapc::Road* road = nullptr;
  for (const auto& r : model.roads)
    if (road == nullptr || r.points.size() > road->points.size()) road = &r;
  ASSERT_NE(road, nullptr);
  std::vector<mapc::MapPoint> fixes{road->points.front()};
  for (const auto& p : road->points)
    if (std::hypot(p.x - fixes.back().x, p.y - fixes.back().y) >= 60 * kUnitsPerMetre) fixes.push_back(p);
  ASSERT_GE(fixes.size(), 5u);
  fixes.resize(5);

  {
    map_render::MapRenderer map;
    map_render::Options o;
    o.dataDir = dir;
    o.styleDir = NAVI_DEVICE_DATA_DIR;
    o.width = kWidth;
    o.height = kHeight;
    o.depth = 32;
    ASSERT_TRUE(map.Open(o, &err)) << err;
    auto* r = static_cast<TmqTileRenderer*>(map.renderer());
    const int window = map.window();
    r->drawWindow = tmq_tile_DrawMapWindow;  // as the renderer's start-up installs it
    auto core = std::make_unique<TmqCore>();
    core->flags = TMQ_CORE_CREATION_ENDED;
    core->screenRect = TmqRect16{0, 0, kWidth - 1, kHeight - 1};
    tmq_hc_map_SetPositionSource(PositionSource);
    tmq_hc_map_Attach(core.get(), r, 0);
    TmqHcMapState* s = tmq_hc_map_GetState();
    s->homeX = fixes[0].x;
    s->homeY = fixes[0].y;
    ASSERT_EQ(tmq_hc_map_InitRenderDefaults(s, kWidth, kHeight), 0);
    ASSERT_EQ(tmq_hc_map_StartModule(s), 0);
    s->host[kMapSlotViewParamHook - kMapSlotHostFirst] = tmq_AsProc(ViewParamHook);
    s->host[kMapSlotAfterViewHook - kMapSlotHostFirst] = tmq_AsProc(AfterViewHook);
    s->host[kMapSlotNotify - kMapSlotHostFirst] = tmq_AsProc(NotifyHook);
    s->mode2 &= ~(3u << 28);      // no junction zoom
    s->flags &= ~kFlagRoadZoom;  // no road-kind zoom: the map stays at 1:5000
    ASSERT_EQ(tmq_hc_map_SetScale(5000), 0);
    ASSERT_EQ(tmq_hc_map_SetViewKind(1), 0);  // heading-up

    std::vector<uint8_t> last;
    for (size_t i = 1; i < fixes.size(); ++i) {
      const int32_t heading = Heading(fixes[i - 1], fixes[i]);
      g_fix = TmqHcMapPosition{fixes[i].x, fixes[i].y, heading, 0, 0, 0, 1, 1};
      g_log.clear();
      ASSERT_EQ(tmq_hc_map_Update(0), 0) << "fix " << i;
      const std::vector<std::string> expected = {"75",    "97:6",  "97:7",  "97:8",
                                                 "97:9",  "97:10", "97:11", "97:12",
                                                 "97:13", "97:14", "97:15", "76:" + std::to_string(window)};
      EXPECT_EQ(g_log, expected) << "fix " << i;
      // The view is centred on the vehicle and turned by the heading-up rule.
      int32_t col = 0, row = 0;
      ASSERT_EQ(tmq_tile_MapToScreenSimple(r, fixes[i].x, fixes[i].y, &col, &row, window), 0);
      EXPECT_NEAR(col, kWidth / 2, 1) << "fix " << i;
      EXPECT_NEAR(row, kHeight / 2, 1) << "fix " << i;
      // Heading-up: the previous fix lies straight below the vehicle (within the
      // few degrees the whole-degree heading and the road's bend allow).
      int32_t pcol = 0, prow = 0;
      ASSERT_EQ(tmq_tile_MapToScreenSimple(r, fixes[i - 1].x, fixes[i - 1].y, &pcol, &prow, window), 0);
      // The distance driven at 1:5000 on a screen of 133 dots per inch.
      const double cosLat = std::cos(fixes[i].y / 3600000.0 * 3.141592653589793 / 180.0);
      const double metres = std::hypot((fixes[i].x - fixes[i - 1].x) * cosLat, fixes[i].y - fixes[i - 1].y) /
                            kUnitsPerMetre;
      const double pixels = metres * 1000.0 / 5000 / 25.4 * 133;
      EXPECT_NEAR(std::hypot(pcol - col, prow - row), pixels, 2 + pixels * 0.03) << "fix " << i;
      EXPECT_GT(prow - row, 8) << "fix " << i;
      EXPECT_LT(std::abs(pcol - col), (prow - row) / 10 + 2) << "fix " << i;
      EXPECT_EQ(tmq_hc_map_GetRotation(s), (450 - heading) % 360) << "fix " << i;
      EXPECT_EQ(r->windows[window].view->rotation, (450 - heading) % 360) << "fix " << i;
      // The map is drawn (the road, areas and the background: several colours) and
      // differs from the frame before.
      const map_render::Image image = map.Pixels();
      std::set<uint32_t> colours;
      for (size_t k = 0; k + 2 < image.rgb.size(); k += 3 * 97)
        colours.insert(image.rgb[k] << 16 | image.rgb[k + 1] << 8 | image.rgb[k + 2]);
      EXPECT_GE(colours.size(), 4u) << "fix " << i;
      EXPECT_NE(image.rgb, last) << "fix " << i;
      last = image.rgb;
    }
    tmq_hc_map_Detach();
    tmq_hc_map_SetPositionSource(nullptr);
  }
  fs::remove_all(dir);
}

}  // namespace
