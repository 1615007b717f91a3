// The GL map of a compiled data set: Sha Tin compiled from OpenStreetMap is
// drawn through the GL start's map scene, the renderer's tile pass and the GL
// frame driver on a real context (OpenGL ES 1.x and 2.0), and the picture read
// back is checked against the roads and areas of the OSM source; also the frame's steps
// in order, its redraw timer, the stop flag, a missing feature builder and the
// road-label cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/routes.h"
#include "core/core_block.h"
#include "core/routes.h"
#include "hml/porting.h"
#include "ogl/gl_rig.h"
#include "ogl_scene/layer_surface.h"
#include "platform/clock.h"
#include "platform/script.h"
#include "render/label_glyphs.h"
#include "render/map_render.h"
#include "tile/draw/draw.h"
#include "tile/label/label_set.h"
#include "tile/map_pixels.h"
#include "tile/overlay/overlay_block.h"
#include "tile/overlay/overlay_layer.h"
#include "tile/module/map_module.h"
#include "tile/ogl/core/gl_start.h"
#include "tile/ogl/mesh/cell_meshes.h"
#include "tile/ogl/mesh/mesh_groups.h"
#include "tile/ogl/scene/gl_city.h"
#include "tile/ogl/scene/gl_frame_driver.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/scene/gl_view.h"
#include "tile/render/frame_context.h"
#include "tile/render/host_services.h"
#include "tile/render/renderer_setup.h"
#include "tile/render/window_view.h"
#include "tile/render/windows.h"
#include "tile/route/feature_accessors.h"
#include "tile/shatin_suite.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"

namespace {

constexpr double kUnits = 3600000.0;
constexpr int kWidth = 480, kHeight = 320;
constexpr int32_t kScale = 10000;
constexpr uint8_t kGlAnyWindow = 3;

using map_pixels::DistanceToPolyline;
using map_pixels::InsideRing;
using map_pixels::kMotorway;
using map_pixels::kMotorwayEdge;
using map_pixels::kWater;
using map_pixels::kWaterLine;
using map_pixels::Rgb;
using map_pixels::Through565;
bool Near(const std::array<uint8_t, 4>& p, Rgb c, int tolerance) { return map_pixels::Near(p.data(), c, tolerance); }
Rgb Bgr(uint32_t c) { return Through565(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)); }
// Area colours of data/style/default.style.
const Rgb kPark = Through565(0xC8E6B0);
constexpr int kWaterClass = 101, kParkClass = 102;

// The renderer of the software drawing path, started on GL in render mode 2
// through the GL start of the running system.
struct GlMap {
  map_render::MapRenderer software;
  TmqEngine engine{};
  TmqTileRenderer* r = nullptr;
  map_render::Options view;
  bool glStarted = false;
  bool ownClock = false;

  ~GlMap() {
    if (glStarted) tmq_ui_GlTeardown(&engine);
    if (r != nullptr) tmq_tile_api_Free(r);
    if (ownClock) plat::uninstall_fake_clock();
  }

  // 1 when EGL gives no context.
  int Start(const std::string& data, const mapc::MapPoint& centre, int api, int workers = 0) {
    // Without workers a frame's time budget is read from a clock that only
    // sleeps move, so what a frame takes over never depends on the machine's
    // load. Workers need the real clock for their waits.
    if (workers == 0 && !plat::fake_clock_installed()) {
      plat::install_fake_clock(100000, 1767225600000, true);
      ownClock = true;
    }
    view.dataDir = data;
    view.styleDir = NAVI_DEVICE_DATA_DIR;
    view.lat = centre.y / kUnits;
    view.lon = centre.x / kUnits;
    view.scale = kScale;
    view.width = kWidth;
    view.height = kHeight;
    std::string err;
    EXPECT_TRUE(software.Open(view, &err)) << err;
    EXPECT_TRUE(software.Draw(view, &err)) << err;  // the software view places the source's points
    r = static_cast<TmqTileRenderer*>(software.renderer());
    engine.rendererRecord = r;
    gl_rig::Options o;
    o.api = api;
    o.width = kWidth;
    o.height = kHeight;
    gl_rig::Pending() = o;
    const int started = tmq_ui_StartGl(&engine, &gl_rig::Fill, nullptr);
    if (started == -100) return 1;
    EXPECT_EQ(started, 0);
    glStarted = started == 0;
    r->renderMode = (r->renderMode & ~3u) | 2u;
    // The host lets GL draw flat windows as well as perspective ones.
    engine.glContext->state->control.windowFilter = kGlAnyWindow;
    if (workers > 0) {
      TmqTileHostServices services;
      tmq_tile_PlatformHostServices(&services);
      tmq_tile_SetHostServices(r, &services);
    }
    EXPECT_EQ(tmq_tile_api_Init(r, 256, workers), 0);
    return 0;
  }
  TmqGlMapScene* Scene() const { return tmq_gl_MapSceneOf(&engine); }

  // One update of the main window's view through the renderer's tile pass.
  int Frame() {
    const int32_t x = static_cast<int32_t>(std::lround(view.lon * kUnits));
    const int32_t y = static_cast<int32_t>(std::lround(view.lat * kUnits));
    return tmq_tile_UpdateView(r, x, y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight / 2, kScale, 0, 1);
  }
  // Meshes uploaded to the GL so far, over every record array of the scene.
  int32_t UploadedRecords() const {
    const TmqGlMapScene* s = Scene();
    int32_t n = 0;
    for (int a = 0; s != nullptr && a < kGlSceneRecordArrays; ++a)
      for (int32_t i = 0; i < s->recordCounts[a]; ++i) n += s->records[a][i].vertexBuffer != 0 ? 1 : 0;
    return n;
  }
  // Frames until the view has settled: the first frame asks for the cells'
  // meshes and the next ones take them over within each frame's time budget,
  // so on a busy machine that takes more frames. Settled is a frame that ran
  // out of no budget and took no mesh over.
  void Settle() {
    SettleBy([this] { return Frame() == 0; });
  }
  // The same through another frame path; `frame` is false on a failed frame.
  template <typename FrameFn>
  void SettleBy(FrameFn frame) {
    int32_t before = -1;
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(frame()) << "frame " << i;
      const int32_t now = UploadedRecords();
      const bool outOfBudget = r->context != nullptr && (r->context->flags & kGlFrameLatch) != 0;
      if (i >= 2 && now == before && !outOfBudget) return;
      before = now;
    }
  }
  std::array<uint8_t, 4> Pixel(int x, int y) {
    std::array<uint8_t, 4> p{};
    TmqGlContext* c = engine.glContext;
    gl::Finish(c);
    gl::ReadPixels(c, x, kHeight - 1 - y, 1, 1, gl_enum::kRgba, gl_enum::kUnsignedByte, p.data());
    return p;
  }
  bool PixelOf(const mapc::MapPoint& p, int32_t* x, int32_t* y) const {
    return software.PixelOf(p.y / kUnits, p.x / kUnits, x, y) && *x >= 3 && *y >= 3 && *x < kWidth - 3 &&
           *y < kHeight - 3;
  }
};

// Beside Sha Tin Station, where a close view holds whole street names.
mapc::MapPoint ByTheStation() {
  return {static_cast<int32_t>(std::lround(114.1883 * kUnits)), static_cast<int32_t>(std::lround(22.3827 * kUnits))};
}

class ShaTinGlMap : public ShaTinSuite {
 protected:
  static void SetUpTestSuite() {
    mapc::WriteOptions opt;
    opt.road_network = true;
    opt.label_language = mapc::LabelLanguage::kChinese;  // names short enough for a road-name label
    CompileShaTin("glmap", opt);
  }
  static const mapc::Road* LongestMotorway() {
    const mapc::Road* longest = nullptr;
    for (const auto& road : model_->roads)
      if (road.road_class == 2 && road.form == 0 && (longest == nullptr || road.points.size() > longest->points.size()))
        longest = &road;
    return longest;
  }
  // GL started over the middle of the longest motorway for a software window
  // that composes the GL map, as the running engine's renderer does: 1 when
  // EGL gives no context, 2 without a motorway.
  static int StartComposed(GlMap& m) {
    const mapc::Road* motorway = LongestMotorway();
    if (motorway == nullptr) return 2;
    if (m.Start(*dir_, motorway->points[motorway->points.size() / 2], gl_rig::kEs2) == 1) return 1;
    m.r->renderMode &= ~3u;
    m.r->glScene.composeMap = 1;
    return 0;
  }
  // GL started beside the station for a view tilted by 66 degrees (a
  // 40-degree field of view) in GL's own window: 1 when EGL gives no context.
  static int StartTiltedByTheStation(GlMap& m) {
    if (m.Start(*dir_, ByTheStation(), gl_rig::kEs2) == 1) return 1;
    m.r->threeD = 1;
    m.r->pitch = 66;
    m.r->fieldOfView = 40;
    return 0;
  }
  // The tilted view beside the station at 1:1,500 drawn until it is settled.
  static void SettleTiltedByTheStation(GlMap& m) {
    constexpr int32_t kTiltedScale = 1500;
    const mapc::MapPoint centre = ByTheStation();
    m.SettleBy([&] {
      return tmq_tile_UpdateView(m.r, centre.x, centre.y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight * 2 / 3,
                                 kTiltedScale, 0, 1) == 0;
    });
  }
  // GL started over the middle of the longest motorway for the 3-D button's
  // tilted view (a 40-degree field of view), the window composing the GL map
  // as in the running engine: 1 when EGL gives no context, 2 without a motorway.
  static int StartTilted(GlMap& m, mapc::MapPoint* centre) {
    const mapc::Road* motorway = LongestMotorway();
    if (motorway == nullptr) return 2;
    *centre = motorway->points[motorway->points.size() / 2];
    if (m.Start(*dir_, *centre, gl_rig::kEs2) == 1) return 1;
    m.r->glScene.composeMap = 1;
    m.r->fieldOfView = 40;
    return 0;
  }
  // The window lines of every road of the source.
  using ScreenLines = std::vector<std::vector<std::pair<double, double>>>;
  // The source's roads on the screen, each point through `project` (true when
  // it gives a screen point).
  template <typename Project>
  static ScreenLines RoadLines(Project project) {
    ScreenLines lines;
    for (const auto& road : model_->roads) {
      std::vector<std::pair<double, double>> line;
      for (const auto& p : road.points) {
        int32_t x, y;
        if (project(p, &x, &y)) line.emplace_back(x, y);
      }
      lines.push_back(std::move(line));
    }
    return lines;
  }
  static ScreenLines RoadLines(const GlMap& m) {
    return RoadLines([&](const mapc::MapPoint& p, int32_t* x, int32_t* y) {
      return m.software.PixelOf(p.y / kUnits, p.x / kUnits, x, y);
    });
  }
  // The middles of the source's motorway pieces that `pixelOf` puts on the
  // screen away from other roads: how many were sampled, and how many of them
  // show motorway colours in `m`'s picture.
  template <typename PixelOf>
  static std::pair<int, int> MotorwayColours(GlMap& m, const ScreenLines& lines, PixelOf pixelOf) {
    int samples = 0, coloured = 0;
    for (size_t k = 0; k < model_->roads.size(); ++k) {
      const mapc::Road& road = model_->roads[k];
      if (road.road_class != 2 || road.form != 0) continue;
      for (size_t i = 1; i < road.points.size(); ++i) {
        const mapc::MapPoint mid{(road.points[i - 1].x + road.points[i].x) / 2,
                                 (road.points[i - 1].y + road.points[i].y) / 2};
        int32_t x, y;
        if (!pixelOf(mid, &x, &y)) continue;
        bool crowded = false;
        for (size_t o = 0; o < lines.size() && !crowded; ++o)
          crowded = o != k && !(model_->roads[o].road_class == 2 && model_->roads[o].form == 0) &&
                    DistanceToPolyline(x, y, lines[o]) < 8;
        if (crowded) continue;
        ++samples;
        const auto p = m.Pixel(x, y);
        if (Near(p, kMotorway, 24) || Near(p, kMotorwayEdge, 24)) ++coloured;
      }
    }
    return {samples, coloured};
  }

  // The areas of the source that reach into the view.
  static std::vector<const mapc::Area*> AreasInView(const GlMap& m) {
    int32_t x0, y0, x1, y1;
    m.software.MapOf(0, 0, &x0, &y0);
    m.software.MapOf(kWidth - 1, kHeight - 1, &x1, &y1);
    const int32_t left = std::min(x0, x1), right = std::max(x0, x1), low = std::min(y0, y1), high = std::max(y0, y1);
    std::vector<const mapc::Area*> out;
    for (const auto& a : model_->areas) {
      bool in = false;
      int32_t l = INT32_MAX, r = INT32_MIN, b = INT32_MAX, t = INT32_MIN;
      for (const auto& p : a.ring)
        l = std::min(l, p.x), r = std::max(r, p.x), b = std::min(b, p.y), t = std::max(t, p.y);
      in = !a.ring.empty() && l <= right && r >= left && b <= high && t >= low;
      if (in) out.push_back(&a);
    }
    return out;
  }
  // Whether a window pixel, or one 4 pixels from it any way, lies in one of the areas.
  static bool InAnyArea(const GlMap& m, const std::vector<const mapc::Area*>& areas, int x, int y) {
    for (const auto& d : {std::pair{0, 0}, {-4, 0}, {4, 0}, {0, -4}, {0, 4}}) {
      int32_t mx, my;
      if (!m.software.MapOf(x + d.first, y + d.second, &mx, &my)) return true;
      for (const mapc::Area* a : areas)
        if (InsideRing(a->ring, mx, my)) return true;
    }
    return false;
  }

  // The area of a class with the largest bounding box, and a point of it for the
  // view's centre: the box's middle when it lies inside, else an outline point.
  static const mapc::Area* LargestArea(int displayClass, mapc::MapPoint* centre) {
    const mapc::Area* best = nullptr;
    double bestSize = 0;
    for (const auto& a : model_->areas) {
      if (a.display_class != displayClass || a.ring.size() < 3) continue;
      int32_t l = INT32_MAX, r = INT32_MIN, b = INT32_MAX, t = INT32_MIN;
      for (const auto& p : a.ring)
        l = std::min(l, p.x), r = std::max(r, p.x), b = std::min(b, p.y), t = std::max(t, p.y);
      const double size = static_cast<double>(r - l) * (t - b);
      if (best != nullptr && size <= bestSize) continue;
      best = &a, bestSize = size;
      *centre = {static_cast<int32_t>((int64_t{l} + r) / 2), static_cast<int32_t>((int64_t{b} + t) / 2)};
      if (!InsideRing(a.ring, centre->x, centre->y)) *centre = a.ring[a.ring.size() / 2];
    }
    return best;
  }

