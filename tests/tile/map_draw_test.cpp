// The 2-D map drawing on real data: Sha Tin compiled from OpenStreetMap is drawn
// through the software frame and checked at places taken from the OSM source
// itself (water areas, motorways), against small golden images (Monaco's too),
// with a line group left without a style, with the stop flag, and on randomly
// damaged cells.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dal/data_path/cell_listing.h"
#include "map_pixels.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "render/map_render.h"
#include "shatin_suite.h"
#include "support/shared_data.h"
#include "tile/tile.h"

namespace fs = std::filesystem;

namespace {

constexpr double kUnits = 3600000.0;

using map_pixels::DistanceToPolyline;
using map_pixels::InsideRing;
using map_pixels::kMotorway;
using map_pixels::kMotorwayEdge;
using map_pixels::kWater;
using map_pixels::kWaterLine;
using map_pixels::Near;
using map_pixels::Rgb;
using map_pixels::Through565;

// Colours of data/style/default.style.
const Rgb kRail = Through565(0x7A7A7A);

class ShaTinDrawTest : public ShaTinSuite {
 protected:
  static void SetUpTestSuite() {
    mapc::WriteOptions opt;
    opt.road_network = true;
    CompileShaTin("shatin", opt);
  }
  static map_render::Options View(double lat, double lon, int32_t scale) {
    map_render::Options o;
    o.dataDir = *dir_;
    o.styleDir = NAVI_DEVICE_DATA_DIR;
    o.lat = lat;
    o.lon = lon;
    o.scale = scale;
    return o;
  }
  static map_render::Options ViewAt(const mapc::MapPoint& p, int32_t scale) {
    return View(p.y / kUnits, p.x / kUnits, scale);
  }
};

// Pixels whose map point lies well inside a water area of the source (3 pixels
// from its outline every way) are water-coloured, or the colour of the river line
// drawn along it; roads and symbols over the water are the few others.
TEST_F(ShaTinDrawTest, WaterAreasAreWaterColoured) {
  const mapc::Area* water = nullptr;
  for (const auto& a : model_->areas)
    if (a.display_class == 101 && (water == nullptr || a.ring.size() > water->ring.size())) water = &a;
  ASSERT_NE(water, nullptr);
  // A vertex of the largest water area, moved into it: the centre of the view.
  mapc::MapPoint centre = water->ring[water->ring.size() / 2];
  map_render::MapRenderer m;
  std::string err;
  map_render::Options o = ViewAt(centre, 10000);
  ASSERT_TRUE(m.Open(o, &err)) << err;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  const map_render::Image img = m.Pixels();
  int candidates = 0, watery = 0;
  for (int y = 4; y < img.height - 4; y += 4) {
    for (int x = 4; x < img.width - 4; x += 4) {
      bool deep = true;
      for (const auto& d : {std::pair{0, 0}, {-3, 0}, {3, 0}, {0, -3}, {0, 3}}) {
        int32_t mx, my;
        deep = deep && m.MapOf(x + d.first, y + d.second, &mx, &my) && InsideRing(water->ring, mx, my);
      }
      if (!deep) continue;
      ++candidates;
      const uint8_t* p = img.At(x, y);
      if (Near(p, kWater) || Near(p, kWaterLine)) ++watery;
    }
  }
  ASSERT_GT(candidates, 100);
  EXPECT_GE(watery * 100, candidates * 85) << watery << " of " << candidates;
}

// The middle of every motorway segment in the view is drawn in motorway colours,
// where no other road runs within the width of a wide road (roads sharing the
// motorway's path, such as a trunk road alongside, may be drawn over it).
TEST_F(ShaTinDrawTest, MotorwaysAreMotorwayColoured) {
  const mapc::Road* longest = nullptr;
  for (const auto& r : model_->roads)
    if (r.road_class == 2 && r.form == 0 && (longest == nullptr || r.points.size() > longest->points.size()))
      longest = &r;
  ASSERT_NE(longest, nullptr) << "the extract has no motorway";
  map_render::MapRenderer m;
  std::string err;
  map_render::Options o = ViewAt(longest->points[longest->points.size() / 2], 10000);
  ASSERT_TRUE(m.Open(o, &err)) << err;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  const map_render::Image img = m.Pixels();
  constexpr double kCrowded = 8;  // pixels
  std::vector<std::vector<std::pair<double, double>>> others;
  for (const auto& r : model_->roads) {
    if (r.road_class == 2 && r.form == 0) continue;
    std::vector<std::pair<double, double>> line;
    for (const auto& p : r.points) {
      int32_t x, y;
      if (m.PixelOf(p.y / kUnits, p.x / kUnits, &x, &y)) line.emplace_back(x, y);
    }
    others.push_back(std::move(line));
  }
  int samples = 0, coloured = 0;
  for (const auto& r : model_->roads) {
    if (r.road_class != 2 || r.form != 0) continue;
    for (size_t i = 1; i < r.points.size(); ++i) {
      const double lat = (r.points[i - 1].y + r.points[i].y) / 2.0 / kUnits;
      const double lon = (r.points[i - 1].x + r.points[i].x) / 2.0 / kUnits;
      int32_t x, y;
      if (!m.PixelOf(lat, lon, &x, &y) || x < 2 || y < 2 || x >= img.width - 2 || y >= img.height - 2) continue;
      if (std::any_of(others.begin(), others.end(),
                      [&](const auto& line) { return DistanceToPolyline(x, y, line) < kCrowded; })) {
        continue;
      }
      ++samples;
      const uint8_t* p = img.At(x, y);
      if (Near(p, kMotorway) || Near(p, kMotorwayEdge)) ++coloured;
    }
  }
  ASSERT_GT(samples, 10);
  EXPECT_GE(coloured * 100, samples * 75) << coloured << " of " << samples;
}

// Small golden images guard the whole drawing: frames of central Sha Tin and of
// Monaco at city and street scales, north-up, rotated and in perspective, in the
// three pixel depths. NAVI_UPDATE_GOLDEN=1 rewrites them.
struct GoldenCase {
  const char* name;
  int32_t scale;
  int32_t rotation;
  int32_t pitch;
  int32_t depth;
  bool night;
};

void CheckGoldenImages(const std::string& dataDir, double lat, double lon, const std::vector<GoldenCase>& cases) {
  const std::string dir = NAVI_TILE_GOLDEN_DIR;
  const bool update = std::getenv("NAVI_UPDATE_GOLDEN") != nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    map_render::Options o;
    o.dataDir = dataDir;
    o.styleDir = NAVI_DEVICE_DATA_DIR;
    o.lat = lat;
    o.lon = lon;
    o.scale = c.scale;
    o.width = 200;
    o.height = 120;
    o.rotation = c.rotation;
    o.pitch = c.pitch;
    o.depth = c.depth;
    o.night = c.night;
    map_render::MapRenderer m;
    std::string err;
    ASSERT_TRUE(m.Open(o, &err)) << err;
    ASSERT_TRUE(m.Draw(o, &err)) << err;
    const map_render::Image img = m.Pixels();
    const std::string path = dir + "/" + c.name + ".png";
    if (update) {
      fs::create_directories(dir);
      ASSERT_TRUE(map_render::WritePng(img, path, &err)) << err;
      continue;
    }
    map_render::Image golden;
    ASSERT_TRUE(map_render::ReadPng(path, &golden, &err)) << err;
    ASSERT_EQ(golden.width, img.width);
    ASSERT_EQ(golden.height, img.height);
    size_t differing = 0;
    for (size_t i = 0; i < img.rgb.size(); i += 3)
      if (std::abs(img.rgb[i] - golden.rgb[i]) > 8 || std::abs(img.rgb[i + 1] - golden.rgb[i + 1]) > 8 ||
          std::abs(img.rgb[i + 2] - golden.rgb[i + 2]) > 8)
        ++differing;
    EXPECT_LE(differing, img.rgb.size() / 3 / 200) << differing << " pixels differ from " << path;
  }
}

