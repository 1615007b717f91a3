// Lane markings of the plus blocks: the road records mapc writes for roads
// with tagged lanes, the end cut the line builder reads from them, the lane
// data it leaves, and the marking lines laid across the road at the entries'
// positions along the edges of the road's mesh; the edge walk of a wide line.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dal/data_path.h"
#include "mapc/map_grid.h"
#include "mapc/plus_block_writer.h"
#include "ogl_scene/area_rig.h"
#include "tile/ogl/geometry/wide_segments.h"
#include "tile/ogl/scene/layer_build.h"
#include "tile/ogl/scene/line_params.h"
#include "tile/ogl/scene/plus_block_builders.h"
#include "tile/ogl/scene/plus_roads.h"
#include "tile/ogl/texture/style_textures.h"
#include "tile/view/view.h"

namespace {

constexpr double kUnitsPerMetre = 3600000.0 / 111319.49;  // at the equator, where mercator metres are metres
constexpr uint32_t kSurfaceKey = 0x50000, kEdgeKey = 0x60002, kLaneKey = 0x60006, kCentreKey = 0x6000A;

// A marking the builder handed to the line builder: its style key and points.
struct Marking {
  uint32_t key;
  std::vector<TmqGlFloatPoint> points;
};
std::vector<Marking> g_markings;
const TmqStyleTables* g_tables = nullptr;

// The line builder of the walk, noting the markings on their way through it.
int LineFeature(TmqTileFeatureQuery* query, TmqTileRenderer* r, TmqDalCell* cursor) {
  if (cursor->group.type == kGlLineRecordLaneMarking) {
    const auto* m = reinterpret_cast<const TmqGlLaneMarkingRecord*>(cursor->group.record);
    const int32_t row = *static_cast<TmqGlBuildContext*>(query->userData)->styleIndex;
    g_markings.push_back({g_tables->rules[row].classValue, {m->points, m->points + m->count}});
  }
  return tmq_gl_LineFeatureOfQuery(query, r, cursor);
}
const TmqGlSceneOps kOps = {nullptr, nullptr, nullptr, nullptr, nullptr, &LineFeature};

// The plus-block build of one record through the dispatcher and the real line
// builder, at the equator; the build has no GL, so the meshes stay empty and
// what is seen is the lane data and the markings.
struct LaneRig : area_rig::Rig {
  TmqTileView view{};
  TmqGlFeatureBuilders builders;
  std::vector<TmqGlStyleSource> sources = std::vector<TmqGlStyleSource>(8);
  TmqGlLayerVisit walk;
  std::vector<uint8_t> data;

  LaneRig() : Rig(1u << 22, kGlGroupPlus) {
    renderer->glScene.ops = &kOps;
    view.flags = kViewMetricWidths;
    view.metresPerPixelX = view.metresPerPixelY = 0.5;
    renderer->windows[0].view = &view;
    const uint32_t keys[] = {kSurfaceKey, kEdgeKey, kLaneKey, kCentreKey};
    for (int i = 0; i < 4; ++i) {
      tables->rules[i] = {keys[i], 0, static_cast<int16_t>(i + 1), -1, 0, 0};
      tables->lineStyles[i + 1] = {static_cast<int16_t>(i + 1), 2, 0, 0};
    }
    tables->ruleCount = 4;
    g_tables = tables.get();
    g_markings.clear();
    builders.line = &tmq_gl_BuildLineFeature;
    builders.ruleSources = sources.data();
    builders.ruleSourceCount = static_cast<int32_t>(sources.size());
    walk.build = &context;
    walk.renderer = renderer.get();
    walk.view = &view;
    walk.builders = &builders;
    context.visit = &walk;
  }

