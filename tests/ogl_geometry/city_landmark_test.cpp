// The landmark models of the 3-D city that the city fetches by their id: the
// compiler writes a landmark by its building kind (a station, a church, ...)
// as a textured drawable model in its cell's block, with a record of layer
// class 10 and source kind 2; the city's cell reader finds the model through
// the block's landmark table and hands it over as the city checks it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "city_buildings.h"
#include "dal/data_path/cell_fetch.h"
#include "mapc/building_heights.h"
#include "mapc/city_model_writer.h"
#include "mapc/osm_reader.h"
#include "support/shared_data.h"
#include "tile/ogl/model/city_cells.h"
#include "tile/ogl/model/city_models.h"
#include "tile/ogl/model/model_format.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
using city_test::kX;
using city_test::kY;

// A flat-roofed building of the source way `id` (city_test::Building).
mapc::Area Building(const std::vector<std::pair<double, double>>& steps, int16_t height, const std::u16string& name,
                    int64_t id) {
  mapc::Area a = city_test::Building(steps, height, mapc::kRoofFlat, name);
  a.source_id = id;
  return a;
}

struct Landmark {
  TmqGlCityModelRecord record;
  int32_t groupWord = 0;
  ByteSpan model;
};

struct CellWalk {
  std::vector<Landmark> landmarks;
  int models = 0, squares = 0;
};

// Walks one layer-20 block with the city's cell reader.
int32_t Walk(std::vector<uint8_t>& block, CellWalk& out) {
  TmqDalCell cell{};
  const uint8_t* blocks[4] = {block.data(), nullptr, nullptr, nullptr};
  const int32_t sizes[4] = {static_cast<int32_t>(block.size()), 0, 0, 0};
  tmq_dal_fill_cell_from_blocks(&cell, 17, blocks, sizes);
  TmqGlCityCellVisitor v;
  v.context = &out;
  v.model = [](void* c, const TmqGlCityModelRecord&, ByteSpan) {
    ++static_cast<CellWalk*>(c)->models;
    return true;
  };
  v.square = [](void* c, const TmqSquareGroup&, const TmqSquareRecord&, ByteSpan) {
    ++static_cast<CellWalk*>(c)->squares;
    return true;
  };
  v.landmark = [](void* c, const TmqGlCityModelRecord& r, int32_t word, ByteSpan model) {
    static_cast<CellWalk*>(c)->landmarks.push_back({r, word, model});
    return true;
  };
  return tmq_gl_ReadCityCell(&cell, &v);
}

const std::vector<std::pair<double, double>> kBox = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};

