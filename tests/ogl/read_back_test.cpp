// Read-back of the GL picture into host buffers: the read rectangle around the
// anchor, the three blends, and targets smaller than the surface.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "fake_gl.h"
#include "gl_rig.h"

namespace {

constexpr uint16_t kPaper = 0x1234;  // what the target holds before the blend

// Valid display parameters, so that the read-back finds a GL frame set up.
void SetUpFrame(gl_rig::Rig& rig, uint8_t format) {
  TmqGlState* s = rig.S();
  s->control.windowFilter = 3;
  s->control.readBackFormat = format;
  TmqGlDisplayParams p{};
  ASSERT_EQ(tmq_gl_InitDisplayParams(s, &p, 2), 0);
}

// A red column of one pixel at GL column x over the whole height, on black.
void RedColumn(gl_rig::Rig& rig, int x) {
  TmqGlContext* c = rig.C();
  rig.ClearTo(0, 0, 0, 1);
  gl::Enable(c, gl_enum::kScissorTest);
  gl::Scissor(c, x, 0, 1, rig.S()->surfaceHeight);
  rig.ClearTo(1, 0, 0, 1);
  gl::Disable(c, gl_enum::kScissorTest);
}

TmqGlBlendTarget Target565(std::vector<uint16_t>& buffer, int16_t w, int16_t h) {
  buffer.assign(static_cast<size_t>(w) * h, kPaper);
  TmqGlBlendTarget t{};
  t.kind = 2;
  t.width = w, t.height = h;
  t.buffer = reinterpret_cast<uint8_t*>(buffer.data());
  return t;
}

class ReadBack : public ::testing::TestWithParam<uint8_t> {};

TEST_P(ReadBack, ColumnsOfTheRectangleAroundTheAnchor) {
  gl_rig::Rig rig;
  gl_rig::Options o;
  o.width = 800, o.height = 480;
  GL_RIG_START(rig, o);
  SetUpFrame(rig, GetParam());
  // Rectangle (10, 0)-(20, 9) with the anchor (15, 5): GL column 400 + 10 - 15 - 1 = 394 is read into
  // target column 10; the odd width of 11 grows to 12 by reading from column 393.
  RedColumn(rig, 394);
  std::vector<uint16_t> buffer;
  TmqGlBlendTarget t = Target565(buffer, 800, 480);
  t.left = 10, t.top = 0, t.right = 20, t.bottom = 9;
  t.anchorX = 15, t.anchorY = 5;
  ASSERT_EQ(tmq_gl_GetAndBlendGLBuffer(&rig.engine, &t), 0);
  EXPECT_EQ(t.left, 10);
  auto at = [&](int x, int y) { return buffer[static_cast<size_t>(y) * 800 + x]; };
  EXPECT_EQ(at(11, 0), 0xF800);  // column 394 after the column 393 the odd width added
  EXPECT_EQ(at(11, 9), 0xF800);
  EXPECT_EQ(at(10, 0), kPaper);   // black is transparent
  EXPECT_EQ(at(11, 10), kPaper);  // below the rectangle
  EXPECT_EQ(at(12, 5), kPaper);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, ReadBack, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Rgba8" : "Rgb565"; });

TEST(ReadBackTargets, ThirtyTwoBitTargetsTakeTheirByteOrder) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  SetUpFrame(rig, 1);
  RedColumn(rig, 32 - 1);  // the anchor column: the middle of the surface
  for (uint8_t kind : {uint8_t{1}, uint8_t{5}}) {
    std::vector<uint8_t> buffer(64 * 64 * 4, 7);
    TmqGlBlendTarget t{};
    t.kind = kind, t.width = 64, t.height = 64, t.buffer = buffer.data();
    t.left = 0, t.top = 0, t.right = 63, t.bottom = 63, t.anchorX = 32, t.anchorY = 32;
    ASSERT_EQ(tmq_gl_GetAndBlendGLBuffer(&rig.engine, &t), 0);
    // Read x = 32 + 0 - 32 - 1 is below 0 and starts at 0: GL column 31 lands on target column 31.
    const uint8_t* p = &buffer[static_cast<size_t>(10 * 64 + 31) * 4];
    EXPECT_EQ(p[kind == 5 ? 2 : 0], (255 * 255) >> 8) << int(kind);  // weighted by the source's own alpha
    EXPECT_EQ(p[kind == 5 ? 0 : 2], 0) << int(kind);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(buffer[static_cast<size_t>(10 * 64 + 30) * 4], 7);  // black: untouched
  }
}

// Each read-back format onto each target kind, of one orange pixel (255,
// 130, 66 on the RGB565 surface: 31, 32, 8 in its channels) at the anchor
// column: the blend the pair takes, or the refusal, recorded.
TEST(ReadBackTargets, EveryFormatOntoEveryTargetKind) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  struct Case {
    uint8_t format, kind;
    int result;
    std::array<uint8_t, 4> pixel;  // the target pixel's bytes after the blend
  };
  const uint16_t orange = 31 << 11 | 32 << 5 | 8;
  const uint8_t lo = orange & 0xFF, hi = orange >> 8;
  const Case cases[] = {
      {1, 2, 0, {lo, hi, 7, 7}},      // RGBA8 onto RGB565 by shifts
      {2, 2, 0, {lo, hi, 7, 7}},      // RGB565 copied
      {1, 1, 0, {254, 129, 65, 255}}, // RGBA8 onto red, green, blue, alpha, by the source's alpha
      {1, 5, 0, {65, 129, 254, 255}}, // and onto blue, green, red, alpha
      {2, 1, -1, {7, 7, 7, 7}},       // a 32-bit target takes RGBA8 only
      {2, 5, -1, {7, 7, 7, 7}},
  };
  for (const Case& k : cases) {
    SetUpFrame(rig, k.format);
    RedColumn(rig, 31);
    gl::Enable(rig.C(), gl_enum::kScissorTest);
    gl::Scissor(rig.C(), 31, 0, 1, 64);
    rig.ClearTo(1.0f, 0.5f, 0.25f, 1);
    gl::Disable(rig.C(), gl_enum::kScissorTest);
    const int bytes = k.kind == 2 ? 2 : 4;
    std::vector<uint8_t> buffer(static_cast<size_t>(64) * 64 * bytes, 7);
    TmqGlBlendTarget t{};
    t.kind = k.kind, t.width = 64, t.height = 64, t.buffer = buffer.data();
    t.left = 0, t.top = 0, t.right = 63, t.bottom = 63, t.anchorX = 32, t.anchorY = 32;
    rig.S()->error.set = 0;
    EXPECT_EQ(tmq_gl_GetAndBlendGLBuffer(&rig.engine, &t), k.result) << int(k.format) << " onto " << int(k.kind);
    const uint8_t* p = &buffer[static_cast<size_t>(10 * 64 + 31) * bytes];
    for (int i = 0; i < bytes; ++i) EXPECT_EQ(p[i], k.pixel[i]) << int(k.format) << " onto " << int(k.kind) << " byte " << i;
    if (k.result != 0) {
      EXPECT_STREQ(rig.S()->error.function, "tmq_gl_GetAndBlendGLBuffer");
    }
    EXPECT_EQ(buffer[static_cast<size_t>(10 * 64 + 30) * bytes], 7);  // black: untouched
  }
}