  // Pixels whose map point lies well inside the area (3 pixels from its outline
  // every way), away from the roads and lines and outside the other areas of the source
  // (grass and ponds in a park) are drawn in one of the area's colours.
  static void CheckAreaColoured(int displayClass, std::initializer_list<Rgb> colours, int api) {
    mapc::MapPoint centre{};
    const mapc::Area* area = LargestArea(displayClass, &centre);
    ASSERT_NE(area, nullptr);
    GlMap m;
    if (m.Start(*dir_, centre, api) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
    m.Settle();
    int areaRecords = 0;
    for (int32_t i = 0; i < m.Scene()->recordCounts[1]; ++i)
      areaRecords += m.Scene()->records[1][i].vertexBuffer != 0 ? 1 : 0;
    EXPECT_GT(areaRecords, 0) << "no area cell was built and uploaded";
    const auto lines = RoadLines(m);
    std::vector<std::vector<std::pair<double, double>>> thin;  // paths, rivers, railways
    for (const auto& l : model_->lines) {
      std::vector<std::pair<double, double>> line;
      for (const auto& p : l.points) {
        int32_t x, y;
        if (m.software.PixelOf(p.y / kUnits, p.x / kUnits, &x, &y)) line.emplace_back(x, y);
      }
      thin.push_back(std::move(line));
    }
    std::vector<const mapc::Area*> others = AreasInView(m);
    others.erase(std::remove(others.begin(), others.end(), area), others.end());
    int candidates = 0, coloured = 0;
    for (int y = 4; y < kHeight - 4; y += 4) {
      for (int x = 4; x < kWidth - 4; x += 4) {
        bool clear = true;
        for (size_t k = 0; k < lines.size() && clear; ++k) clear = DistanceToPolyline(x, y, lines[k]) > 8;
        for (size_t k = 0; k < thin.size() && clear; ++k) clear = DistanceToPolyline(x, y, thin[k]) > 4;
        if (!clear || InAnyArea(m, others, x, y)) continue;
        bool deep = true;
        for (const auto& d : {std::pair{0, 0}, {-3, 0}, {3, 0}, {0, -3}, {0, 3}}) {
          int32_t mx, my;
          deep = deep && m.software.MapOf(x + d.first, y + d.second, &mx, &my) && InsideRing(area->ring, mx, my);
        }
        if (!deep) continue;
        ++candidates;
        const auto p = m.Pixel(x, y);
        bool match = false;
        for (const Rgb& c : colours) match = match || Near(p, c, 12);
        coloured += match ? 1 : 0;
      }
    }
    ASSERT_GT(candidates, 60) << "class " << displayClass;
    EXPECT_GE(coloured * 100, candidates * 95) << "class " << displayClass << ": " << coloured << " of " << candidates;
  }

  // The frame's labels against the same frame without them.
  void CheckLabels(int api, int workers = 0);

  // Motorway middles in motorway colours; pixels far from every road in the background colour.
  void CheckRoadsAndBackground(int api) {
    const mapc::Road* motorway = LongestMotorway();
    ASSERT_NE(motorway, nullptr);
    GlMap m;
    if (m.Start(*dir_, motorway->points[motorway->points.size() / 2], api) == 1)
      GTEST_SKIP() << "EGL gives no OpenGL ES context here";
    ASSERT_NE(m.Scene(), nullptr) << "the GL start makes the map scene";
    // The first frame asks for the cells' meshes, the next takes them over and draws them.
    m.Settle();
    int motorwayRecords = 0;
    for (int32_t i = 0; i < m.Scene()->recordCounts[0]; ++i)
      motorwayRecords += m.Scene()->records[0][i].vertexBuffer != 0 ? 1 : 0;
    EXPECT_GT(motorwayRecords, 0) << "no road cell was built and uploaded";

    const auto lines = RoadLines(m);
    const auto [samples, coloured] = MotorwayColours(
        m, lines, [&](const mapc::MapPoint& p, int32_t* x, int32_t* y) { return m.PixelOf(p, x, y); });
    ASSERT_GT(samples, 10);
    EXPECT_GE(coloured * 100, samples * 75) << coloured << " of " << samples;

    // The ground away from every road and outside every area of the source is the map background.
    const Rgb background = Bgr(tmq_tile_GetBackgroundColour(m.r, m.r->mainWindow));
    const auto areas = AreasInView(m);
    int open = 0, plain = 0;
    for (int y = 6; y < kHeight - 6; y += 6) {
      for (int x = 6; x < kWidth - 6; x += 6) {
        bool far = true;
        for (size_t k = 0; k < lines.size() && far; ++k) far = DistanceToPolyline(x, y, lines[k]) > 14;
        if (!far || InAnyArea(m, areas, x, y)) continue;
        ++open;
        if (Near(m.Pixel(x, y), background, 12)) ++plain;
      }
    }
    ASSERT_GT(open, 20);
    EXPECT_GE(plain * 100, open * 95) << plain << " of " << open;
  }
};

TEST_F(ShaTinGlMap, RoadsLieWhereTheSourceHasThemOnEs2) { CheckRoadsAndBackground(gl_rig::kEs2); }
TEST_F(ShaTinGlMap, RoadsLieWhereTheSourceHasThemOnEs1) { CheckRoadsAndBackground(gl_rig::kEs1); }

// The map data under a running GL map changes: the data engine goes over to
// another compile of Sha Tin without its motorways and buildings (another
// data set opened, the renderer marked as a data reopening marks it:
// everything dirty), then back to the first one (the other set closed). The
// next frames build the view from the data of the moment: no mesh or building
// of the old data is drawn, and each picture is the one a fresh run on that
// data draws. Flat, with a tile worker building the cells, and tilted.
//
//   Sha Tin                 Sha Tin without motorways      Sha Tin again
//   +-------------+         +-------------+                +-------------+
//   | ====M====== |  --->   |  -- streets |     --->       | ====M====== |
//   +-------------+         +-------------+                +-------------+
TEST_F(ShaTinGlMap, ChangedMapDataIsDrawnAsAFreshRunDrawsIt) {
  const mapc::Road* motorway = LongestMotorway();
  ASSERT_NE(motorway, nullptr);
  mapc::MapModel plain = *model_;
  plain.roads.erase(std::remove_if(plain.roads.begin(), plain.roads.end(),
                                   [](const mapc::Road& r) { return r.road_class == 2; }),
                    plain.roads.end());
  plain.areas.erase(std::remove_if(plain.areas.begin(), plain.areas.end(),
                                   [](const mapc::Area& a) { return a.height > 0; }),
                    plain.areas.end());
  const std::string plainDir = *dir_ + "_plain";
  struct Scratch {
    std::string dir;
    ~Scratch() { std::filesystem::remove_all(dir); }
  } scratch{plainDir};
  {
    mapc::WriteOptions opt;
    opt.road_network = true;
    opt.label_language = mapc::LabelLanguage::kChinese;
    mapc::CompileStats cs;
    std::string err;
    ASSERT_TRUE(mapc::compile_model(plain, plainDir, opt, cs, err)) << err;
  }
  using Picture = std::vector<std::array<uint8_t, 4>>;
  auto picture = [](GlMap& m) {
    Picture p;
    for (int y = 1; y < kHeight; y += 2)
      for (int x = 1; x < kWidth; x += 2) p.push_back(m.Pixel(x, y));
    return p;
  };
  auto motorwayPixels = [](const Picture& p) {
    int n = 0;
    for (const auto& px : p) n += Near(px, kMotorway, 16) ? 1 : 0;
    return n;
  };
  // Pixels of a that differ from b by more than a rounding step.
  auto differing = [](const Picture& a, const Picture& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      for (int c = 0; c < 3; ++c)
        if (std::abs(a[i][c] - b[i][c]) > 8) {
          ++n;
          break;
        }
    return n;
  };
  constexpr int32_t kTiltedScale = 1500, kPitch = 66;
  struct Case {
    const char* name;
    int workers;
    bool tilted;
  };
  for (const Case& k : {Case{"flat", 0, false}, Case{"flat with a tile worker", 1, false}, Case{"tilted", 0, true}}) {
    SCOPED_TRACE(k.name);
    // The tilted view stands among the buildings by the station.
    const mapc::MapPoint centre = k.tilted ? ByTheStation() : motorway->points[motorway->points.size() / 2];
    // Frames until the view is whole and nothing is being built.
    auto settle = [&](GlMap& m) {
      auto frame = [&] {
        if (!k.tilted) return m.Frame() == 0;
        m.r->threeD = 1;
        m.r->pitch = kPitch;
        m.r->fieldOfView = 40;
        return tmq_tile_UpdateView(m.r, centre.x, centre.y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2,
                                   kHeight * 2 / 3, kTiltedScale, 0, 1) == 0;
      };
      if (k.workers == 0) return m.SettleBy(frame);
      for (int quiet = 0, i = 0; i < 400 && quiet < 3; ++i) {
        ASSERT_TRUE(frame());
        bool busy = false;
        m.r->services.enterLock(m.r->context->lock1);
        for (const TmqGlLayerRequest& q : m.Scene()->passes.requests) busy = busy || q.state != 0;
        m.r->services.leaveLock(m.r->context->lock1);
        quiet = busy || !m.r->glScene.windowFrameWhole ? 0 : quiet + 1;
        tmq_port_Sleep(5);
      }
      ASSERT_TRUE(frame());
    };
    // Footprints extruded, or models of the 3-D city drawn, in the last frame.
    auto buildings = [](GlMap& m) {
      const TmqGlBuildingLayer& b = m.Scene()->buildings;
      const TmqGlCity* city = b.city.get();
      return b.buildings + (city != nullptr && city->cityDrawn ? city->modelsDrawn + city->setDrawn : 0);
    };
    Picture freshPlain, freshFull;
    {
      GlMap m;
      if (m.Start(plainDir, centre, gl_rig::kEs2, k.workers) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
      settle(m);
      freshPlain = picture(m);
      if (k.tilted) {
        EXPECT_EQ(buildings(m), 0) << "the other set has no buildings";
      }
    }
    GlMap m;
    ASSERT_EQ(m.Start(*dir_, centre, gl_rig::kEs2, k.workers), 0);
    settle(m);
    freshFull = picture(m);
    if (k.tilted)
      ASSERT_GT(buildings(m), 20) << "the tilted view shows buildings";
    else
      ASSERT_GT(motorwayPixels(freshFull), 200) << "the view shows the motorway";
    ASSERT_EQ(motorwayPixels(freshPlain), 0) << "the other set has no motorway";
    constexpr uint32_t kEverythingDirty = 0x7FFFFFF7;
    {
      map_render::MapRenderer other;  // the data engine reads the other set while it is open
      map_render::Options o = m.view;
      o.dataDir = plainDir;
      std::string err;
      ASSERT_TRUE(other.Open(o, &err)) << err;
      ASSERT_EQ(tmq_tile_MarkDirty(m.r, kEverythingDirty), 0);
      settle(m);
      const Picture changed = picture(m);
      EXPECT_EQ(motorwayPixels(changed), 0) << "a mesh of the old data is drawn";
      if (k.tilted) {
        EXPECT_EQ(buildings(m), 0) << "buildings of the old data stand";
      }
      EXPECT_LE(differing(changed, freshPlain) * 1000, changed.size()) << "against a fresh run on the other set";
    }
    ASSERT_EQ(tmq_tile_MarkDirty(m.r, kEverythingDirty), 0);
    settle(m);
    const Picture back = picture(m);
    if (k.tilted)
      EXPECT_GT(buildings(m), 20);
    else
      EXPECT_GT(motorwayPixels(back), 200);
    EXPECT_LE(differing(back, freshFull) * 1000, back.size()) << "against the first fresh run";
  }
}

// The GL teardown of the running program releases the buildings before the
// map scene that holds them: one release, of every buffer object the tilted
// view's buildings held (the extruded footprints, or the building blocks a
// tile worker extrudes), and none left for the scene's stop to free again.
TEST_F(ShaTinGlMap, TeardownReleasesTheBuildingsOnceBeforeTheScene) {
  struct Journal {
    Journal() { plat::journal_start(""); }
    ~Journal() { plat::journal_stop(); }
  };
  constexpr int32_t kTiltedScale = 1500, kPitch = 66;
  for (const int workers : {0, 1}) {
    SCOPED_TRACE(workers == 0 ? "footprints" : "building blocks of a tile worker");
    Journal journal;
    GlMap m;
    const mapc::MapPoint centre = ByTheStation();
    if (m.Start(*dir_, centre, gl_rig::kEs2, workers) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
    m.r->threeD = 1;
    m.r->pitch = kPitch;
    m.r->fieldOfView = 40;
    int32_t held = 0;
    for (int i = 0; i < 400 && held == 0; ++i) {
      ASSERT_EQ(tmq_tile_UpdateView(m.r, centre.x, centre.y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2,
                                    kHeight * 2 / 3, kTiltedScale, 0, 1),
                0);
      held = tmq_gl_BuildingBufferCount(m.Scene()->buildings);
      if (held == 0 && workers > 0) tmq_port_Sleep(5);
    }
    ASSERT_GT(held, 0) << "the tilted view's buildings hold buffer objects";
    tmq_ui_GlTeardown(&m.engine);
    m.glStarted = false;
    EXPECT_EQ(m.engine.glContext, nullptr);
    std::vector<std::string> releases;
    for (const plat::JournalEvent& e : plat::journal_events())
      if (e.kind == "gl_buildings_released") releases.push_back(e.fields);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0], "\"buffers\":" + std::to_string(held) + ",\"left\":0");
  }
}

// The city pass with building source 1 (bits 8-9 of the GL option word, as a
// host sets them) in a window of render kind 0, whose map GL composes into
// the software frame: the tilted view's footprints stand as prisms in the
// building colours, and the building-model layer is left out; the compiled
// data carry the classic area blocks, and the area check forced to them
// draws the same. In a GL window, or with building source 0, no prism is
// drawn; source 0 draws the building models instead.
TEST_F(ShaTinGlMap, CityPassStandsTheFootprintsUpForBuildingSourceOneInAComposedWindow) {
  GlMap m;
  if (StartTiltedByTheStation(m) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  SettleTiltedByTheStation(m);
  TmqGlContext* c = m.engine.glContext;
  TmqGlState* s = c->state;
  const int32_t window = m.r->mainWindow;
  TmqMapWindow& w = m.r->windows[window];
  const uint32_t glKind = w.RenderKind();
  ASSERT_NE(glKind, 0u);
  struct Case {
    const char* what;
    uint32_t source, renderKind;
    bool classicAreas, prisms, ownModels;
  };
  const Case cases[] = {
      {"source 1, render kind 0", 1, 0, false, true, false},
      {"source 1, render kind 0, classic area blocks forced", 1, 0, true, true, false},
      {"source 1 in the GL window", 1, glKind, false, false, false},
      {"source 0, render kind 0", 0, 0, false, false, true},
  };
  auto buildingPixels = [&] {
    int n = 0;
    for (int y = 1; y < kHeight; y += 2)
      for (int x = 1; x < kWidth; x += 2) {
        const auto p = m.Pixel(x, y);
        for (const uint8_t* colour : s->buildingColours)
          if (Near(p, Rgb{colour[0], colour[1], colour[2]}, 3)) {
            ++n;
            break;
          }
      }
    return n;
  };
  const uint32_t flags = w.flags;
  int pixels[4] = {};
  auto city = std::make_unique<TmqGlCity>();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(k.what);
    TmqGlControlParams record{};
    record.options = k.source << 8;
    ASSERT_EQ(tmq_gl_SetContrlParam(&m.engine, &record, TMQ_GL_SEL_BUILDING_SOURCE), 0);
    w.flags = (flags & ~(3u << kWindowRenderKindShift)) | (k.renderKind << kWindowRenderKindShift);
    const uint8_t overrides[3] = {0, static_cast<uint8_t>(k.classicAreas ? 1 : 0), 0};
    tmq_tile_SetMapDataOverrides(overrides);
    gl::ClearColor(c, 0, 0, 0, 1);
    gl::Clear(c, gl::Enum(c, gl_enum::kColorBufferBit) | gl::Enum(c, gl_enum::kDepthBufferBit));
    EXPECT_GE(tmq_gl_Render3DCity(&m.engine, city.get(), window), 0);
    pixels[i] = buildingPixels();
    if (k.prisms)
      EXPECT_GT(city->footprintsDrawn, 100);
    else
      EXPECT_EQ(city->footprintsDrawn, 0);
    EXPECT_EQ(city->modelsDrawn - city->setDrawn > 0, k.ownModels) << city->modelsDrawn;
  }
  tmq_tile_SetMapDataOverrides(nullptr);
  w.flags = flags;
  // The prisms stand in the building colours beside what the pass draws
  // without them (source 1 in the GL window: the 3-D square models and the
  // city set's buildings).
  EXPECT_EQ(pixels[0], pixels[1]);
  EXPECT_GT(pixels[0], pixels[2] + 3000) << pixels[0] << " against " << pixels[2];
}

// The city pass leaves the depth test on, so that what follows it is hidden
// behind its buildings, and culling back on after drawing both turns of the
// walls.
TEST_F(ShaTinGlMap, CityPassLeavesTheDepthTestOnAndCullingRestored) {
  GlMap m;
  if (StartTiltedByTheStation(m) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  SettleTiltedByTheStation(m);
  TmqGlContext* c = m.engine.glContext;
  auto enabled = [&](uint32_t cap) {
    int32_t on = -1;
    gl::GetIntegerv(c, gl::Enum(c, cap), &on);
    return on;
  };
  auto city = std::make_unique<TmqGlCity>();
  gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
  gl::Disable(c, gl::Enum(c, gl_enum::kCullFace));
  ASSERT_GT(tmq_gl_Render3DCity(&m.engine, city.get(), m.r->mainWindow), 0);
  ASSERT_GT(city->modelsDrawn, 20) << "the tilted view shows buildings";
  EXPECT_EQ(enabled(gl_enum::kDepthTest), 1);
  EXPECT_EQ(enabled(gl_enum::kCullFace), 1);
}

// The city's buildings under the GL light, as a host switches the model
// lighting option (bits 4-5 of the GL option word) through the control
// parameters. Unlit (option 0, and 2, which is not 1) their walls stand in
// wall colours 1 and 2 by the way they face; lit (option 1) every building is
// drawn with its normals, the walls that face the light in wall colour 1 and
// those turned away from it in the ambient share of that colour, and wall
// colour 2 is gone. The unlit pictures before and after are the same.
TEST_F(ShaTinGlMap, LitCityShadesTheWallsByTheirAngleToTheLight) {
  constexpr int32_t kTiltedScale = 1500;
  const mapc::MapPoint centre = ByTheStation();
  GlMap m;
  if (StartTiltedByTheStation(m) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  TmqGlState* s = m.engine.glContext->state;
  auto settle = [&] {
    m.SettleBy([&] {
      return tmq_tile_UpdateView(m.r, centre.x, centre.y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight * 2 / 3,
                                 kTiltedScale, 0, 1) == 0;
    });
  };
  auto colour = [](const uint8_t* c, double k) {
    return Rgb{int(std::lround(c[0] * k)), int(std::lround(c[1] * k)), int(std::lround(c[2] * k))};
  };
  // The ambient share of the light: what a face turned away from it keeps.
  const double ambient = s->lighting.globalAmbient[0] / 256.0 * (s->lighting.materialAmbient[0] / 256.0) +
                         s->light.ambient[0] / 256.0 * (s->lighting.materialAmbient[0] / 256.0);
  struct Counts {
    int lit = 0, shaded = 0, turned = 0;
    std::vector<std::array<uint8_t, 4>> picture;
  };
  auto count = [&] {
    Counts n;
    for (int y = 1; y < kHeight; y += 2)
      for (int x = 1; x < kWidth; x += 2) {
        const auto p = m.Pixel(x, y);
        n.picture.push_back(p);
        n.lit += Near(p, colour(s->buildingColours[1], 1), 3) ? 1 : 0;
        n.shaded += Near(p, colour(s->buildingColours[2], 1), 3) ? 1 : 0;
        n.turned += Near(p, colour(s->buildingColours[1], ambient), 5) ? 1 : 0;
      }
    return n;
  };
  auto setLighting = [&](uint32_t option) {
    TmqGlControlParams record{};
    record.options = option << 4;
    ASSERT_EQ(tmq_gl_SetContrlParam(&m.engine, &record, TMQ_GL_SEL_MODEL_LIGHTING), 0);
  };
  settle();
  const TmqGlCity* city = m.Scene()->buildings.city.get();
  ASSERT_NE(city, nullptr);
  ASSERT_GT(city->modelsDrawn, 20) << "the tilted view shows buildings";
  EXPECT_EQ(city->litDrawn, 0);
  const Counts unlit = count();
  EXPECT_GT(unlit.lit, 200);
  EXPECT_GT(unlit.shaded, 200);
  EXPECT_LT(unlit.turned, unlit.shaded / 10);

  setLighting(1);
  settle();
  EXPECT_EQ(city->lighting, 1);
  EXPECT_EQ(city->litDrawn, city->modelsDrawn) << "every building is lit";
  const Counts lit = count();
  EXPECT_GT(lit.lit, 200) << "walls facing the light";
  EXPECT_GT(lit.turned, 200) << "walls turned away from the light";
  EXPECT_LT(lit.shaded, unlit.shaded / 10) << "wall colour 2 stands for the light only unlit";

  setLighting(2);
  settle();
  EXPECT_EQ(city->lighting, 2);
  EXPECT_EQ(city->litDrawn, 0);
  const Counts again = count();
  int differing = 0;
  for (size_t i = 0; i < again.picture.size() && i < unlit.picture.size(); ++i)
    differing += Near(again.picture[i], Rgb{unlit.picture[i][0], unlit.picture[i][1], unlit.picture[i][2]}, 8) ? 0 : 1;
  EXPECT_LE(differing * 1000, int(again.picture.size())) << "unlit as before";
}

// The GL tile pass of a view far from the one the software frame last drew:
// a flat GL window sees what the flat software view of its own centre and
// scale sees, so the motorway lies where a software frame of that view puts
// it (a GL view in mercator metres per pixel would show the map 8 % larger at
// Sha Tin's latitude).
//
//   software view here           GL view here, about 3 km away
//   +-----------+                 +-----------+
//   |  ===M===  | - - - - - - - - |  ===M===  |
//   +-----------+                 +-----------+
TEST_F(ShaTinGlMap, FlatGlViewAwayFromTheSoftwareViewDrawsItsOwnRoads) {
  const mapc::Road* motorway = LongestMotorway();
  ASSERT_NE(motorway, nullptr);
  // The software view 0.03 degree (about 3 km) north of the motorway's middle.
  const mapc::MapPoint away = motorway->points[motorway->points.size() / 2];
  const mapc::MapPoint start{away.x, away.y + static_cast<int32_t>(0.03 * kUnits)};
  GlMap m;
  if (m.Start(*dir_, start, gl_rig::kEs2) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  m.view.lon = away.x / kUnits;
  m.view.lat = away.y / kUnits;
  m.Settle();
  const TmqTileView* v = m.r->windows[m.r->mainWindow].view;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->centreX, away.x);
  EXPECT_EQ(v->centreY, away.y);
  // Where a software frame of the same view, on a renderer of its own, puts the source's points.
  map_render::MapRenderer reference;
  std::string err;
  ASSERT_TRUE(reference.Open(m.view, &err)) << err;
  ASSERT_TRUE(reference.Draw(m.view, &err)) << err;
  auto project = [&](const mapc::MapPoint& p, int32_t* x, int32_t* y) {
    return reference.PixelOf(p.y / kUnits, p.x / kUnits, x, y);
  };
  auto pixelOf = [&](const mapc::MapPoint& p, int32_t* x, int32_t* y) {
    return project(p, x, y) && *x >= 3 && *y >= 3 && *x < kWidth - 3 && *y < kHeight - 3;
  };
  const auto lines = RoadLines(project);
  const auto [samples, coloured] = MotorwayColours(m, lines, pixelOf);
  ASSERT_GT(samples, 10);
  EXPECT_GE(coloured * 100, samples * 95) << coloured << " of " << samples;
}

// The overlay layer's lines in a flat GL frame of buffer objects, served as
// one cell of the layer: the first frame records the cell's lines into its
// mesh, the next ones draw the mesh without walking the lines again, also
// after the view has moved; the mesh's line lies where the software view
// projects the line, and where the screen-pixel drawing of the same frame
// puts it. A cell whose mesh cannot be had or kept is drawn directly.
//
//        (1)            (3)
//          \    (2)    /  (4)      a magenta zig-zag across the view's centre
//           \  /   \  /
//            \/     \/
struct OverlayCellSource {
  std::vector<uint8_t> block;
  uint32_t id = 0;  // 0: the cell keeps no mesh
  TmqMapPoint centre{};
  uint32_t dataStamp = 0;  // the digest the cell's source tells of its data
  bool complete = true;
  bool allLines = false;  // every record handed over as of the lines' group kind, in their round only
  int lineWalks = 0;      // walks of the lines' round
};

int QueryOneOverlayCell(void* user, const TmqTileView*, int, TmqOverlayCellFn visit, void* ctx) {
  auto* source = static_cast<OverlayCellSource*>(user);
  TmqOverlayCell cell;
  cell.id = source->id;
  cell.centre = source->centre;
  cell.dataStamp = source->dataStamp;
  cell.source = source;
  cell.walk = [](const TmqOverlayCell* c, uint32_t skip, TmqOverlayRecordFn record, void* context, bool* complete) {
    auto* s = static_cast<OverlayCellSource*>(const_cast<void*>(c->source));
    if ((skip & kOverlaySkipLines) == 0) ++s->lineWalks;
    const ByteSpan block(s->block.data(), s->block.size());
    if (!s->allLines) {
      tmq_tile_ForEachOverlayRecord(block, skip, record, context);
    } else if ((skip & kOverlaySkipLines) == 0) {
      for (uint32_t i = 0; i < block.u32(0); ++i)
        record(context, block, kOverlayBlockHead + kOverlayRecordSize * i, 32, 0);
    }
    *complete = s->complete;
    return 0;
  };
  return visit(ctx, &cell);
}

int MagentaLine(const TmqOverlayFeatureInfo*, TmqOverlayStyle* style) {
  style->colourA = 0xFFFF00FFu;  // red and blue, opaque
  style->valueA = 6;
  return 0;
}

// The frames of the overlay line about `centre` of the data set in `dir` on
// the OpenGL ES version `api`.
void CheckOverlayCellMeshes(const std::string& dir, const mapc::MapPoint& centre, int api) {
  GlMap m;
  if (m.Start(dir, centre, api) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  m.Settle();
  auto at = [&](double dlon, double dlat) {
    return TmqMapPoint{centre.x + static_cast<int32_t>(dlon * kUnits), centre.y + static_cast<int32_t>(dlat * kUnits)};
  };
  const std::vector<TmqMapPoint> first = {at(-0.004, 0.001), at(-0.002, -0.001), at(0, 0.0008), at(0.002, -0.0012),
                                          at(0.0042, 0.0005)};
  std::vector<TmqMapPoint> line = first;
  OverlayCellSource source;
  source.block = tmq_tile_WriteOverlayBlock({{kOverlayLine, 7, 0, line, {}}});
  source.id = 4711;
  source.centre = at(0, 0);
  TmqOverlayContext overlay;
  overlay.lineStyleHook = MagentaLine;
  overlay.queryCells = QueryOneOverlayCell;
  overlay.user = &source;
  m.r->mapDraw->overlay = &overlay;
  struct Detach {
    TmqTileRenderer* r;
    ~Detach() { r->mapDraw->overlay = nullptr; }
  } detach{m.r};

  // The magenta pixels of the picture.
  auto magenta = [&] {
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    gl::Finish(m.engine.glContext);
    gl::ReadPixels(m.engine.glContext, 0, 0, kWidth, kHeight, gl_enum::kRgba, gl_enum::kUnsignedByte, rgba.data());
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = &rgba[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
        if (p[0] > 200 && p[1] < 60 && p[2] > 200) out.emplace_back(x, y);
      }
    return out;
  };
  // The line's pixels lie along the line as the software view projects it,
  // and cover it: within a pixel of the stroke (6 pixels and the edge's one).
  constexpr double kHalfStroke = 3.5;
  auto checkAlongTheLine = [&](const std::vector<std::pair<int, int>>& pixels, const char* what, int offAllowed = 0) {
    const TmqTileView* v = m.r->windows[m.r->mainWindow].view;
    std::vector<std::pair<double, double>> screen;
    for (const TmqMapPoint& p : line) {
      int32_t x = 0, y = 0;
      ASSERT_EQ(tmq_tile_MapToScreen(v, p.x, p.y, &x, &y), 0);
      screen.emplace_back(x, y);
    }
    ASSERT_GT(pixels.size(), 300u) << what;
    int off = 0;
    for (const auto& [x, y] : pixels) off += DistanceToPolyline(x, y, screen) > kHalfStroke + 1 ? 1 : 0;
    EXPECT_LE(off, offAllowed) << what << ": magenta pixels off the line";
    std::set<std::pair<int, int>> lit(pixels.begin(), pixels.end());
    int samples = 0, covered = 0;
    for (size_t i = 1; i < screen.size(); ++i)
      for (double t = 0.05; t < 0.95; t += 0.05) {
        const int x = static_cast<int>(std::lround(screen[i - 1].first + t * (screen[i].first - screen[i - 1].first)));
        const int y =
            static_cast<int>(std::lround(screen[i - 1].second + t * (screen[i].second - screen[i - 1].second)));
        if (x < 2 || y < 2 || x >= kWidth - 2 || y >= kHeight - 2) continue;
        ++samples;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx) near = lit.count({x + dx, y + dy}) != 0;
        covered += near ? 1 : 0;
      }
    ASSERT_GT(samples, 40) << what;
    // The map's own names drawn after the overlay may hide a few.
    EXPECT_GE(covered * 100, samples * 90) << what << ": " << covered << " of " << samples;
  };
  // Pixels of one picture without a partner in the other within a pixel.
  auto unmatched = [](const std::vector<std::pair<int, int>>& a, const std::vector<std::pair<int, int>>& b) {
    std::set<std::pair<int, int>> other(b.begin(), b.end());
    int n = 0;
    for (const auto& [x, y] : a) {
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) found = other.count({x + dx, y + dy}) != 0;
      n += found ? 0 : 1;
    }
    return n;
  };
  const int32_t scale = m.r->windows[m.r->mainWindow].view->scale;
  // The frame of the screen-pixel drawing, then the cell's mesh built and drawn in the next frame.
  auto frameOf = [&](uint32_t id) {
    source.id = id;
    source.lineWalks = 0;
    EXPECT_EQ(m.Frame(), 0);
    return magenta();
  };
  const auto direct = frameOf(0);
  EXPECT_EQ(source.lineWalks, 1);
  checkAlongTheLine(direct, "screen lines");
  const auto built = frameOf(4711);
  EXPECT_EQ(source.lineWalks, 1) << "the cell's lines recorded once";
  EXPECT_TRUE(tmq_gl_HasMeshGroup(&m.engine, 4711, static_cast<uint32_t>(scale), kGlCellMeshKind));
  checkAlongTheLine(built, "the mesh built");
  const auto cached = frameOf(4711);
  EXPECT_EQ(source.lineWalks, 0) << "the next frame draws the mesh without walking the lines";
  EXPECT_LE(unmatched(cached, built), static_cast<int>(cached.size() / 50));
  EXPECT_LE(unmatched(cached, direct), static_cast<int>(cached.size() / 50));
  EXPECT_LE(unmatched(direct, cached), static_cast<int>(direct.size() / 50));

  // The view moved about 150 m east and 100 m north: the mesh drawn where the line now lies.
  m.view.lon += 0.0015;
  m.view.lat += 0.0009;
  const auto moved = frameOf(4711);
  EXPECT_EQ(source.lineWalks, 0);
  checkAlongTheLine(moved, "the mesh of a moved view");
  const auto movedDirect = frameOf(0);
  EXPECT_LE(unmatched(moved, movedDirect), static_cast<int>(moved.size() / 50));
  EXPECT_LE(unmatched(movedDirect, moved), static_cast<int>(movedDirect.size() / 50));

  // The data under the mesh changes: the line now lies 45 m (about 25 px)
  // further north. A source that tells the new data by its digest has the
  // mesh built again in the next frame; the old line is not drawn.
  std::vector<TmqMapPoint> north;
  for (const TmqMapPoint& p : first) north.push_back({p.x, p.y + static_cast<int32_t>(0.0004 * kUnits)});
  auto replaceLine = [&](const std::vector<TmqMapPoint>& points) {
    line = points;
    source.block = tmq_tile_WriteOverlayBlock({{kOverlayLine, 7, 0, line, {}}});
  };
  replaceLine(north);
  source.dataStamp = 0x5EED;
  const auto rebuilt = frameOf(4711);
  EXPECT_EQ(source.lineWalks, 1) << "the mesh of other data built again";
  // The old line, 25 px away, would leave hundreds; the moved one's rounding a few.
  constexpr int kOffMoved = 4;
  checkAlongTheLine(rebuilt, "the mesh of the replaced data", kOffMoved);
  const auto rebuiltCached = frameOf(4711);
  EXPECT_EQ(source.lineWalks, 0);
  checkAlongTheLine(rebuiltCached, "the replaced data's mesh from the cache", kOffMoved);
  // A source whose digest does not change (the map's cells): a data set
  // changed marks the renderer dirty, and the next frame's meshes are new.
  replaceLine(first);
  ASSERT_EQ(tmq_tile_MarkDirty(m.r, 1), 0);
  const auto afterDirty = frameOf(4711);
  EXPECT_EQ(source.lineWalks, 1) << "the meshes dropped with the map data";
  checkAlongTheLine(afterDirty, "the mesh after the map data changed");
  // Other dirty bits (the label lists) leave the meshes alone.
  ASSERT_EQ(tmq_tile_MarkDirty(m.r, 16), 0);
  frameOf(4711);
  EXPECT_EQ(source.lineWalks, 0);

  // Tilted, the lines keep their width in screen pixels: drawn on the screen
  // each frame where the tilted view projects them, no mesh kept.
  m.r->fieldOfView = 40;
  m.r->threeD = 1;
  m.r->pitch = 45;
  for (int frame = 0; frame < 2; ++frame) {
    const auto tilted = frameOf(4715);
    ASSERT_EQ(m.r->windows[m.r->mainWindow].view->Kind(), kViewKindPerspective);
    EXPECT_EQ(source.lineWalks, 1) << "frame " << frame;
    checkAlongTheLine(tilted, "a tilted view's lines");
  }
  EXPECT_FALSE(tmq_gl_HasMeshGroup(&m.engine, 4715, static_cast<uint32_t>(scale), kGlCellMeshKind));
  m.r->threeD = 0;
  m.r->pitch = 0;

  // A cell whose data is not all there keeps no mesh: drawn directly, asked again the next frame.
  source.complete = false;
  const auto partial = frameOf(4712);
  EXPECT_EQ(source.lineWalks, 2) << "recorded, dropped, drawn directly";
  EXPECT_FALSE(tmq_gl_HasMeshGroup(&m.engine, 4712, static_cast<uint32_t>(scale), kGlCellMeshKind));
  checkAlongTheLine(partial, "a cell not all there");
  source.complete = true;

  // Every group taken and none to give up: the cell is drawn directly each frame.
  TmqGlMeshGroupTable* table = m.Scene()->parts.groups;
  ASSERT_NE(table, nullptr);
  const auto kept = std::make_unique<TmqGlMeshGroupTable>(*table);
  for (int i = 0; i < kGlMeshGroups; ++i) {
    table->groups[i] = TmqGlMeshGroup{};
    table->groups[i].owner = 9000 + static_cast<uint32_t>(i);
    table->groups[i].stamp = 0xFFFFFFFFu;
  }
  for (int frame = 0; frame < 2; ++frame) {
    const auto full = frameOf(4713);
    EXPECT_EQ(source.lineWalks, 1) << "frame " << frame;
    checkAlongTheLine(full, "no group to take");
  }
  *table = *kept;

  // An area among the cell's lines: the cell is drawn directly, the area too.
  source.block = tmq_tile_WriteOverlayBlock(
      {{kOverlayArea, 8, 0, {at(-0.001, -0.0005), at(0.001, -0.0005), at(0.001, 0.0005), at(-0.001, 0.0005)}, {}},
       {kOverlayLine, 7, 0, line, {}}});
  source.allLines = true;
  for (int frame = 0; frame < 2; ++frame) {
    const auto mixed = frameOf(4714);
    EXPECT_EQ(source.lineWalks, 2) << "frame " << frame << ": recorded, refused, drawn directly";
    checkAlongTheLine(mixed, "a cell with an area among its lines");
  }
  EXPECT_FALSE(tmq_gl_HasMeshGroup(&m.engine, 4714, static_cast<uint32_t>(scale), kGlCellMeshKind));
  const TmqMapPoint inside = at(0.0009, 0.0004);  // away from the line
  int32_t ax = 0, ay = 0;
  ASSERT_EQ(tmq_tile_MapToScreen(m.r->windows[m.r->mainWindow].view, inside.x, inside.y, &ax, &ay), 0);
  const auto fill = m.Pixel(ax, ay);
  EXPECT_TRUE(fill[0] > 200 && fill[1] < 60 && fill[2] < 60)
      << "the area's default fill at " << ax << "," << ay << ": " << int{fill[0]} << "," << int{fill[1]} << ","
      << int{fill[2]};

  // The scene's release frees every mesh group with its buffer objects;
  // started again, the scene builds the cell's mesh anew.
  source.block = tmq_tile_WriteOverlayBlock({{kOverlayLine, 7, 0, line, {}}});
  source.allLines = false;
  frameOf(4711);
  ASSERT_TRUE(tmq_gl_HasMeshGroup(&m.engine, 4711, static_cast<uint32_t>(scale), kGlCellMeshKind));
  TmqGlMapScene* scene = m.Scene();
  tmq_gl_StopMapScene(&m.engine, m.r, scene);
  int left = 0;
  for (const TmqGlMeshGroup& g : table->groups)
    left += g.owner != 0 || g.vertexBuffer != 0 || g.indexBuffer != 0 ? 1 : 0;
  EXPECT_EQ(left, 0) << "groups left after the scene's release";
  tmq_gl_StartMapScene(&m.engine, m.r, scene);
  const auto restarted = frameOf(4711);
  EXPECT_EQ(source.lineWalks, 1);
  checkAlongTheLine(restarted, "the mesh of a scene started again");
}

TEST_F(ShaTinGlMap, OverlayLinesAreCachedPerCellAndDrawnWhereTheViewProjectsThemOnEs2) {
  const mapc::Road* motorway = LongestMotorway();
  ASSERT_NE(motorway, nullptr);
  CheckOverlayCellMeshes(*dir_, motorway->points[motorway->points.size() / 2], gl_rig::kEs2);
}
TEST_F(ShaTinGlMap, OverlayLinesAreCachedPerCellAndDrawnWhereTheViewProjectsThemOnEs1) {
  const mapc::Road* motorway = LongestMotorway();
  ASSERT_NE(motorway, nullptr);
  CheckOverlayCellMeshes(*dir_, motorway->points[motorway->points.size() / 2], gl_rig::kEs1);
}

// The area cells are built and drawn: water and parks where the source has them.
TEST_F(ShaTinGlMap, WaterAndParksLieWhereTheSourceHasThemOnEs2) {
  CheckAreaColoured(kWaterClass, {kWater, kWaterLine}, gl_rig::kEs2);
  CheckAreaColoured(kParkClass, {kPark}, gl_rig::kEs2);
}
TEST_F(ShaTinGlMap, WaterAndParksLieWhereTheSourceHasThemOnEs1) {
  CheckAreaColoured(kWaterClass, {kWater, kWaterLine}, gl_rig::kEs1);
  CheckAreaColoured(kParkClass, {kPark}, gl_rig::kEs1);
}

// With a tile worker the road cells are built off the frame and taken over by
// a later one.
TEST_F(ShaTinGlMap, TileWorkerBuildsTheRoadCells) {
  const mapc::Road* motorway = LongestMotorway();
  ASSERT_NE(motorway, nullptr);
  GlMap m;
  if (m.Start(*dir_, motorway->points[motorway->points.size() / 2], gl_rig::kEs2, 1) == 1)
    GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_NE(m.r->context->lock1, nullptr) << "the tile context has its worker";
  int uploaded = 0;
  for (int frame = 0; frame < 200 && uploaded == 0; ++frame) {
    ASSERT_EQ(m.Frame(), 0);
    for (int32_t i = 0; i < m.Scene()->recordCounts[0]; ++i)
      uploaded += m.Scene()->records[0][i].vertexBuffer != 0 ? 1 : 0;
    if (uploaded == 0) tmq_port_Sleep(5);
  }
  EXPECT_GT(uploaded, 0);
  int pink = 0;
  for (int y = 2; y < kHeight; y += 4)
    for (int x = 2; x < kWidth; x += 4) pink += Near(m.Pixel(x, y), kMotorway, 16) ? 1 : 0;
  EXPECT_GT(pink, 50);
}

// Two tile workers build the road and area cells of the view at the same
// time, the area builds each in a scratch of its own: the picture is the one
// the frame's own builds give.
TEST_F(ShaTinGlMap, TwoTileWorkersBuildTheRoadAndAreaCells) {
  mapc::MapPoint centre{};
  ASSERT_NE(LargestArea(kWaterClass, &centre), nullptr);
  std::vector<std::array<uint8_t, 4>> alone;
  {
    GlMap m;
    if (m.Start(*dir_, centre, gl_rig::kEs2) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
    m.Settle();
    for (int y = 2; y < kHeight; y += 4)
      for (int x = 2; x < kWidth; x += 4) alone.push_back(m.Pixel(x, y));
  }
  GlMap m;
  ASSERT_EQ(m.Start(*dir_, centre, gl_rig::kEs2, 2), 0);
  ASSERT_NE(m.r->context->lock1, nullptr) << "the tile context has its workers";
  auto uploaded = [&](int array) {
    int n = 0;
    for (int32_t i = 0; i < m.Scene()->recordCounts[array]; ++i)
      n += m.Scene()->records[array][i].vertexBuffer != 0 ? 1 : 0;
    return n;
  };
  // Frames until the view's cells are in and nothing is being built.
  for (int frame = 0; frame < 400; ++frame) {
    ASSERT_EQ(m.Frame(), 0);
    bool busy = false;
    m.r->services.enterLock(m.r->context->lock1);
    for (const TmqGlLayerRequest& q : m.Scene()->passes.requests) busy = busy || q.state != 0;
    m.r->services.leaveLock(m.r->context->lock1);
    if (uploaded(0) > 0 && uploaded(1) > 0 && !busy) break;
    tmq_port_Sleep(5);
  }
  EXPECT_GT(uploaded(0), 0);
  EXPECT_GT(uploaded(1), 0);
  ASSERT_EQ(m.Frame(), 0);
  size_t same = 0, k = 0;
  for (int y = 2; y < kHeight; y += 4)
    for (int x = 2; x < kWidth; x += 4, ++k) same += Near(m.Pixel(x, y), Rgb{alone[k][0], alone[k][1], alone[k][2]}, 4);
  EXPECT_GE(same * 100, alone.size() * 99) << same << " of " << alone.size();
}

// The GL frame collects and draws the map's labels: POI names and road names
// of compiled Sha Tin show up where the labels were placed, each as label
// pixels over the map the same frame shows without labels, and nothing
// changes away from every label.
void ShaTinGlMap::CheckLabels(int api, int workers) {
  if (map_render::LabelGlyphRenderer() == nullptr) GTEST_SKIP() << "FreeType or the WenQuanYi font is not here";
  GlMap m;
  m.view.labels = true;
  // Beside Sha Tin Station, where the view at this scale holds several POI names.
  const mapc::MapPoint centre{static_cast<int32_t>(std::lround(114.1880 * kUnits)),
                              static_cast<int32_t>(std::lround(22.3822 * kUnits))};
  if (m.Start(*dir_, centre, api, workers) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  m.r->display.labelFlags |= 1u << 2;  // road numbers as shields
  // Frames until the labels are collected and faded in; the labels wait for a
  // quiet period after the layers are complete.
  // With a worker, until its builds are in as well.
  auto building = [&] {
    if (workers == 0) return false;
    bool busy = false;
    m.r->services.enterLock(m.r->context->lock1);
    for (const TmqGlLayerRequest& q : m.Scene()->passes.requests) busy = busy || q.state != 0;
    m.r->services.leaveLock(m.r->context->lock1);
    return busy;
  };
  // A worker's build adopted after the labels were placed starts their quiet
  // period again: with workers, wait until the labels are drawn as well.
  auto shown = [&] {
    if (workers == 0) return true;
    if (m.Scene()->labels == nullptr) return false;
    const TmqLabelSet& s = m.Scene()->labels->set;
    int n = 0;
    for (int i = 0; i < s.poiCount; ++i)
      n += label_state::visible(s.poi[static_cast<size_t>(i)].state) == label_state::kDrawn ? 1 : 0;
    return n > 2;
  };
  for (int i = 0; i < 300 && (tmq_gl_FrameStep(m.r->context) != kGlStepComplete || building() || !shown()); ++i) {
    if (tmq_gl_FrameStep(m.r->context) == kGlStepLayersDone) tmq_port_Sleep(110);
    if (workers > 0) tmq_port_Sleep(5);
    ASSERT_EQ(m.Frame(), 0);
  }
  ASSERT_EQ(tmq_gl_FrameStep(m.r->context), kGlStepComplete);
  // A further GL frame of the same view clears the picture and draws the labels
  // again. A frame over its time budget (a loaded machine) leaves the labels to
  // the next one, so a few frames may be needed.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(tmq_gl_RenderFrame(&m.engine, static_cast<int16_t>(m.r->mainWindow)), 0);
    if (tmq_gl_FrameStep(m.r->context) == kGlStepComplete) break;
  }
  ASSERT_EQ(tmq_gl_FrameStep(m.r->context), kGlStepComplete);
  ASSERT_NE(m.Scene()->labels, nullptr);
  const TmqLabelSet& set = m.Scene()->labels->set;
  const TmqTileView* view = m.r->windows[m.r->mainWindow].view;
  std::vector<std::array<uint8_t, 4>> with(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) with[static_cast<size_t>(y) * kWidth + x] = m.Pixel(x, y);
  // The same frame without the labels drawn.
  m.Scene()->frame.labelDrawAll = nullptr;
  tmq_gl_SetFrameStep(m.r->context, kGlStepLabelsCollected);
  ASSERT_EQ(tmq_gl_RenderFrame(&m.engine, static_cast<int16_t>(m.r->mainWindow)), 0);
  auto differs = [&](int x, int y) {
    const auto a = with[static_cast<size_t>(y) * kWidth + x], b = m.Pixel(x, y);
    return std::abs(a[0] - b[0]) > 24 || std::abs(a[1] - b[1]) > 24 || std::abs(a[2] - b[2]) > 24;
  };
  auto changed = [&](const int32_t r[4], int grow) {
    int n = 0;
    for (int y = std::max(r[1] - grow, 0); y <= std::min(r[3] + grow, kHeight - 1); ++y)
      for (int x = std::max(r[0] - grow, 0); x <= std::min(r[2] + grow, kWidth - 1); ++x) n += differs(x, y) ? 1 : 0;
    return n;
  };
  std::vector<std::array<int32_t, 4>> boxes;
  int poiDrawn = 0, roadsDrawn = 0;
  for (int i = 0; i < set.poiCount; ++i) {
    const TmqTileLabel& it = set.poi[static_cast<size_t>(i)];
    if (label_state::visible(it.state) != label_state::kDrawn) continue;
    boxes.push_back({it.rect[0], it.rect[1], it.rect[2], it.rect[3]});
    if (it.text[0] == 0) continue;
    ++poiDrawn;
    EXPECT_GT(changed(it.rect, 0), 5) << "POI name " << i;
  }
  for (int i = 0; i < set.shieldCount; ++i) {
    const TmqTileLabel& it = set.shield[static_cast<size_t>(i)];
    if (label_state::visible(it.state) == label_state::kDrawn)
      boxes.push_back({it.rect[0], it.rect[1], it.rect[2], it.rect[3]});
  }
  for (int i = 0; i < set.lineCount; ++i) {
    const TmqRoadNameLabel& it = set.lines[static_cast<size_t>(i)];
    if (label_state::visible(it.state) != label_state::kDrawn) continue;
    ++roadsDrawn;
    int lit = 0;
    for (int k = 0; k < it.CharCount(); ++k) {
      int32_t sx = 0, sy = 0;
      tmq_tile_MapToScreen(view, it.charPos[k][0], it.charPos[k][1], &sx, &sy);
      const int32_t w = it.charSizes[k][0], h = it.charSizes[k][1];
      const int32_t b[4] = {sx - w / 2, sy - h / 2, sx + w / 2, sy + h / 2};
      boxes.push_back({b[0], b[1], b[2], b[3]});
      lit += changed(b, 2);
    }
    EXPECT_GT(lit, 3 * it.CharCount()) << "road name " << i;
  }
  // The names the road walk placed, each a straight text standing on its road.
  int walked = 0;
  for (int i = 0; i < set.roadCount; ++i) {
    const TmqTileLabel& it = set.road[static_cast<size_t>(i)];
    if (label_state::visible(it.state) != label_state::kDrawn) continue;
    ++walked, ++roadsDrawn;
    boxes.push_back({it.rect[0], it.rect[1], it.rect[2], it.rect[3]});
    EXPECT_GT(changed(it.rect, 0), 5) << "walked road name " << i;
  }
  printf("%d POI names and %d road names drawn, %d of them by the road walk\n", poiDrawn, roadsDrawn, walked);
  EXPECT_GT(poiDrawn, 2);
  EXPECT_GT(roadsDrawn, 2);
  // Away from every label the picture is the map's.
  int stray = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      bool near = false;
      for (const auto& b : boxes) near = near || (x >= b[0] - 6 && x <= b[2] + 6 && y >= b[1] - 6 && y <= b[3] + 6);
      stray += !near && differs(x, y) ? 1 : 0;
    }
  EXPECT_EQ(stray, 0);
}

TEST_F(ShaTinGlMap, GlFrameShowsRoadAndPoiNamesOnEs2) { CheckLabels(gl_rig::kEs2); }
TEST_F(ShaTinGlMap, GlFrameShowsRoadAndPoiNamesOnEs1) { CheckLabels(gl_rig::kEs1); }
// With a tile worker the label step first has the view's road-label cells built.
TEST_F(ShaTinGlMap, GlFrameShowsRoadAndPoiNamesWithATileWorker) { CheckLabels(gl_rig::kEs2, 1); }

// Sha Tin with the names as the device's data has them, in both scripts
// ("沙田路 Sha Tin Road"): too long for the label records' road names at the
// map page's scales.
class ShaTinGlMapBothScripts : public ShaTinGlMap {
 protected:
  static void SetUpTestSuite() {
    mapc::WriteOptions opt;
    opt.road_network = true;
    CompileShaTin("glmap_names", opt);
  }
};

// The label records name no road here: the flat GL frame names the roads from
// their own records, as the software frame does, from its first frame on.
TEST_F(ShaTinGlMapBothScripts, FlatGlFrameShowsRoadNamesTheLabelRecordsLeaveOut) { CheckLabels(gl_rig::kEs2); }

// Updates the view at the centre, scale and rotation until the GL frame is complete.
void SettleFrame(GlMap& m, const mapc::MapPoint& centre, int32_t scale, int32_t rotation = 0) {
  for (int i = 0; i < 300 && (i == 0 || tmq_gl_FrameStep(m.r->context) != kGlStepComplete); ++i) {
    if (tmq_gl_FrameStep(m.r->context) == kGlStepLayersDone) tmq_port_Sleep(110);
    ASSERT_EQ(tmq_tile_UpdateView(m.r, centre.x, centre.y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight / 2,
                                  scale, rotation, 1),
              0);
  }
  ASSERT_EQ(tmq_gl_FrameStep(m.r->context), kGlStepComplete);
}

// Flat, tilted and flat again: each view keeps only the road names of its own
// kind (the flat ones straight, from the roads' records; the tilted ones laid
// along the roads from the road-label cells), so the tilted view shows no flat
// name floating over it and the flat view none of the tilted view's.
TEST_F(ShaTinGlMapBothScripts, EachViewKindKeepsOnlyItsOwnRoadNames) {
  if (map_render::LabelGlyphRenderer() == nullptr) GTEST_SKIP() << "FreeType or the WenQuanYi font is not here";
  GlMap m;
  m.view.labels = true;
  const mapc::MapPoint centre = ByTheStation();
  if (m.Start(*dir_, centre, gl_rig::kEs2) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  constexpr uint32_t kBuildingMode = 1u << 8;  // the layers are drawn in pitched frames too
  m.engine.glContext->state->control.options |= kBuildingMode;
  auto settle = [&](int32_t scale) { SettleFrame(m, centre, scale); };
  auto fromBlocks = [&] {
    const TmqLabelSet& set = m.Scene()->labels->set;
    int n = 0;
    for (int i = 0; i < set.lineCount; ++i) n += set.lines[static_cast<size_t>(i)].fromGlBlock ? 1 : 0;
    return n;
  };
  settle(kScale);
  ASSERT_NE(m.Scene()->labels, nullptr);
  const TmqLabelSet& set = m.Scene()->labels->set;
  const int flat = set.roadCount;
  EXPECT_GT(flat, 2);
  EXPECT_EQ(fromBlocks(), 0);

  m.r->threeD = 1;
  m.r->pitch = 30;
  settle(2000);
  ASSERT_EQ(m.r->windows[m.r->mainWindow].view->Kind(), kViewKindPerspective);
  EXPECT_EQ(set.roadCount, 0) << "no flat road name over the tilted view";
  EXPECT_GT(fromBlocks(), 0);

  m.r->threeD = 0;
  m.r->pitch = 0;
  settle(kScale);
  ASSERT_NE(m.r->windows[m.r->mainWindow].view->Kind(), kViewKindPerspective);
  EXPECT_EQ(fromBlocks(), 0) << "none of the tilted view's road names over the flat one";
  EXPECT_GT(set.roadCount, 2);
  printf("%d road names of the first flat view, %d of the flat view after the tilted one\n", flat, set.roadCount);
}

// The labels a frame shows: each list's visible items, with their text and screen box.
std::vector<std::pair<std::u16string, std::array<int32_t, 4>>> ShownLabels(const TmqLabelSet& s) {
  std::vector<std::pair<std::u16string, std::array<int32_t, 4>>> out;
  auto add = [&](const std::vector<TmqTileLabel>& list, int count) {
    for (int i = 0; i < count; ++i) {
      const TmqTileLabel& it = list[static_cast<size_t>(i)];
      if (label_state::visible(it.state) != 0)
        out.push_back({std::u16string(it.text), {it.rect[0], it.rect[1], it.rect[2], it.rect[3]}});
    }
  };
  add(s.poi, s.poiCount);
  add(s.shield, s.shieldCount);
  add(s.road, s.roadCount);
  for (int i = 0; i < s.lineCount; ++i) {
    const TmqRoadNameLabel& it = s.lines[static_cast<size_t>(i)];
    const int32_t* r = it.charRects[0];
    if (label_state::visible(it.state) != 0)
      out.push_back({std::u16string(it.text, static_cast<size_t>(it.CharCount())), {r[0], r[1], r[2], r[3]}});
  }
  return out;
}

// A tilted view of raster tiles names what the tilted view of buffer objects
// names: the same POI names and the road names laid along the roads from the
// same road-label cells (the pitched frame built none, and drew its names only
// on the frame that collected them).
TEST_F(ShaTinGlMapBothScripts, ATiltedViewOfRasterTilesNamesWhatOneOfBufferObjectsNames) {
  if (map_render::LabelGlyphRenderer() == nullptr) GTEST_SKIP() << "FreeType or the WenQuanYi font is not here";
  const mapc::MapPoint centre = ByTheStation();
  std::set<std::u16string> names[2];
  int alongRoads[2] = {0, 0};
  for (const uint32_t mode : {2u, 1u}) {
    SCOPED_TRACE(testing::Message() << "render mode " << mode);
    GlMap m;
    m.view.labels = true;
    if (m.Start(*dir_, centre, gl_rig::kEs2) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
    m.r->renderMode = (m.r->renderMode & ~3u) | mode;
    m.r->threeD = 1;
    m.r->pitch = 30;
    SettleFrame(m, centre, 2000);
    ASSERT_EQ(m.r->windows[m.r->mainWindow].view->Kind(), kViewKindPerspective);
    ASSERT_NE(m.Scene()->labels, nullptr);
    const TmqLabelSet& set = m.Scene()->labels->set;
    for (const auto& [text, box] : ShownLabels(set)) names[mode - 1].insert(text);
    for (int i = 0; i < set.lineCount; ++i) alongRoads[mode - 1] += set.lines[static_cast<size_t>(i)].fromGlBlock;
  }
  EXPECT_GT(alongRoads[1], 0) << "no road name along a road of the tilted buffer objects";
  EXPECT_EQ(alongRoads[0], alongRoads[1]);
  EXPECT_EQ(names[0], names[1]);
  printf("%zu names, %d of them along their roads\n", names[0].size(), alongRoads[0]);
}

// Heading up at a turn of 90 degrees, of buffer objects and of raster tiles:
// the view shows the labels it places itself, whichever views came before it.
// Labels placed for another camera (north up, or tilted) stood where that
// camera had room for them, and turned with the map they met other labels.
TEST_F(ShaTinGlMapBothScripts, AViewsLabelsDoNotDependOnTheViewsBeforeIt) {
  if (map_render::LabelGlyphRenderer() == nullptr) GTEST_SKIP() << "FreeType or the WenQuanYi font is not here";
  const mapc::MapPoint centre = ByTheStation();
  struct Before {
    const char* name;
    int32_t pitch, rotation;  // a tilted or a flat view; none at pitch -1
  };
  const Before histories[] = {{"nothing", -1, 0}, {"north up", 0, 0}, {"tilted", 30, 90}, {"tilted north up", 30, 0}};
  for (const uint32_t mode : {2u, 1u}) {
    std::vector<std::pair<std::u16string, std::array<int32_t, 4>>> alone;
    for (const Before& b : histories) {
      SCOPED_TRACE(testing::Message() << "render mode " << mode << ", after " << b.name);
      GlMap m;
      m.view.labels = true;
      if (m.Start(*dir_, centre, gl_rig::kEs2) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
      m.r->renderMode = (m.r->renderMode & ~3u) | mode;
      if (b.pitch >= 0) {
        m.r->threeD = b.pitch > 0 ? 1 : 0;
        m.r->pitch = static_cast<int16_t>(b.pitch);
        SettleFrame(m, centre, b.pitch > 0 ? 2000 : kScale, b.rotation);
        m.r->threeD = 0;
        m.r->pitch = 0;
      }
      SettleFrame(m, centre, kScale, 90);
      ASSERT_NE(m.Scene()->labels, nullptr);
      const auto shown = ShownLabels(m.Scene()->labels->set);
      EXPECT_GT(shown.size(), 4u);
      for (size_t i = 0; i < shown.size(); ++i)
        for (size_t k = i + 1; k < shown.size(); ++k) {
          const auto &a = shown[i].second, &c = shown[k].second;
          EXPECT_FALSE(a[0] < c[2] && c[0] < a[2] && a[1] < c[3] && c[1] < a[3]) << "labels " << i << " and " << k
                                                                                  << " overlap";
        }
      if (b.pitch < 0)
        alone = shown;
      else
        EXPECT_EQ(shown, alone) << "the labels of the turned view differ from its own";
      if (b.pitch >= 0) continue;
      // A heading-up drive turns the map a few degrees at a time: the names
      // stay on the screen, turned with the map, from the first frame of the
      // turned view on; they are not dropped to be placed and faded in again.
      ASSERT_EQ(tmq_tile_UpdateView(m.r, centre.x, centre.y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight / 2,
                                    kScale, 94, 1),
                0);
      std::multiset<std::u16string> before, kept;
      for (const auto& label : alone) before.insert(label.first);
      for (const auto& label : ShownLabels(m.Scene()->labels->set))
        if (before.count(label.first) != 0) kept.insert(label.first);
      EXPECT_GE(kept.size() * 4, before.size() * 3) << "a turn of 4 degrees dropped the names";
    }
  }
}

// Tilted views of buffer objects, at a pitch where the roads lie open and at
// the 3-D button's, among the buildings, their names placed and drawn, the
// view starting below the screen's top (as the map page's tilted view starts
// below its sky band) or at it: each road-name character is drawn inside its
// box, and a building standing in front of a road hides the road's name
// there, as it hides the road. The symbols over the picture keep off the
// characters where they show, and only there: a character a building hides
// keeps no symbol off. The POI names are drawn inside their boxes, the boxes
// the arrangement tests and the symbols keep off. The name pixels are those
// the names change, the building pixels those the buildings change, each
// against the same frame without them.
struct TiltedNamePixels {
  int boxes = 0, named = 0, outside = 0, onBuildings = 0, building = 0;
  int unkept = 0;      // pixels the road names changed outside every box the symbols keep off
  int keptHidden = 0;  // boxes the symbols keep off with no pixel of a road name in them
  int poiNamed = 0, poiOutside = 0;  // pixels the POI names changed, and those outside their boxes
};

TiltedNamePixels DrawTiltedNames(const std::string& dir, int api, int32_t pitch, int32_t scale, int32_t top) {
  TiltedNamePixels out;
  GlMap m;
  m.view.labels = true;
  const mapc::MapPoint centre = ByTheStation();
  if (m.Start(dir, centre, api) == 1) return out;
  m.r->glScene.composeMap = 1;  // as the running engine draws a tilted GL view
  m.r->fieldOfView = 40;
  m.r->threeD = 1;
  m.r->pitch = static_cast<int16_t>(pitch);
  auto frame = [&] {
    return tmq_tile_UpdateView(m.r, centre.x, centre.y, 0, top, kWidth - 1, kHeight - 1, kWidth / 2, kHeight * 2 / 3,
                               scale, 0, 1);
  };
  // A name of the road-label cells drawn.
  auto namesDrawn = [&] {
    if (m.Scene()->labels == nullptr) return false;
    const TmqLabelSet& s = m.Scene()->labels->set;
    int drawn = 0;
    for (int i = 0; i < s.lineCount; ++i)
      drawn += s.lines[static_cast<size_t>(i)].fromGlBlock &&
               label_state::visible(s.lines[static_cast<size_t>(i)].state) == label_state::kDrawn;
    return drawn >= 1;
  };
  for (int i = 0; i < 300 && (tmq_gl_FrameStep(m.r->context) != kGlStepComplete || !namesDrawn()); ++i) {
    if (tmq_gl_FrameStep(m.r->context) == kGlStepLayersDone) tmq_port_Sleep(110);
    EXPECT_EQ(frame(), 0);
  }
  EXPECT_TRUE(namesDrawn());
  EXPECT_EQ(m.r->windows[m.r->mainWindow].view->Kind(), kViewKindPerspective);
  if (m.Scene()->labels == nullptr) return out;
  TmqLabelSet& set = m.Scene()->labels->set;
  using Picture = std::vector<std::array<uint8_t, 4>>;
  // The same frame again, its road names and POI names shown or hidden, with or without its buildings.
  auto redraw = [&](bool names, bool pois, bool buildings) {
    std::vector<uint32_t> states;
    for (int i = 0; i < set.lineCount; ++i) states.push_back(set.lines[static_cast<size_t>(i)].state);
    for (int i = 0; i < set.poiCount; ++i) states.push_back(set.poi[static_cast<size_t>(i)].state);
    for (int i = 0; i < set.lineCount && !names; ++i) set.lines[static_cast<size_t>(i)].state &= ~label_state::kVisibleMask;
    for (int i = 0; i < set.poiCount && !pois; ++i) set.poi[static_cast<size_t>(i)].state &= ~label_state::kVisibleMask;
    const auto kept = m.Scene()->frame.drawBuildings;
    if (!buildings) m.Scene()->frame.drawBuildings = nullptr;
    tmq_gl_SetFrameStep(m.r->context, kGlStepLabelsCollected);
    EXPECT_EQ(tmq_gl_RenderFrame(&m.engine, static_cast<int16_t>(m.r->mainWindow)), 0);
    m.Scene()->frame.drawBuildings = kept;
    size_t k = 0;
    for (int i = 0; i < set.lineCount; ++i) set.lines[static_cast<size_t>(i)].state = states[k++];
    for (int i = 0; i < set.poiCount; ++i) set.poi[static_cast<size_t>(i)].state = states[k++];
    Picture p(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) p[static_cast<size_t>(y) * kWidth + x] = m.Pixel(x, y);
    return p;
  };
  const Picture all = redraw(true, true, true);
  const std::vector<std::array<int32_t, 4>> kept = m.r->glScene.nameBoxes;
  const std::vector<std::array<int32_t, 4>> keptChars(kept.end() - m.r->glScene.roadNameBoxes, kept.end());
  const Picture unnamed = redraw(false, true, true), bare = redraw(false, true, false);
  const Picture noPois = redraw(true, false, true);
  auto differs = [](const Picture& a, const Picture& b, size_t i, int by) {
    return std::abs(a[i][0] - b[i][0]) > by || std::abs(a[i][1] - b[i][1]) > by || std::abs(a[i][2] - b[i][2]) > by;
  };
  // Pixels inside any of the boxes, `margin` pixels either side.
  auto cover = [](const std::vector<std::array<int32_t, 4>>& boxes, int32_t margin) {
    std::vector<uint8_t> in(static_cast<size_t>(kWidth) * kHeight, 0);
    for (const auto& b : boxes)
      for (int y = std::max(b[1] - margin, 0); y <= std::min(b[3] + margin, kHeight - 1); ++y)
        for (int x = std::max(b[0] - margin, 0); x <= std::min(b[2] + margin, kWidth - 1); ++x)
          in[static_cast<size_t>(y) * kWidth + x] = 1;
    return in;
  };
  std::vector<std::array<int32_t, 4>> charBoxes, poiBoxes;
  for (int i = 0; i < set.lineCount; ++i) {
    const TmqRoadNameLabel& it = set.lines[static_cast<size_t>(i)];
    if (!it.fromGlBlock || label_state::visible(it.state) != label_state::kDrawn) continue;
    for (int k = 0; k < it.CharCount(); ++k) {
      const int32_t* b = it.charRects[k];
      charBoxes.push_back({b[0], b[1], b[2], b[3]});
    }
  }
  for (int i = 0; i < set.poiCount; ++i) {
    const TmqTileLabel& it = set.poi[static_cast<size_t>(i)];
    if (label_state::visible(it.state) == label_state::kDrawn) poiBoxes.push_back({it.rect[0], it.rect[1], it.rect[2], it.rect[3]});
  }
  out.boxes = static_cast<int>(charBoxes.size());
  const std::vector<uint8_t> boxed = cover(charBoxes, 1), keptIn = cover(keptChars, 1), poiIn = cover(poiBoxes, 1);
  for (size_t i = 0; i < all.size(); ++i) {
    const bool name = differs(all, unnamed, i, 24), standing = differs(unnamed, bare, i, 24);
    out.building += standing;
    if (differs(all, noPois, i, 24)) {
      ++out.poiNamed;
      out.poiOutside += poiIn[i] == 0;
    }
    if (!name) continue;
    ++out.named;
    out.outside += boxed[i] == 0;
    out.onBuildings += standing;
    out.unkept += keptIn[i] == 0;
  }
  for (const auto& b : keptChars) {
    bool shows = false;
    for (int y = std::max(b[1], 0); y <= std::min(b[3], kHeight - 1) && !shows; ++y)
      for (int x = std::max(b[0], 0); x <= std::min(b[2], kWidth - 1) && !shows; ++x)
        shows = differs(all, unnamed, static_cast<size_t>(y) * kWidth + x, 0);
    out.keptHidden += shows ? 0 : 1;
  }
  return out;
}

struct TiltedNamesCase {
  int api;
  int32_t pitch, scale, top;
  int minNamed, minBuilding, minPoiNamed;
};

void CheckTiltedNames(const std::string& dir, std::initializer_list<TiltedNamesCase> cases) {
  for (const TiltedNamesCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << ", view top " << c.top
                                    << (c.api == gl_rig::kEs1 ? ", ES 1" : ", ES 2"));
    const TiltedNamePixels p = DrawTiltedNames(dir, c.api, c.pitch, c.scale, c.top);
    if (p.boxes == 0 && p.named == 0 && p.building == 0) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
    printf("%s pitch %d top %d: %d character boxes; %d name pixels, %d outside the boxes, %d on the buildings' %d "
           "pixels, %d outside the kept boxes, %d kept boxes show nothing; %d POI name pixels, %d outside their boxes\n",
           c.api == gl_rig::kEs1 ? "ES 1" : "ES 2", c.pitch, c.top, p.boxes, p.named, p.outside, p.onBuildings,
           p.building, p.unkept, p.keptHidden, p.poiNamed, p.poiOutside);
    EXPECT_GE(p.named, c.minNamed);
    EXPECT_GE(p.building, c.minBuilding) << "the tilted view shows its buildings";
    EXPECT_LE(p.outside * 100, p.named) << "the characters are drawn where their boxes are";
    EXPECT_LE(p.onBuildings * 100, p.named) << "the road names are drawn over the buildings in front of them";
    EXPECT_LE(p.unkept * 100, p.named) << "the symbols over the picture do not keep off a character where it shows";
    EXPECT_EQ(p.keptHidden, 0) << "a character a building hides keeps the symbols off";
    EXPECT_GE(p.poiNamed, c.minPoiNamed);
    EXPECT_LE(p.poiOutside * 50, p.poiNamed) << "the POI names are drawn away from their boxes";
  }
}

TEST_F(ShaTinGlMapBothScripts, TiltedRoadNamesLieInTheirBoxesAndBehindTheBuildings) {
  if (map_render::LabelGlyphRenderer() == nullptr) GTEST_SKIP() << "FreeType or the WenQuanYi font is not here";
  CheckTiltedNames(*dir_, {{gl_rig::kEs2, 30, 2000, 0, 300, 0, 0},
                           {gl_rig::kEs2, 66, 1500, 0, 0, 2000, 0},
                           {gl_rig::kEs1, 30, 2000, 0, 300, 0, 0},
                           {gl_rig::kEs1, 66, 1500, 0, 0, 2000, 0}});
}

// The map page's tilted view starts below the sky band: its labels' boxes are
// screen rows all the same, and the quads that show them flip y with the
// screen's height (with the view's, each name stood that many rows below
// its box, and its box stayed empty).
TEST_F(ShaTinGlMapBothScripts, ATiltedViewBelowTheScreensTopDrawsItsNamesInTheirBoxes) {
  if (map_render::LabelGlyphRenderer() == nullptr) GTEST_SKIP() << "FreeType or the WenQuanYi font is not here";
  CheckTiltedNames(*dir_, {{gl_rig::kEs2, 30, 2000, 60, 300, 0, 1000},
                           {gl_rig::kEs2, 66, 1500, 60, 0, 2000, 1000},
                           {gl_rig::kEs1, 66, 1500, 60, 0, 2000, 1000}});
}

// By day, then by night: the names the day frame placed go with the day, and
// the night frame places the roads' names again in the night palette's colours
// (a name kept from the day stayed dark grey on the dark night map and kept
// the night one from its place). The look changes as the map module's update
// changes it: its day/night mode applied, which marks the renderer dirty.
TEST_F(ShaTinGlMapBothScripts, NightFramePlacesTheRoadNamesAgainInTheNightColours) {
  if (map_render::LabelGlyphRenderer() == nullptr) GTEST_SKIP() << "FreeType or the WenQuanYi font is not here";
  GlMap m;
  m.view.labels = true;
  const mapc::MapPoint centre = ByTheStation();
  if (m.Start(*dir_, centre, gl_rig::kEs2) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  TmqCore core{};
  tmq_hc_map_Attach(&core, m.r, 0);
  struct Detach {
    ~Detach() { tmq_hc_map_Detach(); }
  } detach;
  TmqHcMapState* s = tmq_hc_map_GetState();
  ASSERT_NE(s, nullptr);
  s->redraw |= kRedrawDay;
  constexpr uint32_t kDayMode = 1, kNightMode = 2;
  auto look = [&](uint32_t mode) {
    s->mode1 = (s->mode1 & ~(3u << kMode1DayNightShift)) | mode << kMode1DayNightShift;
    return tmq_hc_map_ApplyDayNight(s, 1);
  };
  auto settle = [&] { SettleFrame(m, centre, kScale); };
  auto drawnColours = [&](int* drawn) {
    const TmqLabelSet& set = m.Scene()->labels->set;
    std::set<uint32_t> colours;
    *drawn = 0;
    for (int i = 0; i < set.roadCount; ++i) {
      const TmqTileLabel& it = set.road[static_cast<size_t>(i)];
      if (label_state::visible(it.state) != label_state::kDrawn) continue;
      ++*drawn;
      colours.insert(it.textColour);
    }
    return colours;
  };
  settle();
  ASSERT_NE(m.Scene()->labels, nullptr);
  int dayDrawn = 0, nightDrawn = 0;
  const std::set<uint32_t> day = drawnColours(&dayDrawn);
  ASSERT_GT(dayDrawn, 2);

  ASSERT_EQ(look(kNightMode), 0);
  settle();
  const std::set<uint32_t> night = drawnColours(&nightDrawn);
  EXPECT_GE(nightDrawn, dayDrawn) << "the night frame names as many roads";
  for (const uint32_t c : night) EXPECT_EQ(day.count(c), 0u) << std::hex << "a road name kept the day colour " << c;

  ASSERT_EQ(look(kDayMode), 1);
  settle();
  int againDrawn = 0;
  EXPECT_EQ(drawnColours(&againDrawn), day);
  EXPECT_EQ(againDrawn, dayDrawn);
}

// The map module's frame on the GL scene path: the module's update hands the
// linked window to the GL map scene's frame, which draws compiled Sha Tin on
// a real context; the host hears the pass (notification 4) with the window
// and the pass's result, and the motorways lie where the module's view puts
// them.
struct GlPassNotice {
  int count = 0;
  int32_t width = 0, height = 0;
  intptr_t pass = -1, mapped = -1;
};
GlPassNotice g_glPass;
int NoteGlPass(int code, intptr_t a, intptr_t b, intptr_t c) {
  if (code != 4) return 0;
  const auto* info = reinterpret_cast<const TmqMapWindowInfo*>(a);
  ++g_glPass.count;
  g_glPass.width = info->width;
  g_glPass.height = info->height;
  g_glPass.pass = b;
  g_glPass.mapped = c;
  return 0;
}
mapc::MapPoint g_vehicle{};
void VehicleAt(TmqHcMapPosition* p) {
  *p = TmqHcMapPosition{};
  p->x = g_vehicle.x;
  p->y = g_vehicle.y;
  p->heading = 90;
  p->roadKind = 1;  // not the main road kind, which zooms to its own level
  p->matchClass = 1;
  p->hasFix = 1;
}

TEST_F(ShaTinGlMap, MapModuleUpdateDrawsThroughTheGlSceneOnEs2) {
  const mapc::Road* motorway = LongestMotorway();
  ASSERT_NE(motorway, nullptr);
  // The module's view, half a kilometre off the software view's centre, so the
  // picture is the module's own.
  g_vehicle = motorway->points[motorway->points.size() / 2];
  GlMap m;
  if (m.Start(*dir_, motorway->points[0], gl_rig::kEs2) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  m.r->linkedWindow = m.r->mainWindow;
  TmqCore core{};
  core.flags = TMQ_CORE_CREATION_ENDED;
  core.screenRect = TmqRect16{0, 0, kWidth - 1, kHeight - 1};
  tmq_hc_map_SetPositionSource(VehicleAt);
  tmq_hc_map_Attach(&core, m.r, 0);
  struct Detach {
    ~Detach() {
      tmq_hc_map_Detach();
      tmq_hc_map_SetPositionSource(nullptr);
    }
  } detach;
  TmqHcMapState* s = tmq_hc_map_GetState();
  ASSERT_NE(s, nullptr);
  s->homeX = g_vehicle.x;
  s->homeY = g_vehicle.y;
  ASSERT_EQ(tmq_hc_map_InitRenderDefaults(s, kWidth, kHeight), 0);
  ASSERT_EQ(tmq_hc_map_StartModule(s), 0);
  s->host[kMapSlotNotify - kMapSlotHostFirst] = tmq_AsProc(NoteGlPass);
  s->control |= kCtlGlScene;
  // GL draws views up to its largest 3-D scale (that of the window set-up).
  ASSERT_EQ(tmq_hc_map_SetScaleFloor(kScale), 0);
  ASSERT_LE(s->currentScale, kScale);
  g_glPass = GlPassNotice{};
  // The first frames ask for the cells' meshes, the next take them over and draw them.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(tmq_hc_map_Update(0), 0) << "frame " << i;
  EXPECT_EQ(g_glPass.count, 3);
  EXPECT_EQ(g_glPass.width, kWidth);
  EXPECT_EQ(g_glPass.height, kHeight);
  EXPECT_EQ(g_glPass.pass, 0);
  EXPECT_EQ(g_glPass.mapped, 0);
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s), 0) << "a GL frame is not kept for reuse";
  const TmqTileView* view = m.r->windows[m.r->mainWindow].view;
  ASSERT_NE(view, nullptr);
  EXPECT_LE(view->scale, kScale);
  EXPECT_EQ(view->centreX, g_vehicle.x);
  EXPECT_EQ(view->centreY, g_vehicle.y);

  // Motorway middles of the source, where the module's view puts them, in
  // motorway colours (away from other roads); the view's centre lies on one.
  auto pixelOf = [&](const mapc::MapPoint& p, int32_t* x, int32_t* y) {
    return tmq_tile_MapToScreenSimple(m.r, p.x, p.y, x, y, m.r->mainWindow) == 0 && *x >= 3 && *y >= 3 &&
           *x < kWidth - 3 && *y < kHeight - 3;
  };
  const auto lines = RoadLines([&](const mapc::MapPoint& p, int32_t* x, int32_t* y) {
    return tmq_tile_MapToScreenSimple(m.r, p.x, p.y, x, y, m.r->mainWindow) == 0;
  });
  const auto [samples, coloured] = MotorwayColours(m, lines, pixelOf);
  ASSERT_GT(samples, 10);
  EXPECT_GE(coloured * 100, samples * 50) << coloured << " of " << samples;
  // The picture is the one the renderer's own tile pass draws of that view.
  std::vector<std::array<uint8_t, 4>> module;
  for (int y = 2; y < kHeight; y += 4)
    for (int x = 2; x < kWidth; x += 4) module.push_back(m.Pixel(x, y));
  const int32_t scale = view->scale;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(tmq_tile_UpdateView(m.r, g_vehicle.x, g_vehicle.y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight / 2,
                                  scale, 0, 1),
              0);
  size_t same = 0, k = 0, background = 0;
  const Rgb ground = Bgr(tmq_tile_GetBackgroundColour(m.r, m.r->mainWindow));
  for (int y = 2; y < kHeight; y += 4)
    for (int x = 2; x < kWidth; x += 4, ++k) {
      same += Near(m.Pixel(x, y), Rgb{module[k][0], module[k][1], module[k][2]}, 4) ? 1 : 0;
      background += Near(module[k], ground, 12) ? 1 : 0;
    }
  EXPECT_GE(same * 100, module.size() * 99) << same << " of " << module.size();
  EXPECT_GE(background * 100, module.size() * 20) << "the map's ground shows between the roads";
}

// A perspective GL view of compiled Sha Tin (pitched 30 degrees, the layers
// drawn level by level) has the road-label cells of its cells built, and the
// road names laid along the roads in 3-D are collected from them and drawn:
// the characters of a drawn name change the picture the same frame shows
// without its labels (most of its characters do; thin glyphs change few
// pixels).
TEST_F(ShaTinGlMap, PerspectiveGlFrameShowsRoadNamesFromTheRoadLabelCellsOnEs2) {
  if (map_render::LabelGlyphRenderer() == nullptr) GTEST_SKIP() << "FreeType or the WenQuanYi font is not here";
  GlMap m;
  m.view.labels = true;
  const mapc::MapPoint centre = ByTheStation();
  if (m.Start(*dir_, centre, gl_rig::kEs2) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  m.r->threeD = 1;
  m.r->pitch = 30;
  m.r->glScene.composeMap = 0;                 // the GL tile pass draws the tilted view itself
  constexpr uint32_t kBuildingMode = 1u << 8;  // the layers are drawn in pitched frames too
  m.engine.glContext->state->control.options |= kBuildingMode;
  // A close view, so that whole street names (up to 19 characters laid 16
  // pixels apart) fit in it.
  constexpr int32_t scale = 2000;
  auto frame = [&] {
    return tmq_tile_UpdateView(m.r, centre.x, centre.y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight / 2, scale,
                               0, 1);
  };
  // Label textures are made only while a frame's time budget lasts, so on a
  // loaded machine the names may need further frames after the first
  // complete one: frame on until one of them is drawn.
  auto nameDrawn = [&] {
    if (m.Scene()->labels == nullptr) return false;
    const TmqLabelSet& s = m.Scene()->labels->set;
    for (int i = 0; i < s.lineCount; ++i) {
      const TmqRoadNameLabel& it = s.lines[static_cast<size_t>(i)];
      if (it.fromGlBlock && label_state::visible(it.state) == label_state::kDrawn) return true;
    }
    return false;
  };
  for (int i = 0; i < 300 && (tmq_gl_FrameStep(m.r->context) != kGlStepComplete || !nameDrawn()); ++i) {
    if (tmq_gl_FrameStep(m.r->context) == kGlStepLayersDone) tmq_port_Sleep(110);
    ASSERT_EQ(frame(), 0);
  }
  ASSERT_EQ(tmq_gl_FrameStep(m.r->context), kGlStepComplete);
  const TmqTileView* view = m.r->windows[m.r->mainWindow].view;
  ASSERT_EQ(view->Kind(), kViewKindPerspective);
  int names = 0;
  std::set<int32_t> read;
  for (const TmqGlRoadLabelCell& c : m.Scene()->roadLabels.cells) {
    if (c.State() != kGlLabelCellBuilt) continue;
    names += c.NameCount();
    // The fine cells of the view are served by one level-2 cell, which is laid out once.
    if (c.dataCellId != 0) {
      EXPECT_TRUE(read.insert(c.dataCellId).second) << "cell " << c.dataCellId << " built twice";
    }
  }
  EXPECT_GT(names, 5) << "the view's road-label cells hold road names";

  ASSERT_NE(m.Scene()->labels, nullptr);
  const TmqLabelSet& set = m.Scene()->labels->set;
  std::vector<std::array<uint8_t, 4>> with(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) with[static_cast<size_t>(y) * kWidth + x] = m.Pixel(x, y);
  m.Scene()->frame.labelDrawAll = nullptr;
  tmq_gl_SetFrameStep(m.r->context, kGlStepLabelsCollected);
  ASSERT_EQ(tmq_gl_RenderFrame(&m.engine, static_cast<int16_t>(m.r->mainWindow)), 0);
  auto differs = [&](int x, int y) {
    const auto a = with[static_cast<size_t>(y) * kWidth + x], b = m.Pixel(x, y);
    return std::abs(a[0] - b[0]) > 24 || std::abs(a[1] - b[1]) > 24 || std::abs(a[2] - b[2]) > 24;
  };
  int drawn = 0;
  for (int i = 0; i < set.lineCount; ++i) {
    const TmqRoadNameLabel& it = set.lines[static_cast<size_t>(i)];
    if (!it.fromGlBlock || label_state::visible(it.state) != label_state::kDrawn) continue;
    ++drawn;
    int lit = 0, visible = 0;
    for (int k = 0; k < it.CharCount(); ++k) {
      if (it.text[k] == u' ') continue;  // a space leaves the map as it is
      ++visible;
      const int32_t* b = it.charRects[k];
      int n = 0;
      for (int y = std::max(b[1] - 2, 0); y <= std::min(b[3] + 2, kHeight - 1); ++y)
        for (int x = std::max(b[0] - 2, 0); x <= std::min(b[2] + 2, kWidth - 1); ++x) n += differs(x, y) ? 1 : 0;
      lit += n > 3 ? 1 : 0;
    }
    // Thin glyphs (an "l", an "i") change few pixels: most characters show.
    EXPECT_GE(4 * lit, 3 * visible) << "road name " << i << ": " << lit << " of " << visible;
  }
  printf("%d road names of the road-label cells drawn\n", drawn);
  EXPECT_GE(drawn, 1);
}

// The 3-D button's tilted view (pitch 66, a 40-degree field of view, the
// vehicle two thirds down the map) drawn by the GL frame driver in
// buffer-object mode: GL takes the software view's camera, so a ground point
// lands where the software projection puts it and a screen pixel at the
// vehicle covers the software view's metres, as the composed map did. The
// camera stands no nearer than the flat camera of the same scale (the one GL
// windows of raster tiles use), else it would stand among the buildings.
TEST_F(ShaTinGlMap, TiltedFrameOfBufferObjectsSeesTheSoftwareViewsGround) {
  GlMap m;
  mapc::MapPoint centre{};
  const int started = StartTilted(m, &centre);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0) << "the source has no motorway";
  constexpr int32_t kTiltedScale = 1500;  // the 3-D table's step shown beside 1:10,000
  constexpr int32_t kAnchorRow = kHeight * 2 / 3;
  auto frame = [&](int32_t pitch) {
    m.r->threeD = pitch > 0 ? 1 : 0;
    m.r->pitch = static_cast<int16_t>(pitch);
    return tmq_tile_UpdateView(m.r, centre.x, centre.y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kAnchorRow,
                               kTiltedScale, 0, 1) == 0;
  };
  const TmqGlContext* c = m.engine.glContext;
  // Ground metres a pixel along the row through the screen point, over the
  // span either side of it, through GL.
  constexpr int kSpan = 20;
  auto glMetres = [&](float sx, float sy) {
    float ax = 0, ay = 0, bx = 0, by = 0;
    EXPECT_EQ(tmq_gl_ScreenToGround(c, sx - kSpan, sy, &ax, &ay), 0);
    EXPECT_EQ(tmq_gl_ScreenToGround(c, sx + kSpan, sy, &bx, &by), 0);
    return std::hypot(bx - ax, by - ay) / (2 * kSpan);
  };
  m.SettleBy([&] { return frame(0); });
  const TmqTileView* view = m.r->windows[m.r->mainWindow].view;
  ASSERT_EQ(view->Kind(), kViewKindPlain);
  const double flat = glMetres(kWidth / 2.0f, kAnchorRow);

  m.SettleBy([&] { return frame(66); });
  ASSERT_EQ(view->Kind(), kViewKindPerspective);
  ASSERT_EQ(m.r->windows[m.r->mainWindow].RenderKind(), 2u);
  EXPECT_EQ(m.r->glScene.windowFrameWhole, 1) << "the frame driver drew the tilted view whole";
  EXPECT_GT(m.UploadedRecords(), 0);
  // The software view's metres a pixel at the vehicle: its map points of the same span.
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(tmq_tile_ScreenToMapExact(view, view->screenCentreX - kSpan, view->screenCentreY, &x0, &y0), 0);
  ASSERT_EQ(tmq_tile_ScreenToMapExact(view, view->screenCentreX + kSpan, view->screenCentreY, &x1, &y1), 0);
  double mx0 = 0, my0 = 0, mx1 = 0, my1 = 0;
  tmq_tile_DegToWebMercator(x0 / kUnits, y0 / kUnits, &mx0, &my0);
  tmq_tile_DegToWebMercator(x1 / kUnits, y1 / kUnits, &mx1, &my1);
  const double software = std::hypot(mx1 - mx0, my1 - my0) / (2 * kSpan);
  const double tilted = glMetres(view->screenCentreX, view->screenCentreY);
  printf("metres a pixel at 1:%d: flat %.3f, tilted %.3f through GL, %.3f in the software view\n", kTiltedScale, flat,
         tilted, software);
  EXPECT_NEAR(tilted, software, 0.03 * software);
  EXPECT_GE(tilted, 0.97 * flat) << "the tilted camera stands nearer the ground than the flat one";
  // Ground points over the screen land where the software projection puts them.
  int compared = 0;
  for (const int32_t du : {-4000, 0, 3000}) {
    for (const int32_t dv : {-2000, 0, 2500, 6000}) {
      int32_t sx = 0, sy = 0;
      const int32_t x = view->centreX + du, y = view->centreY + dv;
      const int projected = view->Kind() == kViewKindPerspective ? tmq_tile_MapToScreenPerspectiveExact(view, x, y, &sx, &sy) : tmq_tile_MapToScreenExact(view, x, y, &sx, &sy);
      if (projected != 0 || sx < 0 || sx >= kWidth || sy < 0 ||
          sy >= kHeight)
        continue;
      float gx = 0, gy = 0;
      tmq_gl_MapToScene(c->state, x, y, &gx, &gy);
      int16_t px = 0, py = 0;
      ASSERT_GT(tmq_gl_ProjectToScreen(c->state, gx, gy, 0.0f, &px, &py), 0.0f);
      EXPECT_NEAR(px, sx, 2) << du << ", " << dv;
      EXPECT_NEAR(py, sy, 2) << du << ", " << dv;
      ++compared;
    }
  }
  EXPECT_GE(compared, 6);
}

// A tilted view of raster tiles (render mode 1), north up and turned, at
// three pitches: the pitched frame lays the tiles the window's camera sees on
// the software view's ground. Each corner of a tile in view, through the
// frame's matrices, lands where the software view puts its map point; the
// squares fit the list (a steep view takes a coarser zoom than its scale's),
// and the frame is the view's map.
TEST_F(ShaTinGlMap, TiltedRasterTilesLieOnTheSoftwareViewsGround) {
  GlMap m;
  mapc::MapPoint centre{};
  const int started = StartTilted(m, &centre);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0) << "the source has no motorway";
  m.r->renderMode = (m.r->renderMode & ~3u) | 1u;
  constexpr int32_t kTiltedScale = 1500;
  constexpr int32_t kAnchorRow = kHeight * 2 / 3;
  bool coarser = false;
  for (const auto& [pitch, rotation] : {std::pair{50, 0}, {66, 0}, {66, 90}, {75, 200}}) {
    SCOPED_TRACE(testing::Message() << "pitch " << pitch << ", rotation " << rotation);
    m.r->threeD = 1;
    m.r->pitch = static_cast<int16_t>(pitch);
    bool whole = false;
    for (int i = 0; i < 100 && !whole; ++i) {
      ASSERT_EQ(tmq_tile_UpdateView(m.r, centre.x, centre.y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kAnchorRow,
                                    kTiltedScale, rotation, 1),
                0);
      whole = m.r->glScene.windowFrameWhole != 0;
    }
    ASSERT_TRUE(whole) << "the pitched frame drew the tilted view whole";
    const TmqTileView* view = m.r->windows[m.r->mainWindow].view;
    ASSERT_EQ(view->Kind(), kViewKindPerspective);
    ASSERT_EQ(m.r->windows[m.r->mainWindow].RenderKind(), 1u);
    EXPECT_EQ(view->scale, kTiltedScale) << "the tiles lie on the ground of the requested scale";
    const TmqGlRasterTiles& tiles = m.Scene()->tiles;
    const TmqTileContext* c = m.r->context;
    const TmqGlState* s = m.engine.glContext->state;
    int inView = 0, compared = 0;
    for (int16_t i = 0; i < tiles.count; ++i) {
      const TmqGlRasterTile& t = tiles.items[i];
      if ((t.flags & kGlTileInUse) == 0) continue;
      ++inView;
      coarser = coarser || t.zoom < c->lastZoom;
      for (int corner = 0; corner < 4; ++corner) {
        const int32_t column = t.column + corner % 2, row = t.row + corner / 2;
        double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
        tmq_tile_TileToLonLat(&c->grid, column, row, t.zoom, &lon0, &lat0, &lon1, &lat1);
        int32_t sx = 0, sy = 0;
        const int32_t x = static_cast<int32_t>(std::lround(lon0 * kUnits));
        const int32_t y = static_cast<int32_t>(std::lround(lat0 * kUnits));
        if (tmq_tile_MapToScreenPerspectiveExact(view, x, y, &sx, &sy) != 0 || sx < 0 || sx >= kWidth ||
            sy < view->screenRect.top || sy >= kHeight)
          continue;
        const float gx = static_cast<float>((column * c->tileSize - tiles.originX) * c->glScaleX);
        const float gy = static_cast<float>((row * c->tileSize - tiles.originY) * c->glScaleY);
        int16_t px = 0, py = 0;
        ASSERT_GT(tmq_gl_ProjectToScreen(s, gx, gy, 0.0f, &px, &py), 0.0f);
        EXPECT_NEAR(px, sx, 2) << "tile " << t.column << "," << t.row << " corner " << corner;
        EXPECT_NEAR(py, sy, 2) << "tile " << t.column << "," << t.row << " corner " << corner;
        ++compared;
      }
    }
    EXPECT_GE(inView, 4);
    EXPECT_LE(inView, kGlRasterTiles * 3 / 4);
    EXPECT_GE(compared, 8);
    // The ground under the middle of the view shows the tiles' map, not the
    // bare background the frame was cleared to.
    const auto p = m.Pixel(kWidth / 2, kAnchorRow);
    const uint32_t background = tmq_tile_GetBackgroundColour(m.r, m.r->mainWindow);
    EXPECT_FALSE(Near(p, Bgr(background), 6)) << "the view's centre is bare";
  }
  EXPECT_TRUE(coarser) << "a steep view steps to a coarser zoom";
}

// The tilted view through the overlay camera's pitch steps (65 to 80 degrees
// on a bridge): at every step the cells of the view fit the scene's records,
// and GL draws the view whole. The top row of the window meets the horizon
// between 70 and 71 degrees; just below it the view reached so far that it
// asked for more cells than the scene holds meshes of.
TEST_F(ShaTinGlMap, SteepTiltedViewsFitTheRecords) {
  GlMap m;
  mapc::MapPoint centre{};
  const int started = StartTilted(m, &centre);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0) << "the source has no motorway";
  m.r->threeD = 1;
  constexpr int32_t kTiltedScale = 1500;
  const TmqGlMapScene* scene = m.Scene();
  for (int32_t pitch = 65; pitch <= 80; ++pitch) {
    m.r->pitch = static_cast<int16_t>(pitch);
    m.SettleBy([&] {
      return tmq_tile_UpdateView(m.r, centre.x, centre.y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight * 2 / 3,
                                 kTiltedScale, 0, 1) == 0;
    });
    ASSERT_EQ(m.r->windows[m.r->mainWindow].view->Kind(), kViewKindPerspective);
    for (int a = 0; a < 2; ++a) {
      int32_t wanted = 0;
      for (int32_t i = 0; i < scene->recordCounts[a]; ++i) wanted += (scene->records[a][i].state & kGlLayerWanted) != 0;
      EXPECT_GT(wanted, 0) << "pitch " << pitch << ", array " << a;
    }
    EXPECT_EQ(scene->cellsWithoutRecord, 0) << "pitch " << pitch << ": more cells than records";
    EXPECT_EQ(m.r->glScene.windowFrameWhole, 1) << "pitch " << pitch << ": GL did not draw the view whole";
  }
}

// Anywhere on Sha Tin's roads, at every heading and the overlay camera's
// pitches, the cells of the tilted view on the unit's 800 x 480 screen (a
// 40-degree field of view, the vehicle two thirds or three quarters down)
// fit the scene's road and area records. The views are only listed, not drawn.
TEST_F(ShaTinGlMap, TiltedViewsAnywhereFitTheRecords) {
  const mapc::Road* motorway = LongestMotorway();
  ASSERT_NE(motorway, nullptr);
  GlMap m;
  if (m.Start(*dir_, motorway->points[0], gl_rig::kEs2) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  TmqTileRenderer* r = m.r;
  r->screenWidth = 800, r->screenHeight = 480;
  r->fieldOfView = 40;
  const TmqGlMapScene* scene = m.Scene();
  const int32_t records[2] = {scene->recordCounts[1], scene->recordCounts[0]};  // areas, roads
  int views = 0, most[2] = {0, 0}, mostGrid = 0;
  for (const int16_t anchor : {320, 360}) {
    for (const int32_t pitch : {66, 68, 70, 72, 76, 80}) {
      for (size_t k = 0; k < model_->roads.size(); k += 9) {
        const mapc::Road& road = model_->roads[k];
        const mapc::MapPoint p = road.points[road.points.size() / 2];
        for (int32_t heading = 0; heading < 360; heading += 30) {
          TmqTileView v = *r->windows[r->mainWindow].view;
          const TmqTileViewRect rect{0, 0, 799, 479, 400, anchor};
          tmq_tile_InitViewRecord(r, p.x, p.y, &rect, 1500, heading, 1, pitch, &v, nullptr);
          ASSERT_EQ(v.Kind(), kViewKindPerspective);
          v.scaleStep = tmq_tile_FindScaleStep(r, kScale, 0);
          ++views;
          TmqMapPoint quad[5];
          for (int i = 0; i < 5; ++i) quad[i] = {v.groundQuad[i].x, v.groundQuad[i].y};
          mostGrid = std::max(mostGrid, tmq_hc_CellsInPolygon(kCellKindRoads, 1, 5, quad, nullptr, nullptr));
          for (int a = 0; a < 2; ++a) {
            int32_t cells[200];
            int32_t count = 200;
            ASSERT_EQ(tmq_tile_ListViewCells(r, a, &v, cells, &count), 0);
            most[a] = std::max(most[a], count);
            EXPECT_LE(count, records[a]) << (a == 0 ? "area" : "road") << " cells at pitch " << pitch << ", heading "
                                         << heading << ", anchor row " << anchor << ", road " << k;
          }
        }
      }
    }
  }
  printf("%d tilted views: at most %d area and %d road cells, %d fine grid cells\n", views, most[0], most[1],
         mostGrid);
  // The ground of the steep views spans many fine cells; the data cells that
  // serve them are listed, each once.
  EXPECT_GT(mostGrid, 4) << "the steep views reach beyond the cells around the vehicle";
}

// A software frame takes its map from GL: the map scene draws it through the
// 3-D layer hook and the picture is read back into the window's pixels.
TEST_F(ShaTinGlMap, SoftwareFrameComposesTheGlMap) {
  GlMap m;
  const int started = StartComposed(m);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0) << "the source has no motorway";
  std::string err;
  m.SettleBy([&] { return m.software.Draw(m.view, &err); });
  ASSERT_EQ(err, "");
  EXPECT_EQ(m.r->glScene.glMapRefused, 0);
  const map_render::Image img = m.software.Pixels();
  // Over a grid of the window: the GL picture (symbols drawn after the map may cover some of it)
  // with motorways in their colours.
  int samples = 0, same = 0, pink = 0;
  for (int y = 2; y < kHeight; y += 4) {
    for (int x = 2; x < kWidth; x += 4) {
      ++samples;
      const auto gl = m.Pixel(x, y);
      const uint8_t* p = img.At(x, y);
      same += std::abs(gl[0] - p[0]) <= 8 && std::abs(gl[1] - p[1]) <= 8 && std::abs(gl[2] - p[2]) <= 8 ? 1 : 0;
      const std::array<uint8_t, 4> window = {p[0], p[1], p[2], 255};
      pink += Near(window, kMotorway, 16) ? 1 : 0;
    }
  }
  EXPECT_GE(same * 100, samples * 90) << same << " of " << samples;
  EXPECT_GE(pink * 100, samples * 2) << pink << " of " << samples;
}

// The running engine's software renderer has no tile context. The GL map it
// composes is not shown before all the view's meshes are in GL: such a frame
// draws the software map and arms the redraw timer, whose frames build and
// take the meshes over (within the scene's own budget) until the GL map is whole.
uint32_t g_armedPeriod = 0;
int g_arms = 0, g_kills = 0;
TEST_F(ShaTinGlMap, ComposedMapWithoutTileContextIsRedrawnUntilWhole) {
  GlMap m;
  const int started = StartComposed(m);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0) << "the source has no motorway";
  TmqGlFrameHooks& h = m.Scene()->frame;
  g_arms = g_kills = 0;
  h.setRedrawTimer = [](void*, uint32_t id, uint32_t period) -> uintptr_t {
    EXPECT_EQ(id, kGlRedrawTimerId);
    g_armedPeriod = period;
    return static_cast<uintptr_t>(++g_arms);
  };
  h.killRedrawTimer = [](void*, uintptr_t, uint32_t) { ++g_kills; };
  TmqTileContext* const context = m.r->context;
  m.r->context = nullptr;
  plat::journal_start(nullptr);
  std::string err;
  int frames = 0, refused = 0;
  for (; frames < 50; ++frames) {
    const int armed = g_arms;
    ASSERT_TRUE(m.software.Draw(m.view, &err)) << err;
    if (m.r->glScene.glMapRefused == 0) {
      EXPECT_EQ(g_arms, armed) << "a whole GL map arms no timer";
      break;
    }
    ++refused;
    EXPECT_EQ(g_arms, armed + 1) << "frame " << frames;
    EXPECT_EQ(g_armedPeriod, 1u);
  }
  m.r->context = context;
  const std::vector<plat::JournalEvent> events = plat::journal_events();
  plat::journal_stop();
  EXPECT_LT(frames, 50) << "the GL map never became whole";
  EXPECT_GE(refused, 1) << "the first frame has no meshes yet";
  EXPECT_EQ(g_kills, g_arms) << "each frame stops the timer the last one armed";
  EXPECT_GT(m.UploadedRecords(), 0);

  // The refused frames named the cells they waited for, each change once; every
  // cell named first has its mesh (or none, without geometry) once the map is whole.
  std::vector<std::string> waits;
  for (const plat::JournalEvent& e : events)
    if (e.kind == "gl_meshes_building") waits.push_back(e.fields);
  ASSERT_FALSE(waits.empty());
  EXPECT_LE(waits.size(), static_cast<size_t>(refused));
  for (size_t i = 1; i < waits.size(); ++i) EXPECT_NE(waits[i], waits[i - 1]) << i;
  EXPECT_NE(waits[0].find(",\"scale\":" + std::to_string(kScale) + ",\"tilted\":false,"), std::string::npos)
      << waits[0];
  const size_t open = waits[0].find("\"cells\":[") + 9, close = waits[0].find(']', open);
  ASSERT_LT(open, close) << waits[0] << ": no cell named";
  const TmqGlMapScene* scene = m.Scene();
  for (size_t at = open; at < close;) {
    const size_t comma = std::min(waits[0].find(',', at), close);
    const uint32_t key = static_cast<uint32_t>(std::stoul(waits[0].substr(at, comma - at)));
    bool meshed = false;
    for (int a = 0; a < kGlSceneRecordArrays; ++a)
      for (int32_t i = 0; i < scene->recordCounts[a]; ++i)
        meshed = meshed || (scene->records[a][i].key == key && (scene->records[a][i].state & kGlLayerReady) != 0);
    EXPECT_TRUE(meshed) << "cell " << key;
    at = comma + 1;
  }
}

// A view with more cells than the scene has records of a kind cannot be drawn
// whole through GL: the software frame keeps the map, and no timer is armed
// for meshes that would never come.
TEST_F(ShaTinGlMap, ComposedMapWithTooFewRecordsStaysWithTheSoftwareFrame) {
  GlMap m;
  const int started = StartComposed(m);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0) << "the source has no motorway";
  TmqGlLayerPasses& passes = m.Scene()->passes;
  const int32_t roads = passes.arrays[0].count;
  passes.arrays[0].count = 0;  // no road record: every road cell of the view goes without one
  TmqGlFrameHooks& h = m.Scene()->frame;
  g_arms = 0;
  h.setRedrawTimer = [](void*, uint32_t, uint32_t) -> uintptr_t { return static_cast<uintptr_t>(++g_arms); };
  std::string err;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(m.software.Draw(m.view, &err)) << err;
    EXPECT_EQ(m.r->glScene.glMapRefused, 1) << "frame " << i;
  }
  EXPECT_EQ(g_arms, 0);
  // With its records back the view is drawn through GL again.
  passes.arrays[0].count = roads;
  int frames = 0;
  for (; frames < 50 && m.r->glScene.glMapRefused != 0; ++frames) ASSERT_TRUE(m.software.Draw(m.view, &err)) << err;
  EXPECT_EQ(m.r->glScene.glMapRefused, 0) << "after " << frames << " frames";
}

