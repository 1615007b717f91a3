// The point objects and raised areas mapc writes into the plus blocks: the
// road marks on car roads with their road's heading, the islands and squares
// clipped to their cells, the block's groups as the data reader walks them,
// and the squares and raised areas the GL dispatcher builds from them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dal/data_path.h"
#include "mapc/map_grid.h"
#include "mapc/osm_tags.h"
#include "mapc/plus_block_writer.h"
#include "ogl_scene/area_rig.h"
#include "tile/ogl/scene/layer_batches.h"
#include "tile/ogl/scene/plus_block_builders.h"
#include "tile/view/mercator.h"
#include "util/geo_types.h"

namespace {

constexpr double kUnitsPerMetre = 3600000.0 / 111319.49;  // at the equator, where mercator metres are metres
constexpr uint32_t kCrossingKey = 6u | 0x40000u | (1u << 7), kIslandKey = 3u | 0x40000u | (6u << 7);

mapc::MapPoint At(double eastMetres, double northMetres) {
  return {static_cast<int32_t>(std::lround(eastMetres * kUnitsPerMetre)),
          static_cast<int32_t>(std::lround(northMetres * kUnitsPerMetre))};
}

mapc::Road CarRoad(std::vector<mapc::MapPoint> points, bool bridge = false) {
  mapc::Road r;
  r.points = std::move(points);
  r.display_class = 14;
  r.bridge = bridge;
  return r;
}

TEST(PlusPointObjects, RoadMarksOnCarRoadsTakeTheRoadsHeading) {
  //              S  signals at the road's end
  //              |
  //   . . . . . .X. . . .   a footway crossing the road at X: a crossing
  //              |
  //              o  road 14, heading north
  //   G==========>  a bridge heading east with a give-way at its middle: left out
  //   T---------->  a road heading east with a stop line at its start
  //   F  a crossing of the footway alone, on no car road: left out
  mapc::MapModel model;
  model.roads.push_back(CarRoad({At(0, 0), At(0, 100), At(0, 200)}));
  model.roads.push_back(CarRoad({At(-50, -20), At(0, -20), At(50, -20)}, true));
  model.roads.push_back(CarRoad({At(-50, -40), At(50, -40)}));
  model.road_marks = {{At(0, 100), mapc::kRoadMarkCrossing, 1}, {At(0, 200), mapc::kRoadMarkSignals, 2},
                      {At(0, -20), mapc::kRoadMarkGiveWay, 3},  {At(-50, -40), mapc::kRoadMarkStop, 4},
                      {At(-30, 100), mapc::kRoadMarkCrossing, 5}};
  const std::vector<mapc::PlusPointObject> objects = mapc::plus_point_objects(model);
  ASSERT_EQ(objects.size(), 3u);
  const struct {
    mapc::MapPoint pos;
    int16_t heading;
    uint16_t subClass;
  } want[] = {{At(0, 100), 90, 1}, {At(0, 200), 90, 2}, {At(-50, -40), 0, 4}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(objects[i].pos, want[i].pos) << i;
    EXPECT_EQ(objects[i].heading, want[i].heading) << i;
    EXPECT_EQ(objects[i].sub_class, want[i].subClass) << i;
  }
}

TEST(PlusPointObjects, TheTagsOfRoadMarksAndRaisedAreas) {
  const struct {
    std::vector<std::pair<const char*, const char*>> tags;
    int mark, raised;
  } cases[] = {
      {{{"highway", "crossing"}, {"crossing", "traffic_signals"}}, mapc::kRoadMarkCrossing, 0},
      {{{"highway", "traffic_signals"}}, mapc::kRoadMarkSignals, 0},
      {{{"highway", "give_way"}}, mapc::kRoadMarkGiveWay, 0},
      {{{"highway", "stop"}}, mapc::kRoadMarkStop, 0},
      {{{"highway", "bus_stop"}}, 0, 0},
      {{{"area:highway", "traffic_island"}}, 0, mapc::kRaisedIsland},
      {{{"traffic_calming", "island"}}, 0, mapc::kRaisedIsland},
      {{{"highway", "pedestrian"}, {"area", "yes"}}, 0, mapc::kRaisedPedestrian},
      {{{"area:highway", "pedestrian"}}, 0, mapc::kRaisedPedestrian},
      {{{"highway", "pedestrian"}}, 0, 0},  // a pedestrian street, not a square
  };
  for (const auto& c : cases) {
    const mapc::TagLookup tags = [&](const char* key) -> const char* {
      for (const auto& [k, v] : c.tags)
        if (std::string(k) == key) return v;
      return nullptr;
    };
    EXPECT_EQ(mapc::classify_road_mark(tags), c.mark) << c.tags[0].first << "=" << c.tags[0].second;
    EXPECT_EQ(mapc::classify_raised_area(tags), c.raised) << c.tags[0].first << "=" << c.tags[0].second;
  }
}

// The block of a cell holding a road surface, a kerbed island, a pedestrian
// square and two point objects, walked as the data reader walks it.
struct WrittenCell {
  mapc::PlusCell features;
  std::vector<uint8_t> block;
  TmqDalCell cell{};

