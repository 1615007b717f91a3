// Flat 2-D UI element quads on a real context: the corners and texture part of
// the quad, flat colours with their alpha, and blending by the picture's mode.
#include "tile/ogl/ui/ui_element_quads.h"

#include <gtest/gtest.h>

#include <vector>

#include "gl_rig.h"
#include "tile/ogl/texture/ui_textures.h"

namespace {

TEST(GlUIQuads, CornersAndTheTexturePartOfAPaddedPicture) {
  TmqGlState s{};
  s.surfaceHeight = 480;
  const TmqGlUIImage image{kGlUIRgb, 0, 100, 50, 7, 100 * 50 * 3, nullptr};
  const TmqGlUiElement e{{10, 20, 100, 50}, {255, 255, 255, 255}, 7, &image};
  TmqGlUITexSlot slot{};
  slot.width = 128, slot.height = 64;
  TmqGlUiVertex v[4];
  tmq_gl_Build2DUIQuad(&s, &e, &slot, v);
  // 100 / 128 = 50 / 64 = 0.78125.
  const int32_t u = 51200;
  const int32_t want[4][4] = {{10, 410, 0, u}, {110, 410, u, u}, {10, 460, 0, 0}, {110, 460, u, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, want[i][0] * 65536) << i;
    EXPECT_EQ(v[i].y, want[i][1] * 65536) << i;
    EXPECT_EQ(v[i].z, 0) << i;
    EXPECT_EQ(v[i].s, want[i][2]) << i;
    EXPECT_EQ(v[i].t, want[i][3]) << i;
  }
  // Without a texture the coordinates stay 0.
  tmq_gl_Build2DUIQuad(&s, &e, nullptr, v);
  EXPECT_EQ(v[3].s, 0);
  EXPECT_EQ(v[3].t, 0);
}

class GlUIQuadsDrawn : public ::testing::TestWithParam<int> {};

// A flat element keeps the blending it finds: with blending on, an alpha byte
// of 128 lays half its colour over the surface.
TEST_P(GlUIQuadsDrawn, FlatColourWithItsAlphaAtItsRectangle) {
  gl_rig::Rig rig;
  gl_rig::Options o;
  o.api = GetParam();
  GL_RIG_START(rig, o);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  const TmqGlUiElement opaque{{4, 6, 20, 10}, {0, 0, 255, 255}, -1, nullptr};
  ASSERT_EQ(tmq_gl_Draw2DUI(&rig.engine, 1, &opaque), 0);
  gl::Enable(rig.C(), gl_enum::kBlend);
  gl::BlendFunc(rig.C(), gl_enum::kSrcAlpha, gl_enum::kOneMinusSrcAlpha);
  const TmqGlUiElement half{{30, 40, 20, 10}, {255, 255, 255, 128}, -1, nullptr};
  ASSERT_EQ(tmq_gl_Draw2DUI(&rig.engine, 1, &half), 0);
  gl_rig::ExpectRgb(rig.Pixel(10, 10), {0, 0, 255}, 4);
  gl_rig::ExpectRgb(rig.Pixel(3, 10), {0, 0, 0}, 0);   // left of the first
  gl_rig::ExpectRgb(rig.Pixel(10, 17), {0, 0, 0}, 0);  // below it
  gl_rig::ExpectRgb(rig.Pixel(40, 45), {128, 128, 128}, 8);
  gl_rig::ExpectRgb(rig.Pixel(40, 51), {0, 0, 0}, 0);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

// On a surface of a screen's width an element keeps its pixels to its right
// edge: a projection truncated to 16.16 put one at x 700 three pixels left.
TEST_P(GlUIQuadsDrawn, AnElementKeepsItsPixelsAcrossAWideSurface) {
  gl_rig::Rig rig;
  gl_rig::Options o;
  o.api = GetParam();
  o.width = 800;
  o.height = 32;
  GL_RIG_START(rig, o);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  for (const int32_t left : {300, 700, 780}) {
    const TmqGlUiElement e{{left, 8, 20, 8}, {255, 128, 0, 255}, -1, nullptr};
    ASSERT_EQ(tmq_gl_Draw2DUI(&rig.engine, 1, &e), 0);
    const int row = 12;
    gl_rig::ExpectRgb(rig.Pixel(left - 1, row), {0, 0, 0}, 0);
    gl_rig::ExpectRgb(rig.Pixel(left, row), {255, 128, 0}, 4);
    gl_rig::ExpectRgb(rig.Pixel(left + 19, row), {255, 128, 0}, 4);
    gl_rig::ExpectRgb(rig.Pixel(left + 20, row), {0, 0, 0}, 0);
  }
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

// An RGBA picture (mode 1) blends: its clear half shows the surface; an RGB
// picture is drawn opaque, white-modulated whatever the element's colour.
TEST_P(GlUIQuadsDrawn, PictureBlendsByItsMode) {
  gl_rig::Rig rig;
  gl_rig::Options o;
  o.api = GetParam();
  GL_RIG_START(rig, o);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  const TmqGlUiElement red{{0, 0, 64, 64}, {255, 0, 0, 255}, -1, nullptr};
  ASSERT_EQ(tmq_gl_Draw2DUI(&rig.engine, 1, &red), 0);
  // 8 x 8 RGBA: the left half green and opaque, the right half clear.
  std::vector<uint8_t> rgba(8 * 8 * 4, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) rgba[(y * 8 + x) * 4 + 1] = 255, rgba[(y * 8 + x) * 4 + 3] = 255;
  const TmqGlUIImage blended{kGlUIRgba, 0, 8, 8, 51, 8 * 8 * 4, rgba.data()};
  const TmqGlUiElement a{{0, 0, 32, 16}, {10, 10, 10, 255}, 51, &blended};
  // 8 x 8 RGB, all blue.
  std::vector<uint8_t> rgb(8 * 8 * 3, 0);
  for (size_t i = 2; i < rgb.size(); i += 3) rgb[i] = 255;
  const TmqGlUIImage opaque{kGlUIRgb, 0, 8, 8, 52, 8 * 8 * 3, rgb.data()};
  const TmqGlUiElement b{{0, 32, 32, 16}, {10, 10, 10, 255}, 52, &opaque};
  const TmqGlUiElement both[2] = {a, b};
  ASSERT_EQ(tmq_gl_Draw2DUI(&rig.engine, 2, both), 0);
  gl_rig::ExpectRgb(rig.Pixel(8, 8), {0, 255, 0}, 4);    // the opaque half of the RGBA picture
  gl_rig::ExpectRgb(rig.Pixel(24, 8), {255, 0, 0}, 4);   // its clear half shows the red below
  gl_rig::ExpectRgb(rig.Pixel(24, 40), {0, 0, 255}, 4);  // the RGB picture, white-modulated
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, GlUIQuadsDrawn, ::testing::Values(gl_rig::kEs1, gl_rig::kEs2),
                         [](const auto& info) { return info.param == gl_rig::kEs1 ? "Es1" : "Es2"; });

}  // namespace