// The surface reads back in RGB565 as it is: GL names it the implementation's
// own read format, and the RGB565 read of a colour agrees with the RGBA8 read.
TEST(ReadBackTargets, TheSurfaceReadsBackInRgb565AsItIs) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  TmqGlContext* c = rig.C();
  int32_t format = 0, type = 0;
  gl::GetIntegerv(c, 0x8B9B, &format);  // GL_IMPLEMENTATION_COLOR_READ_FORMAT
  gl::GetIntegerv(c, 0x8B9A, &type);    // GL_IMPLEMENTATION_COLOR_READ_TYPE
  EXPECT_EQ(static_cast<uint32_t>(format), gl_enum::kRgb);
  EXPECT_EQ(static_cast<uint32_t>(type), gl_enum::kUnsignedShort565);
  rig.ClearTo(1.0f, 0.5f, 0.25f, 1);
  uint16_t packed = 0;
  gl::ReadPixels(c, 0, 0, 1, 1, gl_enum::kRgb, gl_enum::kUnsignedShort565, &packed);
  EXPECT_EQ(gl::GetError(c), 0u);
  const std::array<uint8_t, 4> bytes = rig.Pixel(0, 0);
  EXPECT_EQ(packed, static_cast<uint16_t>((bytes[0] >> 3) << 11 | (bytes[1] >> 2) << 5 | (bytes[2] >> 3)));
  EXPECT_EQ(packed >> 11, 31);
}

