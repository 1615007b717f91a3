// Styled map text against FreeType: the glyphs of a Chinese and English text
// rendered by FreeType from the WenQuanYi font go through the glyph buffer and
// the blitter of each pixel format, and the window must match FreeType's
// bitmaps composited independently here (halo passes included). Tolerance per
// 8-bit channel: 8 levels, since the blend divides by 256 and can leave a pixel
// one level darker per pass, and the halo stacks nine passes on a pixel (the
// worst seen is 7); 1-bit glyphs match exactly. In RGB565 the reference narrows
// every pass to 5 and 6 bits as the pixel does, and two steps of the format are
// allowed (16 for red and blue, 8 for green).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "test_window.h"
#include "tile/label/styled_text.h"

#ifdef NAVI_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace {

// Per-character cells of coverage (0..255), advance x size, as FreeType renders them.
struct Cells {
  std::vector<std::vector<uint8_t>> cells;
};

#ifdef NAVI_HAVE_FREETYPE
struct FreeTypeFont {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  FreeTypeFont() {
    if (FT_Init_FreeType(&lib) == 0) FT_New_Face(lib, NAVI_WQY_FONT, 0, &face);
  }
  ~FreeTypeFont() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
  // One cell per character: advance columns by s rows, coverage bytes.
  Cells Render(const char16_t* text, int32_t s) const {
    Cells out;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s));
    const bool mono = s < 20;
    for (const char16_t* c = text; *c; ++c) {
      const int32_t adv = tmq_tile_GlyphAdvance(*c, s);
      std::vector<uint8_t> cell(static_cast<size_t>(adv) * s, 0);
      if (FT_Load_Char(face, *c, FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL)) == 0) {
        const FT_Bitmap& b = face->glyph->bitmap;
        const int32_t top = s * 4 / 5 - face->glyph->bitmap_top;
        const int32_t left = face->glyph->bitmap_left;
        for (unsigned r = 0; r < b.rows; ++r)
          for (unsigned col = 0; col < b.width; ++col) {
            const int32_t x = left + static_cast<int32_t>(col), y = top + static_cast<int32_t>(r);
            if (x < 0 || x >= adv || y < 0 || y >= s) continue;
            const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
            const uint8_t v = mono ? ((row[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0) : row[col];
            cell[static_cast<size_t>(y) * adv + x] = v;
          }
      }
      out.cells.push_back(std::move(cell));
    }
    return out;
  }
};

const FreeTypeFont& Font() {
  static FreeTypeFont f;
  return f;
}

