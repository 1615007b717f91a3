// The map slot that tells which POI name lies under a screen point, over the
// labels the last software frame of compiled Sha Tin drew.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mapc/dataset_writer.h"
#include "render/map_render.h"
#include "shatin_suite.h"
#include "tile/draw/label_pass.h"
#include "tile/label/gl_label_draw.h"
#include "tile/module/map_module.h"
#include "tile/module/map_slots.h"

namespace {

class MapLabelHitsTest : public ShaTinSuite {
 protected:
  static void SetUpTestSuite() { CompileShaTin("label_hits", mapc::WriteOptions{}); }
};

TEST_F(MapLabelHitsTest, PoiNameUnderAPointOfTheLastFrame) {
  // The town centre at 1:5000, where POI names are drawn.
  map_render::Options o;
  o.dataDir = *dir_;
  o.styleDir = NAVI_DEVICE_DATA_DIR;
  o.lat = 22.3817;
  o.lon = 114.1880;
  o.scale = 5000;
  o.labels = true;
  map_render::MapRenderer m;
  std::string err;
  ASSERT_TRUE(m.Open(o, &err)) << err;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  auto core = std::make_unique<TmqCore>();
  core->flags = TMQ_CORE_CREATION_ENDED;
  tmq_hc_map_Attach(core.get(), r, 0);

  int n = 0;
  const TmqDrawnLabel* d = tmq_tile_DrawnLabels(r, &n);
  int pois = 0;
  for (int i = 0; i < n; ++i) {
    if (d[i].kind != kLabelKindPoint) continue;
    ++pois;
    // The box's top-left corner is inside (borders count). An earlier drawn name
    // would answer first, but drawn boxes never overlap.
    const int32_t corner[2] = {d[i].box[0], d[i].box[1]};
    TmqPoiLabelHit hit;
    ASSERT_EQ(tmq_hc_map_HitTestLabels(corner, &hit), 0) << i;
    EXPECT_EQ(hit.cls, d[i].classCode);
    EXPECT_EQ(std::u16string(hit.name), std::u16string(d[i].text).substr(0, kLabelTextUnits - 1));
    EXPECT_EQ(hit.x, d[i].anchor[0]);
    EXPECT_EQ(hit.y, d[i].anchor[1]);
    EXPECT_EQ(hit.iconId, -1);
  }
  EXPECT_GT(pois, 0) << "no POI name drawn at the town centre";
  TmqPoiLabelHit hit;
  const int32_t off[2] = {-5, -5};
  EXPECT_EQ(tmq_hc_map_HitTestLabels(off, &hit), -1);
  EXPECT_EQ(tmq_hc_map_HitTestLabels(nullptr, &hit), -2);
  EXPECT_EQ(tmq_hc_map_HitTestLabels(off, nullptr), -2);
  tmq_hc_map_Detach();
  EXPECT_EQ(tmq_hc_map_HitTestLabels(off, &hit), -1);
}

}  // namespace
