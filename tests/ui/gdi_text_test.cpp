// GDI text and image rows: the BMP header and the RGB565 row converters, the
// text mode, GDI surfaces over window memory, texts compared with FreeType's
// own rendering of the system font, and presenting a 16-bit window on a
// 32-bit screen.
#include "ui/draw/gdi_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/display.h"
#include "ui/draw_fixture.h"
#include "util/byte_io.h"

#ifdef NAVI_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace uitest {
namespace {

TEST(GdiRows, BmpHeaderOfATopDownImage) {
  uint8_t h[kBmpHeaderBytes + 2];
  // The 0xEE fill makes the zero fields meaningful, since they pass only if the function really
  // writes them, and the two spare bytes at the end expose an overrun.
  std::memset(h, 0xEE, sizeof h);
  tmq_ui_MakeBmpHeader(h, 2, -2, 32);
  EXPECT_EQ(h[0], 'B');
  EXPECT_EQ(h[1], 'M');
  // 54 header bytes plus 2 x 2 pixels of 4 bytes give 70. The height of -2 marks the rows as
  // top-down, so the sizes must use its magnitude while the height field keeps the sign.
  EXPECT_EQ(rd_u32(h + 2), 70u);   // file size
  EXPECT_EQ(rd_u32(h + 6), 0u);    // reserved
  EXPECT_EQ(rd_u32(h + 10), 54u);  // pixel data offset
  EXPECT_EQ(rd_u32(h + 14), 40u);  // info header size
  EXPECT_EQ(rd_i32(h + 18), 2);
  EXPECT_EQ(rd_i32(h + 22), -2);
  EXPECT_EQ(rd_u16(h + 26), 1);
  EXPECT_EQ(rd_u16(h + 28), 32);
  EXPECT_EQ(rd_u32(h + 30), 0u);   // compression
  EXPECT_EQ(rd_u32(h + 34), 16u);  // image size
  EXPECT_EQ(rd_u32(h + 38), 2834u);
  EXPECT_EQ(rd_u32(h + 42), 2834u);
  EXPECT_EQ(rd_u32(h + 46), 0u);
  EXPECT_EQ(rd_u32(h + 50), 0u);
  EXPECT_EQ(h[54], 0xEE) << "nothing beyond the 54 bytes";
}

TEST(GdiRows, Rgb565BecomesBlueGreenRedWithoutReplicatedBits) {
  const uint16_t source[4] = {0xFFFF, 0xF800, 0x07E0, 0x001F};
  uint8_t rgb24[12], rgb32[16];
  // Both calls read the same four pixels, as 2 x 2 and as 4 x 1. The 24-bit rows of 6 bytes follow
  // each other without padding to a multiple of four, which is why 12 bytes hold them.
  ASSERT_EQ(tmq_ui_ConvertRows24(source, 2, 2, rgb24), 0);
  ASSERT_EQ(tmq_ui_ConvertRows32(source, 4, 1, rgb32), 0);
  // Five-bit 31 becomes 31 << 3 = 0xF8 and six-bit 63 becomes 63 << 2 = 0xFC. The low bits stay
  // zero, so white is not 0xFF in any byte.
  const uint8_t expected24[12] = {0xF8, 0xFC, 0xF8, 0, 0, 0xF8, 0, 0xFC, 0, 0xF8, 0, 0};
  EXPECT_EQ(std::memcmp(rgb24, expected24, 12), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::memcmp(rgb32 + 4 * i, expected24 + 3 * i, 3), 0) << i;
    EXPECT_EQ(rgb32[4 * i + 3], 0);
  }
  EXPECT_EQ(tmq_ui_ConvertRows24(nullptr, 2, 2, rgb24), kGfxBadArgument);
  EXPECT_EQ(tmq_ui_ConvertRows32(source, 0, 1, rgb32), kGfxBadArgument);
  EXPECT_EQ(tmq_ui_Rgb565ToRgb24Rows(rgb24, source, 2, -1), kGfxBadArgument);