// The glyph source of the styled text: FreeType's cells in the glyph-buffer layout.
uint8_t* RenderGlyphs(const char16_t* text, int32_t s, int32_t capacity, uint8_t* buffer) {
  const Cells cells = Font().Render(text, s);
  int64_t at = 0;
  size_t k = 0;
  for (const char16_t* c = text; *c; ++c, ++k) {
    const int32_t adv = tmq_tile_GlyphAdvance(*c, s);
    const int32_t row_bytes = s < 20 ? (adv + 7) / 8 : adv;
    if (at + static_cast<int64_t>(row_bytes) * s > capacity) break;
    for (int32_t r = 0; r < s; ++r)
      for (int32_t x = 0; x < adv; ++x) {
        const uint8_t v = cells.cells[k][static_cast<size_t>(r) * adv + x];
        if (s < 20) {
          if (x % 8 == 0) buffer[at + r * row_bytes + x / 8] = 0;
          if (v) buffer[at + r * row_bytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        } else {
          buffer[at + r * row_bytes + x] = v;
        }
      }
    at += static_cast<int64_t>(row_bytes) * s;
  }
  return buffer;
}

// Reference image: colours as floating-point RGB over the starting colour.
struct Reference {
  int w, h;
  std::vector<double> rgb;
  Reference(int w_, int h_, uint32_t bg) : w(w_), h(h_), rgb(static_cast<size_t>(w_) * h_ * 3) {
    for (int i = 0; i < w * h; ++i)
      for (int k = 0; k < 3; ++k) rgb[3 * i + k] = (bg >> (8 * k)) & 0xFF;
  }
  // steps: the channel resolution of the window (8, 4, 8 for RGB565): each pass
  // leaves the pixels it blends at that resolution, as a pixel of that format holds them.
  void Pass(const char16_t* text, int32_t s, int32_t x, int32_t y, uint32_t colour, const Cells& cells,
            const int steps[3]) {
    int32_t pen = x;
    size_t k = 0;
    for (const char16_t* c = text; *c; ++c, ++k) {
      const int32_t adv = tmq_tile_GlyphAdvance(*c, s);
      for (int32_t r = 0; r < s; ++r)
        for (int32_t col = 0; col < adv; ++col) {
          const double a = cells.cells[k][static_cast<size_t>(r) * adv + col] / 255.0;
          const int px = pen + col, py = y + r;
          if (a == 0 || px < 0 || py < 0 || px >= w || py >= h) continue;
          for (int ch = 0; ch < 3; ++ch) {
            double& d = rgb[3 * (static_cast<size_t>(py) * w + px) + ch];
            d = ((colour >> (8 * ch)) & 0xFF) * a + d * (1 - a);
            if (steps[ch] > 1) d = std::floor(d / steps[ch]) * steps[ch];
          }
        }
      pen += adv;
    }
  }
};

struct Format {
  const char* name;
  int bpp;
  bool argb;
};

// Reads a window pixel as RGB 8-bit channels.
void PixelRgb(TestWindow& w, int bpp, int x, int y, int out[3]) {
  const uint8_t* p = w.At(x, y);
  if (bpp == 2) {
    const uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
    out[0] = ((v >> 11) & 0x1F) << 3, out[1] = ((v >> 5) & 0x3F) << 2, out[2] = (v & 0x1F) << 3;
  } else {
    out[0] = p[0], out[1] = p[1], out[2] = p[2];
  }
}

TEST(StyledText, MatchesFreeTypeWithHaloInEveryFormat) {
  ASSERT_NE(Font().face, nullptr);
  const Format formats[] = {{"RGB565", 2, false}, {"24-bit", 3, false}, {"32-bit", 4, false}, {"ARGB", 4, true}};
  const char16_t* text = u"沙田 Sha Tin";
  const uint32_t bg = 0x00C0D0E0, colour = 0x00202080, halo = 0x00FFFFFF;
  for (int32_t s : {16, 24}) {
    const Cells cells = Font().Render(text, s);
    for (const Format& f : formats) {
      TestWindow w(f.bpp, 200, 40);
      if (f.argb) w.win().flags |= kWindowArgb;
      // Opaque starting colour in every format (alpha 0xFF for the 32-bit ones).
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
          uint8_t* p = w.At(x, y);
          if (f.bpp == 2) {
            const uint16_t v = static_cast<uint16_t>(((0xE0 >> 3) << 11) | ((0xD0 >> 2) << 5) | (0xC0 >> 3));
            p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
          } else {
            p[0] = 0xE0, p[1] = 0xD0, p[2] = 0xC0;
            if (f.bpp == 4) p[3] = 0xFF;
          }
        }
      std::vector<uint8_t> glyphs(8192);
      TmqTextTarget t;
      t.window = &w.win();
      t.textClip = {0, 0, 199, 39};
      t.glyphBuffer = glyphs.data();
      t.glyphBufferSize = static_cast<int32_t>(glyphs.size());
      t.renderGlyphs = RenderGlyphs;
      ASSERT_EQ(tmq_tile_DrawStyledText(&t, 2, 10, 8, text, colour, 0, halo, s), 0);
      Reference ref(200, 40, bg);
      static constexpr int kHalo[8][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
      const int steps[3] = {f.bpp == 2 ? 8 : 1, f.bpp == 2 ? 4 : 1, f.bpp == 2 ? 8 : 1};
      for (const auto& o : kHalo) ref.Pass(text, s, 10 + o[0], 8 + o[1], halo, cells, steps);
      ref.Pass(text, s, 10, 8, colour, cells, steps);
      const double tol[3] = {f.bpp == 2 ? 16.0 : 8.0, 8.0, f.bpp == 2 ? 16.0 : 8.0};
      int worst = 0, inked = 0;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
          int got[3];
          PixelRgb(w, f.bpp, x, y, got);
          for (int ch = 0; ch < 3; ++ch) {
            const double want = ref.rgb[3 * (static_cast<size_t>(y) * 200 + x) + ch];
            const int diff = static_cast<int>(std::lround(std::fabs(got[ch] - want)));
            worst = std::max(worst, diff);
            EXPECT_LE(diff, tol[ch]) << f.name << " size " << s << " at " << x << "," << y << " channel " << ch;
          }
          inked += got[1] < 0x60;  // dark text pixels (green channel)
        }
      EXPECT_GT(inked, 30) << f.name << " size " << s;  // the text is really there
      if (f.bpp == 4) {
        EXPECT_EQ(w.At(20, 20)[3], 0xFF);
      }
      RecordProperty(std::string(f.name) + "_" + std::to_string(s) + "_worst", worst);
    }
  }
}
#endif

