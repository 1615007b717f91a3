// Textures: the texture manager of the models, tile textures with their padded
// edges, and textured quads drawn through the label operations.
#include <gtest/gtest.h>

#include <vector>

#include "fake_gl.h"
#include "gl_rig.h"
#include "tile/ogl/core/gl_textures.h"
#include "tile/ogl/gl_label_ops.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/ogl/view/window_projection.h"

namespace {

using gl_rig::Solid;

TmqGlTexRequest Request(const TmqGlImageDesc* d) {
  return TmqGlTexRequest{-1, -1, static_cast<int32_t>(gl_enum::kNearest), static_cast<int32_t>(gl_enum::kNearest), d};
}

TEST(GlTexManager, SizesThatBindNothingOrNeverFit) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  std::vector<uint8_t> pixels(300 * 256 * 4);
  uint32_t id = 99;
  TmqGlImageDesc notPow2{7, tmq_gl_PackImage(1, 300, 256), 300 * 256 * 4};
  TmqGlTexRequest r = Request(&notPow2);
  EXPECT_EQ(tmq_gl_BindTexInManager(rig.C(), &r, pixels.data(), &id), 0);
  EXPECT_EQ(id, 0u);
  TmqGlImageDesc noKey{0, tmq_gl_PackImage(1, 4, 4), 64};
  r = Request(&noKey);
  EXPECT_EQ(tmq_gl_BindTexInManager(rig.C(), &r, pixels.data(), &id), 0);
  EXPECT_EQ(id, 0u);
  TmqGlImageDesc huge{7, tmq_gl_PackImage(1, 4, 4), 0x1200000 + 1};
  r = Request(&huge);
  EXPECT_EQ(tmq_gl_BindTexInManager(rig.C(), &r, pixels.data(), &id), -7);
  EXPECT_EQ(tmq_gl_BindTexInManager(rig.C(), &r, nullptr, &id), -2);
  EXPECT_EQ(rig.S()->textures.count, 0);
}

// An image without width or height is no power of two: nothing is uploaded.
TEST(GlTexManager, EmptyImageSizesBindNothing) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  std::vector<uint8_t> pixels(64 * 4);
  const int32_t sizes[][2] = {{0, 16}, {16, 0}, {0, 0}};
  for (const auto& size : sizes) {
    uint32_t id = 99;
    TmqGlImageDesc d{7, tmq_gl_PackImage(1, size[0], size[1]), 64};
    TmqGlTexRequest r = Request(&d);
    EXPECT_EQ(tmq_gl_BindTexInManager(rig.C(), &r, pixels.data(), &id), 0) << size[0] << " x " << size[1];
    EXPECT_EQ(id, 0u) << size[0] << " x " << size[1];
  }
  EXPECT_EQ(rig.S()->textures.count, 0);
}

TEST(GlTexManager, UploadedTextureIsDrawn) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  const std::vector<uint8_t> blue = Solid(8, 8, 0, 0, 255, 255);
  TmqGlImageDesc d{42, tmq_gl_PackImage(1, 8, 8), 8 * 8 * 4};
  TmqGlTexRequest r = Request(&d);
  uint32_t id = 0;
  ASSERT_EQ(tmq_gl_BindTexInManager(rig.C(), &r, blue.data(), &id), 0);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(tmq_gl_FindTextureBySource(rig.C(), 42), 0);
  EXPECT_EQ(rig.S()->textures.bytesInUse, 256u);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  tmq_gl_Begin2DProjection(&rig.engine);
  const TmqGlQuadRect quad{10, 10, 30, 30};  // y up
  ASSERT_EQ(tmq_gl_DrawTileQuadBlended(&rig.engine, &quad, 0, 0, 0, 8, 8, 255, 8u << 4 | 8u << 18 | 4u, id, false), 0);
  gl_rig::ExpectNear(rig.Pixel(20, 64 - 20), {0, 0, 255, 255}, 1);
  gl_rig::ExpectNear(rig.Pixel(5, 5), {0, 0, 0, 255}, 0);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

