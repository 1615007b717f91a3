// The 3-D city set: the compiler takes the buildings whose height the source
// tags out of the map's own building layer into layer 40 (read with request
// kind 27), one record of source kind 1 per building, and writes their source
// models into the 3-D model table "NAVI3DML" as rows of kind 1 keyed by the
// model id; the city's cell reader walks the records and the table's rows
// unpack to the models the city packs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "city_buildings.h"
#include "dal/base/unit_unpack.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/table_store.h"
#include "formats/model_parts.h"
#include "mapc/city_model_writer.h"
#include "mapc/city_set_writer.h"
#include "mapc/dataset_writer.h"
#include "support/scratch_dir.h"
#include "tile/ogl/model/city_cells.h"
#include "tile/ogl/model/city_models.h"
#include "tile/ogl/model/model_format.h"
#include "util/byte_io.h"

namespace {

constexpr int kScramble = 5;

struct Walked {
  std::vector<TmqGlCityModelRecord> records;
  int withSource = 0;
};

// The model records of a block as the city's cell reader gives them, and how
// many of them name a model of the block's own table.
Walked WalkBlock(std::vector<uint8_t>& block, int kind) {
  TmqDalCell cell{};
  const uint8_t* blocks[4] = {block.data(), nullptr, nullptr, nullptr};
  const int32_t sizes[4] = {static_cast<int32_t>(block.size()), 0, 0, 0};
  tmq_dal_fill_cell_from_blocks(&cell, kind, blocks, sizes);
  Walked w;
  TmqGlCityCellVisitor v;
  v.context = &w;
  v.model = [](void* c, const TmqGlCityModelRecord& r, ByteSpan source) {
    auto* out = static_cast<Walked*>(c);
    out->records.push_back(r);
    out->withSource += source.data != nullptr ? 1 : 0;
    return true;
  };
  v.landmark = [](void* c, const TmqGlCityModelRecord& r, int32_t, ByteSpan) {
    static_cast<Walked*>(c)->records.push_back(r);
    return true;
  };
  tmq_gl_ReadCityCell(&cell, &v);
  return w;
}

mapc::Area Tagged(mapc::Area a) {
  a.height_tagged = true;
  return a;
}

TEST(CitySet, BuildingsOfTaggedHeightLeaveLayer20ForLayer40AndTheModelTable) {
  // One cell:  +------------------------------------------+
  //            | [A 30 m tagged] [B 12 m tagged "Tower"]   |  A, B the 3-D city set
  //            | [C 9 m default] [T tagged landmark]       |  C, T the map's own
  //            +------------------------------------------+
  using city_test::Building;
  mapc::MapModel m;
  mapc::Area landmark = Tagged(Building({{0, 40}, {20, 40}, {20, 60}, {0, 60}}, 40, mapc::kRoofFlat, u"Temple"));
  landmark.landmark = true;
  m.areas = {Tagged(Building({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 30)),
             Tagged(Building({{40, 0}, {60, 0}, {60, 30}, {40, 30}}, 12, mapc::kRoofFlat, u"Tower")),
             Building({{80, 0}, {90, 0}, {90, 10}, {80, 10}}, 9), landmark};
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  std::map<std::string, std::vector<uint8_t>> files;
  mapc::CitySetStats set;
  std::string error;
  ASSERT_TRUE(mapc::build_city_set(m, cells, kScramble, 9, files, set, error)) << error;
  mapc::CityStats own;
  mapc::build_city_models(m, cells, own);
  EXPECT_EQ(set.buildings, 2u);
  EXPECT_EQ(set.cells, 1u);
  EXPECT_EQ(own.models, 1u);           // C
  EXPECT_EQ(own.landmark_models, 1u);  // the temple, as a 3-D square model
  ASSERT_EQ(cells.size(), 1u);
  mapc::CellBlocks& blocks = cells.begin()->second;

  const Walked inSet = WalkBlock(blocks.layers.at(mapc::kLayerCitySet), 27);
  EXPECT_EQ(inSet.withSource, 0);  // the block holds no models of its own
  const std::vector<TmqGlCityModelRecord>& records = inSet.records;
  ASSERT_EQ(records.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(records[i].modelId, i + 1);
    EXPECT_EQ(records[i].source, kTmqSourceSetModel);
    EXPECT_EQ(records[i].minX, m.areas[i].ring[0].x);
    EXPECT_EQ(records[i].maxY, m.areas[i].ring[2].y);
  }
  EXPECT_EQ(records[0].buildingClass, mapc::kCityClassPlain);
  EXPECT_EQ(records[1].buildingClass, mapc::kCityClassNamed);
  // Layer 20 keeps only what the set left: C, from its own table.
  const Walked inOwn = WalkBlock(blocks.layers.at(mapc::kLayerCityModels), 17);
  ASSERT_EQ(inOwn.records.size(), 1u);
  EXPECT_EQ(inOwn.withSource, 1);
  EXPECT_EQ(inOwn.records[0].minX, m.areas[2].ring[0].x);

  // The table: a row of kind 1 per model id, its unit unpacking to the
  // building's source model; no row for an id the set does not have.
  const std::string dir = navi_test::ScratchDir(std::string(NAVI_TEST_BINARY_DIR) + "/city-set-" +
                                                std::to_string(getpid()));
  for (const char* name : mapc::kCitySetTableFileNames) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(files.at(name).data()), static_cast<std::streamsize>(files.at(name).size()));
  }
  const std::string path = dir + "/" + fmt_model_parts::kModelTable;
  const int32_t work = tmq_cdt_exists(path.c_str());
  ASSERT_GT(work, 0);
  std::vector<uint64_t> area(static_cast<size_t>(work) / 8 + 1);
  ASSERT_EQ(tmq_cdt_open_ro(path.c_str(), area.data(), work), 0);
  TmqCdtTable* t = tmq_cdt_handle(area.data());
  const uint8_t variant[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    uint8_t key[8];
    fmt_model_parts::row_key(i + 1, mapc::kCitySetModelKind, variant, 0, key);
    ASSERT_NE(tmq_cdt_find_key(t, key), nullptr) << i;
    const std::vector<uint8_t> want = mapc::city_source_model(m.areas[i], records[i].anchorX, records[i].anchorY);
    uint8_t raw[4] = {};
    ASSERT_EQ(tmq_cdt_get_column(t, 3, raw, 4), 4);
    EXPECT_EQ(rd_i32(raw), static_cast<int32_t>(want.size()));
    std::vector<uint8_t> stored(static_cast<size_t>(tmq_cdt_get_column_size(t, 2)));
    ASSERT_EQ(tmq_cdt_get_column(t, 2, stored.data(), static_cast<int32_t>(stored.size())),
              static_cast<int32_t>(stored.size()));
    std::vector<uint8_t> unpacked(want.size());
    int32_t length = 0;
    ASSERT_EQ(tmq_dal_unpack_unit(TmqDalPackedUnit{stored.data(), static_cast<int32_t>(stored.size()), kScramble,
                                                   static_cast<int32_t>(want.size())},
                                  unpacked.data(), static_cast<int32_t>(unpacked.size()), &length),
              0);
    EXPECT_EQ(unpacked, want) << i;
  }
  uint8_t none[8];
  fmt_model_parts::row_key(3, mapc::kCitySetModelKind, variant, 0, none);
  EXPECT_EQ(tmq_cdt_find_key(t, none), nullptr);
  tmq_cdt_close(t);
}

