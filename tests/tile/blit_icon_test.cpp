// Symbol blits of every image type into 16, 24 and 32-bit windows: the rules'
// fixed points, the source-rectangle check, bottom-up windows, and a comparison
// with Cairo painting the same image at the same place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "tile/blit/icon_blit.h"
#include "tile/test_window.h"

#ifdef NAVI_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

int Draw(TestWindow& t, int x, int y, int w, int h, int sx, int sy, int stride, int ih, int type, uint32_t key,
         const std::vector<uint8_t>& img) {
  return tmq_tile_DrawIcon(t.renderer(), x, y, w, h, sx, sy, stride, ih, type, key, img.data(), 0);
}

TEST(BlitIcon, KeyZeroHidesBlueRgb565Only16BitWindows) {
  std::vector<uint8_t> img = {0x1F, 0x00, 0xE0, 0x07};  // 0x001F, 0x07E0
  TestWindow t16(2, 4, 2, 0xFFFF);
  ASSERT_EQ(0, Draw(t16, 0, 0, 2, 1, 0, 0, 2, 1, kImageRgb565, 0, img));
  EXPECT_EQ(0xFFFFu, t16.Get(0, 0));  // keyed
  EXPECT_EQ(0x07E0u, t16.Get(1, 0));
  TestWindow t24(3, 4, 2, 0xFFFFFF);
  ASSERT_EQ(0, Draw(t24, 0, 0, 2, 1, 0, 0, 2, 1, kImageRgb565, 0, img));
  EXPECT_EQ(0xF80000u, t24.Get(0, 0));  // blue drawn: bytes 0, 0, 248
  // A type-3 pixel 255, 0, 0 is the 16-bit default key as well.
  std::vector<uint8_t> rgb = {255, 0, 0, 0, 0, 255};
  TestWindow k16(2, 4, 2, 0x1234);
  ASSERT_EQ(0, Draw(k16, 0, 0, 2, 1, 0, 0, 2, 1, kImageRgb, 0, rgb));
  EXPECT_EQ(0x1234u, k16.Get(0, 0));
  EXPECT_EQ(0x001Fu, k16.Get(1, 0));
}

TEST(BlitIcon, HalfAlphaBlackOverWhite565) {
  std::vector<uint8_t> img = {0, 0, 0, 128};
  TestWindow t(2, 2, 2, 0xFFFF);
  ASSERT_EQ(0, Draw(t, 0, 0, 1, 1, 0, 0, 1, 1, kImageRgba, 0, img));
  EXPECT_EQ(0x7BEFu, t.Get(0, 0));
}

TEST(BlitIcon, FiveBitAlphaOfType30) {
  // Pixels 0x07E0 (green) with alpha bytes 40 (transparent), 0 (copy), 16 (half).
  std::vector<uint8_t> img = {0xE0, 0x07, 0xE0, 0x07, 0xE0, 0x07, 40, 0, 16};
  for (int bpp : {2, 3, 4}) {
    const uint32_t white = bpp == 2 ? 0xFFFF : bpp == 3 ? 0xFFFFFF : 0xFFFFFFFF;
    TestWindow t(bpp, 3, 1, white);
    ASSERT_EQ(0, Draw(t, 0, 0, 3, 1, 0, 0, 3, 1, kImageRgb565Alpha, 0, img));
    EXPECT_EQ(white, t.Get(0, 0)) << bpp;
    EXPECT_EQ(bpp == 2 ? 0x07E0u : bpp == 3 ? 0x00FC00u : 0xFF00FC00u, t.Get(1, 0)) << bpp;
    EXPECT_NE(white, t.Get(2, 0)) << bpp;
  }
}