TEST(GlTexManager, EqualSizesKeepTheirOrderAndAFullTableIsReusedInPlace) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  const std::vector<uint8_t> pixels = Solid(4, 4, 1, 2, 3, 255);
  auto bind = [&](int key, uint32_t size) {
    TmqGlImageDesc d{key, tmq_gl_PackImage(1, 4, 4), size};
    TmqGlTexRequest r = Request(&d);
    uint32_t id = 0;
    EXPECT_EQ(tmq_gl_BindTexInManager(rig.C(), &r, pixels.data(), &id), 0);
    return id;
  };
  bind(1, 64);
  bind(2, 32);
  bind(3, 64);
  TmqGlTexManager& m = rig.S()->textures;
  ASSERT_EQ(m.count, 3);
  EXPECT_EQ(m.entries[0].sourceKey, 2);
  EXPECT_EQ(m.entries[1].sourceKey, 1);
  EXPECT_EQ(m.entries[2].sourceKey, 3);  // after the one of equal size
  for (int k = 4; k <= kGlManagedTextures; ++k) bind(k, 64);
  ASSERT_EQ(m.count, kGlManagedTextures);
  // Full table: an unbound entry of the same shape takes the new image.
  tmq_gl_ClearTextureBindings(rig.C());
  m.entries[10].flags |= kGlTexBound;
  const uint32_t reusedName = m.entries[0].name;
  const uint32_t id = bind(1000, 32);
  EXPECT_EQ(id, reusedName);
  EXPECT_EQ(m.count, kGlManagedTextures);
  EXPECT_EQ(m.entries[0].sourceKey, 1000);
  EXPECT_EQ(m.entries[0].useCount, 1u);
  // Nothing of that shape free: the largest unbound entries make room.
  for (int i = 0; i < m.count; ++i) m.entries[i].flags |= kGlTexBound;
  m.budget = m.bytesInUse;
  const uint32_t fresh = bind(2000, 48);
  EXPECT_NE(fresh, 0u);
  EXPECT_EQ(tmq_gl_FindTextureBySource(rig.C(), kGlManagedTextures), -1);  // the last, largest entry went
  EXPECT_LE(m.bytesInUse, m.budget);
  tmq_gl_ReleaseAllTextures(rig.C());
  EXPECT_EQ(m.count, 0);
  EXPECT_EQ(m.bytesInUse, 0u);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

