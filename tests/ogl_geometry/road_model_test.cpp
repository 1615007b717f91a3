// The road models the compiler writes into the 3-D city's model layer, read
// back by the GL route's road-model reader: every link of a road cell keeps
// its centre line as scene points from the cell's centre, found by its link
// number, beside the city models of the same block; the links of a bridge lie
// on the square of its deck, which the model names.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "dal/data_path/cell_fetch.h"
#include "mapc/city_model_writer.h"
#include "mapc/map_grid.h"
#include "mapc/road_model_writer.h"
#include "mapc/road_surface_writer.h"
#include "tile/ogl/model/city_cells.h"
#include "tile/ogl/road_models/road_model_entries.h"

namespace {

constexpr double kUnits = 3600000.0;
// Sha Tin: 114.19 E, 22.38 N, inside one level-2 cell.
constexpr int32_t kX = static_cast<int32_t>(114.19 * kUnits), kY = static_cast<int32_t>(22.38 * kUnits);
constexpr int32_t kMetre = 32;  // map units, about a metre here

mapc::CellKey CellOf(int level, int32_t x, int32_t y) {
  return mapc::CellKey{level, mapc::cell_column(level, x), mapc::cell_row(level, y)};
}

TmqDalCell AsCell(const std::vector<uint8_t>& block) {
  TmqDalCell cell{};
  const uint8_t* blocks[4] = {block.data(), nullptr, nullptr, nullptr};
  const int32_t sizes[4] = {static_cast<int32_t>(block.size()), 0, 0, 0};
  tmq_dal_fill_cell_from_blocks(&cell, 17, blocks, sizes);
  return cell;
}

mapc::CompiledLink Link(const std::vector<std::pair<int, int>>& metres) {
  mapc::CompiledLink l;
  for (auto [e, n] : metres) l.pts.push_back({kX + e * kMetre, kY + n * kMetre});
  return l;
}

// The model's points put back on the map's ground: spherical-mercator metres.
void ExpectOnShape(const TmqRoadModel& model, const mapc::CellKey& key, const std::vector<mapc::MapPoint>& shape) {
  ASSERT_EQ(model.count, static_cast<int32_t>(shape.size()));
  const mapc::CellRect r = mapc::cell_rect(key.level, key.col, key.row);
  const double cx = mapc::web_mercator_x((int64_t{r.x0} + r.x1) / 2);
  const double cy = mapc::web_mercator_y((int64_t{r.y0} + r.y1) / 2);
  for (int32_t i = 0; i < model.count; ++i) {
    const TmqScenePoint p = model.Point(i);
    EXPECT_NEAR(p.x / 65536.0 + cx, mapc::web_mercator_x(shape[i].x), 1e-3) << i;
    EXPECT_NEAR(p.y / 65536.0 + cy, mapc::web_mercator_y(shape[i].y), 1e-3) << i;
    EXPECT_EQ(p.z, 0) << i;
  }
}

//   link 3      link 1          link 2
//   +-----+------------+------------+
//   |     (0,0)       (100,0)      (100,80)
//   (0,-50)            the second point repeated
TEST(RoadModels, EveryLinkOfARoadCellReadsBackByItsNumber) {
  const mapc::CellKey key = CellOf(2, kX, kY);
  mapc::NetworkLinks links;
  links[key] = {Link({{0, 0}, {100, 0}, {100, 0}}), Link({{100, 0}, {100, 80}}), Link({{0, -50}, {0, 0}})};
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  mapc::RoadModelStats stats;
  mapc::produce_road_model_layer(links, cells, stats);
  EXPECT_EQ(stats.cells, 1u);
  EXPECT_EQ(stats.links, 3u);
  EXPECT_EQ(stats.points, 6u);  // the repeated point is left out
  const TmqDalCell cell = AsCell(cells.at(key).layers.at(mapc::kLayerCityModels));
  EXPECT_EQ(cell.x0, mapc::cell_rect(2, key.col, key.row).x0);
  for (int32_t link = 1; link <= 3; ++link) {
    SCOPED_TRACE(link);
    TmqRoadModel model;
    ASSERT_EQ(tmq_gl_ReadRoadModel(&cell, link, &model), 0);
    EXPECT_FALSE(model.HasRange());
    std::vector<mapc::MapPoint> shape = links[key][static_cast<size_t>(link - 1)].pts;
    if (link == 1) shape.pop_back();
    ExpectOnShape(model, key, shape);
  }
  TmqRoadModel none;
  EXPECT_EQ(tmq_gl_ReadRoadModel(&cell, 4, &none), kTmqRoadModelNone);
  EXPECT_EQ(tmq_gl_ReadRoadModel(&cell, 0, &none), kTmqRoadModelNone);
}

TEST(RoadModels, TheCityModelsOfTheCellStayReadable) {
  mapc::MapModel m;
  mapc::Area tower;
  for (auto [e, n] : std::vector<std::pair<int, int>>{{10, 10}, {30, 10}, {30, 30}, {10, 30}})
    tower.ring.push_back({kX + e * kMetre, kY + n * kMetre});
  tower.display_class = 111;
  tower.height = 20;
  m.areas.push_back(tower);
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  mapc::CityStats city;
  mapc::build_city_models(m, cells, city);
  ASSERT_EQ(city.models, 1u);
  const mapc::CellKey key = CellOf(2, kX, kY);
  ASSERT_EQ(cells.count(key), 1u);
  mapc::NetworkLinks links;
  links[key] = {Link({{0, 0}, {100, 0}})};
  mapc::RoadModelStats stats;
  mapc::produce_road_model_layer(links, cells, stats);
  TmqDalCell cell = AsCell(cells.at(key).layers.at(mapc::kLayerCityModels));
  TmqRoadModel model;
  ASSERT_EQ(tmq_gl_ReadRoadModel(&cell, 1, &model), 0);
  ExpectOnShape(model, key, links[key][0].pts);
  int models = 0;
  TmqGlCityCellVisitor v;
  v.context = &models;
  v.model = [](void* c, const TmqGlCityModelRecord& r, ByteSpan source) {
    if (r.modelId == 1 && source.size > 0) ++*static_cast<int*>(c);
    return true;
  };
  EXPECT_EQ(tmq_gl_ReadCityCell(&cell, &v), 1);
  EXPECT_EQ(models, 1);
}

// Three links of a road cell, the middle one a bridge:
//   link 1 (road 0)   link 2 (road 1, a bridge)   link 3 (road 0)
//   (0,0) ---- (60,0) ---- (120,0) ---- (200,0) ---- (260,0)
struct BridgeLinks {
  mapc::NetworkLinks links;
  std::vector<mapc::Road> roads = std::vector<mapc::Road>(2);
  explicit BridgeLinks(const mapc::CellKey& key) {
    mapc::CompiledLink bridge = Link({{60, 0}, {120, 0}, {200, 0}});
    bridge.road = 1;
    links[key] = {Link({{0, 0}, {60, 0}}), bridge, Link({{200, 0}, {260, 0}})};
    roads[1].bridge = true;
  }
};

// A link of a bridge is an elevated section: its whole model is the marked
// range; the links of other roads have none.
TEST(RoadModels, TheLinksOfABridgeAreMarkedWhole) {
  const mapc::CellKey key = CellOf(2, kX, kY);
  const BridgeLinks b(key);
  const mapc::NetworkLinks& links = b.links;
  const std::vector<mapc::Road>& roads = b.roads;
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  mapc::RoadModelStats stats;
  mapc::produce_road_model_layer(links, cells, stats, roads);
  EXPECT_EQ(stats.marked, 1u);
  const TmqDalCell cell = AsCell(cells.at(key).layers.at(mapc::kLayerCityModels));
  for (int32_t link = 1; link <= 3; ++link) {
    SCOPED_TRACE(link);
    TmqRoadModel model;
    ASSERT_EQ(tmq_gl_ReadRoadModel(&cell, link, &model), 0);
    EXPECT_EQ(model.HasRange(), link == 2);
    if (link == 2) {
      EXPECT_EQ(model.first, 0);
      EXPECT_EQ(model.last, 2);
    }
  }
}

// The same bridge: its link's deck is a ground square of the city's block
// (a ribbon of its three points, two lanes wide), and its road model names
// the square; the links on the ground name none.
TEST(RoadModels, TheDeckOfABridgeIsASquareItsRoadModelNames) {
  const mapc::CellKey key = CellOf(2, kX, kY);
  const BridgeLinks b(key);
  const mapc::NetworkLinks& links = b.links;
  const std::vector<mapc::Road>& roads = b.roads;
  const mapc::RoadSurfaces surfaces = mapc::build_road_surfaces(links, roads);
  ASSERT_EQ(surfaces.squares, 1u);
  EXPECT_EQ(surfaces.links, 1u);
  const uint32_t id = surfaces.square_of(key, 2);
  EXPECT_NE(id & mapc::kRoadSurfaceIdBit, 0u) << "apart from the source ids of the other squares";
  EXPECT_EQ(surfaces.square_of(key, 1), 0u);
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  mapc::CityStats city;
  mapc::build_city_models(mapc::MapModel{}, cells, city, &surfaces);
  EXPECT_EQ(city.road_surfaces, 1u);
  mapc::RoadModelStats stats;
  mapc::produce_road_model_layer(links, cells, stats, roads, &surfaces);
  EXPECT_EQ(stats.on_squares, 1u);
  TmqDalCell cell = AsCell(cells.at(key).layers.at(mapc::kLayerCityModels));
  for (int32_t link = 1; link <= 3; ++link) {
    TmqRoadModel model;
    ASSERT_EQ(tmq_gl_ReadRoadModel(&cell, link, &model), 0) << link;
    EXPECT_EQ(model.blockId, link == 2 ? id : 0u) << link;
  }
  struct Seen {
    int squares = 0;
    TmqSquareGroup group;
    TmqSquareRecord square;
    int32_t vertices = 0, indices = 0;
  } seen;
  TmqGlCityCellVisitor v;
  v.context = &seen;
  v.square = [](void* c, const TmqSquareGroup& g, const TmqSquareRecord& s, ByteSpan file) {
    auto& seen = *static_cast<Seen*>(c);
    ++seen.squares;
    seen.group = g, seen.square = s;
    seen.indices = file.i32(20), seen.vertices = file.i32(24);
    return true;
  };
  EXPECT_EQ(tmq_gl_ReadCityCell(&cell, &v), 1);
  ASSERT_EQ(seen.squares, 1);
  EXPECT_EQ(seen.group.passKind, 10) << "a ground model";
  EXPECT_EQ(static_cast<uint32_t>(seen.square.id), id);
  EXPECT_EQ(seen.square.subKindWord & 0xF, mapc::kCitySubKindRoadSurface);
  EXPECT_EQ(seen.vertices, 6) << "two a point";
  EXPECT_EQ(seen.indices, 12) << "two triangles a segment";
  // The square's rectangle holds the deck: the link and half its width about it.
  EXPECT_LE(seen.square.x0, kX + 60 * kMetre);
  EXPECT_GE(seen.square.x1, kX + 200 * kMetre);
  EXPECT_LT(seen.square.y0, kY - 2 * kMetre);
  EXPECT_GT(seen.square.y1, kY + 2 * kMetre);
  EXPECT_LT(seen.square.y1, kY + 6 * kMetre);
}

TEST(RoadModels, ARibbonThatWouldPassTheSixteenBitIndicesIsLeftOut) {
  std::vector<double> px(40000), py(40000, 0.0), xs, ys, zs;
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<double>(i);
  std::vector<uint16_t> tris;
  EXPECT_FALSE(mapc::append_ribbon(px, py, 7, 0.2, xs, ys, zs, tris)) << "80000 vertices";
  EXPECT_TRUE(xs.empty());
  px.resize(2), py.resize(2);
  EXPECT_TRUE(mapc::append_ribbon(px, py, 7, 0.2, xs, ys, zs, tris));
  ASSERT_EQ(xs.size(), 4u);
  EXPECT_DOUBLE_EQ(ys[0], 3.5) << "the left side of an eastward line lies north";
  EXPECT_DOUBLE_EQ(ys[1], -3.5);
  EXPECT_EQ(tris.size(), 6u);
}

TEST(RoadModels, FineCellsAndPointlessLinksGetNone) {
  mapc::NetworkLinks links;
  const mapc::CellKey fine = CellOf(1, kX, kY), plain = CellOf(2, kX, kY);
  links[fine] = {Link({{0, 0}, {100, 0}})};
  links[plain] = {Link({{5, 5}, {5, 5}})};  // one point once the repeat goes
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  mapc::RoadModelStats stats;
  mapc::produce_road_model_layer(links, cells, stats);
  EXPECT_EQ(stats.fine_cells, 1u);
  EXPECT_EQ(stats.links, 0u);
  EXPECT_EQ(cells.count(fine), 0u);
  EXPECT_EQ(cells.count(plain), 0u);
}

}  // namespace
