// The colour batch of the city's untextured models on a real GL context: one
// draw call per colour, the colours in the order they first came, each
// flush drawing only what was taken since the last; a batch that would pass
// 16-bit indices is drawn first and starts again at index 0; triangles with
// an index beyond their model's vertices are left out.
#include "tile/ogl/model/colour_batch.h"

#include <algorithm>
#include <vector>

#include "gl_rig.h"

namespace {

using gl_rig::SquarePixel;

constexpr uint8_t kRed[4] = {255, 0, 0, 255}, kGreen[4] = {0, 255, 0, 255}, kBlue[4] = {0, 0, 255, 255};

// The square camera from above with no texture, on either GL path.
void LookFromAbove(gl_rig::Rig& rig) {
  gl_rig::SetSquareCamera(rig, gl_rig::SquareCamera::kAbove);
  gl_rig::LoadUntexturedCamera(rig);
  rig.ClearTo(0, 0, 0, 1);
}

// A square of scene metres [x0, x1] x [y0, y1] taken into the batch in `colour`.
void AddSquare(gl_rig::Rig& rig, TmqGlColourBatch& b, float x0, float y0, float x1, float y1, const uint8_t* colour) {
  uint16_t base = 0;
  float* p = tmq_gl_BatchVertices(rig.C(), &b, 4, &base);
  ASSERT_NE(p, nullptr);
  const float corners[12] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
  std::copy(corners, corners + 12, p);
  const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
  tmq_gl_BatchTriangles(&b, colour, triangles, 6, base, 4);
}

TEST(GlColourBatch, EachFlushDrawsAColourAtATimeWhatCameSinceTheLast) {
  for (const int api : {gl_rig::kEs2, gl_rig::kEs1}) {
    SCOPED_TRACE(testing::Message() << "api " << api);
    gl_rig::Rig rig;
    gl_rig::Options o;
    o.api = api;
    o.width = o.height = gl_rig::kSquareSurface;
    GL_RIG_START(rig, o);
    LookFromAbove(rig);
    TmqGlColourBatch b;
    // Red left, green right, and a red square over the green one: the red
    // run comes first, so the green square covers the red one on it.
    AddSquare(rig, b, 0, 0, 16, 32, kRed);
    AddSquare(rig, b, 16, 0, 32, 32, kGreen);
    AddSquare(rig, b, 20, 20, 28, 28, kRed);
    tmq_gl_FlushColourBatch(rig.C(), &b);
    EXPECT_EQ(b.drawCalls, 2);
    gl_rig::ExpectRgb(SquarePixel(rig, 8, 16), {255, 0, 0});
    gl_rig::ExpectRgb(SquarePixel(rig, 24, 8), {0, 255, 0});
    gl_rig::ExpectRgb(SquarePixel(rig, 24, 24), {0, 255, 0});
    EXPECT_TRUE(b.positions.empty());
    // The next flush draws only the blue square taken since: the red and
    // green runs are empty and not drawn again.
    rig.ClearTo(0, 0, 0, 1);
    AddSquare(rig, b, 0, 0, 8, 8, kBlue);
    tmq_gl_FlushColourBatch(rig.C(), &b);
    EXPECT_EQ(b.drawCalls, 3);
    gl_rig::ExpectRgb(SquarePixel(rig, 4, 4), {0, 0, 255});
    gl_rig::ExpectRgb(SquarePixel(rig, 8, 16), {0, 0, 0}, 0);
    gl_rig::ExpectRgb(SquarePixel(rig, 24, 8), {0, 0, 0}, 0);
    tmq_gl_FlushColourBatch(rig.C(), &b);
    EXPECT_EQ(b.drawCalls, 3) << "an empty batch draws nothing";
    EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
  }
}

TEST(GlColourBatch, ABatchThatWouldPassSixteenBitIndicesIsDrawnFirst) {
  gl_rig::Rig rig;
  gl_rig::Options o;
  o.width = o.height = gl_rig::kSquareSurface;
  GL_RIG_START(rig, o);
  LookFromAbove(rig);
  TmqGlColourBatch b;
  struct Case {
    int32_t count;
    bool fits;
    uint16_t base;
  };
  // A square (4 vertices) first, then models of these sizes in turn.
  const Case cases[] = {{60000, true, 4}, {5532, true, 60004}, {1, false, 0}, {65536, false, 0}};
  AddSquare(rig, b, 0, 0, 32, 32, kRed);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.count << " vertices, " << (k.fits ? "fitting" : "not fitting"));
    uint16_t base = 1;
    ASSERT_NE(tmq_gl_BatchVertices(rig.C(), &b, k.count, &base), nullptr);
    EXPECT_EQ(base, k.base);
    EXPECT_EQ(b.positions.size(), 3 * static_cast<size_t>(k.base + k.count));
  }
  EXPECT_EQ(b.drawCalls, 1) << "only the first batch held triangles";
  gl_rig::ExpectRgb(SquarePixel(rig, 16, 16), {255, 0, 0});
  uint16_t base = 0;
  EXPECT_EQ(tmq_gl_BatchVertices(rig.C(), &b, 0, &base), nullptr);
  EXPECT_EQ(tmq_gl_BatchVertices(rig.C(), &b, 65537, &base), nullptr);
}

TEST(GlColourBatch, ATriangleReachingBeyondItsModelsVerticesIsLeftOut) {
  TmqGlColourBatch b;
  b.positions.resize(3 * 8);
  const uint16_t triangles[9] = {0, 1, 2, 1, 2, 4, 3, 2, 1};  // the second reaches vertex 4 of 4
  tmq_gl_BatchTriangles(&b, kRed, triangles, 9, 4, 4);
  ASSERT_EQ(b.runs.size(), 1u);
  EXPECT_EQ(b.runs[0].indices, (std::vector<uint16_t>{4, 5, 6, 7, 6, 5}));
  EXPECT_EQ(b.runs[0].colour[3], 255);
}

}  // namespace