// 1-bit glyphs take s rows of (advance + 7) / 8 bytes per character: a 16-pixel
// text of ten ASCII characters needs 160 bytes and draws from a 200-byte buffer.
TEST(StyledText, OneBitGlyphsFitTheirTrueBufferSize) {
  TestWindow w(2, 120, 20);
  w.Fill(0);
  std::vector<uint8_t> glyphs(200);
  TmqTextTarget t;
  t.window = &w.win();
  t.textClip = {0, 0, 119, 19};
  t.glyphBuffer = glyphs.data();
  t.glyphBufferSize = 200;
  t.renderGlyphs = [](const char16_t*, int32_t, int32_t capacity, uint8_t* buffer) {
    std::memset(buffer, 0xFF, static_cast<size_t>(capacity));  // every glyph pixel set
    return buffer;
  };
  EXPECT_EQ(tmq_tile_GlyphBytes(u"0123456789", 16), 160);
  ASSERT_EQ(tmq_tile_RenderTextImage(&t, 0, 0, u"0123456789", 0x00FFFFFF, 0, 16), 0);
  EXPECT_EQ(w.Get(79, 15), 0xFFFFu);
  EXPECT_EQ(w.Get(80, 15), 0u);
  // A buffer one byte short draws nothing.
  w.Fill(0);
  t.glyphBufferSize = 159;
  ASSERT_EQ(tmq_tile_RenderTextImage(&t, 0, 0, u"0123456789", 0x00FFFFFF, 0, 16), 0);
  EXPECT_EQ(w.Get(0, 0), 0u);
}

// The porting layer's fonts leave the buffer as it was for a size they do not
// hold: the text draws blank, not the glyphs another text left in the buffer.
TEST(StyledText, ASizeWithoutAFontDrawsBlankNotTheGlyphsBefore) {
  TestWindow w(2, 120, 20);
  w.Fill(0);
  std::vector<uint8_t> glyphs(400, 0xFF);  // what an earlier text left behind
  TmqTextTarget t;
  t.window = &w.win();
  t.textClip = {0, 0, 119, 19};
  t.glyphBuffer = glyphs.data();
  t.glyphBufferSize = 400;
  t.renderGlyphs = nullptr;  // the porting layer's fonts: none loaded here
  ASSERT_EQ(tmq_tile_RenderTextImage(&t, 0, 0, u"\u83DC\u5355", 0x00FFFFFF, 0, 12), 0);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 24; ++x) EXPECT_EQ(w.Get(x, y), 0u) << x << "," << y;
}