  // Area converters: the source area at its stride, written at the destination's.
  uint16_t image[4 * 3];
  // Each pixel carries its own index in the red field, so a converted red byte of index << 3 tells
  // which source pixel it came from. The largest index, 11, fits the five bits.
  for (int i = 0; i < 12; ++i) image[i] = static_cast<uint16_t>(i << 11);
  std::vector<uint8_t> out(5 * 4 * 4, 0xAA);
  // Corners are inclusive: the first two areas are both 2 x 2, while the last is 3 x 2 and must be
  // refused because its size differs from the source's.
  const TmqRect16 from{1, 1, 2, 2}, to{3, 2, 4, 3}, wrong{0, 0, 2, 1};
  // The last two arguments are the row strides in pixels, 4 for the source and 5 for the
  // destination. Source (1, 1) is index 1 * 4 + 1 = 5 and lands at column 3, row 2.
  ASSERT_EQ(tmq_ui_Rgb565RectToRgb32(image, &from, out.data(), &to, 4, 5), out.data());
  EXPECT_EQ(out[(2 * 5 + 3) * 4 + 2], (5 << 3) & 0xF8);   // image (1, 1)
  EXPECT_EQ(out[(3 * 5 + 4) * 4 + 2], (10 << 3) & 0xF8);  // image (2, 2)
  EXPECT_EQ(out[(2 * 5 + 2) * 4], 0xAA) << "outside the destination area";
  EXPECT_EQ(tmq_ui_Rgb565RectToRgb24(image, &from, out.data(), &wrong, 4, 5), nullptr);
}

class GdiText : public DrawFixture {
 protected:
  // Window 1 as a 32-bit window over its GDI surface.
  int MakeGdiWindow(int bits) {
    // The surface has to exist first because the window is built over its pixels. A null result is
    // only recorded by EXPECT, as ASSERT cannot be used in a function that returns a value.
    uint8_t* pixels = tmq_ui_CreateGdiSurface(kWidth, kHeight, bits, 1);
    EXPECT_NE(pixels, nullptr);
    return MakeWindow(bits == 32 ? 4 : 3, kWidth, kHeight, 5, pixels);
  }
  void TearDown() override {
    // Surfaces are not members of the fixture, so they are released here for each test. One left
    // on window 1 would spoil the check that text mode 2 fails without a surface.
    tmq_ui_FreeGdiSurfaces(-1);
    DrawFixture::TearDown();
  }
};

TEST_F(GdiText, TextModeNeedsThePermissionAndASurface) {
  EXPECT_EQ(tmq_ui_SetTextMode(2, u"WenQuanYi", 0), kGfxNoGdiText);
  EXPECT_EQ(core_->flags & kCoreTextModeBits, 0u) << "still renderer text";
  EXPECT_EQ(tmq_ui_SetTextMode(1, nullptr, 0), kGfxModeRefused);
  EXPECT_EQ(tmq_ui_SetTextMode(3, nullptr, 0), kGfxBadArgument);
  // The permission alone changes nothing yet: the same call keeps its error code until window 1
  // gets a surface below.
  core_->flags |= TMQ_CORE_GDI_SURFACE;
  EXPECT_EQ(tmq_ui_SetTextMode(2, u"WenQuanYi", 0), kGfxNoGdiText) << "the main window has no surface";
  MakeGdiWindow(32);
  EXPECT_EQ(tmq_ui_SetTextMode(2, u"WenQuanYi", 0), 0);
  EXPECT_EQ(core_->flags & kCoreTextModeBits, kCoreTextModeGdi);
  EXPECT_EQ(std::u16string(tmq_ui_GdiSurfaces()[1].font.faceName), u"WenQuanYi");
  EXPECT_EQ(tmq_ui_GdiSurfaces()[1].font.quality, 5);
  EXPECT_EQ(tmq_ui_SetTextMode(0, nullptr, 0), 0);
  EXPECT_EQ(core_->flags & kCoreTextModeBits, 0u);
}

TEST_F(GdiText, SurfacesAreRefusedForSixteenBitsOtherWindowsAndAReplacedPresenter) {
  EXPECT_EQ(tmq_ui_CreateGdiSurface(10, 10, 16, 1), nullptr);
  EXPECT_EQ(tmq_ui_CreateGdiSurface(10, 10, 32, 8), nullptr);
  EXPECT_EQ(tmq_ui_CreateGdiSurface(10, 10, 32, -1), nullptr);
  const TmqProc presenter = core_->gfxApi.slot[kGfxSlotPresent];
  // An empty present slot stands for a replaced presenter. The saved entry is put back straight
  // after, since the creation below is expected to succeed.
  core_->gfxApi.slot[kGfxSlotPresent] = nullptr;
  EXPECT_EQ(tmq_ui_CreateGdiSurface(10, 10, 32, 1), nullptr);
  core_->gfxApi.slot[kGfxSlotPresent] = presenter;
  uint8_t* bits = tmq_ui_CreateGdiSurface(10, 10, 24, 2);
  ASSERT_NE(bits, nullptr);
  uint8_t* bigger = tmq_ui_ResizeGdiSurface(20, 12, 24, 2);
  ASSERT_NE(bigger, nullptr);
  // Rows are 20 * 3 = 60 bytes, already a multiple of four, so the last byte of 12 rows is number
  // 719. From here on only the pointer returned by the resize is used.
  bigger[20 * 3 * 12 - 1] = 1;  // the new size is there
  EXPECT_EQ(tmq_ui_ResizeGdiSurface(20, 12, 24, 3), nullptr) << "no surface to resize";
  EXPECT_EQ(tmq_ui_GdiDrawText(u"x", nullptr, 0, 0, 10, 0, 9), -1);
}

