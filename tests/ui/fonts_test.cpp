// The bitmap fonts and their glyph cache, on fonts written by tools/fontc and
// compared with FreeType's own rendering.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "font_writer.h"
#include "hml/hml.h"
#include "hml/porting.h"
#include "ui/fonts/bitmap_fonts.h"
#include "ui/surface/surface.h"

namespace fs = std::filesystem;

namespace {

const char* const kFace = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class FontsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists(kFace)) return;
    root_ = (fs::temp_directory_path() / ("ui_fonts_" + std::to_string(::getpid()))).string();
    fs::create_directories(root_ + "/plain");
    fs::create_directories(root_ + "/cached");
    TmqFontcOptions o;
    o.size = 20;
    o.first = 0x4E00;
    o.last = 0x57FF;
    std::string error;
    ASSERT_TRUE(tmq_fontc_WriteFiles(root_ + "/plain", kFace, o, 0, &error)) << error;
    ASSERT_TRUE(tmq_fontc_WriteFiles(root_ + "/cached", kFace, o, 300, &error)) << error;
    o.size = 40;
    o.last = 0x4E3F;
    ASSERT_TRUE(tmq_fontc_WriteFiles(root_ + "/plain", kFace, o, 0, &error)) << error;
  }
  static void TearDownTestSuite() {
    if (!root_.empty()) fs::remove_all(root_);
  }
  void SetUp() override {
    if (root_.empty()) GTEST_SKIP() << "no " << kFace;
    tmq_hml_ResetForTests();
    for (int32_t s : {20, 24, 28, 32, 40}) tmq_ui_SetGlyphCacheSize(s, 8000);
    tmq_ui_SetGlyphReplacement(1);
  }
  void TearDown() override {
    tmq_ui_FreeBitmapFonts();
    tmq_ui_SetGlyphReplacement(0);
  }
  // FreeType's anti-aliased rendering of a code placed in a cell of w x h.
  static std::vector<uint8_t> FreeTypeCell(uint32_t code, int32_t h, int32_t w) {
    FT_Library lib;
    FT_Face face;
    std::vector<uint8_t> cell(size_t(w) * h, 0);
    if (FT_Init_FreeType(&lib) != 0) return cell;
    if (FT_New_Face(lib, kFace, 0, &face) == 0) {
      // A half-width glyph wider than its cell is narrowed to the cell's width
      // at its full height.
      FT_Set_Pixel_Sizes(face, 0, FT_UInt(h));
      const FT_UInt gi = FT_Get_Char_Index(face, code);
      bool loaded = gi != 0 && FT_Load_Glyph(face, gi, FT_LOAD_RENDER) == 0;
      const int32_t natural = loaded ? int32_t(face->glyph->bitmap.width) : 0;
      for (int32_t step = 0; loaded && w < h && int32_t(face->glyph->bitmap.width) > w && step < 16; ++step) {
        FT_Matrix m{FT_Fixed(0x10000 * int64_t(w) * (16 - step) / (16 * int64_t(natural))), 0, 0, 0x10000};
        FT_Set_Transform(face, &m, nullptr);
        loaded = FT_Load_Glyph(face, gi, FT_LOAD_RENDER) == 0;
        FT_Set_Transform(face, nullptr, nullptr);
      }
      if (loaded) {
        const FT_GlyphSlot g = face->glyph;
        const int32_t base = int32_t(std::lround(h * double(face->ascender) / (face->ascender - face->descender)));
        const int32_t left = w < h ? (w - int32_t(g->bitmap.width)) / 2 : g->bitmap_left;
        for (uint32_t r = 0; r < g->bitmap.rows; ++r)
          for (uint32_t c = 0; c < g->bitmap.width; ++c) {
            const int32_t y = base - g->bitmap_top + int32_t(r), x = left + int32_t(c);
            if (y >= 0 && y < h && x >= 0 && x < w) cell[size_t(y) * w + x] = g->bitmap.buffer[r * g->bitmap.pitch + c];
          }
      }
      FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return cell;
  }
  static std::string root_;
};
std::string FontsTest::root_;