TEST(FetchedLandmarks, StationStandsAsATexturedModelOfItsCell) {
  // One cell:  +------------------------------+
  //            | [station]   [temple]   [B]   |   the station a landmark by its
  //            +------------------------------+   kind, the temple by its tags
  mapc::MapModel m;
  mapc::Area station = Building(kBox, 12, u"Sha Tin", 223848687);
  station.landmark = station.notable_kind = true;
  mapc::Area temple = Building({{40, 0}, {60, 0}, {60, 20}, {40, 20}}, 30, u"Temple", 77);
  temple.landmark = true;
  m.areas = {station, temple, Building({{80, 0}, {90, 0}, {90, 10}, {80, 10}}, 9, u"", 5)};
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  mapc::CityStats stats;
  mapc::build_city_models(m, cells, stats);
  EXPECT_EQ(stats.fetched_landmarks, 1u);
  EXPECT_EQ(stats.landmark_models, 1u);  // the temple, as a 3-D square model
  EXPECT_EQ(stats.models, 1u);
  ASSERT_EQ(cells.size(), 1u);
  std::vector<uint8_t> block = cells.begin()->second.layers.at(mapc::kLayerCityModels);
  CellWalk walk;
  EXPECT_EQ(Walk(block, walk), 3);
  EXPECT_EQ(walk.models, 1);
  EXPECT_EQ(walk.squares, 1);
  ASSERT_EQ(walk.landmarks.size(), 1u);
  const Landmark& l = walk.landmarks[0];
  EXPECT_EQ(l.groupWord, kTmqRoadModelClass);
  EXPECT_EQ(l.record.source, kTmqSourceLandmark);
  EXPECT_EQ(l.record.modelId, 223848687);
  EXPECT_EQ(l.record.minX, station.ring[0].x);
  EXPECT_EQ(l.record.maxY, station.ring[2].y);
  // The model as the city checks it before drawing: its own id, its tables inside its bytes.
  const ByteSpan model = l.model;
  ASSERT_NE(model.data, nullptr);
  EXPECT_EQ(tmq_gl_CheckDrawableModel(model), 0);
  EXPECT_EQ(model.i32(kDrawId), 223848687);
  EXPECT_EQ(model.u16(kDrawClass), mapc::kCityLandmarkModelClass);
  EXPECT_NE(model.u32(kDrawName) & 1u, 0u);  // 32-byte vertices with normals
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(model.data) + (model.u32(kDrawName) >> 7),
                        (model.u32(kDrawName) >> 1) & 63u),
            "Sha Tin");
  // Four walls of four vertices and two triangles, the roof ring of four and its two triangles.
  ASSERT_EQ(model.i32(kDrawVertexCount), 4 * 4 + 4);
  ASSERT_EQ(model.i32(kDrawIndexCount), 4 * 6 + 6);
  ASSERT_EQ(model.u16(kDrawEntryCount), 2);
  const int64_t entries = model.u32(kDrawEntryArea), vertices = model.u32(kDrawVertexArea);
  EXPECT_EQ(model.u16(entries + kEntryIndexCount), 24);  // the walls
  EXPECT_EQ(model.u16(entries + kEntrySize + kEntryIndexCount), 6);
  EXPECT_EQ(model.u16(entries + kEntrySize + kEntryFirstTriangle), 8);
  const double secant = 1 / std::cos(22.38 * kPi / 180);
  for (int i = 0; i < 20; ++i) {
    const double z = model.i32(vertices + kVertexSize * i + kVertexZ) / 65536.0;
    EXPECT_TRUE(std::fabs(z - 12 * secant) < 0.01 || std::fabs(z) < 0.01) << i;
  }
  // The first wall's facade repeats every 4 m along it and every storey up it.
  const double s1 = model.i32(vertices + kVertexSize * 1 + kVertexTexS) / 65536.0;
  const double t0 = model.i32(vertices + kVertexTexT) / 65536.0;
  EXPECT_NEAR(s1, 20 * 1.002 / 4, 0.05);
  EXPECT_NEAR(t0, 12 * secant / 3.5, 0.01);
  // Each entry names a texture record of one image: the 8 x 8 facade, the 4 x 4 roof, RGB 8-8-8.
  const struct {
    int entry;
    uint32_t id;
    uint32_t side;
  } images[] = {{0, mapc::kCityLandmarkFacadeTexture, 8}, {1, mapc::kCityLandmarkRoofTexture, 4}};
  for (const auto& c : images) {
    const int64_t record = model.i32(entries + kEntrySize * c.entry + kEntryCacheId);
    ASSERT_TRUE(model.has(record, 16)) << c.entry;
    EXPECT_EQ(model.i16(record + 4), 1);
    EXPECT_EQ(model.i32(record + 12), -1);  // no image of its own for model set 2
    const int64_t image = model.i32(record + 8);
    ASSERT_TRUE(model.has(image, 12 + 3 * c.side * c.side)) << c.entry;
    EXPECT_EQ(model.u32(image), c.id);
    EXPECT_EQ(model.u32(image + 4), c.side << 7 | c.side << 19);
    EXPECT_EQ(model.u32(image + 8), 3 * c.side * c.side);
  }
  // A landmark that cannot be made a model: no height, no id, an outline that does not triangulate.
  EXPECT_TRUE(mapc::city_landmark_drawable(Building(kBox, 0, u"", 1), kX, kY, 1).empty());
  EXPECT_TRUE(mapc::city_landmark_drawable(station, kX, kY, 0).empty());
  EXPECT_TRUE(mapc::city_landmark_drawable(Building({{0, 0}, {10, 0}, {20, 0}}, 9, u"", 1), kX, kY, 1).empty());
}

TEST(FetchedLandmarks, OnlyLandmarksByTheirBuildingKindAreFetchedModels) {
  auto tags = [](std::map<std::string, std::string> m) {
    return mapc::TagLookup([m](const char* k) -> const char* {
      auto it = m.find(k);
      return it == m.end() ? nullptr : it->second.c_str();
    });
  };
  const struct {
    std::map<std::string, std::string> tags;
    bool landmark, fetched;
  } cases[] = {
      {{{"building", "train_station"}}, true, true},
      {{{"building", "church"}, {"name", "St Benedict"}}, true, true},
      {{{"building", "yes"}, {"amenity", "place_of_worship"}}, true, false},
      {{{"building", "yes"}, {"wikidata", "Q1"}}, true, false},
      {{{"building", "apartments"}}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mapc::building_is_landmark(tags(c.tags)), c.landmark) << c.tags.begin()->second;
    EXPECT_EQ(mapc::building_is_notable_kind(tags(c.tags)), c.fetched) << c.tags.begin()->second;
  }
}