TEST(BlitIcon, RefusesBadArgumentsAndSourceRectanglesOutsideTheImage) {
  TestWindow t(2, 16, 16, 0);
  std::vector<uint8_t> img(8 * 6 * 2, 0x55);
  struct Case {
    int w, h, sx, sy, stride, ih, type, want;
  } cases[] = {
      {4, 4, 0, 0, 8, 6, kImageRgb565, 0},
      {4, 4, 4, 2, 8, 6, kImageRgb565, 0},  // exactly inside
      {0, 4, 0, 0, 8, 6, kImageRgb565, -8},
      {4, -1, 0, 0, 8, 6, kImageRgb565, -8},
      {9, 4, 0, 0, 8, 6, kImageRgb565, -8},
      {4, 7, 0, 0, 8, 6, kImageRgb565, -8},
      {4, 4, -1, 0, 8, 6, kImageRgb565, -8},
      {4, 4, 8, 0, 8, 6, kImageRgb565, -8},
      {4, 4, 5, 0, 8, 6, kImageRgb565, -8},  // the last four columns run past the stride
      {4, 4, 0, 3, 8, 6, kImageRgb565, -8},  // the last row lies below the image
      {4, 4, 0, 0, 8, 6, 5, -8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, Draw(t, 1, 1, c.w, c.h, c.sx, c.sy, c.stride, c.ih, c.type, 0, img))
        << c.w << "x" << c.h << " at " << c.sx << "," << c.sy;
  }
  EXPECT_EQ(-2, tmq_tile_DrawIcon(t.renderer(), 0, 0, 1, 1, 0, 0, 1, 1, 2, 0, nullptr, 0));
  EXPECT_EQ(-8, tmq_tile_DrawIcon(t.renderer(), 0, 0, 1, 1, 0, 0, 1, 1, 2, 0, img.data(), 3));
  t.win().flags = kWindowInUse | 7u << kWindowPixelTypeShift;
  EXPECT_EQ(-3, Draw(t, 0, 0, 1, 1, 0, 0, 1, 1, kImageRgb565, 0, img));
  EXPECT_TRUE(t.GuardIntact());
}

TEST(BlitIcon, BottomUpWindowGetsTheImageUpright) {
  // A 1 x 3 image of rows red, green, blue drawn at the top of a bottom-up window:
  // memory holds the window's rows bottom first, so the image's first row is the last stored row.
  std::vector<uint8_t> img = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  TestWindow t(3, 2, 4, 0);
  t.win().flags |= kWindowBottomUp;
  ASSERT_EQ(0, Draw(t, 0, 0, 1, 3, 0, 0, 1, 3, kImageRgb, 0x010101, img));
  auto stored = [&](int row) { return t.Get(0, row); };  // Get reads memory rows top first
  EXPECT_EQ(0x0000FFu, stored(3));
  EXPECT_EQ(0x00FF00u, stored(2));
  EXPECT_EQ(0xFF0000u, stored(1));
  EXPECT_EQ(0u, stored(0));
  EXPECT_TRUE(t.GuardIntact());
}

TEST(BlitIcon, ClipsToTheClipRectangle) {
  std::vector<uint8_t> img(10 * 10 * 2, 0xFF);
  TestWindow t(2, 20, 20, 0);
  t.win().drawClip = {5, 6, 12, 14};
  ASSERT_EQ(0, Draw(t, 0, 0, 10, 10, 0, 0, 10, 10, kImageRgb565, 0x10, img));
  EXPECT_EQ(0, t.ChangedOutsideClip(0));
  int drawn = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) drawn += t.Get(x, y) != 0;
  EXPECT_EQ(5 * 4, drawn);                                                      // columns 5..9, rows 6..9
  EXPECT_EQ(0, Draw(t, 13, 0, 10, 10, 0, 0, 10, 10, kImageRgb565, 0x10, img));  // right of the clip
  EXPECT_TRUE(t.GuardIntact());
}

TEST(BlitIcon, Argb32CompositesAndPlain32CopiesIntoTransparent) {
  std::vector<uint8_t> img = {200, 100, 50, 128};
  TestWindow plain(4, 1, 1, 0x00000000u);
  ASSERT_EQ(0, Draw(plain, 0, 0, 1, 1, 0, 0, 1, 1, kImageRgba, 0, img));
  EXPECT_EQ(0x803264C8u, plain.Get(0, 0));  // copied with the source alpha
  TestWindow argb(4, 1, 1, 0x00000000u);
  argb.win().flags |= kWindowArgb;
  ASSERT_EQ(0, Draw(argb, 0, 0, 1, 1, 0, 0, 1, 1, kImageRgba, 0, img));
  EXPECT_EQ(0x803264C8u, argb.Get(0, 0));  // over nothing: the source itself
  // A half-transparent window pixel is seen over white before a plain 32-bit blend.
  TestWindow over(4, 1, 1, 0x80000000u);
  ASSERT_EQ(0, Draw(over, 0, 0, 1, 1, 0, 0, 1, 1, kImageRgba, 0, img));
  const uint32_t d = 127;  // 0 * 128 / 256 + 255 - 128
  const uint32_t want = 0xFF000000u | ((d * 127 + 50 * 128) >> 8) << 16 | ((d * 127 + 100 * 128) >> 8) << 8 |
                        ((d * 127 + 200 * 128) >> 8);
  EXPECT_EQ(want, over.Get(0, 0));
}