TEST_F(FontsTest, CacheSizeSetterAcceptsOnlyItsRange) {
  struct Case {
    int32_t size, entries, after20, after24;
  } cases[] = {
      {20, 63, 8000, 8000}, {20, 10001, 8000, 8000}, {36, 200, 8000, 8000}, {20, 64, 64, 8000}, {24, 10000, 64, 10000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tmq_ui_SetGlyphCacheSize(c.size, c.entries), c.entries);
    EXPECT_EQ(tmq_ui_GetGlyphCacheSize(20), c.after20) << c.size << " " << c.entries;
    EXPECT_EQ(tmq_ui_GetGlyphCacheSize(24), c.after24) << c.size << " " << c.entries;
  }
}

TEST_F(FontsTest, GlyphsMatchFreeType) {
  tmq_ui_SetGlyphCacheSize(20, 5000);
  ASSERT_NE(tmq_ui_LoadBitmapFonts((root_ + "/plain").c_str()), nullptr);  // the 40-pixel font
  TmqBitmapFont* f = tmq_ui_BitmapFont(20);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(tmq_ui_BitmapFont(24), nullptr);  // no file of that size
  EXPECT_EQ(f->cacheSize, 2000);              // 5,000 limited when the font opens
  // Cached (the first codes of the table are GB2312 level 1: 啊 U+554A), read
  // from the file (U+4E00 一 is level 1 too, U+4E02 is not), half-width, blank.
  struct Case {
    char16_t code;
    int32_t width;
  } cases[] = {{0x554A, 20}, {0x4E2D, 20}, {0x4E02, 20}, {u'A', 10}, {u'g', 10}, {0x57FF, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    const char16_t text[2] = {c.code, 0};
    std::vector<uint8_t> buf(kTmqGlyphBufferSize, 0xEE);
    tmq_ui_GetTextGlyphs(text, 20, int32_t(buf.size()), buf.data());
    const std::vector<uint8_t> want = FreeTypeCell(c.code, 20, c.width);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), buf.begin()));
    EXPECT_EQ(buf[want.size()], 0xEE);
    int32_t ink = 0;
    for (uint8_t v : want) ink += v;
    EXPECT_GT(ink, 0);
  }
  // A code beyond the font's range without a symbol table: blank, full width.
  std::vector<uint8_t> buf(kTmqGlyphBufferSize, 0xEE);
  tmq_ui_GetTextGlyphs(u"\u3001", 20, int32_t(buf.size()), buf.data());
  EXPECT_EQ(std::count(buf.begin(), buf.begin() + 400, 0), 400);
  EXPECT_EQ(buf[400], 0xEE);
  EXPECT_EQ(tmq_ui_GetGlyphBySize(0x3001, 20, buf.data()), -1);
}

// A capital wider than its half-width cell keeps a capital's height and all
// of its ink: W reaches as high as H and as low as the baseline, and neither
// edge column of its cell is left empty where the glyph was cut.
TEST_F(FontsTest, WideCapitalKeepsItsHeightAndBothSides) {
  ASSERT_NE(tmq_ui_LoadBitmapFonts((root_ + "/plain").c_str()), nullptr);
  auto cell = [](char16_t c) {
    const char16_t text[2] = {c, 0};
    std::vector<uint8_t> buf(kTmqGlyphBufferSize, 0);
    tmq_ui_GetTextGlyphs(text, 20, int32_t(buf.size()), buf.data());
    buf.resize(200);  // 20 rows of 10
    return buf;
  };
  auto inked_rows = [](const std::vector<uint8_t>& g, int32_t* top, int32_t* bottom) {
    *top = 20, *bottom = -1;
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 10; ++x)
        if (g[size_t(y) * 10 + x] > 96) *top = std::min(*top, y), *bottom = std::max(*bottom, y);
  };
  int32_t hTop = 0, hBottom = 0, wTop = 0, wBottom = 0, sTop = 0, sBottom = 0;
  inked_rows(cell(u'H'), &hTop, &hBottom);
  inked_rows(cell(u'W'), &wTop, &wBottom);
  inked_rows(cell(u'w'), &sTop, &sBottom);
  EXPECT_EQ(wTop, hTop);
  EXPECT_EQ(wBottom, hBottom);
  EXPECT_LT(wTop, sTop);  // taller than the small w
  const std::vector<uint8_t> w = cell(u'W');
  int32_t left = 0, right = 0;
  for (int32_t y = 0; y < 20; ++y) left += w[size_t(y) * 10], right += w[size_t(y) * 10 + 9];
  EXPECT_GT(left + right, 0);
  // Both halves of the W carry ink alike (nothing cut off one side).
  int32_t inkLeft = 0, inkRight = 0;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 5; ++x) inkLeft += w[size_t(y) * 10 + x], inkRight += w[size_t(y) * 10 + 9 - x];
  EXPECT_LT(std::abs(inkLeft - inkRight), std::max(inkLeft, inkRight) / 4);
}

