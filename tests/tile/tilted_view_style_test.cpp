// A tilted (3-D) view takes the style group of its own scale: the default town at
// 1:10,000 seen tilted draws the same road classes as seen flat, with the same
// style group and rule rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "mapc/dataset_writer.h"
#include "mapc/synth_town.h"
#include "render/map_render.h"
#include "tile/draw/draw.h"
#include "tile/tile.h"

namespace fs = std::filesystem;

namespace {

constexpr double kUnits = 3600000.0;

// Road classes whose style draws in the window's current view.
std::set<int> DrawnRoadClasses(TmqTileRenderer* r, int window, const std::set<int>& classes) {
  std::set<int> out;
  const TmqTileView* v = r->windows[window].view;
  for (int cls : classes) {
    const TmqLineStyle* style = nullptr;
    const TmqLabelRule* label = nullptr;
    if (tmq_tile_SetupRoadStyle(r, v, cls, nullptr, nullptr, &style, &label) == 0) out.insert(cls);
  }
  return out;
}

TEST(TiltedViewStyle, TiltedTownAtTenThousandDrawsTheRoadClassesOfTheFlatView) {
  if (!fs::exists(std::string(NAVI_DEVICE_DATA_DIR) + "/quelvardnavisymbol.dll")) GTEST_SKIP() << "no style files";
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  const std::string dir = std::string(NAVI_TEST_BINARY_DIR) + "/tilted_tmp/town_" + std::to_string(::getpid());
  fs::remove_all(dir);
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, cs, err)) << err;

  std::set<int> classes;
  int64_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  for (const mapc::Road& road : model.roads) {
    classes.insert(road.display_class);
    for (const mapc::MapPoint& p : road.points) {
      minX = std::min<int64_t>(minX, p.x);
      maxX = std::max<int64_t>(maxX, p.x);
      minY = std::min<int64_t>(minY, p.y);
      maxY = std::max<int64_t>(maxY, p.y);
    }
  }
  ASSERT_GE(classes.size(), 3u);
  {
    map_render::MapRenderer m;
    map_render::Options o;
    o.dataDir = dir;
    o.styleDir = NAVI_DEVICE_DATA_DIR;
    o.lon = (minX + maxX) / 2 / kUnits;
    o.lat = (minY + maxY) / 2 / kUnits;
    o.scale = 10000;
    o.labels = true;
    ASSERT_TRUE(m.Open(o, &err)) << err;
    auto* r = static_cast<TmqTileRenderer*>(m.renderer());
    const int window = m.window();

    ASSERT_TRUE(m.Draw(o, &err)) << err;
    const TmqTileView flat = *r->windows[window].view;
    ASSERT_NE(flat.Kind(), kViewKindPerspective);
    EXPECT_EQ(flat.levelScale, 10000);
    const std::set<int> flatClasses = DrawnRoadClasses(r, window, classes);
    EXPECT_GE(flatClasses.size(), 3u);

    for (int32_t pitch : {20, 45}) {
      o.pitch = pitch;
      ASSERT_TRUE(m.Draw(o, &err)) << err;
      const TmqTileView& tilted = *r->windows[window].view;
      ASSERT_EQ(tilted.Kind(), kViewKindPerspective) << "pitch " << pitch;
      EXPECT_EQ(tilted.scaleStep, flat.scaleStep) << "pitch " << pitch;
      EXPECT_EQ(tilted.levelScale, flat.levelScale) << "pitch " << pitch;
      EXPECT_EQ(tilted.ruleRow16, flat.ruleRow16) << "pitch " << pitch;
      EXPECT_EQ(tilted.ruleRow12, flat.ruleRow12) << "pitch " << pitch;
      EXPECT_EQ(DrawnRoadClasses(r, window, classes), flatClasses) << "pitch " << pitch;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