// The plus blocks add detail over the road layers: a view with more of their
// cells than the scene has plus records is still drawn through GL, the cells
// beyond the records without their detail.
TEST_F(ShaTinGlMap, ComposedMapWithTooFewPlusRecordsStaysWithGl) {
  GlMap m;
  const int started = StartComposed(m);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0) << "the source has no motorway";
  // The scene again, with the plus-block layers at 1:2500 and no record for them.
  tmq_gl_DestroyMapScene(&m.engine);
  m.r->glScene.layerScaleWord = 1u << 30 | 2500u << kGlLayerScaleShift;
  ASSERT_NE(tmq_gl_CreateMapScene(&m.engine), nullptr);
  TmqGlLayerPasses& passes = m.Scene()->passes;
  ASSERT_NE(passes.arrays[3].records, nullptr);
  passes.arrays[3].count = 0;
  std::string err;
  int frames = 0;
  ASSERT_TRUE(m.software.Draw(m.view, &err)) << err;
  for (; frames < 50 && m.r->glScene.glMapRefused != 0; ++frames) ASSERT_TRUE(m.software.Draw(m.view, &err)) << err;
  EXPECT_EQ(m.r->glScene.glMapRefused, 0) << "after " << frames << " frames";
}

// A view coarser than the largest 3-D scale is refused by GL: the composing
// software frame draws that map itself, pixel for pixel the frame of a
// renderer without GL, and arms no timer for a GL picture that will not come.
TEST_F(ShaTinGlMap, ComposedCoarseViewIsTheSoftwareMap) {
  GlMap m;
  const int started = StartComposed(m);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0) << "the source has no motorway";
  m.view.scale = m.engine.glContext->state->control.largest3DScale * 4;
  TmqGlFrameHooks& h = m.Scene()->frame;
  g_arms = 0;
  h.setRedrawTimer = [](void*, uint32_t, uint32_t) -> uintptr_t { return static_cast<uintptr_t>(++g_arms); };
  std::string err;
  m.r->glScene.composeMap = 0;
  ASSERT_TRUE(m.software.Draw(m.view, &err)) << err;
  const map_render::Image alone = m.software.Pixels();
  m.r->glScene.composeMap = 1;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(m.software.Draw(m.view, &err)) << err;
    EXPECT_EQ(m.r->glScene.glMapRefused, 1) << "frame " << i;
  }
  EXPECT_EQ(g_arms, 0);
  const map_render::Image composed = m.software.Pixels();
  ASSERT_EQ(composed.rgb.size(), alone.rgb.size());
  int differ = 0, dark = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t *a = alone.At(x, y), *c = composed.At(x, y);
      differ += a[0] != c[0] || a[1] != c[1] || a[2] != c[2] ? 1 : 0;
      dark += c[0] < 40 && c[1] < 40 && c[2] < 40 ? 1 : 0;
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_LT(dark * 100, kWidth * kHeight) << "the coarse map is dark";
}