TEST_F(ShaTinDrawTest, GoldenImages) {
  CheckGoldenImages(*dir_, 22.381, 114.188,
                    {{"shatin_flat16", 10000, 0, 0, 16, false},
                     {"shatin_rotated32", 20000, 30, 0, 32, false},
                     {"shatin_perspective24", 5000, 0, 40, 24, false},
                     {"shatin_night16", 10000, 0, 0, 16, true}});
}

// Monaco compiled from its OpenStreetMap extract, once for the suite.
class MonacoDrawTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string source = navi_test::shared_data_path("osm/monaco.osm.pbf");
    if (!fs::exists(source)) return;
    mapc::MapModel model;
    mapc::OsmReadStats st;
    std::string err;
    if (!mapc::read_osm(source, model, st, err)) {
      ADD_FAILURE() << err;
      return;
    }
    dir_ = new std::string(std::string(NAVI_TEST_BINARY_DIR) + "/draw_tmp/monaco_" + std::to_string(::getpid()));
    fs::remove_all(*dir_);
    mapc::CompileStats cs;
    if (!mapc::compile_model(model, *dir_, mapc::WriteOptions{}, cs, err)) ADD_FAILURE() << err;
  }
  static void TearDownTestSuite() {
    if (dir_ != nullptr) fs::remove_all(*dir_);
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
    if (!fs::exists(std::string(NAVI_DEVICE_DATA_DIR) + "/quelvardnavisymbol.dll")) GTEST_SKIP() << "no style files";
    ASSERT_NE(dir_, nullptr);
  }
  static inline std::string* dir_ = nullptr;
};