// A texture evicted to make room keeps its picture while the frame that was
// handed its id still draws with it; the frame's end deletes it. A frame that
// has evicted a whole table makes no more room: the new image binds nothing.
TEST(GlTexManager, AnEvictedTextureKeepsItsPictureUntilTheFrameEnds) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  TmqGlTexManager& m = rig.S()->textures;
  auto bind = [&](int key, const std::vector<uint8_t>& pixels) {
    TmqGlImageDesc d{key, tmq_gl_PackImage(1, 8, 8), 8 * 8 * 4};
    TmqGlTexRequest r = Request(&d);
    uint32_t id = 0;
    const int rc = tmq_gl_BindTexInManager(rig.C(), &r, pixels.data(), &id);
    return std::make_pair(rc, id);
  };
  auto draw = [&](uint32_t id, float left) {
    const TmqGlQuadRect quad{left, 10, left + 10, 20};  // y up
    return tmq_gl_DrawTileQuadBlended(&rig.engine, &quad, 0, 0, 0, 8, 8, 255, 8u << 4 | 8u << 18 | 4u, id, false);
  };
  const auto [rcBlue, blue] = bind(1, Solid(8, 8, 0, 0, 255, 255));
  ASSERT_EQ(rcBlue, 0);
  m.budget = m.bytesInUse + 100;  // room for one 8 x 8 image only
  // The blue texture, bound in this frame, goes in the second pass.
  const auto [rcRed, red] = bind(2, Solid(8, 8, 255, 0, 0, 255));
  ASSERT_EQ(rcRed, 0);
  EXPECT_EQ(tmq_gl_FindTextureBySource(rig.C(), 1), -1);
  EXPECT_NE(red, blue);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  tmq_gl_Begin2DProjection(&rig.engine);
  ASSERT_EQ(draw(blue, 10), 0);
  ASSERT_EQ(draw(red, 30), 0);
  gl_rig::ExpectNear(rig.Pixel(15, 64 - 15), {0, 0, 255, 255}, 1);
  gl_rig::ExpectNear(rig.Pixel(35, 64 - 15), {255, 0, 0, 255}, 1);
  tmq_gl_ClearTextureBindings(rig.C());
  EXPECT_EQ(m.retiredCount, 0);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  ASSERT_EQ(draw(blue, 10), 0);
  EXPECT_NE(rig.Pixel(15, 64 - 15)[2], 255) << "the blue texture was deleted at the frame's end";
  // One frame evicting image after image (each new one bound in this frame, so
  // no entry is reused): once it has retired a table's worth, the next image
  // finds no room and is left unbound.
  tmq_gl_ReleaseAllTextures(rig.C());
  for (int k = 0; k <= kGlManagedTextures; ++k) ASSERT_EQ(bind(10 + k, Solid(8, 8, 0, 255, 0, 255)).first, 0) << k;
  EXPECT_EQ(m.retiredCount, kGlManagedTextures);
  const auto [rcFull, none] = bind(5000, Solid(8, 8, 0, 255, 0, 255));
  EXPECT_EQ(rcFull, -4);
  EXPECT_EQ(none, 0u);
  EXPECT_EQ(m.count, 1);
  EXPECT_LE(m.bytesInUse, m.budget);
  tmq_gl_ClearTextureBindings(rig.C());
  EXPECT_EQ(bind(5000, Solid(8, 8, 0, 255, 0, 255)).first, 0);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

TEST(GlTexManager, UpdateOfAnIndexOutsideTheTableIsRefused) {
  fake_gl::FakeGl g(6);
  TmqGlImageDesc d{1, tmq_gl_PackImage(1, 4, 4), 64};
  TmqGlTexRequest r = Request(&d);
  EXPECT_EQ(tmq_gl_UpdateTexture(g.c, 0, &r, nullptr), -3);
  EXPECT_EQ(g.S()->error.code, -3);
  EXPECT_EQ(tmq_gl_EvictTexturesForSize(g.c, 1), -4);  // no budget and nothing to evict
}

TEST(GlTileTextures, NonPowerOfTwoBitmapIsPaddedWithItsEdges) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  // A 100 x 30 RGBA bitmap: red, with a green last column and a blue last row.
  std::vector<uint8_t> bitmap = Solid(100, 30, 255, 0, 0, 255);
  for (int y = 0; y < 30; ++y) bitmap[(static_cast<size_t>(y) * 100 + 99) * 4 + 1] = 255;
  for (int x = 0; x < 100; ++x) bitmap[(29u * 100 + x) * 4 + 2] = 255;
  uint32_t sizeWord = 0, name = 0;
  ASSERT_EQ(tmq_gl_CreateTileTexture(&rig.engine, 4, 100, 30, TmqGlTileTexture{&sizeWord, &name}, bitmap.data()), 0);
  EXPECT_EQ(sizeWord, 4u | 128u << 4 | 32u << 18);
  EXPECT_EQ(tmq_gl_CreateTileTexture(&rig.engine, 5, 4, 4, TmqGlTileTexture{&sizeWord, &name}, bitmap.data()), -3);
  // Draw the whole 128 x 32 texture one texel a pixel and look at the copies.
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  tmq_gl_Begin2DProjection(&rig.engine);
  // The texture's columns 64..127 on the surface's 64 columns, its 32 rows on rows 0..31 (y up).
  const TmqGlQuadRect quad{0, 0, 64, 32};
  ASSERT_EQ(tmq_gl_DrawTileQuadBlended(&rig.engine, &quad, 0, 64, 0, 64, 32, 255, sizeWord, name, false), 0);
  // Texture row t sits at surface row (from the top) 64 - 32 + t; column s at s - 64.
  auto texel = [&](int s, int t) { return rig.Pixel(s - 64, 32 + t); };
  gl_rig::ExpectNear(texel(98, 5), {255, 0, 0, 255}, 1);
  gl_rig::ExpectNear(texel(99, 5), {255, 255, 0, 255}, 1);      // the green last column
  gl_rig::ExpectNear(texel(100, 5), {255, 255, 0, 255}, 1);     // repeated beside it
  gl_rig::ExpectNear(texel(80, 29), {255, 0, 255, 255}, 1);     // the blue last row
  gl_rig::ExpectNear(texel(80, 30), {255, 0, 255, 255}, 1);     // repeated below it
  gl_rig::ExpectNear(texel(100, 30), {255, 255, 255, 255}, 1);  // and its last pixel in the corner
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