TEST(ReadBackTargets, RefusalsAndTheEmptyBlend) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  std::vector<uint16_t> buffer;
  TmqGlBlendTarget t = Target565(buffer, 64, 64);
  t.left = 0, t.top = 0, t.right = 63, t.bottom = 63, t.anchorX = 32, t.anchorY = 32;
  EXPECT_EQ(tmq_gl_GetAndBlendGLBuffer(&rig.engine, &t), -1);  // no GL frame set up
  SetUpFrame(rig, 1);
  t.kind = 3;
  EXPECT_EQ(tmq_gl_GetAndBlendGLBuffer(&rig.engine, &t), -3);
  t.kind = 2;
  t.anchorX = 70;
  int32_t code = 0;
  tmq_gl_GetLastError(&rig.engine, &code, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(tmq_gl_GetAndBlendGLBuffer(&rig.engine, &t), -3);
  EXPECT_STREQ(rig.S()->error.function, "tmq_gl_GetAndBlendGLBuffer");
  t.anchorX = 32;
  RedColumn(rig, 40);
  t.blend = 255;
  ASSERT_EQ(tmq_gl_GetAndBlendGLBuffer(&rig.engine, &t), 0);
  for (uint16_t v : buffer) ASSERT_EQ(v, kPaper);
  t.buffer = nullptr;
  EXPECT_EQ(tmq_gl_GetAndBlendGLBuffer(&rig.engine, &t), -2);
}

TEST(ReadBackTargets, BlackSurfaceLeavesTheTargetForEveryBlend) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  SetUpFrame(rig, 1);
  rig.ClearTo(0, 0, 0, 1);
  for (uint8_t blend : {uint8_t{0}, uint8_t{1}, uint8_t{128}, uint8_t{254}}) {
    std::vector<uint16_t> buffer;
    TmqGlBlendTarget t = Target565(buffer, 64, 64);
    t.blend = blend;
    t.left = 0, t.top = 0, t.right = 63, t.bottom = 63, t.anchorX = 32, t.anchorY = 32;
    ASSERT_EQ(tmq_gl_GetAndBlendGLBuffer(&rig.engine, &t), 0);
    for (uint16_t v : buffer) ASSERT_EQ(v, kPaper) << int(blend);
  }
}

TEST(ReadBackTargets, BlockNearTheTargetsEdgeStaysInsideIt) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  SetUpFrame(rig, 1);
  rig.ClearTo(0, 1, 0, 1);
  // A 16 x 16 target with guard words behind it; the rectangle reaches its
  // last row and four columns past its right edge.
  std::vector<uint16_t> buffer(16 * 16 + 64, kPaper);
  TmqGlBlendTarget t{};
  t.kind = 2, t.width = 16, t.height = 16, t.buffer = reinterpret_cast<uint8_t*>(buffer.data());
  t.left = 10, t.top = 6, t.right = 19, t.bottom = 15, t.anchorX = 15, t.anchorY = 10;
  ASSERT_EQ(tmq_gl_GetAndBlendGLBuffer(&rig.engine, &t), 0);
  EXPECT_EQ(buffer[15 * 16 + 15], 0x07E0);  // green inside
  EXPECT_EQ(buffer[7 * 16 + 0], kPaper);    // the next row's start is not written by the row before
  for (size_t i = 16 * 16; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kPaper) << "guard word " << i;
}