// A scene whose feature builders are missing draws an empty but valid frame: the background only.
TEST_F(ShaTinGlMap, MissingBuilderGivesAnEmptyFrame) {
  const mapc::Road* motorway = LongestMotorway();
  ASSERT_NE(motorway, nullptr);
  GlMap m;
  if (m.Start(*dir_, motorway->points[motorway->points.size() / 2], gl_rig::kEs2) == 1)
    GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  m.Scene()->builders.line = m.Scene()->builders.area = m.Scene()->builders.plus = nullptr;
  m.Settle();
  const Rgb background = Bgr(tmq_tile_GetBackgroundColour(m.r, m.r->mainWindow));
  for (int y = 10; y < kHeight; y += 40)
    for (int x = 10; x < kWidth; x += 40) EXPECT_TRUE(Near(m.Pixel(x, y), background, 12)) << x << "," << y;
  for (int32_t i = 0; i < m.Scene()->recordCounts[0]; ++i) {
    const TmqGlLayer& l = m.Scene()->records[0][i];
    if (l.key != 0) {
      EXPECT_NE(l.state & kGlLayerReady, 0u) << "an empty record is still taken over";
    }
    EXPECT_EQ(l.vertexBuffer, 0u);
  }
}

// ---- The frame's steps, timer and stop flag ----