TEST_F(MonacoDrawTest, GoldenImages) {
  CheckGoldenImages(*dir_, 43.7375, 7.4260,
                    {{"monaco_city16", 20000, 0, 0, 16, false},
                     {"monaco_street24", 5000, 0, 0, 24, false},
                     {"monaco_rotated32", 5000, 45, 0, 32, false},
                     {"monaco_perspective16", 5000, 0, 40, 16, false}});
}

// A line group whose class has no usable style is skipped alone: the other line
// groups of the same cells (the railways) are still drawn.
TEST_F(ShaTinDrawTest, LineGroupWithoutStyleSkipsOnlyItself) {
  map_render::MapRenderer m;
  std::string err;
  map_render::Options o = View(22.381, 114.188, 10000);
  ASSERT_TRUE(m.Open(o, &err)) << err;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  const map_render::Image before = m.Pixels();
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  // The river lines lose their style in every rule group.
  for (int i = 0; i < r->style->ruleCount; ++i)
    if (r->style->rules[i].classValue == 201) r->style->rules[i].lineStyle = -1;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  const map_render::Image after = m.Pixels();
  int rail = 0, railKept = 0, riverBefore = 0, riverAfter = 0;
  for (int y = 0; y < before.height; ++y)
    for (int x = 0; x < before.width; ++x) {
      if (Near(before.At(x, y), kRail)) {
        ++rail;
        if (Near(after.At(x, y), kRail)) ++railKept;
      }
      riverBefore += Near(before.At(x, y), kWaterLine) ? 1 : 0;
      riverAfter += Near(after.At(x, y), kWaterLine) ? 1 : 0;
    }
  ASSERT_GT(rail, 200);
  EXPECT_GE(railKept * 100, rail * 98);
  EXPECT_LT(riverAfter, riverBefore) << rail << " " << railKept;
}

// The point pass of a tilted view at the finest level draws the cells listed for
// the view and the near cells listed behind them (0: no data). Every cell of either
// list is drawn exactly once: with fewer than 32 near cells a listed cell of level 1
// that is also a near cell is drawn with the near cells, not dropped from both.
TEST_F(ShaTinDrawTest, PointPassDrawsEveryNearCellOnce) {
  map_render::MapRenderer m;
  std::string err;
  map_render::Options o = View(22.381, 114.188, 10000);
  ASSERT_TRUE(m.Open(o, &err)) << err;  // cell ids and levels in the data set's numbering
  const int32_t x = static_cast<int32_t>(114.188 * kUnits), y = static_cast<int32_t>(22.381 * kUnits);
  const int32_t a = tmq_dal_cell_id_at(1, x, y, nullptr), b = tmq_dal_cell_id_at(1, x + 200000, y, nullptr);
  const int32_t c = tmq_dal_cell_id_at(1, x, y + 200000, nullptr), d = tmq_dal_cell_id_at(2, x, y, nullptr);
  ASSERT_TRUE(a > 0 && b > 0 && c > 0 && d > 0 && a != b && a != c && b != c);
  struct Case {
    std::vector<int32_t> listed, near;
    std::vector<bool> drawn;  // per entry of listed, then near
  };
  std::vector<int32_t> many(32, c);  // 32 near entries: the listed cells are drawn as they are
  many[0] = a;
  std::vector<bool> manyDrawn(2 + 32, false);
  manyDrawn[0] = manyDrawn[1] = true;  // listed a and d
  manyDrawn[3] = true;                 // the first c
  const Case cases[] = {
      {{a, b, d}, {a, 0, c}, {false, true, true, true, false, true}},
      {{a, b, d}, {}, {true, true, true}},
      {{b, d}, {a, c, a, 0}, {true, true, true, true, false, false}},
      {{a, d}, many, manyDrawn},
  };
  for (const Case& t : cases) {
    std::vector<int32_t> cells = t.listed;
    cells.insert(cells.end(), t.near.begin(), t.near.end());
    const int32_t listed = static_cast<int32_t>(t.listed.size()), near = static_cast<int32_t>(t.near.size());
    std::vector<int32_t> wanted, drawn;
    for (int32_t i = 0; i < listed + near; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(tmq_tile_DrawsPointCell(cells.data(), listed, near, i), t.drawn[i]);
      if (cells[i] != 0) wanted.push_back(cells[i]);
      if (tmq_tile_DrawsPointCell(cells.data(), listed, near, i)) drawn.push_back(cells[i]);
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, wanted) << "every cell once";
  }
  EXPECT_FALSE(tmq_tile_DrawsPointCell(nullptr, 1, 0, 0));
  EXPECT_FALSE(tmq_tile_DrawsPointCell(&a, 1, 0, 1));
}