  WrittenCell() {
    features.roads.push_back(mapc::plus_road_piece({At(0, 0), At(100, 0)}, 1, 1, false, 14));
    features.areas.push_back({{At(10, 10), At(20, 10), At(20, 14), At(10, 14)}, mapc::kPlusClassIsland,
                              mapc::kPlusIslandKerbed});
    features.areas.push_back({{At(40, 10), At(60, 10), At(60, 30), At(40, 30)}, mapc::kPlusClassPaved, 0});
    features.points.push_back({At(30, 0), 0, 1});
    features.points.push_back({At(70, 0), 90, 2});
    const mapc::MapPoint c = At(50, 0);
    const int64_t col = mapc::cell_column(1, c.x), row = mapc::cell_row(1, c.y);
    block = mapc::plus_block(col, row, features);
    const mapc::CellRect r = mapc::cell_rect(1, col, row);
    const mapc::LevelSteps steps = mapc::level_steps(1);
    cell.data = block.data();
    cell.size = static_cast<int32_t>(block.size());
    cell.x0 = r.x0, cell.y0 = r.y0, cell.x1 = r.x1, cell.y1 = r.y1;
    cell.x_step = steps.x_step, cell.y_step = steps.y_step, cell.shift = steps.shift;
  }
};

TEST(PlusPointObjects, EachKindLiesInAGroupOfItsOwnAsTheReaderWalksIt) {
  WrittenCell w;
  int groups = 0;
  tmq_dal_get_group_count(w.block.data(), &groups);
  ASSERT_EQ(groups, 4);
  const struct {
    int32_t cls;
    int16_t kind;
    int32_t count;
  } want[] = {{1, kGlPlusRoad, 1}, {3, kGlPlusArea, 1}, {9, kGlPlusArea, 1}, {6, kGlPlusPoint, 2}};
  for (int g = 0; g < groups; ++g) {
    SCOPED_TRACE(g);
    ASSERT_EQ(tmq_dal_select_group(g, &w.cell), 0);
    EXPECT_EQ(w.cell.group.word, want[g].cls);
    EXPECT_EQ(w.cell.group.type, want[g].kind);
    int32_t records = 0;
    for (const uint8_t* rec = tmq_dal_next_record(&w.cell); rec != nullptr; rec = tmq_dal_next_record(&w.cell)) {
      const uint8_t* part1 = tmq_dal_get_plus_block_part1(&w.cell);
      const uint8_t* part2 = tmq_dal_get_plus_block_part2(&w.cell);
      ASSERT_NE(part1, nullptr);
      if (want[g].kind == kGlPlusArea) {
        const mapc::PlusAreaPiece& a = w.features.areas[static_cast<size_t>(g - 1)];
        EXPECT_EQ(part2, nullptr);
        EXPECT_EQ(rd_i16(rec), static_cast<int16_t>(a.ring.size()));
        EXPECT_EQ(rd_u32(rec + 12), a.code);
        EXPECT_EQ(rd_i32(part1 + 12), a.ring[1].x);
        // The reference point is the outline's first point in the cell's coordinates.
        int32_t x = 0, y = 0;
        tmq_dal_decode_point(&w.cell, rd_u16(rec + 4), rd_u16(rec + 6), &x, &y);
        EXPECT_NEAR(x, a.ring[0].x, 40);
        EXPECT_NEAR(y, a.ring[0].y, 40);
      } else if (want[g].kind == kGlPlusPoint) {
        const mapc::PlusPointObject& o = w.features.points[static_cast<size_t>(records)];
        ASSERT_NE(part2, nullptr);
        EXPECT_EQ(rd_i16(rec), 1);
        EXPECT_EQ(rd_i32(part1), o.pos.x);
        EXPECT_EQ(rd_i32(part1 + 4), o.pos.y);
        EXPECT_EQ(rd_i16(part2 + 16), o.heading);
        EXPECT_EQ(rd_u16(part2 + 18), o.sub_class);
      } else {
        ASSERT_NE(part2, nullptr);
        EXPECT_EQ(rd_i32(part2), w.features.roads[0].widths[0]);
      }
      ++records;
    }
    EXPECT_EQ(records, want[g].count);
  }
}

TEST(PlusPointObjects, TheDispatcherLaysSquaresOnThePointsAndRaisesTheIsland) {
  WrittenCell w;
  area_rig::Rig rig(1u << 20, kGlGroupPlus);
  rig.tables->classes[0].classValue = 1;
  rig.tables->classes[1].classValue = kCrossingKey;  // no entry for the signals: left out
  rig.tables->classCount = 2;
  rig.tables->classStyles[3] = {kIslandKey, 0, 0};  // and none for the square
  rig.tables->classStyleCount = 4;
  int32_t answers[4][2] = {};
  for (int g = 1; g < 4; ++g) {
    ASSERT_EQ(tmq_dal_select_group(g, &w.cell), 0);
    int i = 0;
    for (const uint8_t* rec = tmq_dal_next_record(&w.cell); rec != nullptr; rec = tmq_dal_next_record(&w.cell))
      answers[g][i++] = tmq_gl_BuildPlusFeature(&rig.visit, rig.renderer.get(), &w.cell);
  }
  EXPECT_EQ(answers[1][0], 0);                      // the island
  EXPECT_EQ(answers[2][0], TMQ_GL_PLUS_NO_STYLE);   // the square without a style
  EXPECT_EQ(answers[3][0], 0);                      // the crossing
  EXPECT_EQ(answers[3][1], TMQ_GL_PLUS_NO_STYLE);   // the signals without a class entry
  ASSERT_EQ(rig.layer.BatchCount(), 2);
  const TmqGlLayerBatch& island = rig.layer.batches[0];
  const TmqGlLayerBatch& quads = rig.layer.batches[1];
  EXPECT_EQ(island.featureClass, 3u);
  EXPECT_GT(island.fillCount, 6);  // its top and its kerb's walls
  EXPECT_EQ(quads.kind & kGlBatchPointQuad, kGlBatchPointQuad);
  ASSERT_EQ(quads.fillCount, 6);
  // The crossing's square: 3 m wide, centred on its point, turned with the road (east).
  double cx = 0, cy = 0;
  for (int k = 0; k < 6; ++k) {
    const TmqGlVertex& v = rig.layer.vertices[quads.fillList[k]];
    cx += v.x / 6.0, cy += v.y / 6.0;
  }
  double px = 0, py = 0;
  tmq_tile_DegToWebMercator(At(30, 0).x / kTmqUnitsPerDegree, At(30, 0).y / kTmqUnitsPerDegree, &px, &py);
  EXPECT_NEAR(cx, px, 0.6);  // the first and third corners count twice
  EXPECT_NEAR(cy, py, 0.6);
  const TmqGlVertex& a = rig.layer.vertices[quads.fillList[0]];
  const TmqGlVertex& c = rig.layer.vertices[quads.fillList[2]];
  EXPECT_NEAR(std::hypot(c.x - a.x, c.y - a.y), 3 * std::sqrt(2.0), 0.01);
  EXPECT_NEAR(c.x - a.x, 3.0, 0.01);
}

}  // namespace