TEST(GlLabelOps, LabelTextureIsUploadedAndDrawnWithItsOpacity) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  gl_rig::UnlimitedFrameTime(rig);
  const TmqGlLabelOps* ops = rig.renderer->glLabelOps;
  ASSERT_NE(ops, nullptr);
  EXPECT_EQ(ops->frameTimeElapsed(ops->gl), 0);
  // A 16 x 8 white label in a window whose rows lie 96 bytes apart.
  std::vector<uint8_t> window(96 * 8, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      for (int k = 0; k < 4; ++k) window[static_cast<size_t>(y) * 96 + x * 4 + k] = 255;
  uint32_t sizeWord = 0, name = 0;
  const TmqGlTextureHandle h{&sizeWord, &name};
  ASSERT_EQ(ops->createTileTexture(ops->gl, 4, 16, 8, h, window.data(), 96), 0);
  ASSERT_NE(name, 0u);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  ops->begin2DProjection(ops->gl);
  const TmqGlQuad full{4, 20, 40, 48};
  ASSERT_EQ(ops->drawTileQuadBlended(ops->gl, &full, 0, 0, 0, 16, 8, 255, false, sizeWord, name), 0);
  const TmqGlQuad half{30, 46, 40, 48};
  ASSERT_EQ(ops->drawTileQuadBlended(ops->gl, &half, 0, 0, 0, 16, 8, 128, false, sizeWord, name), 0);
  gl_rig::ExpectNear(rig.Pixel(10, 64 - 44), {255, 255, 255, 255}, 1);
  gl_rig::ExpectRgb(rig.Pixel(36, 64 - 44), {128, 128, 128}, 6);  // half opacity over black (RGB565 surface)
  gl_rig::ExpectNear(rig.Pixel(10, 64 - 30), {0, 0, 0, 255}, 0);
  // A bigger texture keeps nothing of the old one; the update fills it.
  ASSERT_EQ(ops->ensureLabelTexture(ops->gl, 40, 8, h), 0);
  EXPECT_EQ(tmq_gl_TextureWidth(sizeWord), 64);
  ASSERT_EQ(ops->updateTileTexture(ops->gl, 4, 0, 0, 16, 8, h, window.data(), 96), 0);
  ops->releaseTexture(ops->gl, h);
  EXPECT_EQ(name, 0u);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

TEST(GlLabelOps, CharacterTurnsAboutItsCentre) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  const TmqGlLabelOps* ops = rig.renderer->glLabelOps;
  const std::vector<uint8_t> white = Solid(4, 4, 255, 255, 255, 255);
  uint32_t sizeWord = 0, name = 0;
  const TmqGlTextureHandle h{&sizeWord, &name};
  ASSERT_EQ(ops->createTileTexture(ops->gl, 4, 4, 4, h, white.data(), 16), 0);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  ops->begin2DProjection(ops->gl);
  // A bar 30 wide and 4 high around (32, 32), turned by 90 degrees: it stands upright.
  ops->saveMatrix(ops->gl);
  ops->turnAbout(ops->gl, 32, 32, 0, 90);
  const TmqGlQuad bar{17, 47, 30, 34};
  ASSERT_EQ(ops->drawTileQuadBlended(ops->gl, &bar, 0, 0, 0, 4, 4, 255, false, sizeWord, name), 0);
  ops->restoreMatrix(ops->gl);
  gl_rig::ExpectNear(rig.Pixel(32, 64 - 44), {255, 255, 255, 255}, 1);  // above the centre
  gl_rig::ExpectNear(rig.Pixel(20, 64 - 32), {0, 0, 0, 255}, 0);        // where the unturned bar would lie
  // After the restore a quad is drawn unturned again.
  const TmqGlQuad flat{2, 12, 2, 6};
  ASSERT_EQ(ops->drawTileQuadBlended(ops->gl, &flat, 0, 0, 0, 4, 4, 255, false, sizeWord, name), 0);
  gl_rig::ExpectNear(rig.Pixel(7, 64 - 4), {255, 255, 255, 255}, 1);
}