TEST(CitySet, ASourceWithoutTaggedBuildingsWritesNoSet) {
  mapc::MapModel m;
  m.areas = {city_test::Building({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 9)};
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  std::map<std::string, std::vector<uint8_t>> files;
  mapc::CitySetStats set;
  std::string error;
  ASSERT_TRUE(mapc::build_city_set(m, cells, kScramble, 9, files, set, error)) << error;
  EXPECT_TRUE(cells.empty());
  EXPECT_TRUE(files.empty());
}

// A compile with the city left out writes none of the 3-D files, and the
// area layer keeps every building footprint just as with the city.
TEST(CitySet, ACompileWithoutTheCityWritesNo3DFilesAndTheSameAreaLayer) {
  using city_test::Building;
  mapc::MapModel m;
  m.areas = {Tagged(Building({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 30)),
             Building({{40, 0}, {60, 0}, {60, 30}, {40, 30}}, 9)};
  const std::string root = navi_test::ScratchDir(std::string(NAVI_TEST_BINARY_DIR) + "/city-off-" +
                                                 std::to_string(getpid()));
  std::map<bool, std::vector<char>> areaFiles;
  for (const bool city : {true, false}) {
    SCOPED_TRACE(city);
    const std::string dir = root + (city ? "/with" : "/without");
    mapc::WriteOptions opt;
    opt.version = "city off";
    opt.run_stamp = 7;
    opt.city = city;
    mapc::CompileStats stats;
    std::string error;
    ASSERT_TRUE(mapc::compile_model(m, dir, opt, stats, error)) << error;
    for (const char* name : {fmt_model_parts::kIndexFile, mapc::kCityFileName, mapc::kCitySetTableFileNames[0],
                             mapc::kCitySetTableFileNames[1]})
      EXPECT_EQ(std::filesystem::exists(dir + "/" + name), city) << name;
    std::ifstream area(dir + "/MAPAREA.QVD", std::ios::binary);
    areaFiles[city].assign(std::istreambuf_iterator<char>(area), std::istreambuf_iterator<char>());
    EXPECT_FALSE(areaFiles[city].empty());
  }
  EXPECT_EQ(areaFiles[true], areaFiles[false]);
}

}  // namespace