TEST(BlitIcon, TintMaskOnlyInto32BitWindows) {
  std::vector<uint8_t> img = {0xFF, 0xFF, 0x00, 0x00};  // full coverage, none
  const uint32_t tint = 0x00204080u;
  TestWindow t(4, 2, 1, 0xFF000000u);
  ASSERT_EQ(0, Draw(t, 0, 0, 2, 1, 0, 0, 2, 1, kImageTintMask, tint, img));
  const uint32_t w = (248 + 252 + 248) / 3;
  const uint32_t want = 0xFF000000u | ((0x20 * w) >> 8) << 16 | ((0x40 * w) >> 8) << 8 | ((0x80 * w) >> 8);
  EXPECT_EQ(want, t.Get(0, 0));
  EXPECT_EQ(0xFF000000u, t.Get(1, 0));
  for (int bpp : {2, 3}) {
    TestWindow o(bpp, 2, 1, 0);
    ASSERT_EQ(0, Draw(o, 0, 0, 2, 1, 0, 0, 2, 1, kImageTintMask, tint, img));
    EXPECT_EQ(0u, o.Get(0, 0));
  }
}

// Type 4 into opaque 32-bit windows follows blend8 exactly, pixel by pixel, in both
// colour orders and whatever run of transparent, soft and opaque pixels a row holds.
TEST(BlitIcon, Rgba32IsExactBlend8EveryPixel) {
  std::mt19937 rng(9);
  constexpr int kW = 23, kH = 7;
  std::vector<uint8_t> img;
  for (int i = 0; i < kW * kH; ++i) {
    const uint32_t alphas[] = {0, 255, 1, 128, 254, 77};
    const uint32_t a = i % 9 < 4 ? alphas[(i / 9) % 2] : alphas[rng() % 6];  // runs and mixtures
    img.insert(img.end(), {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                           static_cast<uint8_t>(a)});
  }
  for (bool swap : {false, true}) {
    TestWindow t(4, kW + 3, kH, 0);
    if (swap) t.win().flags |= 1u << kWindowSwapShift;
    std::vector<uint32_t> before;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW + 3; ++x) t.Set(x, y, static_cast<uint32_t>(rng()) | 0xFF000000u);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW + 3; ++x) before.push_back(t.Get(x, y));
    ASSERT_EQ(0, Draw(t, 1, 0, kW, kH, 0, 0, kW, kH, kImageRgba, 0, img));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t* s = &img[(y * kW + x) * 4];
        const uint32_t d = before[y * (kW + 3) + x + 1], a = s[3];
        const uint32_t r = swap ? s[2] : s[0], b = swap ? s[0] : s[2];
        uint32_t want = d;
        if (a == 255) {
          want = r | s[1] << 8 | b << 16 | 0xFF000000u;
        } else if (a != 0) {
          auto mix = [a](uint32_t dc, uint32_t sc) { return (dc * (255 - a) + sc * a) >> 8; };
          want = mix(d & 0xFF, r) | mix((d >> 8) & 0xFF, s[1]) << 8 | mix((d >> 16) & 0xFF, b) << 16 | 0xFF000000u;
        }
        ASSERT_EQ(want, t.Get(x + 1, y)) << swap << " " << x << "," << y;
      }
  }
}

#ifdef NAVI_HAVE_CAIRO

// Straight red, green, blue, alpha of one source pixel as the blit should see it
// (a keyed pixel has alpha 0), and the image bytes it comes from.
struct Source {
  int type;
  int stride, height;
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> rgba;  // red low byte, alpha on top
};

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
uint32_t From565(uint32_t p, uint32_t a) { return Rgba((p >> 8) & 0xF8, (p >> 3) & 0xFC, (p & 0x1F) << 3, a); }
uint32_t Alpha5(uint32_t v) { return v == 0 ? 255 : v >= 32 ? 0 : v * 255 / 32; }