TEST(Blends, WeightedMixesAtTheirChannelScales) {
  fake_gl::FakeGl g(6);
  // Source RGB565 (31, 0, 31) over target (0, 63, 0) at weight 128.
  const uint16_t source = static_cast<uint16_t>(31 << 11 | 31);
  std::vector<uint16_t> buffer(1, static_cast<uint16_t>(63 << 5));
  TmqGlBlendTarget t{};
  t.blend = 128, t.kind = 2, t.width = 1, t.height = 1, t.buffer = reinterpret_cast<uint8_t*>(buffer.data());
  ASSERT_EQ(tmq_gl_BlendRGB565WithRGB565(g.c, 0, 0, 1, 1, &source, &t), 0);
  const uint32_t r = (0u * 128 + 248u * 127) >> 8 >> 3, gg = (252u * 128 + 0u * 127) >> 8 >> 2;
  const uint32_t b = (0u * 128 + 31u * 127) >> 8;  // blue blended as 5-bit values
  EXPECT_EQ(buffer[0], static_cast<uint16_t>(r << 11 | gg << 5 | b));
  // RGBA8 onto RGB565 at weight 0: the source converted by shifts.
  const uint8_t rgba[4] = {200, 100, 50, 255};
  ASSERT_EQ(tmq_gl_BlendRGBA8WithRGB565(g.c, 0, 0, 1, 1, rgba, &(t.blend = 0, t)), 0);
  EXPECT_EQ(buffer[0], static_cast<uint16_t>((200 >> 3) << 11 | (100 >> 2) << 5 | (50 >> 3)));
  // RGBA8 onto 32-bit at weight 0: the source's own alpha.
  uint8_t pixel[4] = {0, 0, 0, 9};
  TmqGlBlendTarget t32{};
  t32.kind = 1, t32.width = 1, t32.height = 1, t32.buffer = pixel;
  const uint8_t half[4] = {255, 0, 0, 128};
  ASSERT_EQ(tmq_gl_BlendRGBA8WithRGBA8(g.c, 0, 0, 1, 1, half, &t32), 0);
  EXPECT_EQ(pixel[0], (255 * 128) >> 8);
  EXPECT_EQ(pixel[3], 255);
  EXPECT_EQ(tmq_gl_BlendRGBA8WithRGBA8(g.c, 0, 0, 1, 1, nullptr, &t32), -2);
}

// The copy at weight 0 onto RGB565, against the pixel-by-pixel rule: every
// source pixel but black replaces the target's, the source rows bottom-up,
// and columns and rows outside the target are left out. The rows are long
// and short enough for whole runs of eight pixels and the odd ones after.
TEST(Blends, CopyOntoRgb565KeysBlackOutAndStaysInsideTheTarget) {
  fake_gl::FakeGl g(6);
  struct Case {
    int32_t width, height;
    int16_t left, top, targetWidth, targetHeight;
  };
  const Case cases[] = {
      {21, 3, 0, 0, 21, 3},   // two runs of eight and five after
      {21, 3, -5, 0, 30, 3},  // the first five columns left of the target
      {21, 4, 14, -1, 30, 3},  // the last five columns right of it, a row above it
      {7, 2, 2, 1, 16, 4},    // shorter than a run
      {40, 2, 0, 0, 16, 2},   // wider than the target
  };
  for (const Case& k : cases) {
    std::vector<uint16_t> source(static_cast<size_t>(k.width) * k.height);
    for (size_t i = 0; i < source.size(); ++i) source[i] = i % 3 == 1 ? 0 : static_cast<uint16_t>(0x0841 * (i + 1));
    const size_t cells = static_cast<size_t>(k.targetWidth) * k.targetHeight;
    std::vector<uint16_t> buffer(cells + 8, kPaper), want(cells + 8, kPaper);
    for (int32_t row = 0; row < k.height; ++row)
      for (int32_t col = 0; col < k.width; ++col) {
        const int32_t x = k.left + col, y = k.top + row;
        const uint16_t v = source[static_cast<size_t>(k.height - 1 - row) * k.width + col];
        if (x >= 0 && x < k.targetWidth && y >= 0 && y < k.targetHeight && v != 0)
          want[static_cast<size_t>(y) * k.targetWidth + x] = v;
      }
    TmqGlBlendTarget t{};
    t.blend = 0, t.kind = 2, t.width = k.targetWidth, t.height = k.targetHeight;
    t.left = k.left, t.top = k.top;
    t.buffer = reinterpret_cast<uint8_t*>(buffer.data());
    ASSERT_EQ(tmq_gl_BlendRGB565WithRGB565(g.c, 0, 0, k.width, k.height, source.data(), &t), 0);
    EXPECT_EQ(buffer, want) << "width " << k.width << ", left " << k.left;
  }
}

}  // namespace
