// The centre the map opens on: compiled Sha Tin opens on the middle of its roads,
// not on the middle of the cells that hold them (the data fills only part of them).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "render/map_render.h"
#include "support/shared_data.h"
#include "tile/module/map_module.h"

namespace fs = std::filesystem;

namespace {

TEST(MapStartCentre, CompiledShaTinOpensOnTheMiddleOfItsRoads) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  if (!fs::exists(std::string(NAVI_DEVICE_DATA_DIR) + "/quelvardnavisymbol.dll")) GTEST_SKIP() << "no style files";
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  const std::string dir = std::string(NAVI_TEST_BINARY_DIR) + "/centre_tmp/shatin_" + std::to_string(::getpid());
  fs::remove_all(dir);
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, cs, err)) << err;

  // The middle of the source's roads.
  int64_t box[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (const auto& road : model.roads)
    for (const auto& p : road.points) {
      box[0] = std::min<int64_t>(box[0], p.x);
      box[1] = std::min<int64_t>(box[1], p.y);
      box[2] = std::max<int64_t>(box[2], p.x);
      box[3] = std::max<int64_t>(box[3], p.y);
    }
  const int64_t midX = (box[0] + box[2]) / 2, midY = (box[1] + box[3]) / 2;

  int32_t x = 0, y = 0;
  {
    map_render::MapRenderer renderer;
    map_render::Options o;
    o.dataDir = dir;
    o.styleDir = NAVI_DEVICE_DATA_DIR;
    ASSERT_TRUE(renderer.Open(o, &err)) << err;
    ASSERT_EQ(tmq_hc_map_DataSetCentre(&x, &y), kMapOk);
  }
  fs::remove_all(dir);
  // Within about 150 m (32.4 map units a metre north-south, about 30 east-west here).
  EXPECT_LE(std::abs(x - midX), 4500) << "x " << x << " middle " << midX;
  EXPECT_LE(std::abs(y - midY), 4800) << "y " << y << " middle " << midY;
  // Without an open data set there is no centre.
  EXPECT_EQ(tmq_hc_map_DataSetCentre(&x, &y), kMapNoData);
}

}  // namespace
