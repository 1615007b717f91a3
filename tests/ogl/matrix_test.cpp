// Matrices in float and 16.16, the camera matrices, the projection of scene
// points to the screen (checked against what GL draws) and the point objects.
#include <gtest/gtest.h>

#include <cmath>

#include "fake_gl.h"
#include "gl_rig.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/ogl/view/window_projection.h"

using fake_gl::FakeGl;

namespace {

void ExpectMatrix(const float* got, const float* want, float tolerance = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

TEST(GlMatrix, RotationTurnsCounterClockwiseAboutItsAxis) {
  float m[16];
  tmq_gl_MatrixIdentity(m);
  tmq_gl_MatrixRotate(90.0f, 0, 0, 1, m);
  EXPECT_NEAR(m[1], 1.0f, 1e-6f);   // (1,0): the x axis goes onto y
  EXPECT_NEAR(m[4], -1.0f, 1e-6f);  // (0,1)
  EXPECT_NEAR(m[0], 0.0f, 1e-6f);
  float kept[16];
  tmq_gl_MatrixCopy(m, kept);
  tmq_gl_MatrixRotate(45.0f, 0, 0, 0, m);  // no axis: unchanged
  ExpectMatrix(m, kept, 0);
}

TEST(GlMatrix, ProductsTakeTheFirstArgumentOnTheRight) {
  float a[16], identity[16], b[16];
  for (int i = 0; i < 16; ++i) a[i] = static_cast<float>(i + 1);
  tmq_gl_MatrixIdentity(identity);
  tmq_gl_MatrixMultiply(a, identity);  // I becomes I x A = A
  ExpectMatrix(identity, a);
  tmq_gl_MatrixCopy(a, b);
  float i2[16];
  tmq_gl_MatrixIdentity(i2);
  tmq_gl_MatrixMultiply(i2, b);  // B x I = B
  ExpectMatrix(b, a);
  // B x A with a translation A: B's translation moves by B's columns.
  float t[16], s[16];
  tmq_gl_MatrixIdentity(t);
  const float move[3] = {1, 2, 3};
  tmq_gl_MatrixTranslate(move, t);
  tmq_gl_MatrixIdentity(s);
  const float scale[3] = {2, 2, 2};
  tmq_gl_MatrixScale(scale, s);
  tmq_gl_MatrixMultiply(t, s);  // S x T
  EXPECT_FLOAT_EQ(s[12], 2.0f);
  EXPECT_FLOAT_EQ(s[13], 4.0f);
  EXPECT_FLOAT_EQ(s[14], 6.0f);
}

// A shift of a product with a projection is the product with the shift's
// matrix: the w row moves too, else a tilted view's shifted meshes land off.
TEST(GlMatrix, TranslateOfAProjectionMovesItsWRow) {
  float projection[16];
  tmq_gl_MatrixIdentity(projection);
  tmq_gl_MatrixPerspective(projection, 40.0f, 800.0f / 480.0f, 1.0f, 1000.0f);
  float view[16];
  tmq_gl_MatrixIdentity(view);
  tmq_gl_MatrixRotate(-60.0f, 1, 0, 0, view);
  tmq_gl_MatrixMultiply(view, projection);  // P x V
  float shifted[16], product[16], shift[16];
  tmq_gl_MatrixCopy(projection, shifted);
  tmq_gl_MatrixCopy(projection, product);
  const float move[3] = {120.0f, -45.0f, 3.0f};
  tmq_gl_MatrixTranslate(move, shifted);
  tmq_gl_MatrixIdentity(shift);
  tmq_gl_MatrixTranslate(move, shift);
  tmq_gl_MatrixMultiply(shift, product);  // P x V x T
  ExpectMatrix(shifted, product, 1e-3f);
  EXPECT_NE(shifted[15], projection[15]);
}

TEST(GlMatrix, FixedPointFormsAgreeWithFloat) {
  float m[16];
  tmq_gl_MatrixIdentity(m);
  tmq_gl_MatrixRotate(30.0f, 1, 0, 0, m);
  int32_t f[16];
  tmq_gl_MatrixFloatToFixed(m, f);
  tmq_gl_MatrixFloatToFixed(m, nullptr);  // no target: nothing
  int32_t product[16];
  tmq_gl_MatrixIdentityFixed(product);
  tmq_gl_MatrixMultiplyFixed(f, product);
  float back[16];
  tmq_gl_MatrixFixedToFloat(product, back);
  ExpectMatrix(back, m, 1e-4f);
  double d[16];
  tmq_gl_MatrixFloatToDouble(m, d);
  double di[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  tmq_gl_MatrixMultiplyDouble(d, di);
  EXPECT_DOUBLE_EQ(di[5], static_cast<double>(m[5]));
  const int32_t half[3] = {0x8000, 0x10000, 0x20000};
  tmq_gl_MatrixScaleFixed(half, product);
  EXPECT_NEAR(product[0], 0x8000, 1);
}

TEST(GlMatrix, OrthoKeepsTheMatrixForAnEmptyRange) {
  float m[16];
  tmq_gl_MatrixIdentity(m);
  m[3] = 5;
  tmq_gl_MatrixOrtho(m, 0, 0, 0, 10, 0, 100);
  EXPECT_FLOAT_EQ(m[3], 5.0f);
  tmq_gl_MatrixOrtho(m, 0, 800, 0, 480, 0, 100);
  const TmqGlViewport v{0, 0, 800, 480};
  float id[16];
  tmq_gl_MatrixIdentity(id);
  int16_t x = 0, y = 0, depth = 0;
  tmq_gl_ProjectPoint(200, 120, 0, id, m, &v, &x, &y, &depth);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 120);
}

TEST(GlMatrix, PointInTheCameraPlaneProjectsToZero) {
  float zero[16], id[16];
  tmq_gl_MatrixZero(zero);
  tmq_gl_MatrixIdentity(id);
  const TmqGlViewport v{0, 0, 64, 64};
  int16_t x = 9, y = 9, depth = 9;
  EXPECT_EQ(tmq_gl_ProjectPoint(1, 2, 3, id, zero, &v, &x, &y, &depth), 0.0f);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(depth, 0);
}

class GlProjection : public ::testing::TestWithParam<int> {};

TEST_P(GlProjection, KnownPointMatchesTheDrawnPixel) {
  gl_rig::Rig rig;
  gl_rig::Options o;
  o.api = GetParam();
  GL_RIG_START(rig, o);
  TmqGlState* s = rig.S();
  tmq_gl_MatrixPerspective(s->projection, 90.0f, 1.0f, 1.0f, 100.0f);
  tmq_gl_MatrixLookAt(s->modelView, 0, 0, 10, 0, 0, 0, 0, 1, 0);
  int16_t sx = 0, sy = 0;
  tmq_gl_ProjectToScreen(s, 5.0f, 0.0f, 0.0f, &sx, &sy);
  EXPECT_EQ(sx, 48);  // 5 units right at distance 10 under a 90-degree view: half way to the edge
  EXPECT_EQ(sy, 32);
  tmq_gl_ProjectToScreen(s, 0.0f, -5.0f, 0.0f, &sx, &sy);
  EXPECT_EQ(sx, 32);
  EXPECT_EQ(sy, 48);  // below the centre, rows counted from the top
  // A white quad of one unit around (5, 0, 0) drawn through the camera.
  const uint32_t white[16] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                              0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                              0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  uint32_t sizeWord = 0, name = 0;
  ASSERT_EQ(tmq_gl_CreateTileTexture(&rig.engine, 4, 4, 4, TmqGlTileTexture{&sizeWord, &name}, white), 0);
  ASSERT_NE(name, 0u);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  tmq_gl_Begin3DProjection(&rig.engine);
  const TmqGlQuadRect r{4.5f, -0.5f, 5.5f, 0.5f};
  ASSERT_EQ(tmq_gl_DrawTileQuadBlended(&rig.engine, &r, 0.0f, 0, 0, 4, 4, 255, sizeWord, name, false), 0);
  gl_rig::ExpectNear(rig.Pixel(48, 32), {255, 255, 255, 255}, 1);
  gl_rig::ExpectNear(rig.Pixel(32, 32), {0, 0, 0, 255}, 0);
  // The label box of the quad: all four corners in the depth range, bounds around the pixel.
  s->camera.eye[1] = 1.0f, s->camera.eye[2] = 100.0f;
  int32_t box[4] = {};
  EXPECT_EQ(tmq_gl_ProjectLabelRect(&rig.engine, 5.0f, 0.0f, 0.0f, 1.0f, 1.0f, box), 0);
  EXPECT_NEAR(box[0], 46, 1);
  EXPECT_NEAR(box[2], 49, 1);
  EXPECT_NEAR(box[1], 30, 1);
  EXPECT_NEAR(box[3], 33, 1);
  // Behind the camera: all four corners outside.
  EXPECT_EQ(tmq_gl_ProjectLabelRect(&rig.engine, 0.0f, 0.0f, 20.0f, 1.0f, 1.0f, box), -1);
  tmq_gl_ReleaseTexture(&rig.engine, TmqGlTileTexture{&sizeWord, &name});
  EXPECT_EQ(name, 0u);
  EXPECT_EQ(sizeWord, 4u);
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, GlProjection, ::testing::Values(gl_rig::kEs1, gl_rig::kEs2),
                         [](const auto& info) { return info.param == gl_rig::kEs1 ? "Es1" : "Es2"; });

TEST(GlMapToScene, PlainAndMercatorCoordinates) {
  FakeGl g(6);
  TmqGlDisplayState& d = g.S()->display;
  d.centreX = 1000, d.centreY = 2000;
  d.worldUnitsPerMapUnit[0] = 0.5f, d.worldUnitsPerMapUnit[1] = 0.25f;
  float x = 0, y = 0;
  tmq_gl_MapToScene(g.S(), 1100, 1600, &x, &y);
  EXPECT_FLOAT_EQ(x, 50.0f);
  EXPECT_FLOAT_EQ(y, -100.0f);
  d.coordinateMode = 1;
  d.centreX = 0, d.centreY = 0;
  tmq_gl_MapToScene(g.S(), 3600000, 0, &x, &y);  // one degree east on the equator
  EXPECT_NEAR(x, 111319.49f, 1.0f);
  EXPECT_NEAR(y, 0.0f, 1e-3f);
  tmq_gl_MapDeltaToScene(g.S(), 0, 3600000, 0, 0, 1.0, 1.0, &x, &y);
  EXPECT_NEAR(y, 111325.14f, 2.0f);
}

TEST(GlPointObjects, SortedByFallingKeyNewestFirstAmongEquals) {
  FakeGl g(6);
  TmqGlState* s = g.S();
  TmqGlDisplayState& d = s->display;
  d.visibleRect[0] = -1000, d.visibleRect[1] = -1000, d.visibleRect[2] = 1000, d.visibleRect[3] = 1000;
  d.mapUnitsPerPixel[0] = d.mapUnitsPerPixel[1] = 1.0f;
  d.rotationCos = 1024, d.rotationSin = 0;
  const TmqGlPointObjectIn low{0, 10, {1, 0}}, high{0, 500, {2, 0}}, same{5, 10, {3, 0}};
  ASSERT_EQ(tmq_gl_AddToSortedPointObj(s, 1, 1, &low, 0, nullptr), 0);
  ASSERT_EQ(tmq_gl_AddToSortedPointObj(s, 1, 2, &high, 0, nullptr), 0);
  ASSERT_EQ(tmq_gl_AddToSortedPointObj(s, 1, 3, &same, 0, nullptr), 0);
  ASSERT_EQ(s->pointObjectCount, 3);
  EXPECT_EQ(s->pointObjects[0].value, 2);
  EXPECT_EQ(s->pointObjects[1].value, 3);  // equal key: the later one first
  EXPECT_EQ(s->pointObjects[2].value, 1);
  const TmqGlPointObjectIn outside{5000, 0, {0, 0}};
  EXPECT_EQ(tmq_gl_AddToSortedPointObj(s, 1, 9, &outside, 0, nullptr), 0);
  EXPECT_EQ(s->pointObjectCount, 3);
  for (int i = 3; i < kGlPointObjects; ++i) ASSERT_EQ(tmq_gl_AddToSortedPointObj(s, 1, 0, &low, 0, nullptr), 0);
  EXPECT_EQ(tmq_gl_AddToSortedPointObj(s, 1, 0, &low, 0, nullptr), -7);
  EXPECT_EQ(s->pointObjectCount, kGlPointObjects);
  EXPECT_EQ(tmq_gl_AddToSortedPointObj(s, 1, 0, nullptr, 0, nullptr), -2);
}

TEST(GlBuildingBoxes, FootprintCornersThroughTheGlMatrices) {
  fake_gl::FakeGl g(6, 64, 64);
  TmqGlState* s = g.S();
  s->viewport = TmqGlViewport{0, 0, 64, 64};
  tmq_gl_MatrixIdentity(s->modelView);
  tmq_gl_MatrixIdentity(s->projection);
  tmq_gl_MatrixOrtho(s->projection, -32, 32, -32, 32, -1, 1);  // one scene unit a pixel, origin in the middle
  s->display.centreX = 1000, s->display.centreY = 1000;
  s->display.worldUnitsPerMapUnit[0] = s->display.worldUnitsPerMapUnit[1] = 0.5f;
  const TmqGlFootprint f{980, 1020, 990, 1010};  // 20 x 10 scene units around the centre
  int16_t box[4] = {};
  EXPECT_TRUE(tmq_gl_BuildingScreenBoxGL(s, &f, box));
  EXPECT_EQ(box[0], 22);
  EXPECT_EQ(box[2], 42);
  EXPECT_EQ(box[1], 27);  // rows counted from the top
  EXPECT_EQ(box[3], 37);
}

TEST(GlBuildingBoxes, AFootprintReachingBehindTheCameraHasNoScreenBox) {
  fake_gl::FakeGl g(6, 64, 64);
  TmqGlState* s = g.S();
  s->viewport = TmqGlViewport{0, 0, 64, 64};
  // The camera 10 units south of the centre and 10 up, looking north at it.
  tmq_gl_MatrixLookAt(s->modelView, 0, -10, 10, 0, 0, 0, 0, 0, 1);
  tmq_gl_MatrixIdentity(s->projection);
  tmq_gl_MatrixPerspective(s->projection, 60, 1, 0.5f, 100);
  s->display.centreX = 1000, s->display.centreY = 1000;
  s->display.worldUnitsPerMapUnit[0] = s->display.worldUnitsPerMapUnit[1] = 1.0f;
  struct Case {
    const char* name;
    TmqGlFootprint f;
    bool before;
  } cases[] = {
      {"around the centre", {998, 1002, 998, 1002}, true},
      {"reaching behind the camera", {998, 1002, 975, 1002}, false},
      {"wholly behind it", {998, 1002, 965, 975}, false},
  };
  for (const Case& c : cases) {
    int16_t box[4] = {};
    EXPECT_EQ(tmq_gl_BuildingScreenBoxGL(s, &c.f, box), c.before) << c.name;
  }
}

TEST(GlPointBounds, FirstPointSetsBothCorners) {
  const int32_t p[6] = {5, 5, -3, 9, 7, -2};
  int32_t r[4];
  tmq_gl_PointsBounds(p, 3, r);
  EXPECT_EQ(r[0], -3);
  EXPECT_EQ(r[1], -2);
  EXPECT_EQ(r[2], 7);
  EXPECT_EQ(r[3], 9);
  int16_t r16[4];
  tmq_gl_PointsBounds16(p, 3, r16);
  EXPECT_EQ(r16[2], 7);
}

}  // namespace