TEST(StyledText, ClippingBackgroundsAndTransparentPixels) {
  auto solid = [](const char16_t*, int32_t, int32_t capacity, uint8_t* buffer) {
    std::memset(buffer, 128, static_cast<size_t>(capacity));  // coverage 128 everywhere
    return buffer;
  };
  TestWindow w(4, 100, 30);
  w.Fill(0);  // fully transparent
  std::vector<uint8_t> glyphs(4096);
  TmqTextTarget t;
  t.window = &w.win();
  t.textClip = {10, 0, 99, 29};
  t.glyphBuffer = glyphs.data();
  t.glyphBufferSize = 4096;
  t.renderGlyphs = solid;
  ASSERT_EQ(tmq_tile_RenderTextImage(&t, 0, 0, u"AB", 0x00332211, 0x00FFFFFF, 20), 0);
  EXPECT_EQ(w.Get(9, 5), 0u);            // left of the text clip
  EXPECT_EQ(w.Get(10, 5), 0x80332211u);  // over a transparent pixel: the colour with alpha 128
  // A background with alpha fills the box first.
  w.Fill(0);
  ASSERT_EQ(tmq_tile_RenderTextImage(&t, 20, 0, u"\u3000", 0x00332211, 0xFF000000u, 20), 0);
  EXPECT_EQ(w.Get(20, 0) >> 24, 0xFFu);
  // 24-bit windows of swapped colour order write blue first.
  TestWindow b(3, 40, 30);
  b.Fill(0);
  b.win().flags |= 1u << kWindowSwapShift;
  t.window = &b.win();
  t.textClip = {0, 0, 39, 29};
  t.renderGlyphs = [](const char16_t*, int32_t, int32_t capacity, uint8_t* buffer) {
    std::memset(buffer, 255, static_cast<size_t>(capacity));
    return buffer;
  };
  ASSERT_EQ(tmq_tile_RenderTextImage(&t, 0, 0, u"A", 0x00332211, 0, 20), 0);
  EXPECT_EQ(b.At(0, 0)[0], 0x33);
  EXPECT_EQ(b.At(0, 0)[2], 0x11);
  // An unsupported pixel type answers -3.
  b.win().flags = (b.win().flags & ~(0xFFu << kWindowPixelTypeShift)) | (7u << kWindowPixelTypeShift);
  EXPECT_EQ(tmq_tile_RenderTextImage(&t, 0, 0, u"A", 0x00332211, 0, 20), -3);
}

// The halo is drawn from one rendering of the glyphs, pixel by pixel; it must give
// exactly what its definition gives: eight passes of the halo colour at the
// one-pixel offsets, then the text, each a full text image. Checked byte for byte
// with 1-bit and coverage glyphs of mixed coverage, over partly transparent
// pixels, in every format, with the text clip cutting the halo on every side.
TEST(StyledText, HaloInOneGoEqualsItsNinePasses) {
  auto noisy = [](const char16_t*, int32_t, int32_t capacity, uint8_t* buffer) {
    uint32_t state = 12345;
    for (int32_t i = 0; i < capacity; ++i) {
      state = state * 1103515245u + 12345u;
      const uint32_t v = (state >> 16) & 0xFF;
      buffer[i] = static_cast<uint8_t>(v < 96 ? 0 : v < 160 ? 255 : v);  // empty, full and partial pixels
    }
    return buffer;
  };
  struct PixelFormat {
    const char* name;
    int bpp;
    bool argb;
  };
  const PixelFormat formats[] = {{"RGB565", 2, false}, {"24-bit", 3, false}, {"32-bit", 4, false}, {"ARGB", 4, true}};
  const TmqWindowRect clips[] = {{0, 0, 59, 39}, {12, 9, 40, 20}, {13, 11, 59, 39}, {0, 0, 11, 39}};
  for (int32_t s : {12, 16, 24}) {
    for (const PixelFormat& f : formats) {
      for (const TmqWindowRect& clip : clips) {
        TestWindow a(f.bpp, 60, 40), b(f.bpp, 60, 40);
        for (TestWindow* w : {&a, &b}) {
          if (f.argb) w->win().flags |= kWindowArgb;
          for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) w->Set(x, y, static_cast<uint32_t>(x * 2654435761u + y * 40503u));
        }
        std::vector<uint8_t> glyphs(4096);
        TmqTextTarget t;
        t.textClip = clip;
        t.glyphBuffer = glyphs.data();
        t.glyphBufferSize = static_cast<int32_t>(glyphs.size());
        t.renderGlyphs = noisy;
        const char16_t* text = u"A\u6c99b";
        const uint32_t colour = 0x00204080, halo = 0x00F0E0D0;
        t.window = &a.win();
        ASSERT_EQ(tmq_tile_DrawStyledText(&t, 2, 12, 10, text, colour, 0, halo, s), 0);
        t.window = &b.win();
        static constexpr int kHalo[8][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        for (const auto& o : kHalo) tmq_tile_RenderTextImage(&t, 12 + o[0], 10 + o[1], text, halo, 0, s);
        tmq_tile_RenderTextImage(&t, 12, 10, text, colour, 0, s);
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 60; ++x)
            ASSERT_EQ(a.Get(x, y), b.Get(x, y)) << f.name << " size " << s << " clip " << clip.left << ","
                                                << clip.top << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