#ifdef NAVI_HAVE_FREETYPE
// FreeType's own rendering of one character at a pixel height.
struct Glyph {
  int left, top, width, rows, advance;
  std::vector<uint8_t> coverage;
};
// Any failure, from the library to the font file or the character, ends in a Glyph with empty
// coverage, which the tests take as their cue to skip. NAVI_FONT, if set and not empty, replaces
// the default font path.
Glyph Render(char16_t c, int px) {
  Glyph g{};
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  const char* path = std::getenv("NAVI_FONT");
  if (FT_Init_FreeType(&lib) != 0) return g;
  if (FT_New_Face(lib, path && *path ? path : "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0, &face) == 0) {
    FT_Set_Pixel_Sizes(face, 0, px);
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) == 0) {
      const FT_Bitmap& b = face->glyph->bitmap;
      // FreeType gives the advance in 1/64 pixel, so 1088 >> 6 is 17 whole pixels.
      g = Glyph{face->glyph->bitmap_left,
                face->glyph->bitmap_top,
                int(b.width),
                int(b.rows),
                int(face->glyph->advance.x >> 6),
                {}};
      // Rows are copied one by one because the bitmap's pitch may exceed its width. The result is
      // packed, indexed as y * width + x, and outlives the face that owns the bitmap.
      for (unsigned y = 0; y < b.rows; ++y)
        g.coverage.insert(g.coverage.end(), b.buffer + y * b.pitch, b.buffer + y * b.pitch + b.width);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return g;
}

TEST_F(GdiText, TextMatchesFreeTypeAndMarksTheAreaOpaque) {
  core_->flags |= TMQ_CORE_GDI_SURFACE;
  const int w = MakeGdiWindow(32);
  ASSERT_EQ(tmq_ui_SetTextMode(2, u"WenQuanYi Micro Hei", 0), 0);
  const Glyph g = Render(u'H', 24);
  if (g.coverage.empty()) GTEST_SKIP() << "the CJK font is not installed";
  const TmqRect16 area{10, 10, 89, 49};
  ASSERT_EQ(tmq_ui_GdiDrawText(u"H", &area, 0x0000FF, 0, 24, 0, w), 0);
  // Red text over black: the red byte (third) is the coverage. Find where the
  // glyph landed, then every pixel must match FreeType's.
  int bestDx = 0, bestDy = 0;
  // Starting below zero lets even a score of 0 set a position.
  long best = -1;
  for (int dy = 10; dy < 40; ++dy)
    for (int dx = 8; dx < 16; ++dx) {
      // The score sums our red times FreeType's coverage, so it peaks where the two shapes lie on
      // top of each other. The strict comparison keeps the first of equal positions.
      long score = 0;
      for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
          if (dx + x < kWidth && dy + y < kHeight)
            score += long(At(w, dx + x, dy + y)[2]) * g.coverage[y * g.width + x];
      if (score > best) best = score, bestDx = dx, bestDy = dy;
    }
  EXPECT_EQ(bestDx, 10 + g.left) << "the pen starts at the area's left";
  int mismatched = 0;
  for (int y = 0; y < g.rows; ++y)
    for (int x = 0; x < g.width; ++x) {
      const int ours = At(w, bestDx + x, bestDy + y)[2], theirs = g.coverage[y * g.width + x];
      // A difference of up to 2 is allowed for rounding in the blend: a form such as (255 * 255)
      // >> 8 already gives 254 for full coverage.
      if (std::abs(ours - theirs) > 2) ++mismatched;
    }
  EXPECT_EQ(mismatched, 0);
  EXPECT_EQ(At(w, bestDx + g.width / 2, bestDy + g.rows / 2)[0], 0) << "no blue in red text";
  // The area inside the clip is opaque; outside it the window is untouched.
  EXPECT_EQ(At(w, 10, 10)[3], 255);
  // The area's right and bottom edges are inclusive, so (89, 49) is its last pixel and column 90
  // is already outside.
  EXPECT_EQ(At(w, 89, 49)[3], 255);
  EXPECT_EQ(At(w, 90, 49)[3], 0);
  EXPECT_EQ(At(w, 10, 50)[3], 0);

  // Measuring: the advance of the text and the font's height.
  TmqRect16 measured{5, 6, 0, 0};
  // The rectangle's left and top go in as the origin and its right comes back inclusive, hence the
  // + 1 in the width below.
  ASSERT_EQ(tmq_ui_GdiMeasureText(u"HH", 24, &measured, w), 0);
  EXPECT_EQ(measured.left, 5);
  EXPECT_EQ(measured.right - measured.left + 1, 2 * g.advance);
}

TEST_F(GdiText, RendererLabelsAreMeasuredAndDrawnWithTheMainWindowsFont) {
  core_->flags |= TMQ_CORE_GDI_SURFACE;
  const int w = MakeGdiWindow(32);
  ASSERT_EQ(tmq_ui_SetTextMode(2, nullptr, 0), 0);
  // Size code 5 is 20 pixels.
  const Glyph g = Render(u'H', 20);
  if (g.coverage.empty()) GTEST_SKIP() << "the CJK font is not installed";
  int32_t width = 0, height = 0;
  ASSERT_EQ(tmq_ui_GdiMeasureTileText(u"HHHH", 0, 5, 2, &width, &height), 0);
  EXPECT_EQ(width, 2 * g.advance) << "the first two characters";
  EXPECT_GE(height, 20);
  ASSERT_EQ(tmq_ui_GdiDrawTileText(30, 20, u"H", 0x00FF00, 0, 0, 5, w), 0);
  int lit = 0;
  // The measured height and one advance bound the search. Green is byte 1, and only pixels above
  // half intensity count as lit.
  for (int y = 20; y < 20 + height; ++y)
    for (int x = 30; x < 30 + g.advance; ++x) lit += At(w, x, y)[1] > 128;
  EXPECT_GT(lit, 20);
  EXPECT_EQ(At(w, 29, 25)[3], 0) << "left of the measured area untouched";
  EXPECT_EQ(tmq_ui_GdiMeasureTileText(nullptr, 0, 5, 2, &width, &height), -1);
}

TEST_F(GdiText, BackgroundBlendsAndTheClipCutsTheText) {
  core_->flags |= TMQ_CORE_GDI_SURFACE;
  const int w = MakeGdiWindow(32);
  ASSERT_EQ(tmq_ui_SetTextMode(2, nullptr, 0), 0);
  // An even grey of 100 makes three outcomes distinguishable: untouched, blended with the
  // background, and covered by text.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) At(w, x, y)[0] = At(w, x, y)[1] = At(w, x, y)[2] = 100;
  SetClip(0, 0, 29, 79);
  const TmqRect16 area{10, 10, 69, 39};
  // Blue background at alpha 128, white text.
  ASSERT_EQ(tmq_ui_GdiDrawText(u"WWWWWWWW", &area, 0xFFFFFF, 0x80FF0000u, 20, 0, w), 0);
  const uint8_t* p = At(w, 12, 38);  // below the text, inside the clip
  // (32640 + 12700) >> 8 is 177 for blue, and 12700 >> 8 is 49 for the red that the background
  // lacks. The weights 128 and 127 add up to 255, but the division is by 256.
  EXPECT_EQ(p[0], (128 * 255 + 127 * 100) >> 8);
  EXPECT_EQ(p[2], (127 * 100) >> 8);
  EXPECT_EQ(At(w, 40, 38)[0], 100) << "outside the clip nothing changes";
  int textRight = -1;
  // Green is 49 on the blended background and 100 on untouched grey, so a value above 200 can only
  // come from the white text. Its rightmost column must stay within the clip's inclusive edge at
  // 29.
  for (int y = 10; y < 40; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (At(w, x, y)[1] > 200) textRight = std::max(textRight, x);
  EXPECT_GT(textRight, 15);
  EXPECT_LE(textRight, 29);
}
#endif

TEST_F(GdiText, SixteenBitWindowsAreConvertedIntoTheDefaultBitmapBeforePresenting) {
  core_->flags = (core_->flags & ~TMQ_CORE_DEPTH_MASK) | 32;
  std::vector<uint8_t> defaultBitmap(size_t(kWidth) * kHeight * 4, 0xAA);
  core_->backBuffer = defaultBitmap.data();
  core_->backBufferWidth = kWidth;
  core_->backBufferHeight = kHeight;
  const int w = MakeWindow(2);
  const int32_t area[4] = {20, 10, 29, 19};
  ASSERT_EQ(tmq_ui_FillWindowArea(area, 0, 0, 0xFF0000FFu, w), 0);
  // The area is 20 pixels wide but the red square only 10, so the converted rows are half red and
  // half black.
  const TmqRect16 from{20, 10, 39, 19};
  // Through the facade: the default presenter converts the area into the
  // default bitmap's corner, then copies it to the screen.
  ASSERT_EQ(tmq_ui_CopyWindowRect(w, &from, 0, &from), 0);
  EXPECT_EQ(defaultBitmap[2], 0xF8) << "red at the corner";
  EXPECT_EQ(defaultBitmap[0], 0);
  EXPECT_EQ(defaultBitmap[3], 0);
  // Bitmap (9, 9) is window pixel (29, 19), the square's last one. Column 10 was converted to
  // black, whereas column 20 still holds the 0xAA fill because the conversion stops at the area's
  // width.
  EXPECT_EQ(defaultBitmap[(9 * kWidth + 9) * 4 + 2], 0xF8);
  EXPECT_EQ(defaultBitmap[(9 * kWidth + 10) * 4 + 2], 0) << "past the red square";
  EXPECT_EQ(defaultBitmap[(9 * kWidth + 20) * 4], 0xAA) << "past the area";
  // A 16-bit window on a 24-bit screen without a default bitmap cannot be served.
  core_->backBuffer = nullptr;
  const uint16_t pixels[4] = {};
  EXPECT_EQ(tmq_ui_GdiPresent(w, 16, pixels, &from, 2, 2, &from), kGfxNoMemory);
}

TEST_F(GdiText, ScreenGetsTheAreaCopiedOrStretched) {
  plat::DisplayConfig config;
  config.backend = plat::DisplayBackend::headless;
  config.width = 200;
  config.height = 160;
  plat::display_configure(config);
  plat::display_reset();
  const int w = MakeWindow(2);
  const int32_t red[4] = {0, 0, 9, 9}, green[4] = {10, 0, 19, 9};
  ASSERT_EQ(tmq_ui_FillWindowArea(red, 0, 0, 0xFF0000FFu, w), 0);
  ASSERT_EQ(tmq_ui_FillWindowArea(green, 0, 0, 0xFF00FF00u, w), 0);
  // The source is 20 x 10, red on the left and green on the right. The last area is 40 x 20,
  // exactly double in both directions.
  const TmqRect16 source{0, 0, 19, 9}, same{50, 60, 69, 69}, twice{100, 100, 139, 119};
  const TmqMapWindowInfo info = Info(w);
  // Equal sizes: a plain copy.
  ASSERT_EQ(tmq_ui_GdiPresent(w, 16, info.pixels, &source, kWidth, kHeight, &same), 0);
  EXPECT_EQ(plat::display_pixel(50, 60), 0xF800);
  EXPECT_EQ(plat::display_pixel(69, 69), 0x07E0);
  EXPECT_EQ(plat::display_pixel(70, 69), 0);
  // Twice the size: stretched.
  ASSERT_EQ(tmq_ui_GdiPresent(w, 16, info.pixels, &source, kWidth, kHeight, &twice), 0);
  EXPECT_EQ(plat::display_pixel(100, 100), 0xF800);
  // Screen column 119 maps back to (119 - 100) / 2 = 9, the last red column, and 120 to 10, the
  // first green one. The colours meet sharply, with no mixed pixel between them.
  EXPECT_EQ(plat::display_pixel(119, 119), 0xF800);
  EXPECT_EQ(plat::display_pixel(120, 119), 0x07E0);
  EXPECT_EQ(plat::display_pixel(139, 119), 0x07E0);
  EXPECT_EQ(plat::display_pixel(140, 119), 0);
  // The display is shared by the whole process, not owned by the fixture, so what was drawn here
  // is cleared for later tests.
  plat::display_reset();
}

}  // namespace
}  // namespace uitest