// A random image of the type; keyed_565 / keyed_bytes are planted at every seventh pixel.
Source MakeSource(int type, uint32_t key, bool key_active, std::mt19937& rng) {
  Source s{type, 19, 14, {}, {}};
  const int n = s.stride * s.height;
  const uint32_t key565 = ((key >> 3) & 0x1F) << 11 | ((key >> 10) & 0x3F) << 5 | ((key >> 19) & 0x1F);
  const uint8_t key_bytes[3] = {static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8),
                                static_cast<uint8_t>(key)};
  std::vector<uint8_t> alpha_plane;
  for (int i = 0; i < n; ++i) {
    const uint32_t p = rng() & 0xFFFF;
    const uint8_t b0 = rng() & 0xFF, b1 = rng() & 0xFF, b2 = rng() & 0xFF;
    const uint32_t alphas[] = {0, 255, 255, 1, 77, 128, 200, 254};
    const uint32_t a8 = alphas[rng() % 8];
    const uint32_t v5 = rng() % 40;
    const bool plant = i % 7 == 3;
    switch (type) {
      case kImageRgb565: {
        const uint32_t q = plant ? key565 : p;
        s.bytes.insert(s.bytes.end(), {static_cast<uint8_t>(q), static_cast<uint8_t>(q >> 8)});
        s.rgba.push_back(From565(q, key_active && q == key565 ? 0 : 255));
        break;
      }
      case kImageRgb:
      case kImageBgr: {
        const uint8_t c[3] = {plant ? key_bytes[0] : b0, plant ? key_bytes[1] : b1, plant ? key_bytes[2] : b2};
        s.bytes.insert(s.bytes.end(), c, c + 3);
        const bool keyed = key_active && c[0] == key_bytes[0] && c[1] == key_bytes[1] && c[2] == key_bytes[2];
        s.rgba.push_back(type == kImageRgb ? Rgba(c[0], c[1], c[2], keyed ? 0 : 255)
                                           : Rgba(c[2], c[1], c[0], keyed ? 0 : 255));
        break;
      }
      case kImageRgba:
        s.bytes.insert(s.bytes.end(), {b0, b1, b2, static_cast<uint8_t>(a8)});
        s.rgba.push_back(Rgba(b0, b1, b2, a8));
        break;
      case kImageRgb565Alpha:
        s.bytes.insert(s.bytes.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8)});
        alpha_plane.push_back(static_cast<uint8_t>(v5));
        s.rgba.push_back(From565(p, Alpha5(v5)));
        break;
      case kImageAlphaRgb565:
        s.bytes.insert(s.bytes.end(),
                       {static_cast<uint8_t>(v5), static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8)});
        s.rgba.push_back(From565(p, Alpha5(v5)));
        break;
      case kImageTintMask: {
        s.bytes.insert(s.bytes.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8)});
        const uint32_t e = From565(p, 0);
        const uint32_t w = p == 0 ? 0 : ((e & 0xFF) + ((e >> 8) & 0xFF) + ((e >> 16) & 0xFF)) / 3;
        s.rgba.push_back(Rgba(key & 0xFF, (key >> 8) & 0xFF, (key >> 16) & 0xFF, w));
        break;
      }
      default:
        s.bytes.insert(s.bytes.end(), {b0, b1, b2, 255});
        s.rgba.push_back(0);
    }
  }
  s.bytes.insert(s.bytes.end(), alpha_plane.begin(), alpha_plane.end());
  return s;
}

bool Drawn(int type, int bpp) {
  switch (type) {
    case kImageBgr:
      return bpp == 3;
    case kImageTintMask:
      return bpp == 4;
    case kImageFourBytes:
      return false;
    default:
      return true;
  }
}

// The window's pixel as straight red, green, blue (and alpha for 32-bit windows).
uint32_t WindowRgba(TestWindow& t, int bpp, int x, int y, bool swap) {
  const uint32_t v = t.Get(x, y);
  if (bpp == 2) return From565(v, 255);
  uint32_t r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
  if (swap) std::swap(r, b);
  return Rgba(r, g, b, bpp == 4 ? v >> 24 : 255);
}