std::vector<std::string>* gSteps = nullptr;
int Step(const char* name) {
  gSteps->push_back(name);
  return 0;
}

struct Driver {
  gl_rig::Rig rig;
  std::vector<std::string> steps;
  std::vector<uint32_t> timers;
  TmqTileContext tile{};
  TmqMapDrawSettings draw;

  bool Start() {
    gl_rig::Options o;
    o.renderMode = 2;
    if (rig.Start(o) == 1) return false;
    EXPECT_EQ(rig.started, 0);
    rig.S()->control.windowFilter = kGlAnyWindow;
    gSteps = &steps;
    TmqTileRenderer* r = rig.renderer.get();
    r->context = &tile;
    r->mapDraw = &draw;
    r->mainWindow = 0;
    r->windows[0].view = &view;
    r->windows[0].flags |= 2u << kWindowRenderKindShift;
    view.flags = kViewPrepared;
    view.scale = 5000;
    view.screenRect = {0, 0, 63, 63};
    // No data set here: the layer passes find no cells.
    Scene()->passes.services.listCells = [](void*, int32_t, int32_t, int32_t*, int32_t, int32_t* count) {
      *count = 0;
      return 0;
    };
    TmqGlFrameHooks& h = Scene()->frame;
    h.host = this;
    h.setRedrawTimer = [](void* host, uint32_t, uint32_t period) -> uintptr_t {
      static_cast<Driver*>(host)->timers.push_back(period);
      return 1;
    };
    h.killRedrawTimer = [](void*, uintptr_t, uint32_t) { Step("kill timer"); };
    h.suggestRoutePrepare = [](TmqEngine*) { return Step("suggested route"); };
    h.drawRouteSigns = [](TmqEngine*, TmqTileView*) { return Step("route signs"); };
    h.runLabelPass = [](TmqEngine*) { return Step("label pass"); };
    h.drawSquares = [](TmqEngine*, TmqTileView*, int32_t) { return Step("squares"); };
    h.buildRouteSquareBlocks = [](TmqEngine*) { return Step("route square blocks"); };
    h.buildRouteCellBlocks = [](TmqEngine*) { return Step("route cell blocks"); };
    h.buildVehicleLinkPiece = [](TmqEngine*) { return Step("vehicle link"); };
    h.drawRouteSquareBlocks = [](TmqEngine*) { return Step("draw route squares"); };
    h.hostDraw = [](void*, int32_t, const TmqTileView*, int32_t) { Step("host draw"); };
    h.drawLoadedSquares = [](TmqEngine*, int32_t) { return Step("loaded squares"); };
    h.labelDrawAll = [](TmqEngine*) { return Step("labels"); };
    return true;
  }
  // The steps of a window of raster tiles, by name.
  void NameRasterTileSteps() {
    TmqGlFrameHooks& h = Scene()->frame;
    h.updateSquares = [](TmqEngine*) { return Step("squares"); };
    h.updateTileTextures = [](TmqEngine*) { return Step("tile textures"); };
    h.drawReadyTiles = [](TmqEngine*) { return Step("tiles"); };
    h.drawRouteLayers = [](TmqEngine*) { return Step("route"); };
    h.drawBuildings = [](TmqEngine*) { return Step("buildings"); };
  }
  TmqGlMapScene* Scene() { return tmq_gl_MapSceneOf(&rig.engine); }
  int32_t Frame() { return tmq_gl_RenderFrame(&rig.engine, 0); }
  TmqTileView view;
};

