// The building models of the 3-D city as the compiler writes them, read and
// packed by the renderer: walls from the roof down to the ground, the roof at
// the building's height (or a pyramid over it), the name kept, and the roof
// triangulation of concave outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mapc/building_heights.h"
#include "mapc/city_model_writer.h"
#include "tile/ogl/model/model_pack.h"

namespace {

constexpr double kUnits = 3600000.0;
// Sha Tin: 114.19 E, 22.38 N.
constexpr int32_t kX = static_cast<int32_t>(114.19 * kUnits), kY = static_cast<int32_t>(22.38 * kUnits);

// A building whose outline is the points given in steps of 32.4 map units east
// and north of (kX, kY) (about a metre: 1.002 spherical-mercator metres east,
// 1.085 north here).
mapc::Area Building(const std::vector<std::pair<double, double>>& metres, int16_t height, uint8_t roof = 0,
                    const std::u16string& name = u"") {
  mapc::Area a;
  for (auto [e, n] : metres)
    a.ring.push_back({kX + static_cast<int32_t>(std::lround(e * 32.4)), kY + static_cast<int32_t>(std::lround(n * 32.4))});
  a.display_class = mapc::kBuildingAreaClass;
  a.height = height;
  a.roof = roof;
  a.name = name;
  return a;
}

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

  explicit Packed(const mapc::Area& a) : bytes(mapc::city_source_model(a, kX, kY)) {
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

}  // namespace