TEST_F(FontsTest, HitCountersAndReplacement) {
  tmq_ui_SetGlyphCacheSize(20, 64);
  ASSERT_NE(tmq_ui_LoadBitmapFonts((root_ + "/plain").c_str()), nullptr);
  TmqBitmapFont* f = tmq_ui_BitmapFont(20);
  ASSERT_EQ(f->cacheSize, 64);
  for (int32_t i = 0; i < 64; ++i) ASSERT_EQ(f->hits[i], 0);
  // The cached codes are sorted; U+4E02 is not among the level-1 codes.
  for (int32_t i = 1; i < 64; ++i) ASSERT_LT(f->codes[i - 1], f->codes[i]);
  uint8_t glyph[kTmqGlyphBufferSize];
  int32_t free = 7;
  EXPECT_EQ(tmq_ui_GetGlyph(0x4E02, f, glyph, &free), -1);
  EXPECT_EQ(free, 0);
  // The first miss takes entry 0 with hit count 2.
  tmq_ui_FontGlyph(f, 0x4E02, glyph);
  EXPECT_EQ(f->codes[0], 0x4E02);
  EXPECT_EQ(f->hits[0], 2);
  EXPECT_EQ(tmq_ui_GetGlyph(0x4E02, f, glyph, &free), 0);
  EXPECT_EQ(free, -1);
  EXPECT_EQ(f->hits[0], 3);
  EXPECT_TRUE(std::equal(glyph, glyph + 400, FreeTypeCell(0x4E02, 20, 20).begin()));
  // Every other entry used once: a miss halves all counters, and the first
  // entry whose counter was 1 becomes free.
  for (int32_t i = 1; i < 64; ++i) ASSERT_EQ(tmq_ui_GetGlyph(f->codes[i], f, glyph, &free), 0);
  EXPECT_EQ(tmq_ui_GetGlyph(0x4E03, f, glyph, &free), -1);
  EXPECT_EQ(free, 1);
  EXPECT_EQ(f->hits[0], 1);
  EXPECT_EQ(f->hits[1], 0);
}

TEST_F(FontsTest, GlyphThatDoesNotFitIsSkipped) {
  ASSERT_NE(tmq_ui_LoadBitmapFonts((root_ + "/plain").c_str()), nullptr);
  // 中 needs 1,600 bytes at 40 pixels, A 800: with 1,000 only A is appended.
  std::vector<uint8_t> buf(1000, 0xEE);
  tmq_ui_GetTextGlyphs(u"中A", 40, 1000, buf.data());
  const std::vector<uint8_t> a = FreeTypeCell(u'A', 40, 20);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), buf.begin()));
  EXPECT_EQ(buf[800], 0xEE);
  // Other sizes leave the buffer untouched.
  tmq_ui_GetTextGlyphs(u"A", 36, 1000, buf.data());
  tmq_ui_GetTextGlyphs(u"A", 24, 1000, buf.data());
  EXPECT_EQ(buf[800], 0xEE);
}

TEST_F(FontsTest, CacheFileFillsTheCache) {
  tmq_ui_SetGlyphCacheSize(20, 200);
  ASSERT_EQ(tmq_ui_LoadBitmapFonts((root_ + "/cached").c_str()), nullptr);  // no 40-pixel font there
  TmqBitmapFont* f = tmq_ui_BitmapFont(20);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->cacheSize, 200);  // min(300 codes in the file, 200)
  EXPECT_EQ(f->path.substr(f->path.size() - 12), "TMQFNT20.PCH");
  EXPECT_EQ(f->codes[0], 0x554A);  // in the file's order, not sorted
  uint8_t glyph[kTmqGlyphBufferSize];
  int32_t free = 0;
  ASSERT_EQ(tmq_ui_GetGlyph(0x554A, f, glyph, &free), 0);
  EXPECT_TRUE(std::equal(glyph, glyph + 400, FreeTypeCell(0x554A, 20, 20).begin()));
}