TEST(GlFrameDriver, LayerRoadRunsItsStepsInOrderAndArmsTheTimer) {
  Driver d;
  if (!d.Start()) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  tmq_gl_SetFrameStep(&d.tile, kGlStepViewChanged);
  d.tile.state |= 1u << 1;  // the view moved
  ASSERT_EQ(d.Frame(), 0);
  const std::vector<std::string> order = {
      "suggested route",   "route signs",  "label pass",         "squares",   "route square blocks",
      "route cell blocks", "vehicle link", "draw route squares", "host draw", "loaded squares"};
  EXPECT_EQ(d.steps, order);
  EXPECT_EQ(tmq_gl_FrameStep(&d.tile), kGlStepCollectLabels);  // option bit 12 clear
  EXPECT_NE(d.tile.flags & kGlFrameViewMoved, 0u);
  // Work is left (step 4, no workers): the next frame comes after 1 ms.
  EXPECT_EQ(d.timers, std::vector<uint32_t>{1});
  EXPECT_NE(d.tile.lastFrameEnd, 0u);

  // Labels collected: the next frame draws them, completes and arms no timer; the old timer is stopped.
  d.steps.clear();
  d.timers.clear();
  d.tile.state &= ~(1u << 1);
  tmq_gl_SetFrameStep(&d.tile, kGlStepLabelsCollected);
  ASSERT_EQ(d.Frame(), 0);
  EXPECT_EQ(d.steps.front(), "kill timer");
  EXPECT_EQ(d.steps.back(), "labels");
  EXPECT_EQ(tmq_gl_FrameStep(&d.tile), kGlStepComplete);
  EXPECT_TRUE(d.timers.empty());
}

