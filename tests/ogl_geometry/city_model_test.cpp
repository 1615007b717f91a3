// The building models of the 3-D city as the compiler writes them, read and
// packed by the renderer: walls from the roof down to the ground, the roof at
// the building's height (or a pyramid over it), the name kept, and the roof
// triangulation of concave outlines; the tree model, the ground square models
// and a whole cell block read back group by group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "city_buildings.h"
#include "mapc/building_heights.h"
#include "mapc/city_model_writer.h"
#include "dal/data_path/cell_fetch.h"
#include "tile/ogl/model/city_cells.h"
#include "tile/ogl/model/model_pack.h"
#include "tile/view/mercator.h"

namespace {

using city_test::Building;
using city_test::kUnits;
using city_test::kX;
using city_test::kY;

int NoTexture(void*, int32_t, int32_t, int32_t, int32_t, int32_t, TmqGlTexRef* ref) {
  *ref = TmqGlTexRef{};
  return 0;
}

struct Packed {
  std::vector<uint8_t> bytes;
  TmqGlSourceModel source;
  std::unique_ptr<TmqGlModelDataBuffer> buffer = std::make_unique<TmqGlModelDataBuffer>();
  TmqGlModelParams params;
  int rc = -1;
  int32_t entries = 0;

  explicit Packed(const mapc::Area& a) : Packed(mapc::city_source_model(a, kX, kY)) {}
  explicit Packed(std::vector<uint8_t> model) : bytes(std::move(model)) {
    if (bytes.empty() || tmq_gl_ReadSourceModel(ByteSpan(bytes.data(), bytes.size()), &source) != 0) return;
    TmqGlModelPackContext pack;
    pack.buffer = buffer.get();
    pack.params = &params;
    pack.textures.mipMapped = &NoTexture;
    TmqGlTexRef refs[kTmqModelMaxEntries];
    rc = tmq_gl_PackNModelData(&pack, &source, refs, &entries);
  }
  const uint8_t* model() const { return buffer->current; }
  float z(int32_t vertex) const {
    const uint8_t* v = model() + rd_u32(model() + kDrawVertexArea) + kVertexSize * vertex;
    return rd_i32(v + kVertexZ) / 65536.0f;
  }
};

const std::vector<std::pair<double, double>> kSquare = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};

TEST(CityModels, FlatRoofedBuildingStandsOnTheGround) {
  const Packed p(Building(kSquare, 10, mapc::kRoofFlat, u"Tower"));
  ASSERT_EQ(p.rc, 0);
  ASSERT_EQ(p.entries, 2);  // walls, roof
  const double top = 10 / std::cos(22.38 * 3.14159265358979 / 180);
  float lowest = 1e9f, highest = -1e9f;
  for (int32_t i = 0; i < tmq_gl_ModelVertexCount(p.model()); ++i) {
    lowest = std::min(lowest, p.z(i));
    highest = std::max(highest, p.z(i));
  }
  EXPECT_NEAR(highest, top, 0.01);
  EXPECT_LE(lowest, 0.0f);       // the walls reach the ground
  EXPECT_GT(lowest, -3.5f);      // by less than a storey beyond it
  // 4 walls of 2 triangles, a roof of 2.
  EXPECT_EQ(tmq_gl_ModelIndexCount(p.model()), 4 * 6 + 2 * 3);
  const uint32_t name = rd_u32(p.model() + kDrawName);
  ASSERT_EQ((name >> 1) & 63u, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.model() + (name >> 7)), 5), "Tower");
}

TEST(CityModels, PointedRoofRisesOverTheWalls) {
  const Packed flat(Building(kSquare, 12));
  const Packed pointed(Building(kSquare, 12, mapc::kRoofPointed));
  ASSERT_EQ(flat.rc, 0);
  ASSERT_EQ(pointed.rc, 0);
  auto highest = [](const Packed& p) {
    float h = -1e9f;
    for (int32_t i = 0; i < tmq_gl_ModelVertexCount(p.model()); ++i) h = std::max(h, p.z(i));
    return h;
  };
  // The apex: 0.3 of the shorter side over the walls (the east side: 648 units,
  // 20.04 spherical-mercator metres).
  EXPECT_NEAR(highest(pointed) - highest(flat), 0.3 * 20.04, 0.05);
  // The pyramid has a face per wall.
  EXPECT_EQ(tmq_gl_ModelIndexCount(pointed.model()), 4 * 6 + 4 * 3);
}

TEST(CityModels, OutlinesThatMakeNoModel) {
  EXPECT_TRUE(mapc::city_source_model(Building({{0, 0}, {10, 0}}, 10), kX, kY).empty());
  EXPECT_TRUE(mapc::city_source_model(Building(kSquare, 0), kX, kY).empty());
  // A ring that folds onto itself.
  EXPECT_TRUE(mapc::city_source_model(Building({{0, 0}, {10, 0}, {20, 0}}, 10), kX, kY).empty());
}