TEST_F(FontsTest, DamagedCacheFilesAreNotUsed) {
  const std::string dir = root_ + "/damaged";
  fs::create_directories(dir);
  fs::copy_file(root_ + "/cached/TMQFNT20.PRF", dir + "/TMQFNT20.PRF", fs::copy_options::overwrite_existing);
  const std::vector<uint8_t> good = ReadAll(root_ + "/cached/TMQFNT20.PCH");
  std::vector<uint8_t> other_size = good;
  other_size[10] = 21;  // glyphs of 21 x 20
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<uint8_t> many = good;
  many[8] = 0xFF, many[9] = 0xFF;  // more codes than the file holds
  for (const auto& bytes : {other_size, truncated, many, std::vector<uint8_t>(good.begin(), good.begin() + 10)}) {
    WriteAll(dir + "/TMQFNT20.PCH", bytes);
    tmq_ui_LoadBitmapFonts(dir.c_str());
    TmqBitmapFont* f = tmq_ui_BitmapFont(20);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->path.substr(f->path.size() - 12), "TMQFNT20.PRF");  // built from the font file
    EXPECT_EQ(f->cacheSize, 2000);
    uint8_t glyph[kTmqGlyphBufferSize];
    int32_t free = 0;
    ASSERT_EQ(tmq_ui_GetGlyph(0x554A, f, glyph, &free), 0);
    EXPECT_TRUE(std::equal(glyph, glyph + 400, FreeTypeCell(0x554A, 20, 20).begin()));
    tmq_ui_FreeBitmapFonts();
  }
}

TEST_F(FontsTest, DamagedFontFiles) {
  const std::string dir = root_ + "/broken";
  fs::create_directories(dir);
  const std::vector<uint8_t> good = ReadAll(root_ + "/plain/TMQFNT20.PRF");
  std::vector<uint8_t> huge = good;
  huge[12] = 61, huge[14] = 61;  // 61 x 61 glyphs exceed the 3,600-byte buffers
  std::vector<uint8_t> vast = good;
  vast[12] = vast[13] = vast[14] = vast[15] = 0xEA;  // 60,138 x 60,138: the product passes 2^31
  std::vector<uint8_t> reversed = good;
  reversed[8] = 0xFF, reversed[9] = 0xFF;  // first code after the last
  struct Case {
    std::vector<uint8_t> bytes;
    bool opens;
  } cases[] = {
      {std::vector<uint8_t>(good.begin(), good.begin() + 31), false}, {huge, false}, {vast, false}, {reversed, false},
      {std::vector<uint8_t>(good.begin(), good.begin() + 40), true},  // code table cut short
      {std::vector<uint8_t>(good.begin(), good.end() - 300), true},   // last glyph cut short
  };
  for (const Case& c : cases) {
    WriteAll(dir + "/TMQFNT20.PRF", c.bytes);
    tmq_ui_LoadBitmapFonts(dir.c_str());
    TmqBitmapFont* f = tmq_ui_BitmapFont(20);
    ASSERT_EQ(f != nullptr, c.opens) << c.bytes.size();
    std::vector<uint8_t> buf(4000, 0xEE);
    tmq_ui_GetTextGlyphs(u"\u57FF\u4E2DA", 20, int32_t(buf.size()), buf.data());
    if (f != nullptr && c.bytes.size() < good.size() - 100 && c.bytes.size() > 1000) {
      // The glyph the file no longer holds is blank.
      EXPECT_EQ(std::count(buf.begin(), buf.begin() + 400, 0), 400);
    }
    tmq_ui_FreeBitmapFonts();
  }
}

TEST_F(FontsTest, GlyphRunOnASurface) {
  ASSERT_NE(tmq_ui_LoadBitmapFonts((root_ + "/plain").c_str()), nullptr);
  tmq_port_SetSurfaceConfig("0100");
  ASSERT_NE(tmq_ui_CreateSurfaceSet(800, 480), nullptr);
  tmq_ui_FillSurface(0, 0, 0, 2);
  TmqBitmapFont* f = tmq_ui_BitmapFont(20);
  EXPECT_EQ(tmq_ui_DrawGlyphRun(-5, 10, u"中A", f, 0xFFFFFF, 0xFFFFFFFF, 2), 2);
  const uint16_t* bits = tmq_ui_GetSurfaceBits(2);
  const std::vector<uint8_t> zh = FreeTypeCell(0x4E2D, 20, 20), a = FreeTypeCell(u'A', 20, 10);
  for (int32_t r = 0; r < 20; ++r)
    for (int32_t c = 0; c < 25; ++c) {
      const int32_t x = c - 5;
      if (x < 0) continue;
      const uint8_t u = c < 20 ? zh[r * 20 + c] : a[r * 10 + c - 20];
      const uint16_t px = bits[(10 + r) * 800 + x];
      const uint16_t want = u >= 254 ? 0xFFFF
                            : u <= 1 ? 0
                                     : uint16_t((((0xF800 * u) >> 8) & 0xF800) | (((0x7E0 * u) >> 8) & 0x7E0) |
                                                ((-((u * -31 + 255) >> 8)) & 0x1F));
      EXPECT_EQ(px, want) << r << "," << c << " u=" << int(u);
    }
  // An opaque background paints the whole cell.
  tmq_ui_DrawGlyphRun(100, 100, u"A", f, 0xFFFFFF, 0x0000FF, 2);
  EXPECT_EQ(bits[100 * 800 + 100], 0xF800);
  tmq_ui_FreeSurfaceSet();
  tmq_port_SetSurfaceConfig("2110");
}

