// Road arrows on the route slab: where arrows stand along a polyline, the shape
// and slope of one arrow quad, a full batch and refused input.
#include <gtest/gtest.h>

#include <vector>

#include "road_models_fixture.h"
#include "tile/ogl/model/model_format.h"
#include "tile/ogl/road_models/road_arrows.h"
#include "util/byte_io.h"

namespace {

using road_models::Fx;
using road_models::M;
using road_models::P;
using road_models::StateRig;

// Holds one arrow batch on a GL state with no GL context behind it, so the tests can read the
// computed geometry straight out of the batch buffer. Prepare sizes the arrow and lays out the
// buffer, Draw turns a polyline in 16.16 metres into quads, and the readers decode the bytes from
// vertexOffset on. Prepare has to come before Draw, which otherwise returns -3.
struct ArrowRig : StateRig {
  TmqArrowModel arrows;
  // An arrow texture of 64 x 128 (twice as long as wide), width 2 m, the given spacing.
  int Prepare(double spacing = 60, double width = 2) {
    // The format word must be set first, because the arrow's length follows from the texture's
    // proportions: 64 x 128 makes an arrow 2 m wide 4 m long.
    arrows.texture.formatWord = tmq_gl_TexFormatWord(kTmqTexelRgba8888, 64, 128);
    return tmq_gl_PrepareArrowBatch(S(), 100, 200, Fx(width), Fx(spacing), &arrows);
  }
  // Runs before the base class's members are destroyed, so the context still exists for this call,
  // also when an ASSERT leaves the test early.
  ~ArrowRig() { tmq_gl_FreeArrowModel(context.get(), &arrows); }
  int Draw(const std::vector<TmqScenePoint>& points) {
    return tmq_gl_DrawRoadArrow(&engine, static_cast<int32_t>(points.size()), points.data(), &arrows);
  }
  // Does no bounds check: i must be below vertexCount, so the tests check Count() before they
  // read.
  TmqScenePoint Vertex(int i) const {
    const uint8_t* v = arrows.buffer + arrows.vertexOffset + kVertexSize * i;
    return TmqScenePoint{rd_i32(v + kVertexX), rd_i32(v + kVertexY), rd_i32(v + kVertexZ)};
  }
  int32_t TexS(int i) const { return rd_i32(arrows.buffer + arrows.vertexOffset + kVertexSize * i + kVertexTexS); }
  int32_t TexT(int i) const { return rd_i32(arrows.buffer + arrows.vertexOffset + kVertexSize * i + kVertexTexT); }
  int Count() const { return arrows.vertexCount / 4; }
  // The back centre of arrow a (midpoint of its first two vertices).
  std::pair<double, double> Base(int a) const {
    const TmqScenePoint v0 = Vertex(4 * a), v1 = Vertex(4 * a + 1);
    return {(M(v0.x) + M(v1.x)) / 2, (M(v0.y) + M(v1.y)) / 2};
  }
};

TEST(RoadArrows, PrepareSizesTheArrowByItsTexture) {
  ArrowRig rig;
  ASSERT_EQ(rig.Prepare(60, 5.76), 0);
  EXPECT_EQ(rig.arrows.valid, 1);
  EXPECT_EQ(rig.arrows.length, 2 * rig.arrows.width);
  // An empty batch already uses 16 bytes, the header in front of the vertices. Vertices grow up
  // from there and indices grow down from the end, so freeEnd starts at the full buffer size.
  EXPECT_EQ(rig.arrows.used, 16);
  EXPECT_EQ(rig.arrows.vertexOffset, 16);
  EXPECT_EQ(rig.arrows.freeEnd, 262144);
  EXPECT_EQ(rig.arrows.originX, 100);
  EXPECT_EQ(rd_u32(rig.arrows.buffer + kEntryCacheId), 10000003u);
}

TEST(RoadArrows, ArrowsStandAtHalfASpacingAndThenEverySpacing) {
  // Arrows are due at 30, 90, 150 m and so on. One due exactly at a segment's end is left to the
  // next segment: 150 m alone gets two arrows, a further segment adds the third at (150, 0). On
  // the diagonal a segment counts 30 + 30 = 60, so 30 and 90 land at (15, 15) and (45, 45).
  const struct {
    const char* name;
    std::vector<TmqScenePoint> points;
    std::vector<std::pair<double, double>> bases;
  } cases[] = {
      {"one straight segment of 150 m", {P(0, 0), P(150, 0)}, {{30, 0}, {90, 0}}},
      {"and a further segment", {P(0, 0), P(150, 0), P(150, 50)}, {{30, 0}, {90, 0}, {150, 0}}},
      {"a diagonal counts |dx| + |dy|", {P(0, 0), P(30, 30), P(60, 60)}, {{15, 15}, {45, 45}}},
      {"short segments carry the walked length", {P(0, 0), P(20, 0), P(40, 0), P(60, 0), P(100, 0)},
       {{30, 0}, {90, 0}}},
      {"backwards along x", {P(0, 0), P(-100, 0)}, {{-30, 0}, {-90, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArrowRig rig;
    ASSERT_EQ(rig.Prepare(), 0);
    ASSERT_EQ(rig.Draw(c.points), 0);
    // Must stop the test on a mismatch, since a surplus arrow would index past the end of c.bases
    // below.
    ASSERT_EQ(rig.Count(), static_cast<int>(c.bases.size()));
    for (int a = 0; a < rig.Count(); ++a) {
      EXPECT_NEAR(rig.Base(a).first, c.bases[a].first, 0.01) << a;
      EXPECT_NEAR(rig.Base(a).second, c.bases[a].second, 0.01) << a;
    }
    EXPECT_EQ(rig.arrows.indexCount, 6 * rig.Count());
    EXPECT_EQ(rd_u16(rig.arrows.buffer + kEntryIndexCount), 6 * rig.Count());
    // An arrow takes four 32-byte vertices and six 2-byte indices, 128 + 12 = 140 bytes on top of
    // the header.
    EXPECT_EQ(rig.arrows.used, 16 + 140 * rig.Count());
  }
}

TEST(RoadArrows, AnArrowQuadPointsAlongTheRoute) {
  ArrowRig rig;
  ASSERT_EQ(rig.Prepare(60, 2), 0);  // half width 1 m, length 4 m
  ASSERT_EQ(rig.Draw({P(0, 0), P(0, 100)}), 0);  // north
  ASSERT_GE(rig.Count(), 1);
  const double expect[4][2] = {{-1, 30}, {1, 30}, {1, 34}, {-1, 34}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(M(rig.Vertex(i).x), expect[i][0], 0.01) << i;
    EXPECT_NEAR(M(rig.Vertex(i).y), expect[i][1], 0.01) << i;
  }
  // Texture coordinates are 16.16 as well, so 65536 is 1.0. S runs across the arrow from left to
  // right, T from its back to its tip.
  const int32_t tex[4][2] = {{0, 0}, {65536, 0}, {65536, 65536}, {0, 65536}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rig.TexS(i), tex[i][0]);
    EXPECT_EQ(rig.TexT(i), tex[i][1]);
  }
  // Triangles (0, 1, 2) and (0, 2, 3) just below the end of the buffer, the next arrow's below them.
  const uint8_t* idx = rig.arrows.buffer + rig.arrows.capacity - 12;
  const uint16_t want[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rd_u16(idx + 2 * i), want[i]);
  ASSERT_EQ(rig.Count(), 2);
  // The second arrow's corners are vertices 4 to 7, hence the same pattern plus 4.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rd_u16(idx - 12 + 2 * i), want[i] + 4);
}

TEST(RoadArrows, ArrowsFollowTheSlopeAlongXOnly) {
  const struct {
    const char* name;
    std::vector<TmqScenePoint> points;
    double baseZ, tipRise;
  } cases[] = {
      {"flat", {P(0, 0, 2), P(100, 0, 2)}, 2, 0},
      {"climbing along x", {P(0, 0, 0), P(100, 0, 10)}, 3, 0.35},
      {"climbing along y stays flat", {P(0, 0, 0), P(0, 100, 10)}, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArrowRig rig;
    ASSERT_EQ(rig.Prepare(60, 2), 0);
    ASSERT_EQ(rig.Draw(c.points), 0);
    ASSERT_GE(rig.Count(), 1);
    EXPECT_NEAR(M(rig.Vertex(0).z), c.baseZ, 0.01);
    EXPECT_NEAR(M(rig.Vertex(1).z), c.baseZ, 0.01);
    // Tip rise over the arrow's 4 m: the slope 0.1 is 5 whole degrees, tan(5) x 4 = 0.35.
    EXPECT_NEAR(M(rig.Vertex(2).z) - M(rig.Vertex(0).z), c.tipRise, 0.02);
    EXPECT_EQ(rig.Vertex(2).z, rig.Vertex(3).z);
  }
}

TEST(RoadArrows, TheBatchHoldsEighteenHundredAndSeventyTwoArrows) {
  ArrowRig rig;
  ASSERT_EQ(rig.Prepare(1, 0.5), 0);
  // Arrows every metre from 0.5 m: 1,873 fit on 1,873 m, the last fails.
  EXPECT_EQ(rig.Draw({P(0, 0), P(1873, 0)}), -7);
  // The arrows placed before the failure stay in the batch.
  EXPECT_EQ(rig.Count(), 1872);
  EXPECT_EQ(rig.ErrorSource(), "tmq_gl_RoadArrow");
  EXPECT_EQ(rig.ErrorFunction(), "tmq_gl_CreateTriangleArrow");
  // Here the vertices end at 16 + 32 x 7488 = 239632 and the indices start at 262144 - 12 x 1872 =
  // 239680. The 48 bytes between them cannot take another arrow's 140.
  EXPECT_LE(rig.arrows.vertexOffset + 32 * rig.arrows.vertexCount, rig.arrows.freeEnd);
}

TEST(RoadArrows, RefusedInput) {
  ArrowRig rig;
  const std::vector<TmqScenePoint> line = {P(0, 0), P(100, 0)};
  EXPECT_EQ(rig.Draw(line), -3);  // not prepared
  ASSERT_EQ(rig.Prepare(), 0);
  // A single point has no segment to walk, which counts as success without an arrow.
  EXPECT_EQ(rig.Draw({P(5, 5)}), 0);
  EXPECT_EQ(rig.Count(), 0);
  EXPECT_EQ(tmq_gl_DrawRoadArrow(&rig.engine, 2, nullptr, &rig.arrows), -2);
  EXPECT_EQ(tmq_gl_DrawRoadArrow(&rig.engine, 2, line.data(), nullptr), -2);
  EXPECT_FALSE(rig.S()->error.set);  // these are only returned
  // A texture without a width gives no arrow length.
  ArrowRig flat;
  // Set directly, because the rig's Prepare would put the 64 x 128 word back. Preparing still
  // succeeds; the refusal comes at the draw.
  flat.arrows.texture.formatWord = 0;
  ASSERT_EQ(tmq_gl_PrepareArrowBatch(flat.S(), 0, 0, Fx(2), Fx(60), &flat.arrows), 0);
  EXPECT_EQ(flat.Draw(line), -3);
  // A record never valid is not drawn.
  TmqArrowModel none;
  EXPECT_EQ(tmq_gl_DrawArrowBatch(&rig.engine, &none), 0);
}

TEST(RoadArrows, WithoutAClassStyleArrowsAreGrey) {
  StateRig rig;
  // Starts as zeros, so the grey checked below can only come from the call.
  float colour[4] = {};
  tmq_gl_GetClassColour(&rig.engine, 20004, colour);
  EXPECT_FLOAT_EQ(colour[0], 0.5f);
  EXPECT_FLOAT_EQ(colour[1], 0.5f);
  EXPECT_FLOAT_EQ(colour[2], 0.5f);
  EXPECT_FLOAT_EQ(colour[3], 1.0f);
}

}  // namespace