TEST(CityModels, ConcaveOutlineTriangulatesToItsArea) {
  // An L of 6 points:
  //   (0,2)--(1,2)
  //     |      |
  //     |    (1,1)--(2,1)
  //     |             |
  //   (0,0)---------(2,0)
  const std::vector<double> xs = {0, 2, 2, 1, 1, 0}, ys = {0, 0, 1, 1, 2, 2};
  for (bool reversed : {false, true}) {
    std::vector<double> x = xs, y = ys;
    if (reversed) std::reverse(x.begin(), x.end()), std::reverse(y.begin(), y.end());
    const std::vector<uint16_t> t = mapc::triangulate_ring(x, y);
    ASSERT_EQ(t.size(), 12u);
    double area = 0;
    for (size_t i = 0; i < t.size(); i += 3) {
      const double a = (x[t[i + 1]] - x[t[i]]) * (y[t[i + 2]] - y[t[i]]) - (y[t[i + 1]] - y[t[i]]) * (x[t[i + 2]] - x[t[i]]);
      EXPECT_GT(a, 0);  // counter-clockwise
      area += a / 2;
    }
    EXPECT_DOUBLE_EQ(area, 3.0);
  }
}

TEST(CityModels, LandmarksAndRoofShapesFromTags) {
  auto tags = [](std::map<std::string, std::string> m) {
    return mapc::TagLookup([m](const char* k) -> const char* {
      auto it = m.find(k);
      return it == m.end() ? nullptr : it->second.c_str();
    });
  };
  EXPECT_TRUE(mapc::building_is_landmark(tags({{"building", "temple"}})));
  EXPECT_TRUE(mapc::building_is_landmark(tags({{"building", "yes"}, {"historic", "monument"}})));
  EXPECT_FALSE(mapc::building_is_landmark(tags({{"building", "apartments"}, {"name", "Block 3"}})));
  EXPECT_EQ(mapc::building_roof_shape(tags({{"building", "yes"}})), mapc::kRoofFlat);
  EXPECT_EQ(mapc::building_roof_shape(tags({{"roof:shape", "flat"}})), mapc::kRoofFlat);
  EXPECT_EQ(mapc::building_roof_shape(tags({{"roof:shape", "hipped"}})), mapc::kRoofPointed);
  EXPECT_DOUBLE_EQ(mapc::building_roof_height(tags({{"roof:height", "4 m"}})), 4.0);
  EXPECT_DOUBLE_EQ(mapc::building_roof_height(tags({{"roof:levels", "2"}})), 6.0);
}

TEST(CityModels, TreeIsATrunkUnderAPointedCrown) {
  const Packed p(mapc::city_tree_model(kY));
  ASSERT_EQ(p.rc, 0);
  ASSERT_EQ(p.entries, 2);  // the trunk's walls, the crown
  EXPECT_EQ(p.source.modelClass, 12);  // a tree model faces the viewer
  const double secant = 1 / std::cos(22.38 * 3.14159265358979 / 180);
  float lowest = 1e9f, highest = -1e9f;
  for (int32_t i = 0; i < tmq_gl_ModelVertexCount(p.model()); ++i) {
    lowest = std::min(lowest, p.z(i));
    highest = std::max(highest, p.z(i));
  }
  EXPECT_NEAR(highest, 10 * secant, 0.01);  // the crown's tip
  EXPECT_LE(lowest, 0.0f);                  // the trunk stands on the ground
  // Eight trunk walls of two triangles, eight crown faces.
  EXPECT_EQ(tmq_gl_ModelIndexCount(p.model()), 8 * 6 + 8 * 3);
}

// A pedestrian square of 20 x 20 m east and north of (kX, kY).
mapc::Area Square(const std::u16string& name) {
  mapc::Area a = Building(kSquare, 0);
  a.display_class = mapc::kCitySquareClass;
  a.name = name;
  a.source_id = 448900882;
  return a;
}

TmqSquareModelGlOps NoGl() {
  TmqSquareModelGlOps ops;
  ops.createBuffer = [](void*, bool, const uint8_t*, uint32_t) { return 1u; };
  ops.createTexture = [](void*, int32_t, int32_t, int32_t, const uint8_t*, uint32_t) { return 2u; };
  ops.deleteBuffer = [](void*, uint32_t) {};
  ops.deleteTexture = [](void*, uint32_t) {};
  return ops;
}

