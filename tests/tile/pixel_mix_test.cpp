// Mixing with the underlay, compositing, coverage and alpha blends, and the
// window drawing-state setters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "tile/raster/pixel_mix.h"
#include "tile/test_window.h"

namespace {

struct Rgb {
  int r, g, b;
};
Rgb Channels565(uint16_t p) { return {p >> 11, (p >> 5) & 63, p & 31}; }

// Each channel of a 16-bit mix lies within one step of the exact linear mix
// base + (toward - base) * k / 32 (the split-form arithmetic may borrow one).
void ExpectNear565(uint16_t got, uint16_t base, uint16_t toward, int k) {
  Rgb g = Channels565(got), b = Channels565(base), t = Channels565(toward);
  auto exact = [k](int from, int to) { return from + (to - from) * k / 32.0; };
  EXPECT_NEAR(g.r, exact(b.r, t.r), 1.0) << std::hex << base << " " << toward << " k=" << std::dec << k;
  EXPECT_NEAR(g.g, exact(b.g, t.g), 1.0) << std::hex << base << " " << toward << " k=" << std::dec << k;
  EXPECT_NEAR(g.b, exact(b.b, t.b), 1.0) << std::hex << base << " " << toward << " k=" << std::dec << k;
}

TEST(PixelMix, Level16AtEveryLevelFollowsTheLinearMixInStepsOf32) {
  std::mt19937 rng(7);
  for (int level = 0; level <= 256; ++level) {
    for (int n = 0; n < 200; ++n) {
      uint16_t c = static_cast<uint16_t>(rng()), u = static_cast<uint16_t>(rng());
      uint16_t got = tmq_tile_BlendLevel16(level, c, u);
      if (level == 0 || level < 8) {
        EXPECT_EQ(got, c);
      } else if (level == 256) {
        EXPECT_EQ(got, u);
      } else {
        ExpectNear565(got, c, u, level >> 3);
      }
    }
  }
  // Levels 8..15 give the underlay a weight of 1/32: of white over black only the
  // 6-bit green channel reaches one step (63/32); the 5-bit channels stay at 0.
  for (int level = 8; level <= 15; ++level) EXPECT_EQ(tmq_tile_BlendLevel16(level, 0x0000, 0xFFFF), 0x0020);
  EXPECT_EQ(tmq_tile_BlendLevel16(16, 0x0000, 0xFFFF), 0x0861);
}

TEST(PixelMix, Level24And32MixEachByteAndOpaqueTheResult) {
  const uint8_t c[3] = {0xFF, 0x00, 0x80};
  const uint8_t u[3] = {0x00, 0xFF, 0x80};
  uint8_t out[3];
  tmq_tile_BlendLevel24(128, c, u, out);
  EXPECT_EQ(out[0], 0x7F);
  EXPECT_EQ(out[1], 0x7F);
  EXPECT_EQ(out[2], 0x80);
  tmq_tile_BlendLevel24(0, c, u, out);
  EXPECT_EQ(0, memcmp(out, c, 3));
  tmq_tile_BlendLevel24(256, c, u, out);
  EXPECT_EQ(0, memcmp(out, u, 3));
  // out may alias an input.
  uint8_t inplace[3] = {0xFF, 0x00, 0x80};
  tmq_tile_BlendLevel24(64, inplace, u, inplace);
  EXPECT_EQ(inplace[0], (0xFF * 192) >> 8);
  EXPECT_EQ(inplace[1], (0xFF * 64) >> 8);

  // Level 0 and 256 keep a non-opaque alpha byte; every level between gives alpha 0xFF.
  EXPECT_EQ(tmq_tile_BlendLevel32(0, 0x12345678u, 0x9ABCDEF0u), 0x12345678u);
  EXPECT_EQ(tmq_tile_BlendLevel32(256, 0x12345678u, 0x9ABCDEF0u), 0x9ABCDEF0u);
  for (int level = 1; level <= 255; ++level) {
    uint32_t got = tmq_tile_BlendLevel32(level, 0x00FF00FFu, 0x0000FF00u);
    EXPECT_EQ(got >> 24, 0xFFu);
    EXPECT_EQ(got & 0xFF, static_cast<uint32_t>((255 * (256 - level)) >> 8));
    EXPECT_EQ((got >> 8) & 0xFF, static_cast<uint32_t>((255 * level) >> 8));
  }
  EXPECT_EQ(tmq_tile_BlendLevel32(128, 0x00FFFFFFu, 0x00000000u), 0xFF7F7F7Fu);
  EXPECT_EQ(tmq_tile_BlendLevel16(128, 0xFFFF, 0x0000), 0x7BEF);
}

uint32_t Composite(uint32_t dst, uint32_t src) {
  uint8_t d[4], s[4];
  for (int i = 0; i < 4; ++i) {
    d[i] = static_cast<uint8_t>(dst >> (8 * i));
    s[i] = static_cast<uint8_t>(src >> (8 * i));
  }
  tmq_tile_BlendArgbPixel(d, s);
  return d[0] | d[1] << 8 | d[2] << 16 | static_cast<uint32_t>(d[3]) << 24;
}

TEST(PixelMix, CompositingTable) {
  struct Case {
    uint32_t dst, src, want;
  } cases[] = {
      {0xFF102030u, 0x00FFFFFFu, 0xFF102030u},  // transparent source changes nothing
      {0x00102030u, 0x40AABBCCu, 0x40AABBCCu},  // transparent destination takes the source
      {0x80102030u, 0xFFAABBCCu, 0xFFAABBCCu},  // opaque source is copied
      {0xFF000000u, 0x80FEFEFEu, 0xFF7F7F7Fu},  // half over opaque: alpha 255, even mix
      {0xFF646464u, 0x80646464u, 0xFF636363u},  // equal bytes may come out one lower
  };
  for (const Case& c : cases) EXPECT_EQ(Composite(c.dst, c.src), c.want) << std::hex << c.dst << " " << c.src;
  // Any partial source over any destination: the alpha never drops and stays within a byte.
  std::mt19937 rng(3);
  for (int n = 0; n < 20000; ++n) {
    uint32_t d = rng(), s = rng();
    uint32_t got = Composite(d, s);
    EXPECT_GE(got >> 24, std::max(d >> 24, s >> 24) - 1);
  }
}

TEST(PixelMix, TextIsEmptyOnlyWhenTheFirstWideCharacterIsZero) {
  EXPECT_TRUE(tmq_tile_IsTextEmpty(nullptr));
  const char16_t empty[] = {0, 'a', 0};
  EXPECT_TRUE(tmq_tile_IsTextEmpty(empty));
  const char16_t low_byte_zero[] = {0x4E00, 0};  // first byte 0, second not
  EXPECT_FALSE(tmq_tile_IsTextEmpty(low_byte_zero));
}

TEST(PixelMix, DrawingStateSetters) {
  TmqTileRenderer r;
  TmqMapWindow& w = r.windows[3];
  w.depthOn = 0;
  tmq_tile_SetDepthMode(&r, 0x1042, 6, 3);
  EXPECT_EQ(w.depthFlags, 0);
  EXPECT_EQ(w.depthFunc, 6);
  w.depthOn = 1;
  tmq_tile_SetDepthMode(&r, 0x11083, 0, 3);
  EXPECT_EQ(w.depthFlags, 0x1083);
  EXPECT_EQ(w.depthFunc, 0);
  for (int func : {8, -1}) {
    tmq_tile_SetDepthMode(&r, 0, func, 3);
    EXPECT_EQ(w.depthFunc, 6);
  }

  tmq_tile_SetBlendSource(&r, 1, 1, 3, 3);
  EXPECT_EQ(w.blendSource, 1);
  EXPECT_EQ(w.blendFactorA, 1);
  EXPECT_EQ(w.blendFactorB, 3);
  tmq_tile_SetBlendSource(&r, 0, 9, 9, 3);  // switching off keeps the factors
  EXPECT_EQ(w.blendSource, 0);
  EXPECT_EQ(w.blendFactorA, 1);
  EXPECT_EQ(w.blendFactorB, 3);
  tmq_tile_SetBlendSource(&r, 1, 7, -1, 3);
  EXPECT_EQ(w.blendFactorA, 2);
  EXPECT_EQ(w.blendFactorB, 2);

  w.blendLevel = 50;
  tmq_tile_SetTranslucency(&r, 2, 3);
  EXPECT_EQ(w.translucency, 2);
  EXPECT_EQ(w.blendLevel, 50);
  tmq_tile_SetTranslucency(&r, 1, 3);
  EXPECT_EQ(w.blendLevel, 128);
  w.blendLevel = 77;
  tmq_tile_SetTranslucency(&r, 0, 3);
  EXPECT_EQ(w.translucency, 0);
  EXPECT_EQ(w.blendLevel, 77);
}

// ---- coverage and alpha blends ---------------------------------------------

TEST(PixelBlend, Coverage16AndAlpha16) {
  TmqTileRenderer r;
  EXPECT_EQ(tmq_tile_BlendCoverage16(&r, 0x1234, 0xABCD, 1024), 0x1234);
  for (int c = 0; c <= 31; ++c) EXPECT_EQ(tmq_tile_BlendCoverage16(&r, 0x1234, 0xABCD, c), 0xABCD);
  EXPECT_EQ(tmq_tile_BlendCoverage16(&r, 0xFFFF, 0x0000, 512), 0x7BEF);
  EXPECT_EQ(tmq_tile_BlendAlpha16(&r, 0xFFFF, 0x0000, 255), 0xF7BE);
  for (int a = 0; a <= 7; ++a) EXPECT_EQ(tmq_tile_BlendAlpha16(&r, 0xFFFF, 0x1234, a), 0x1234);
  std::mt19937 rng(11);
  for (int cov = 0; cov <= 1024; ++cov) {
    for (int n = 0; n < 40; ++n) {
      uint16_t c = static_cast<uint16_t>(rng()), p = static_cast<uint16_t>(rng());
      ExpectNear565(tmq_tile_BlendCoverage16(&r, c, p, cov), p, c, cov >> 5);
    }
  }
}

TEST(PixelBlend, Coverage24And32ByDrawModeAndCompositing) {
  TmqTileRenderer r;
  r.display.mapFlags = 0;  // drawModeBits clear: no mixing
  const uint8_t colour[3] = {200, 100, 50}, pixel[3] = {0, 50, 250};
  uint8_t out[3];
  tmq_tile_BlendCoverage24(&r, colour, pixel, 0, out);
  EXPECT_EQ(0, memcmp(out, pixel, 3));
  tmq_tile_BlendCoverage24(&r, colour, pixel, 1, out);
  EXPECT_EQ(0, memcmp(out, colour, 3));
  EXPECT_EQ(tmq_tile_BlendCoverage32(&r, 0x11223344u, 0x55667788u, 0, 0), 0x55667788u);
  EXPECT_EQ(tmq_tile_BlendCoverage32(&r, 0x11223344u, 0x55667788u, 1, 0), 0x11223344u);
  EXPECT_EQ(tmq_tile_BlendAlpha32(&r, 0x11223344u, 0x55667788u, 0, 0), 0x55667788u);
  tmq_tile_BlendAlpha24(&r, colour, pixel, 3, out);
  EXPECT_EQ(0, memcmp(out, colour, 3));

  r.display.mapFlags = 1u << 17;  // any draw-mode bit: mix
  for (int cov = 1; cov < 1024; ++cov) {
    tmq_tile_BlendCoverage24(&r, colour, pixel, cov, out);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], (pixel[i] * (1024 - cov) + colour[i] * cov) >> 10);
    uint32_t got = tmq_tile_BlendCoverage32(&r, 0x003264C8u, 0x00FA3200u, cov, 0);
    EXPECT_EQ(got >> 24, 0xFFu);
    EXPECT_EQ(got & 0xFF, static_cast<uint32_t>((0 * (1024 - cov) + 200 * cov) >> 10));
  }
  for (int a = 1; a < 255; ++a) {
    tmq_tile_BlendAlpha24(&r, colour, pixel, a, out);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], (pixel[i] * (256 - a) + colour[i] * a) >> 8);
  }
  // The compositing path: coverage 1020 gives source alpha 255 (the colour with alpha 0xFF);
  // 1024 returns the colour word itself.
  r.windows[2].forceBlend32 = 1;
  EXPECT_EQ(tmq_tile_BlendCoverage32(&r, 0x10203040u, 0xFF000000u, 1020, 2), 0xFF203040u);
  EXPECT_EQ(tmq_tile_BlendCoverage32(&r, 0x10203040u, 0xFF000000u, 1024, 2), 0x10203040u);
  EXPECT_EQ(tmq_tile_BlendCoverage32(&r, 0x00FEFEFEu, 0xFF000000u, 512, 2), 0xFF7F7F7Fu);
  r.windows[2].forceBlend32 = 0;
  r.windows[2].flags = kCreateCompositeAlpha << kWindowCreateFlagsShift;
  EXPECT_EQ(tmq_tile_BlendAlpha32(&r, 0x00FEFEFEu, 0x00000000u, 128, 2), 0x80FEFEFEu);
}

}  // namespace