class GlLabelOpsBoth : public ::testing::TestWithParam<int> {};

TEST_P(GlLabelOpsBoth, QuadDrawnOnBothFlavours) {
  gl_rig::Rig rig;
  gl_rig::Options o;
  o.api = GetParam();
  GL_RIG_START(rig, o);
  const TmqGlLabelOps* ops = rig.renderer->glLabelOps;
  const std::vector<uint8_t> green = Solid(8, 8, 0, 255, 0, 255);
  uint32_t sizeWord = 0, name = 0;
  const TmqGlTextureHandle h{&sizeWord, &name};
  ASSERT_EQ(ops->createTileTexture(ops->gl, 4, 8, 8, h, green.data(), 32), 0);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  ops->begin2DProjection(ops->gl);
  const TmqGlQuad q{8, 24, 8, 24};
  ASSERT_EQ(ops->drawTileQuadBlended(ops->gl, &q, 0, 0, 0, 8, 8, 255, true, sizeWord, name), 0);
  gl_rig::ExpectNear(rig.Pixel(16, 64 - 16), {0, 255, 0, 255}, 1);
  gl_rig::ExpectNear(rig.Pixel(30, 64 - 16), {0, 0, 0, 255}, 0);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, GlLabelOpsBoth, ::testing::Values(gl_rig::kEs1, gl_rig::kEs2),
                         [](const auto& info) { return info.param == gl_rig::kEs1 ? "Es1" : "Es2"; });

}  // namespace

namespace {

TEST(GlTexManager, RgbRowsOfSixBytesAreReadAsTheyArePacked) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  // 2 x 2 RGB: a red row above a blue row, 6 bytes a row.
  const uint8_t pixels[12] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
  TmqGlImageDesc d{43, tmq_gl_PackImage(0, 2, 2), 12};
  TmqGlTexRequest r = Request(&d);
  uint32_t id = 0;
  ASSERT_EQ(tmq_gl_BindTexInManager(rig.C(), &r, pixels, &id), 0);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  tmq_gl_Begin2DProjection(&rig.engine);
  const TmqGlQuadRect quad{10, 10, 30, 30};  // y up
  ASSERT_EQ(tmq_gl_DrawTileQuadBlended(&rig.engine, &quad, 0, 0, 0, 2, 2, 255, 2u << 4 | 2u << 18 | 4u, id, false), 0);
  gl_rig::ExpectRgb(rig.Pixel(20, 64 - 25), {255, 0, 0}, 1);
  gl_rig::ExpectRgb(rig.Pixel(20, 64 - 15), {0, 0, 255}, 1);
}

}  // namespace