TEST(CityModels, GroundSquareModelLiesFlatAroundItsOrigin) {
  std::vector<uint8_t> file = mapc::city_square_model(Square(u"Plaza"), kX, kY);
  ASSERT_FALSE(file.empty());
  TmqSquareModelSlot slot;
  slot.flags = uint32_t{kTmqSquarePassGround} << 20;
  tmq_tile_DegToWebMercator(kX / kUnits, kY / kUnits, &slot.originX, &slot.originY);
  const TmqSquareModelGlOps ops = NoGl();
  ASSERT_EQ(tmq_gl_LoadSquareModel(file.data(), static_cast<int32_t>(file.size()), &slot, 1, &ops), 0);
  EXPECT_EQ(tmq_gl_SquareStride(slot.flags), 32);
  ASSERT_EQ(tmq_gl_SquareSubMeshCount(slot.flags), 1);
  EXPECT_NE(slot.subMeshes[0].packed & kTmqSquareStyleColoured, 0u);  // style-coloured, untextured
  EXPECT_EQ(slot.subMeshes[0].packed & 0x7FFF, 2u);                   // two triangles
  EXPECT_EQ(slot.subMeshes[0].texture, 0u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(slot.name)), u"Plaza");
  // Re-projected into mercator metres from the origin: the far corner, 20
  // steps of 32.4 map units east and north, is 1.002 and 1.085 mercator
  // metres a step away.
  const uint8_t* vertices = file.data() + rd_u32(file.data() + 40);
  float farX = 0, farY = 0;
  for (int i = 0; i < 4; ++i) {
    farX = std::max(farX, rd_i32(vertices + 32 * i) / 65536.0f);
    farY = std::max(farY, rd_i32(vertices + 32 * i + 4) / 65536.0f);
  }
  EXPECT_NEAR(farX, 20 * 1.002, 0.1);
  EXPECT_NEAR(farY, 20 * 1.085, 0.1);
  EXPECT_TRUE(mapc::city_square_model(Building({{0, 0}, {10, 0}}, 0), kX, kY).empty());
}

TEST(CityModels, LandmarkIsA3DSquareModelStandingAtItsHeight) {
  // A 20 x 20 m temple, 30 m high, anchored at its centre:
  //   3 +-----+ 2      roof ring 0-3 at 30 m (times the secant),
  //     |     |        ground ring 4-7 under it,
  //   0 +-----+ 1      two roof triangles and two per wall.
  mapc::Area temple = Building(kSquare, 30, mapc::kRoofFlat, u"Che Kung Temple");
  temple.landmark = true;
  const int32_t ax = kX + 324, ay = kY + 324;
  std::vector<uint8_t> file = mapc::city_landmark_model(temple, ax, ay);
  ASSERT_FALSE(file.empty());
  TmqSquareModelSlot slot;
  slot.flags = uint32_t{kTmqSquarePassModels} << 20;
  const TmqSquareModelGlOps ops = NoGl();
  const std::vector<uint8_t> stored = file;
  ASSERT_EQ(tmq_gl_LoadSquareModel(file.data(), static_cast<int32_t>(file.size()), &slot, 1, &ops), 0);
  EXPECT_EQ(file, stored);  // a 3-D model is not re-projected
  ASSERT_EQ(tmq_gl_SquareSubMeshCount(slot.flags), 1);
  EXPECT_EQ(slot.subMeshes[0].packed & kTmqSquareStyleColoured, 0u);  // in building colour 0
  EXPECT_EQ(slot.subMeshes[0].packed & 0x7FFF, 2u + 4 * 2);
  EXPECT_EQ(slot.subMeshes[0].texture, 0u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(slot.name)), u"Che Kung Temple");
  const double secant = 1 / std::cos(22.38 * 3.14159265358979 / 180);
  EXPECT_NEAR(slot.labelHeight, 30 * secant, 0.01);
  ASSERT_EQ(rd_i32(file.data() + 24), 8);
  const uint8_t* vertices = file.data() + rd_u32(file.data() + 40);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(rd_i32(vertices + 32 * i + 8) / 65536.0, i < 4 ? 30 * secant : 0.0, 0.01) << i;
    // Mercator metres from the anchor: the corners 10 steps either side.
    EXPECT_NEAR(std::fabs(rd_i32(vertices + 32 * i) / 65536.0), 10 * 1.002, 0.1) << i;
    EXPECT_NEAR(std::fabs(rd_i32(vertices + 32 * i + 4) / 65536.0), 10 * 1.085, 0.1) << i;
  }
  // Every index within the vertices.
  const uint8_t* indices = file.data() + rd_u32(file.data() + 32);
  for (int32_t i = 0; i < rd_i32(file.data() + 20); ++i) EXPECT_LT(rd_u16(indices + 2 * i), 8);
  EXPECT_TRUE(mapc::city_landmark_model(Building(kSquare, 0), ax, ay).empty());
  EXPECT_TRUE(mapc::city_landmark_model(Building({{0, 0}, {10, 0}, {20, 0}}, 12), ax, ay).empty());
}