// Cairo paints the source rectangle over the same background (given as straight
// colours, opaque) at the same place, clipped to the same rectangle.
std::vector<uint32_t> CairoBlit(const std::vector<uint32_t>& background, int W, int H, const Source& src, int x, int y,
                                int w, int h, int sx, int sy, const TmqWindowRect& clip) {
  cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, src.stride, src.height);
  auto put = [](cairo_surface_t* s, const std::vector<uint32_t>& px, int sw, int sh) {
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int yy = 0; yy < sh; ++yy)
      for (int xx = 0; xx < sw; ++xx) {
        const uint32_t c = px[yy * sw + xx];
        const uint32_t a = c >> 24;
        auto pm = [a](uint32_t ch) { return (ch * a + 127) / 255; };
        reinterpret_cast<uint32_t*>(data + yy * stride)[xx] =
            a << 24 | pm(c & 0xFF) << 16 | pm((c >> 8) & 0xFF) << 8 | pm((c >> 16) & 0xFF);
      }
    cairo_surface_mark_dirty(s);
  };
  put(dst, background, W, H);
  put(img, src.rgba, src.stride, src.height);
  cairo_t* cr = cairo_create(dst);
  cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left + 1, clip.bottom - clip.top + 1);
  cairo_clip(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_set_source_surface(cr, img, x - sx, y - sy);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(dst);
  std::vector<uint32_t> out(static_cast<size_t>(W) * H);
  const uint8_t* data = cairo_image_surface_get_data(dst);
  const int stride = cairo_image_surface_get_stride(dst);
  for (int yy = 0; yy < H; ++yy)
    for (int xx = 0; xx < W; ++xx) {
      const uint32_t p = reinterpret_cast<const uint32_t*>(data + yy * stride)[xx];
      out[yy * W + xx] = Rgba((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, 255);  // opaque: not premultiplied
    }
  cairo_surface_destroy(img);
  cairo_surface_destroy(dst);
  return out;
}

// Every image type into every depth (24 and 32-bit also with swapped colour order
// and 32-bit with ARGB blending), over an opaque random background, keyed and
// unkeyed, clipped on all four sides. Tolerance per 8-bit channel: 3 for 24 and
// 32-bit windows (the blends divide by 256, Cairo by 255), 11 for RGB565 windows
// (one 5-bit step of quantisation plus the 5-bit alpha weights).
TEST(BlitIcon, EveryTypeAndDepthMatchesCairo) {
  constexpr int W = 40, H = 30;
  const TmqWindowRect clip{2, 3, 33, 25};
  struct Place {
    int x, y, w, h, sx, sy;
  } places[] = {{-4, 5, 13, 9, 3, 2}, {25, 19, 12, 10, 6, 4}, {10, 1, 19, 14, 0, 0}};
  std::mt19937 rng(5);
  for (int bpp : {2, 3, 4}) {
    for (int variant = 0; variant < (bpp == 2 ? 1 : bpp == 3 ? 2 : 3); ++variant) {
      const bool swap = variant == 1;
      const bool argb = variant == 2;
      for (int type : {kImageRgb565, kImageRgb, kImageRgba, kImageBgr, kImageFourBytes, kImageRgb565Alpha,
                       kImageAlphaRgb565, kImageTintMask}) {
        for (uint32_t key : {0u, 0x5A3C96u}) {
          const bool key_active =
              (type == kImageRgb565 || type == kImageRgb || type == kImageBgr) && (key != 0 || bpp == 2);
          const uint32_t key_word = key == 0 && bpp == 2 ? 0xFFFF0000u : key;
          Source src = MakeSource(type, key_word, key_active, rng);
          for (const Place& pl : places) {
            TestWindow t(bpp, W, H, 0);
            if (swap) t.win().flags |= 1u << kWindowSwapShift;
            if (argb) t.win().flags |= kWindowArgb;
            t.win().drawClip = clip;
            std::vector<uint32_t> background(W * H);
            for (int y = 0; y < H; ++y)
              for (int x = 0; x < W; ++x) {
                const uint32_t v = rng();
                if (bpp == 2) {
                  t.Set(x, y, v & 0xFFFF);
                } else {
                  t.Set(x, y, v | 0xFF000000u);
                }
                background[y * W + x] = WindowRgba(t, bpp, x, y, swap);
              }
            ASSERT_EQ(0, tmq_tile_DrawIcon(t.renderer(), pl.x, pl.y, pl.w, pl.h, pl.sx, pl.sy, src.stride, src.height,
                                           type, key, src.bytes.data(), 0));
            ASSERT_TRUE(t.GuardIntact());
            std::vector<uint32_t> want = background;
            if (Drawn(type, bpp)) want = CairoBlit(background, W, H, src, pl.x, pl.y, pl.w, pl.h, pl.sx, pl.sy, clip);
            const int tol = bpp == 2 ? 11 : 3;
            for (int y = 0; y < H; ++y)
              for (int x = 0; x < W; ++x) {
                const uint32_t got = WindowRgba(t, bpp, x, y, swap), exp = want[y * W + x];
                for (int ch = 0; ch < 32; ch += 8) {
                  const int g = (got >> ch) & 0xFF, e = (exp >> ch) & 0xFF;
                  ASSERT_LE(std::abs(g - e), tol) << "bpp " << bpp << " variant " << variant << " type " << type
                                                  << " key " << key << " at " << x << "," << y << " channel " << ch / 8;
                }
              }
          }
        }
      }
    }
  }
}

#endif  // NAVI_HAVE_CAIRO

}  // namespace