// A tilted frame without a building source ends with the 3-D city's
// buildings, after the route, the sky and the loaded squares and before the
// labels; with a building source the loaded squares' step draws them instead.
TEST(GlFrameDriver, TiltedLayerRoadEndsWithTheBuildings) {
  Driver d;
  if (!d.Start()) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  d.Scene()->frame.drawBuildings = [](TmqEngine*) { return Step("buildings"); };
  d.tile.lastPitch = 30;
  for (const uint32_t source : {0u, 1u}) {
    SCOPED_TRACE(source);
    d.rig.S()->control.options = (d.rig.S()->control.options & ~(3u << 8)) | source << 8;
    tmq_gl_SetFrameStep(&d.tile, kGlStepLabelsCollected);
    d.steps.clear();
    ASSERT_EQ(d.Frame(), 0);
    const auto loaded = std::find(d.steps.begin(), d.steps.end(), "loaded squares");
    ASSERT_NE(loaded, d.steps.end());
    const std::vector<std::string> tail(loaded, d.steps.end());
    const std::vector<std::string> want = source == 0
                                              ? std::vector<std::string>{"loaded squares", "buildings", "labels"}
                                              : std::vector<std::string>{"loaded squares", "labels"};
    EXPECT_EQ(tail, want);
  }
}

// The half of the labels that has one fading in (1 the POI names, 2 the line
// labels) puts the step back as the label drawing does.
uint32_t gFadingHalf = 0;
TmqTileContext* gFadingTile = nullptr;
int LabelHalf(const char* half, uint32_t which) {
  if (gFadingHalf == which) tmq_gl_SetFrameStep(gFadingTile, kGlStepLabelsCollected);
  return Step(half);
}