  // Builds the first record of the block that mapc writes for the piece.
  int BuildPiece(const mapc::PlusRoadPiece& piece) {
    data = mapc::plus_block(mapc::cell_column(1, piece.points[0].x), mapc::cell_row(1, piece.points[0].y),
                            mapc::PlusCell{{piece}, {}, {}});
    cell = TmqDalCell{};
    cell.data = data.data();
    cell.size = static_cast<int32_t>(data.size());
    cell.group.type = kGlLineRecordPlusRoad;
    cell.group.word = 1;
    cell.group.record = data.data() + 80;
    return tmq_gl_BuildPlusFeature(&visit, renderer.get(), &cell);
  }
};

mapc::MapPoint At(double eastMetres, double northMetres) {
  return {static_cast<int32_t>(std::lround(eastMetres * kUnitsPerMetre)),
          static_cast<int32_t>(std::lround(northMetres * kUnitsPerMetre))};
}

// The signed distance of a point to the left of the line a -> b, metres.
double LeftOf(const TmqGlFloatPoint& p, const TmqGlFloatPoint& a, const TmqGlFloatPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return ((p.y - a.y) * dx - (p.x - a.x) * dy) / std::hypot(dx, dy);
}

TEST(LaneMarkings, MapcPiecesCarryWidthsAnglesLanesAndMarkings) {
  // A two-way road of one lane each way and a one-way road of four lanes,
  // both heading east:
  //
  //   ====================>   (left normal: north, angle 90 degrees)
  const std::vector<mapc::MapPoint> east = {At(0, 0), At(100, 0)};
  const mapc::PlusRoadPiece two = mapc::plus_road_piece(east, 1, 1, false, 14);
  EXPECT_NEAR(two.widths[0], 6.5 * kUnitsPerMetre, 2);
  EXPECT_EQ(two.angles[0], 90 * 60);
  EXPECT_EQ(two.angles[1], 90 * 60);
  ASSERT_EQ(two.lanes.size(), 2u);
  EXPECT_EQ(two.lanes[0].word2, 1u);  // keeping right, the left lane runs against the points
  EXPECT_EQ(two.lanes[1].word2, 0u);
  const uint32_t styles[] = {mapc::kMarkingEdge, mapc::kMarkingCentre, mapc::kMarkingEdge};
  ASSERT_EQ(two.markings.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(two.markings[i].word0 & 0xFFF, styles[i]) << i;
  EXPECT_EQ(tmq_gl_LaneMarkingKey(two.markings[1].word0, two.markings[1].word1), kCentreKey);
  EXPECT_EQ(tmq_gl_LaneMarkingKey(mapc::kMarkingLane, 0), kLaneKey);
  // Keeping left, the lane along the points is the left one.
  EXPECT_EQ(mapc::plus_road_piece(east, 1, 1, true, 14).lanes[0].word2, 0u);
  const mapc::PlusRoadPiece four = mapc::plus_road_piece(east, 4, 0, false, 14);
  ASSERT_EQ(four.markings.size(), 5u);
  EXPECT_EQ(four.markings[2].word0 & 0xFFF, mapc::kMarkingLane);

  // The block: the data engine's part getters find both parts of the record.
  const std::vector<uint8_t> block = mapc::plus_block(0, 0, mapc::PlusCell{{two}, {}, {}});
  TmqDalCell c{};
  c.data = block.data();
  c.size = static_cast<int32_t>(block.size());
  c.group.record = block.data() + 80;
  ASSERT_EQ(tmq_dal_get_plus_block_part1(&c), block.data() + 112);
  const uint8_t* p2 = tmq_dal_get_plus_block_part2(&c);
  ASSERT_EQ(p2, block.data() + 112 + 2 * 12);
  EXPECT_EQ(tmq_gl_PlusLaneEntries(ByteSpan(p2, 80)), 2);
  EXPECT_EQ(tmq_gl_PlusMarkingEntries(ByteSpan(p2, 80)), 3);
}

TEST(LaneMarkings, EndCutGivesTheWidthAcrossWithRoomForTheEdgeMarkings) {
  float direction = 0, extent = 0;
  tmq_gl_PlusRoadEnd(0, 0, static_cast<int32_t>(std::lround(6.5 * kUnitsPerMetre)), 90 * 60, &direction, &extent);
  EXPECT_NEAR(direction, 3.14159265f / 2, 1e-4);
  EXPECT_NEAR(extent, 6.5f + 0.6f, 0.01f);
  // Angles of 180 degrees and more turn back into -180..180.
  tmq_gl_PlusRoadEnd(0, 0, 1000, 270 * 60, &direction, &extent);
  EXPECT_NEAR(direction, -3.14159265f / 2, 1e-4);
}

TEST(LaneMarkings, FractionsAcrossStartAndEndAtTheEdgesOfTheMarkings) {
  // A straight road 7.1 m across its cut (6.5 m and the two half markings).
  const float e[2] = {7.1f, 7.1f};
  const float w[3] = {7.1f, 7.1f, 7.1f};
  // Position 0: the marking's centre lies 0.3 m in from the edge point.
  EXPECT_NEAR(tmq_gl_LaneMarkingFraction(0, 3, 0, 0, 650, 650, e, w, 0), 0.3f / 7.1f, 1e-6);
  EXPECT_NEAR(tmq_gl_LaneMarkingFraction(1, 3, 0, 0, 650, 650, e, w, 0.5f), 0.3f / 7.1f, 1e-6);
  // Half way across, and all the way: 0.3 m short of the far edge point.
  EXPECT_NEAR(tmq_gl_LaneMarkingFraction(2, 3, 325, 325, 650, 650, e, w, 1), 0.5f, 1e-6);
  EXPECT_NEAR(tmq_gl_LaneMarkingFraction(1, 3, 650, 650, 650, 650, e, w, 0.5f), 1 - 0.3f / 7.1f, 1e-6);
}

TEST(LaneMarkings, TwoAndFourLaneRoadsGetTheirLinesAtTheLaneBorders) {
  // Heading east 100 m at the equator (mercator metres are metres there).
  const std::vector<mapc::MapPoint> east = {At(0, 0), At(50, 0), At(100, 0)};
  struct Case {
    int forward, backward;
    std::vector<std::pair<uint32_t, double>> lines;  // key and metres left of the centre line
  } cases[] = {
      {1, 1, {{kEdgeKey, 3.0}, {kCentreKey, 0.0}, {kEdgeKey, -3.0}}},
      {4, 0, {{kEdgeKey, 6.25}, {kLaneKey, 3.25}, {kLaneKey, 0.0}, {kLaneKey, -3.25}, {kEdgeKey, -6.25}}},
  };
  for (const Case& c : cases) {
    LaneRig rig;
    ASSERT_EQ(rig.BuildPiece(mapc::plus_road_piece(east, c.forward, c.backward, false, 14)), 0);
    // The lane store: the end extents copied over its start, the centre
    // points from word 2003 on.
    float extent = 0;
    std::memcpy(&extent, rig.store.data(), sizeof extent);
    EXPECT_NEAR(extent, (c.forward + c.backward) * 3.25 + 0.6, 0.05);
    TmqGlFloatPoint last;
    std::memcpy(static_cast<void*>(&last), rig.store.data() + kGlLaneStorePointsWord + 2 * 3, sizeof last);
    EXPECT_NEAR(last.x, 100.0, 0.05);
    ASSERT_EQ(g_markings.size(), c.lines.size()) << c.forward;
    const TmqGlFloatPoint a{0, 0, 0}, b{1, 0, 0};
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const Marking& m = g_markings[i];
      EXPECT_EQ(m.key, c.lines[i].first) << i;
      ASSERT_EQ(m.points.size(), 3u);
      for (const TmqGlFloatPoint& p : m.points) EXPECT_NEAR(LeftOf(p, a, b), c.lines[i].second, 0.03) << i;
      EXPECT_NEAR(m.points.back().x - m.points.front().x, 100.0, 0.05);
    }
  }
}

TEST(LaneMarkings, MarkingsFollowABendAndLeaveOutAStripThatTurnsBack) {
  // East 60 m, then north-east 60 m: the lines keep their side of the road.
  //
  //                 /
  //                /
  //   ------------'
  const std::vector<mapc::MapPoint> bent = {At(0, 0), At(60, 0), At(102.4, 42.4)};
  LaneRig rig;
  ASSERT_EQ(rig.BuildPiece(mapc::plus_road_piece(bent, 1, 1, false, 14)), 0);
  ASSERT_EQ(g_markings.size(), 3u);
  const TmqGlFloatPoint c0{0, 0, 0}, c1{60, 0, 0}, c2{102.4f, 42.4f, 0};
  const double want[3] = {3.0, 0.0, -3.0};
  for (int i = 0; i < 3; ++i) {
    const auto& p = g_markings[i].points;
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(LeftOf(p[0], c0, c1), want[i], 0.05);
    EXPECT_NEAR(LeftOf(p[2], c1, c2), want[i], 0.05);
    // At the bend the line keeps its distance from both segments' edges (the
    // centre line stays on the centre).
    EXPECT_NEAR(LeftOf(p[1], c0, c1), want[i], 0.05);
    EXPECT_NEAR(LeftOf(p[1], c1, c2), want[i], 0.05);
  }

  // A road that turns straight back: the edge walk breaks, nothing is marked.
  TmqGlFloatPoint back[3] = {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}};
  const float widths[3] = {4, 4, 4};
  TmqGlWidePolyline line;
  line.points = back;
  line.count = 3;
  line.widths = widths;
  TmqGlEdgeWalk walk;
  TmqGlFloatPoint edge[2];
  EXPECT_EQ(tmq_gl_WideLineEdges(&line, 1, &walk, edge), 1);
  // A straight strip: the edge lies half the width to the left.
  TmqGlFloatPoint straight[3] = {{0, 0, 5}, {10, 0, 5}, {20, 0, 5}};
  line.points = straight;
  TmqGlEdgeWalk on;
  ASSERT_EQ(tmq_gl_WideLineEdges(&line, 1, &on, edge), 0);
  EXPECT_NEAR(edge[0].y, 2, 1e-5);
  EXPECT_NEAR(edge[1].x, 10, 1e-5);
  EXPECT_EQ(edge[1].z, 5);
  ASSERT_EQ(tmq_gl_WideLineEdges(&line, 2, &on, edge), 0);
  EXPECT_NEAR(edge[1].y, 2, 1e-5);
}

TEST(LaneMarkings, EntriesOfFormZeroOrWithoutAnExactRuleAreLeftOut) {
  const std::vector<mapc::MapPoint> east = {At(0, 0), At(100, 0)};
  mapc::PlusRoadPiece piece = mapc::plus_road_piece(east, 1, 1, false, 14);
  piece.markings[0].word0 &= ~0xFFFu;  // form 0
  piece.markings[1].word0 |= 0x100u;   // a style without a rule of its own
  LaneRig rig;
  ASSERT_EQ(rig.BuildPiece(piece), 0);
  ASSERT_EQ(g_markings.size(), 1u);
  EXPECT_EQ(g_markings[0].key, kEdgeKey);
  // Lanes without markings: the road alone.
  piece.markings.clear();
  LaneRig bare;
  ASSERT_EQ(bare.BuildPiece(piece), 0);
  EXPECT_TRUE(g_markings.empty());
}

}  // namespace
