// The centre the map opens on: compiled Sha Tin opens on the middle of its roads,
// not on the middle of the cells that hold them (the data fills only part of them).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dal/base/grid.h"
#include "dal/data_path.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "render/map_render.h"
#include "support/shared_data.h"
#include "tile/draw/draw.h"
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

// The roads of a model, nothing else.
mapc::MapModel RoadsOnly(mapc::MapModel model) {
  mapc::MapModel out;
  out.roads = std::move(model.roads);
  out.version = std::move(model.version);
  out.countries = std::move(model.countries);
  return out;
}

// The Andorra extract, where it lies and moved 112 degrees east: its roads fill a
// few grid entries of the road file's index, beside empty ones. The cells of a
// stretch around the data are looked up first, then each one with roads is
// opened, as the map page lists and then draws the cells of its view: every
// cell found opens with its road groups.
TEST(MapStartCentre, CompiledAndorraOpensEveryRoadCellAroundIt) {
  NAVI_REQUIRE_SHARED_DATA("traces/andorra.osm.pbf");
  if (!fs::exists(std::string(NAVI_DEVICE_DATA_DIR) + "/quelvardnavisymbol.dll")) GTEST_SKIP() << "no style files";
  for (const int shift : {0, 112}) {
    SCOPED_TRACE("moved " + std::to_string(shift) + " degrees east");
    mapc::MapModel model;
    mapc::OsmReadStats st;
    std::string err;
    ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("traces/andorra.osm.pbf"), model, st, err)) << err;
    int64_t box[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (auto& r : model.roads)
      for (auto& p : r.points) {
        p.x += shift * 3600000;
        box[0] = std::min<int64_t>(box[0], p.x), box[1] = std::min<int64_t>(box[1], p.y);
        box[2] = std::max<int64_t>(box[2], p.x), box[3] = std::max<int64_t>(box[3], p.y);
      }
    model = RoadsOnly(std::move(model));
    const std::string dir = std::string(NAVI_TEST_BINARY_DIR) + "/centre_tmp/andorra_" + std::to_string(::getpid()) +
                            "_" + std::to_string(shift);
    fs::remove_all(dir);
    mapc::WriteOptions opt;
    mapc::CompileStats cs;
    ASSERT_TRUE(mapc::compile_model(model, dir, opt, cs, err)) << err;
    {
      map_render::MapRenderer renderer;
      map_render::Options o;
      o.dataDir = dir;
      o.styleDir = NAVI_DEVICE_DATA_DIR;
      ASSERT_TRUE(renderer.Open(o, &err)) << err;
      // The level-2 cells of the roads' box widened by one grid entry each way.
      int32_t cw, ch, gw, gh;
      tmq_dal_get_level_cell_size(2, &cw, &ch);
      tmq_dal_get_grid_key_cell_size(2, &gw, &gh);
      std::vector<int32_t> found;
      for (int64_t x = box[0] - gw; x <= box[2] + gw; x += cw)
        for (int64_t y = box[1] - gh; y <= box[3] + gh; y += ch) {
          int32_t id = -1;
          tmq_dal_cell_id_at(2, static_cast<int32_t>(x), static_cast<int32_t>(y), &id);
          if (id >= 0 && tmq_dal_find_cell_unit(tmq_dal_current(), id, 2) > 0) found.push_back(id);
        }
      EXPECT_GE(found.size(), 2u);
      for (const int32_t id : found) {
        TmqDalCell cell;
        int status = 0;
        ASSERT_EQ(tmq_tile_OpenPassCell(id, 2, &cell, &status), 1) << "cell " << id << " status " << status;
        int roads = 0;
        for (int g = 0; g < cell.group_count; ++g)
          if (tmq_dal_select_group(g, &cell) == 0 && cell.group.type == 5) roads += cell.group.count;
        tmq_dal_free_cell(&cell);
        EXPECT_GT(roads, 0) << "cell " << id;
      }
    }
    fs::remove_all(dir);
  }
}

}  // namespace