struct StopAt {
  TmqTileRenderer* r;
  int32_t code;
  std::vector<int32_t> seen;
};
StopAt* g_stop = nullptr;
void StopHook(void*, int32_t, const TmqTileView*, int32_t code) {
  g_stop->seen.push_back(code);
  if (code == g_stop->code) g_stop->r->mapDraw->cancelFlag = 1;
}

// The stop flag ends a frame after the stage that set it, and a pass at its next group.
TEST_F(ShaTinDrawTest, StopFlagEndsFrameAndPasses) {
  map_render::MapRenderer m;
  std::string err;
  map_render::Options o = View(22.381, 114.188, 10000);
  ASSERT_TRUE(m.Open(o, &err)) << err;
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  StopAt stop{r, 1, {}};
  g_stop = &stop;
  r->mapDraw->stepHook = StopHook;
  const int w = m.window();
  TmqTileView* v = r->windows[w].view;
  const TmqTileViewRect rect{0, 0, 799, 479, 400, 240};
  const int32_t x = static_cast<int32_t>(114.188 * kUnits), y = static_cast<int32_t>(22.381 * kUnits);
  tmq_tile_PrepareWindowDraw(r, w, x, y, &rect, 10000, 0, 1, 1, v);
  EXPECT_EQ(tmq_tile_DrawRouteOnMap(r, x, y, &rect, 10000, 0, 1, w), kDrawFrameStopped);
  EXPECT_EQ(stop.seen, std::vector<int32_t>{1});
  ASSERT_EQ(tmq_tile_AcquireWorkArea(r, w), 1);
  EXPECT_EQ(tmq_tile_DrawAreaLayer(r, v, w), kDrawCancelled);
  EXPECT_EQ(tmq_tile_DrawRoadPass(r, v, 3, 0, w), kDrawCancelled);
  r->mapDraw->cancelFlag = 0;
  EXPECT_EQ(tmq_tile_DrawAreaLayer(r, v, w), 0);
  tmq_tile_ReleaseWorkArea(r, w);
  r->mapDraw->stepHook = nullptr;
  g_stop = nullptr;
}

// Randomly damaged copies of the data set draw without a fault (the sanitizers
// watch every read) in flat, rotated and perspective views.
TEST_F(ShaTinDrawTest, DamagedDataSetsDrawWithoutFault) {
  std::mt19937 rng(17);
  for (int round = 0; round < 6; ++round) {
    const std::string copy = *dir_ + "_damaged";
    fs::remove_all(copy);
    fs::copy(*dir_, copy, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(copy)) {
      if (!entry.is_regular_file() || entry.file_size() < 4096) continue;
      std::fstream f(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
      const auto size = static_cast<uint32_t>(entry.file_size());
      // Keep the headers so that the set opens; damage the cell blocks behind them.
      for (int k = 0; k < 64; ++k) {
        const uint32_t at = 2048 + rng() % (size - 2048);
        f.seekp(at);
        const char b = static_cast<char>(rng());
        f.write(&b, 1);
      }
    }
    map_render::Options o = View(22.381, 114.188, round % 2 == 0 ? 10000 : 50000);
    o.dataDir = copy;
    o.rotation = round * 25;
    o.pitch = round == 5 ? 40 : 0;
    map_render::MapRenderer m;
    std::string err;
    if (!m.Open(o, &err)) continue;  // a damaged header may refuse the set: fine
    m.Draw(o, &err);
    fs::remove_all(copy);
  }
}

}  // namespace