// A tilted view of raster tiles takes the pitched frame: the POI names before
// the buildings, the line labels after them. Each frame clears the picture,
// so both halves are drawn on every frame once the labels are collected, not
// only on the one that moved the step on; a label of either half fading in
// has the next frame come at once.
TEST(GlFrameDriver, PitchedFrameDrawsBothLabelHalvesOnEveryFrameOfItsView) {
  Driver d;
  if (!d.Start()) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  TmqMapWindow& w = d.rig.renderer->windows[0];
  w.flags = (w.flags & ~(3u << kWindowRenderKindShift)) | (1u << kWindowRenderKindShift);
  TmqGlFrameHooks& h = d.Scene()->frame;
  d.NameRasterTileSteps();
  h.labelDrawPassA = [](TmqEngine*) { return LabelHalf("POI names", 1); };
  h.labelDrawPassB = [](TmqEngine*) { return LabelHalf("line labels", 2); };
  gFadingTile = &d.tile;
  d.tile.lastPitch = 30;
  const std::vector<std::string> drawn = {"POI names", "buildings", "line labels"};
  struct Case {
    const char* name;
    uint32_t stepBefore, fading, stepAfter;
    std::vector<uint32_t> timers;
  } cases[] = {
      {"labels just collected", kGlStepLabelsCollected, 0, kGlStepComplete, {}},
      {"a later frame of the view", kGlStepComplete, 0, kGlStepComplete, {}},
      {"a POI name fading in", kGlStepComplete, 1, kGlStepLabelsCollected, {1}},
      {"a road name fading in", kGlStepLabelsCollected, 2, kGlStepLabelsCollected, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFadingHalf = c.fading;
    tmq_gl_SetFrameStep(&d.tile, c.stepBefore);
    d.steps.clear();
    d.timers.clear();
    ASSERT_EQ(d.Frame(), 0);
    const auto first = std::find(d.steps.begin(), d.steps.end(), "POI names");
    ASSERT_NE(first, d.steps.end()) << "no POI names drawn";
    EXPECT_EQ(std::vector<std::string>(first, d.steps.end()), drawn);
    EXPECT_EQ(tmq_gl_FrameStep(&d.tile), c.stepAfter);
    EXPECT_EQ(d.timers, c.timers);
  }
  gFadingHalf = 0;
}

// Every road of the frame draws the route before the labels, so that the
// road names stand over the route as over the roads: the layer road (route
// buffers, then the label step), the raster-tile road (route layers, then
// the label step) and the pitched frame (route layers, then both label halves).
TEST(GlFrameDriver, EveryRoadDrawsTheRouteBeforeTheNames) {
  Driver d;
  if (!d.Start()) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  TmqTileRoute route{};
  d.rig.renderer->engine.route = &route;
  TmqGlFrameHooks& h = d.Scene()->frame;
  d.NameRasterTileSteps();
  h.drawRouteBuffers = [](TmqEngine*) { return Step("route"); };
  h.labelDrawPassA = [](TmqEngine*) { return Step("labels"); };
  h.labelDrawPassB = [](TmqEngine*) { return Step("labels"); };
  const struct {
    const char* road;
    uint32_t renderKind;
    int16_t pitch;
  } cases[] = {
      {"layers, flat", 2, 0},
      {"layers, tilted", 2, 30},
      {"raster tiles, flat", 1, 0},
      {"raster tiles, pitched", 1, 30},
  };
  TmqMapWindow& w = d.rig.renderer->windows[0];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    w.flags = (w.flags & ~(3u << kWindowRenderKindShift)) | (c.renderKind << kWindowRenderKindShift);
    d.tile.lastPitch = c.pitch;
    tmq_gl_SetFrameStep(&d.tile, kGlStepLabelsCollected);
    d.steps.clear();
    ASSERT_EQ(d.Frame(), 0);
    const auto first = std::find(d.steps.begin(), d.steps.end(), "route");
    const auto labels = std::find(d.steps.begin(), d.steps.end(), "labels");
    ASSERT_NE(first, d.steps.end()) << "no route drawn";
    ASSERT_NE(labels, d.steps.end()) << "no labels drawn";
    EXPECT_EQ(std::count(d.steps.begin(), d.steps.end(), "route"), 1);
    EXPECT_LT(first, labels);
  }
  d.rig.renderer->engine.route = nullptr;
}

TEST(GlFrameDriver, QuietPeriodAndSuppressedRouteSigns) {
  Driver d;
  if (!d.Start()) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  d.tile.option |= 1u << 12;  // step 3 after the layers
  d.tile.lastFrameEnd = tmq_port_GetTickCount();
  tmq_gl_SetFrameStep(&d.tile, kGlStepLayersDone);
  ASSERT_EQ(d.Frame(), 0);
  EXPECT_EQ(tmq_gl_FrameStep(&d.tile), kGlStepLayersDone);  // too soon after the last frame
  EXPECT_EQ(d.timers, std::vector<uint32_t>{100});
  d.tile.lastFrameEnd = tmq_port_GetTickCount() - 150;
  d.steps.clear();
  ASSERT_EQ(d.Frame(), 0);
  EXPECT_NE(std::find(d.steps.begin(), d.steps.end(), "label pass"), d.steps.end());
  EXPECT_NE(d.tile.state & (1u << 16), 0u);
  // Suppression on with a threshold above the view's scale: no route signs, bit 31 set.
  d.tile.viewOptions.first = 1u | (20000u << 4 >> 1);
  d.tile.lastScale = 5000;
  d.steps.clear();
  ASSERT_EQ(d.Frame(), 0);
  EXPECT_EQ(std::find(d.steps.begin(), d.steps.end(), "route signs"), d.steps.end());
  EXPECT_NE(d.tile.viewOptions.first & (1u << 31), 0u);
}

TEST(GlFrameDriver, StopFlagInterruptsWithoutEndStampOrTimer) {
  Driver d;
  if (!d.Start()) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  d.tile.lastFrameEnd = 12345;
  d.draw.cancelFlag = 1;
  EXPECT_EQ(d.Frame(), kGlFrameInterrupted);
  EXPECT_EQ(d.tile.lastFrameEnd, 12345u);
  EXPECT_TRUE(d.timers.empty());
}

// A view the GL does not draw (coarser than its largest 3-D scale, or a window
// it leaves out) ends the frame with that refusal: no step runs, no redraw is
// armed and the caller does not take the undrawn surface for the map.
TEST(GlFrameDriver, RefusedViewFailsTheFrame) {
  Driver d;
  if (!d.Start()) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  for (int refusal = 0; refusal < 2; ++refusal) {
    d.steps.clear();
    d.timers.clear();
    if (refusal == 0) d.view.scale = d.rig.S()->control.largest3DScale * 8;
    if (refusal == 1) {
      d.view.scale = 5000;
      d.rig.S()->control.windowFilter = 4;  // no window is drawn through GL
    }
    tmq_gl_SetFrameStep(&d.tile, kGlStepViewChanged);
    EXPECT_NE(d.Frame(), 0) << refusal;
    EXPECT_EQ(std::find(d.steps.begin(), d.steps.end(), "squares"), d.steps.end()) << refusal;
    EXPECT_TRUE(d.timers.empty()) << refusal;
  }
}

TEST(GlFrameDriver, SpentBudgetLatchesForTheFrame) {
  TmqTileContext c{};
  c.frameStart = tmq_port_GetTickCount() - 40;
  EXPECT_EQ(tmq_gl_FrameTimeElapsed(&c, 0), 0);  // 50 ms without workers
  int lock = 0;
  c.lock1 = &lock;
  EXPECT_EQ(tmq_gl_FrameTimeElapsed(&c, 1), 1);  // 30 ms with workers, short budget
  c.lock1 = nullptr;
  c.frameStart = tmq_port_GetTickCount();
  EXPECT_EQ(tmq_gl_FrameTimeElapsed(&c, 0), 1);  // the latch holds
}

// Past the frame's budget the scene still grants one label texture a frame,
// so that labels come up on a unit whose every frame runs long.
TEST(GlFrameDriver, OneLabelTextureAFrameIsGrantedPastTheBudget) {
  TmqGlMapScene scene;
  TmqTileRenderer renderer;
  TmqTileContext c{};
  renderer.context = &c;
  tmq_gl_StartMapScene(nullptr, &renderer, &scene);
  const auto spent = scene.parts.services.frameTimeElapsed;
  void* self = scene.parts.services.scene;
  c.frameStart = tmq_port_GetTickCount() - 200;  // a frame long past its budget
  EXPECT_EQ(spent(self, 0), 1) << "the layers stop";
  EXPECT_EQ(spent(self, kGlBudgetLabelTexture), 0) << "one label texture still";
  EXPECT_EQ(spent(self, kGlBudgetLabelTexture), 1) << "and only one";
  c.flags &= ~kGlFrameLatch;  // the next frame
  c.frameStart -= 1;
  EXPECT_EQ(spent(self, kGlBudgetLabelTexture), 0);
  EXPECT_EQ(spent(self, kGlBudgetLabelTexture), 1);
  c.flags &= ~kGlFrameLatch;
  c.frameStart = tmq_port_GetTickCount();
  EXPECT_EQ(spent(self, kGlBudgetLabelTexture), 0) << "within the budget";
  EXPECT_EQ(spent(self, kGlBudgetLabelTexture), 0);
}

TEST(GlFrameDriver, RoadLabelCellsAreAssignedToFreeSlots) {
  TmqGlMapScene scene;
  TmqGlState state{};
  state.scene = &scene.parts;
  scene.parts.services.scene = &scene;
  state.display.mapScale = 5000;
  TmqTileRenderer renderer;
  const int32_t five[5] = {11, 12, 13, 14, 15};
  EXPECT_EQ(tmq_gl_AssignRoadLabelCells(&renderer, &state, five, 5), -1);
  for (int i = 0; i < kGlRoadLabelCells; ++i) {
    EXPECT_EQ(scene.roadLabels.cells[i].cellId, 11 + i);
    EXPECT_EQ(scene.roadLabels.cells[i].viewScale, 5000);
    EXPECT_EQ(scene.roadLabels.cells[i].flags & kGlRoadLabelWanted, kGlRoadLabelWanted);
  }
  // All four present and built: nothing to ask; one not built: a request.
  for (TmqGlRoadLabelCell& c : scene.roadLabels.cells) c.flags |= 1u << kGlRoadLabelBuiltShift;
  EXPECT_EQ(tmq_gl_AssignRoadLabelCells(&renderer, &state, five, 4), 0);
  scene.roadLabels.cells[2].flags &= ~kGlRoadLabelBuiltMask;
  EXPECT_EQ(tmq_gl_AssignRoadLabelCells(&renderer, &state, five, 4), -1);
  // No list: every wanted bit goes.
  EXPECT_EQ(tmq_gl_AssignRoadLabelCells(&renderer, &state, nullptr, 0), 0);
  for (const TmqGlRoadLabelCell& c : scene.roadLabels.cells) EXPECT_EQ(c.flags & kGlRoadLabelWanted, 0u);
}

}  // namespace

namespace {

// Points through a perspective camera 100 units above the ground, looking down.
TEST(GlRowScale, DepthRangeAndRowScaleOfPerspectiveViews) {
  TmqGlState s{};
  s.viewport = TmqGlViewport{0, 0, 200, 100};
  tmq_gl_MatrixIdentity(s.projection);
  tmq_gl_MatrixPerspective(s.projection, 60.0f, 2.0f, 10.0f, 400.0f);
  tmq_gl_MatrixIdentity(s.modelView);
  const float lift[3] = {0, 0, -100.0f};
  tmq_gl_MatrixTranslate(lift, s.modelView);
  TmqTileRenderer r;
  r.screenHeight = 100;
  TmqTileView v;
  v.screenRect = {0, 0, 199, 99};
  v.cameraDistance = 300;
  v.focalLength = 200;
  v.pitch = 30;
  struct Case {
    double z;
    uint32_t viewKind;
    int answer;
  } const cases[] = {
      {0, 0, 0},      // on the ground: flat views scale 1
      {0, 2, 0},      // perspective: the row's scale
      {150, 0, -7},   // behind the camera
      {-400, 0, -7},  // past the far distance
  };
  for (const Case& c : cases) {
    v.flags = c.viewKind << kViewKindShift;
    int16_t x = 0, y = 0;
    float scale = 0;
    EXPECT_EQ(tmq_gl_ProjectWithRowScale(&r, &s, &v, 10, 5, c.z, &x, &y, &scale), c.answer) << c.z;
    if (c.answer != 0) {
      EXPECT_EQ(scale, -1.0f);
    } else if (c.viewKind == 2) {
      EXPECT_FLOAT_EQ(scale, tmq_gl_RowScale(y, 49, 300, 200, 30));
    } else {
      EXPECT_EQ(scale, 1.0f);
      EXPECT_EQ(x, 108);  // 10 of the 115.5 units of half the width at depth 100
    }
  }
}

}  // namespace