TEST(CityModels, CellBlockHoldsBuildingsTreesAndSquaresReadBackByGroup) {
  // One cell:   +-------------------------+
  //             |  [B]   *     ::::::::    |   B a building, * a single tree,
  //             |        [S]   :: wood ::  |   S a pedestrian square, the wood
  //             |              ::::::::    |   100 x 60 m, trees every 20 m
  //             +-------------------------+
  mapc::MapModel m;
  m.areas.push_back(Building(kSquare, 10, mapc::kRoofFlat, u"Tower"));
  mapc::Area wood = Building({{100, 0}, {200, 0}, {200, 60}, {100, 60}}, 0);
  wood.display_class = 103;
  m.areas.push_back(wood);
  mapc::Area square = Square(u"Plaza");
  for (auto& p : square.ring) p.y += 40 * 32;
  m.areas.push_back(square);
  m.trees.push_back({kX + 50 * 32, kY + 10 * 32});
  mapc::Area temple = Building({{40, 0}, {60, 0}, {60, 20}, {40, 20}}, 30, mapc::kRoofFlat, u"Temple");
  temple.landmark = true;
  temple.source_id = 77;
  m.areas.push_back(temple);
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  mapc::CityStats stats;
  mapc::build_city_models(m, cells, stats);
  EXPECT_EQ(stats.models, 1u);  // the landmark is not a building model
  EXPECT_EQ(stats.landmark_models, 1u);
  EXPECT_EQ(stats.squares, 1u);
  EXPECT_EQ(stats.trees, 1u + 5 * 3);  // the single tree and the wood's grid
  ASSERT_EQ(cells.size(), 1u);
  std::vector<uint8_t> block = cells.begin()->second.layers.at(mapc::kLayerCityModels);
  TmqDalCell cell{};
  const uint8_t* blocks[4] = {block.data(), nullptr, nullptr, nullptr};
  const int32_t sizes[4] = {static_cast<int32_t>(block.size()), 0, 0, 0};
  tmq_dal_fill_cell_from_blocks(&cell, 17, blocks, sizes);
  struct Seen {
    int models = 0, trees = 0, squares = 0, packedTrees = 0;
    int32_t squareId = 0, passKind = 0, landmarkId = 0, landmarkKind = 0;
    size_t fileSize = 0;
  } seen;
  TmqGlCityCellVisitor v;
  v.context = &seen;
  v.model = [](void* c, const TmqGlCityModelRecord& r, ByteSpan source) {
    TmqGlSourceModel model;
    auto* s = static_cast<Seen*>(c);
    if (r.modelId == 1 && tmq_gl_ReadSourceModel(source, &model) == 0) ++s->models;
    return true;
  };
  v.tree = [](void* c, int32_t, int32_t, int32_t, int32_t word, ByteSpan source) {
    auto* s = static_cast<Seen*>(c);
    ++s->trees;
    TmqGlSourceModel model;
    if (word == mapc::kCityTreeClass && tmq_gl_ReadSourceModel(source, &model) == 0 && model.modelClass == 12)
      ++s->packedTrees;
    return true;
  };
  v.square = [](void* c, const TmqSquareGroup& g, const TmqSquareRecord& r, ByteSpan file) {
    auto* s = static_cast<Seen*>(c);
    if (g.passKind == kTmqSquarePassModels) {
      s->landmarkId = r.id;
      s->landmarkKind = static_cast<int32_t>(r.subKindWord & 0xF);
      return true;
    }
    ++s->squares;
    s->squareId = r.id;
    s->passKind = g.passKind;
    s->fileSize = file.size;
    return true;
  };
  EXPECT_EQ(tmq_gl_ReadCityCell(&cell, &v), 1 + 16 + 1 + 1);
  EXPECT_EQ(seen.landmarkId, 77);
  EXPECT_EQ(seen.landmarkKind, 2);
  EXPECT_EQ(seen.models, 1);
  EXPECT_EQ(seen.trees, 16);
  EXPECT_EQ(seen.packedTrees, 16);
  EXPECT_EQ(seen.squares, 1);
  EXPECT_EQ(seen.squareId, 448900882);
  EXPECT_EQ(seen.passKind, kTmqSquarePassGround);
  EXPECT_EQ(seen.fileSize, mapc::city_square_model(square, square.ring[0].x + 324, square.ring[0].y + 324).size());
  // A visitor that stops ends the walk.
  v.model = [](void*, const TmqGlCityModelRecord&, ByteSpan) { return false; };
  EXPECT_EQ(tmq_gl_ReadCityCell(&cell, &v), -1);
}

}  // namespace