TEST_F(FontsTest, ServesThePortingLayer) {
  TmqPortUiOps ops{};
  tmq_ui_FillSurfacePortOps(&ops);
  tmq_ui_FillFontPortOps(&ops);
  tmq_port_SetUiOps(&ops);
  tmq_port_SetScreen(800, 480, nullptr);
  tmq_port_SetSurfaceConfig("0100");
  tmq_port_SetFontFolder((root_ + "/plain").c_str());
  tmq_port_Init();
  EXPECT_NE(tmq_ui_GetSurfaceBits(2), nullptr);
  ASSERT_NE(tmq_ui_BitmapFont(20), nullptr);
  // Size code 5 draws with the 20-pixel bitmap font onto the slot.
  tmq_port_FillSurface(0, 0, 0, 2);
  tmq_port_DrawTextW(0, 0, u"中", 0xFFFFFF, -1, 5, 2);
  const std::vector<uint8_t> zh = FreeTypeCell(0x4E2D, 20, 20);
  const uint16_t* bits = tmq_port_GetSurfaceBits(2);
  for (int32_t r = 0; r < 20; ++r)
    for (int32_t c = 0; c < 20; ++c) {
      const uint8_t u = zh[r * 20 + c];
      if (u >= 254 || u <= 1) {
        EXPECT_EQ(bits[r * 800 + c], u >= 254 ? 0xFFFF : 0) << r << "," << c;
      }
    }
  std::vector<uint8_t> buf(1000, 0xEE);
  tmq_port_RenderTextGlyphs(u"中", 20, 1000, buf.data());
  EXPECT_TRUE(std::equal(zh.begin(), zh.end(), buf.begin()));
  tmq_port_Release();
  EXPECT_EQ(tmq_ui_GetSurfaceSet(), nullptr);
  EXPECT_EQ(tmq_ui_BitmapFont(20), nullptr);
  tmq_port_SetUiOps(nullptr);
  tmq_port_SetFontFolder(nullptr);
  tmq_port_SetSurfaceConfig("2110");
}

TEST_F(FontsTest, DeviceTreeFontsMatchFreeType) {
  const std::string dir = NAVI_DEVICE_DIR;
  if (!fs::exists(dir + "/TMQFNT20.PRF")) GTEST_SKIP() << "no bitmap fonts in the device tree";
  tmq_ui_SetGlyphCacheSize(20, 600);
  ASSERT_NE(tmq_ui_LoadBitmapFonts(dir.c_str()), nullptr);
  for (int32_t size : {20, 24, 28, 32, 40}) {
    TmqBitmapFont* f = tmq_ui_BitmapFont(size);
    ASSERT_NE(f, nullptr) << size;
    EXPECT_EQ(f->first, 0x4E00);
    EXPECT_EQ(f->last, 0x9FA5);
    EXPECT_NE(f->halfWidth, nullptr);
    std::vector<uint8_t> buf(4 * kTmqGlyphBufferSize, 0);
    tmq_ui_GetTextGlyphs(u"导航9", size, int32_t(buf.size()), buf.data());
    const size_t cell = size_t(size) * size;
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + cell, FreeTypeCell(u'导', size, size).begin())) << size;
    EXPECT_TRUE(std::equal(buf.begin() + cell, buf.begin() + 2 * cell, FreeTypeCell(u'航', size, size).begin()));
    const std::vector<uint8_t> nine = FreeTypeCell(u'9', size, size / 2);
    EXPECT_TRUE(std::equal(nine.begin(), nine.end(), buf.begin() + 2 * cell));
  }
}

}  // namespace