TEST(FetchedLandmarks, LandmarkTableAnswersOnlyWithinItsBlock) {
  mapc::MapModel m;
  mapc::Area station = Building(kBox, 12, u"Station", 42);
  station.landmark = station.notable_kind = true;
  m.areas = {station};
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  mapc::CityStats stats;
  mapc::build_city_models(m, cells, stats);
  ASSERT_EQ(cells.size(), 1u);
  const std::vector<uint8_t> good = cells.begin()->second.layers.at(mapc::kLayerCityModels);
  const ByteSpan whole(good.data(), good.size());
  ASSERT_EQ(whole.u16(kCityLandmarkCountWord), 1);
  const int64_t table = whole.u32(kCityLandmarkTableWord);
  const ByteSpan found = tmq_gl_CityLandmarkModel(whole, 42);
  ASSERT_NE(found.data, nullptr);
  EXPECT_EQ(tmq_gl_CheckDrawableModel(found), 0);
  const struct {
    const char* what;
    int32_t id;
    std::function<void(std::vector<uint8_t>&)> spoil;
  } cases[] = {
      {"another id", 43, [](std::vector<uint8_t>&) {}},
      {"id 0", 0, [](std::vector<uint8_t>&) {}},
      {"no table", 42, [](std::vector<uint8_t>& b) { wr_u16(b.data() + kCityLandmarkCountWord, 0); }},
      {"count past the block", 42, [](std::vector<uint8_t>& b) { wr_u16(b.data() + kCityLandmarkCountWord, 9000); }},
      {"table past the block", 42,
       [](std::vector<uint8_t>& b) { wr_u32(b.data() + kCityLandmarkTableWord, static_cast<uint32_t>(b.size())); }},
      {"model past the block", 42,
       [table](std::vector<uint8_t>& b) {
         wr_u32(b.data() + table + kCityLandmarkEntryOffset, static_cast<uint32_t>(b.size() - 8));
       }},
      {"size past the block", 42,
       [table](std::vector<uint8_t>& b) { wr_u32(b.data() + table + kCityLandmarkEntrySize, 0xFFFFFFF0u); }},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> b = good;
    c.spoil(b);
    EXPECT_EQ(tmq_gl_CityLandmarkModel(ByteSpan(b.data(), b.size()), c.id).data, nullptr) << c.what;
  }
  // A block cut before its table still walks: the record comes with no model.
  std::vector<uint8_t> cut(good.begin(), good.begin() + table);
  CellWalk walk;
  EXPECT_EQ(Walk(cut, walk), 1);
  ASSERT_EQ(walk.landmarks.size(), 1u);
  EXPECT_EQ(walk.landmarks[0].model.data, nullptr);
}

TEST(FetchedLandmarks, ShaTinStationsAreFetchedModels) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  mapc::CityStats stats;
  mapc::build_city_models(model, cells, stats);
  std::vector<std::string> names;
  for (auto& [key, blocks] : cells) {
    auto layer = blocks.layers.find(mapc::kLayerCityModels);
    if (layer == blocks.layers.end()) continue;
    CellWalk walk;
    ASSERT_GE(Walk(layer->second, walk), 0);
    for (const Landmark& l : walk.landmarks) {
      EXPECT_EQ(l.groupWord, kTmqRoadModelClass);
      ASSERT_NE(l.model.data, nullptr) << l.record.modelId;
      EXPECT_EQ(tmq_gl_CheckDrawableModel(l.model), 0) << l.record.modelId;
      EXPECT_EQ(l.model.i32(kDrawId), l.record.modelId);
      names.emplace_back(reinterpret_cast<const char*>(l.model.data) + (l.model.u32(kDrawName) >> 7),
                         (l.model.u32(kDrawName) >> 1) & 63u);
    }
  }
  // The extract's three stations (building=train_station): Sha Tin, Sha Tin Wai, City One.
  EXPECT_EQ(stats.fetched_landmarks, 3u);
  ASSERT_EQ(names.size(), 3u);
  int shaTin = 0;
  for (const std::string& n : names) shaTin += n.find("Sha Tin") != std::string::npos ? 1 : 0;
  EXPECT_EQ(shaTin, 2) << names[0] << " / " << names[1] << " / " << names[2];
  EXPECT_GE(stats.landmark_models, 5u);  // the other landmarks stay 3-D square models
}

}  // namespace
