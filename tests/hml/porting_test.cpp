// Porting layer: the bitmap fonts written by the font tool, text drawing and glyph images.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "hml_test_util.h"
#include "util/byte_io.h"

using hmltest::HmlTest;

namespace {

// FreeType's own rendering of one character into a cell of `rows` rows and
// `width` pixels: baseline at round(rows x ascender / (ascender - descender)),
// bitmap at (left, baseline - top), clipped. In a half-width cell the bitmap is
// centred, and a glyph wider than the cell is rendered one pixel size smaller at
// a time until it fits (not below two thirds of the rows).
struct Reference {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  bool ok = false;
  Reference() {
    ok = FT_Init_FreeType(&lib) == 0 && FT_New_Face(lib, HML_FONT_SOURCE, 0, &face) == 0;
  }
  ~Reference() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
  // Pixel rows of the glyph, one bool per pixel.
  std::vector<std::vector<bool>> Glyph(char32_t c, int rows, int width) {
    std::vector<std::vector<bool>> cell(size_t(rows), std::vector<bool>(size_t(width), false));
    const int baseline = int(std::lround(rows * double(face->ascender) / double(face->ascender - face->descender)));
    FT_UInt gi = FT_Get_Char_Index(face, c);
    if (gi == 0) return cell;
    // A half-width glyph wider than its cell is narrowed to the cell at its full height.
    const bool half = width < rows;
    const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(rows));
    if (FT_Load_Glyph(face, gi, flags) != 0) return cell;
    const int natural = int(face->glyph->bitmap.width);
    for (int step = 0; half && int(face->glyph->bitmap.width) > width && step < 16; ++step) {
      FT_Matrix m{FT_Fixed(0x10000 * int64_t(width) * (16 - step) / (16 * int64_t(natural))), 0, 0, 0x10000};
      FT_Set_Transform(face, &m, nullptr);
      const bool loaded = FT_Load_Glyph(face, gi, flags) == 0;
      FT_Set_Transform(face, nullptr, nullptr);
      if (!loaded) return cell;
    }
    const FT_Bitmap& bm = face->glyph->bitmap;
    const int left = half ? (width - int(bm.width)) / 2 : face->glyph->bitmap_left;
    for (unsigned y = 0; y < bm.rows; ++y)
      for (unsigned x = 0; x < bm.width; ++x) {
        if (!(bm.buffer[y * unsigned(bm.pitch) + x / 8] & (0x80 >> (x % 8)))) continue;
        const int cx = left + int(x), cy = baseline - face->glyph->bitmap_top + int(y);
        if (cx >= 0 && cx < width && cy >= 0 && cy < rows) cell[size_t(cy)][size_t(cx)] = true;
      }
    return cell;
  }
};

struct Drawn {
  int32_t x = 0, y = 0, w = 0, h = 0, stride = 0, slot = 0, background = 0;
  uint32_t colour = 0;
  std::vector<uint8_t> bits;
  int calls = 0;
};
Drawn g_drawn;

int32_t CaptureBits(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* bits, int32_t stride, uint32_t colour,
                    int32_t background, int32_t slot) {
  g_drawn = Drawn{x, y, w, h, stride, slot, background, colour, std::vector<uint8_t>(bits, bits + size_t(stride * h)),
                  g_drawn.calls + 1};
  return 1;
}

bool Bit(const Drawn& d, int x, int y) { return d.bits[size_t(y * d.stride + x / 8)] & (0x80 >> (x % 8)); }

class PortingTest : public HmlTest {
 protected:
  void SetUp() override {
    HmlTest::SetUp();
    font_ = std::string(NAVI_DEVICE_DIR) + "/TMQFONT.BIN";
    if (hmltest::ReadAll(font_).empty()) GTEST_SKIP() << "no bitmap fonts in the device tree";
    TmqPortUiOps ui{};
    ui.draw_bits = CaptureBits;
    tmq_port_SetUiOps(&ui);
    tmq_port_SetFontFolder(NAVI_DEVICE_DIR);
    g_drawn = Drawn{};
  }
  void TearDown() override {
    tmq_port_Release();
    tmq_port_SetUiOps(nullptr);
    tmq_port_SetFontFolder(nullptr);
    tmq_port_SetFontMode(3);
    HmlTest::TearDown();
  }
  std::string font_;
};

}  // namespace

TEST_F(PortingTest, FontFilesHaveTheDocumentedLayout) {
  EXPECT_EQ(hmltest::ReadAll(font_).size(), 1761144u);
  const std::vector<uint8_t> sym = hmltest::ReadAll(std::string(NAVI_DEVICE_DIR) + "/TMQFNSYM.BIN");
  ASSERT_GT(sym.size(), 16u + 128u);
  const ByteSpan font(sym.data(), sym.size());
  const uint32_t key_bytes = font.u16(8), records = font.u16(10);
  EXPECT_EQ(records, 8u);
  uint64_t total = 16 + 16 * records + key_bytes;
  const int heights[8] = {12, 14, 16, 20, 24, 28, 32, 40};
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t g = font.u16(16 + 16 * i + 4);
    EXPECT_EQ(g, uint32_t(heights[i] * (i < 3 ? 2 : (heights[i] + 7) / 8))) << i;
    total += uint64_t(key_bytes / 2) * g;
  }
  EXPECT_EQ(total, sym.size());
}

TEST_F(PortingTest, MixedTextEqualsFreeTypeAtEverySize) {
  Reference ref;
  ASSERT_TRUE(ref.ok);
  tmq_port_SetFontMode(0);
  ASSERT_EQ(tmq_port_Init(), 0);
  ASSERT_NE(tmq_port_TextFont(12), nullptr);
  ASSERT_NE(tmq_port_TextFont(14), nullptr);
  ASSERT_NE(tmq_port_TextFont(16), nullptr);
  const std::u16string text = u"中A文，→gQ9国";
  ASSERT_GT(tmq_port_FindKeyIndex(u'，'), 0);
  ASSERT_GT(tmq_port_FindKeyIndex(u'→'), 0);
  struct Case {
    int code, rows, scale;
  } cases[] = {{1, 12, 1}, {2, 14, 1}, {3, 16, 1}, {10, 12, 2}, {20, 14, 2}, {30, 16, 2}, {7, 14, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(tmq_port_DrawTextW(5, 6, text.c_str(), 0x0000FF, -1, c.code, 0x10003), 1);
    const Drawn& d = g_drawn;
    EXPECT_EQ(d.x, 5);
    EXPECT_EQ(d.slot, 3);
    EXPECT_EQ(d.background, -1);
    EXPECT_EQ(d.h, c.rows * c.scale);
    EXPECT_EQ(d.stride % 2, 0);
    int pen = 0, mismatches = 0, set = 0;
    for (char16_t ch : text) {
      const int width = ch < 128 ? c.rows / 2 : c.rows;
      const auto cell = ref.Glyph(ch, c.rows, width);
      for (int y = 0; y < d.h; ++y)
        for (int x = 0; x < width * c.scale; ++x) {
          const bool want = cell[size_t(y / c.scale)][size_t(x / c.scale)];
          set += want;
          mismatches += want != Bit(d, pen + x, y);
        }
      pen += width * c.scale;
    }
    EXPECT_EQ(d.w, pen);
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(set, 50);
  }
}

TEST_F(PortingTest, GlyphImagesAndTheirCapacity) {
  Reference ref;
  ASSERT_TRUE(ref.ok);
  tmq_port_SetFontMode(3);
  ASSERT_EQ(tmq_port_Init(), 0);
  std::vector<uint8_t> buf(64, 0xEE);
  tmq_port_RenderTextGlyphs(u"A中", 16, 49, buf.data());
  EXPECT_NE(buf[47], 0xEE);
  EXPECT_EQ(buf[48], 0xEE);
  // The 16 bytes of A: one byte per row.
  const auto a = ref.Glyph(U'A', 16, 8);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(bool(buf[size_t(y)] & (0x80 >> x)), a[size_t(y)][size_t(x)]);
  const auto zh = ref.Glyph(U'中', 16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(bool(buf[16 + size_t(y) * 2 + size_t(x / 8)] & (0x80 >> (x % 8))), zh[size_t(y)][size_t(x)]);
  std::vector<uint8_t> small(64, 0xEE);
  tmq_port_RenderTextGlyphs(u"A中", 16, 48, small.data());
  EXPECT_EQ(small[16], 0xEE);  // only the A fits below the capacity
  EXPECT_EQ(std::memcmp(small.data(), buf.data(), 16), 0);
  // Sizes without a loaded font leave the buffer untouched.
  std::vector<uint8_t> none(64, 0xEE);
  tmq_port_RenderTextGlyphs(u"A中", 12, 64, none.data());
  tmq_port_RenderTextGlyphs(u"A中", 13, 64, none.data());
  for (uint8_t b : none) EXPECT_EQ(b, 0xEE);
}

TEST_F(PortingTest, GlyphImagesOfMixedTextEqualFreeType) {
  Reference ref;
  ASSERT_TRUE(ref.ok);
  tmq_port_SetFontMode(0);
  ASSERT_EQ(tmq_port_Init(), 0);
  const std::u16string text = u"路A，7→京";
  for (int size : {12, 14, 16}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> buf(1024, 0);
    tmq_port_RenderTextGlyphs(text.c_str(), size, int32_t(buf.size()), buf.data());
    size_t at = 0;
    int mismatches = 0;
    for (char16_t ch : text) {
      const bool half = ch < 128;
      const int width = half ? size / 2 : size;
      const int stride = half ? 1 : 2;
      const auto cell = ref.Glyph(ch, size, width);
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < width; ++x)
          mismatches += bool(buf[at + size_t(y * stride + x / 8)] & (0x80 >> (x % 8))) != cell[size_t(y)][size_t(x)];
      at += size_t(size * stride);
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(buf[at], 0);  // nothing written past the glyphs
  }
}

TEST_F(PortingTest, FontModesLoadWhatTheyShould) {
  struct Case {
    int mode;
    bool f12, f14, f16;
  } cases[] = {{0, true, true, true}, {3, false, false, true}, {5, false, false, false}, {1, false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    tmq_port_SetFontMode(c.mode);
    ASSERT_EQ(tmq_port_Init(), 0);
    EXPECT_EQ(tmq_port_TextFont(12) != nullptr, c.f12);
    EXPECT_EQ(tmq_port_TextFont(14) != nullptr, c.f14);
    EXPECT_EQ(tmq_port_TextFont(16) != nullptr, c.f16);
    tmq_port_Release();
  }
  // Mode 3: codes 1 and 2 draw with the 16-pixel font, 10 and 20 at double size.
  tmq_port_SetFontMode(3);
  tmq_port_Init();
  for (int code : {1, 2}) {
    tmq_port_DrawTextW(0, 0, u"中", 0, 0, code, 1);
    EXPECT_EQ(g_drawn.h, 16);
  }
  for (int code : {10, 20}) {
    tmq_port_DrawTextW(0, 0, u"中", 0, 0, code, 1);
    EXPECT_EQ(g_drawn.h, 32);
  }
  tmq_port_Release();
  // Mode 5: no text font; every text size draws nothing.
  tmq_port_SetFontMode(5);
  tmq_port_Init();
  g_drawn.calls = 0;
  for (int code : {1, 2, 3, 10, 20, 30}) EXPECT_EQ(tmq_port_DrawTextW(0, 0, u"中", 0, 0, code, 1), 0);
  EXPECT_EQ(g_drawn.calls, 0);
}

// Every size a text asks for is served by the nearest loaded font: the text
// fonts the mode loads, then the bitmap fonts; a size with none stays.
TEST_F(PortingTest, ServedTextSizeIsTheNearestLoadedFont) {
  struct Case {
    int mode;
    int32_t size, served;
  } cases[] = {{3, 12, 16}, {3, 14, 16}, {3, 16, 16}, {3, 20, 16}, {0, 12, 12}, {0, 13, 12},
               {0, 15, 14}, {0, 18, 16}, {1, 12, 14}, {5, 12, 12}, {5, 20, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.size));
    tmq_port_SetFontMode(c.mode);
    ASSERT_EQ(tmq_port_Init(), 0);
    EXPECT_EQ(tmq_port_ServedTextSize(c.size), c.served);
    tmq_port_Release();
  }
  // With bitmap fonts of 20 and 28 pixels loaded.
  static int fake;
  TmqPortUiOps ui{};
  ui.draw_bits = CaptureBits;
  ui.bitmap_font = [](int32_t h) -> void* { return h == 20 || h == 28 ? &fake : nullptr; };
  tmq_port_SetUiOps(&ui);
  tmq_port_SetFontMode(3);
  ASSERT_EQ(tmq_port_Init(), 0);
  EXPECT_EQ(tmq_port_ServedTextSize(12), 16);
  EXPECT_EQ(tmq_port_ServedTextSize(18), 16);
  EXPECT_EQ(tmq_port_ServedTextSize(19), 20);
  EXPECT_EQ(tmq_port_ServedTextSize(24), 20);
  EXPECT_EQ(tmq_port_ServedTextSize(36), 28);
  EXPECT_EQ(tmq_port_ServedTextSize(28), 28);
}

TEST_F(PortingTest, LongTextsSymbolsAndGbk) {
  tmq_port_SetFontMode(0);
  tmq_port_Init();
  std::u16string text(300, u'国');
  tmq_port_DrawTextW(0, 0, text.c_str(), 0, 0, 3, 1);
  EXPECT_EQ(g_drawn.w, 256 * 16);  // measured and drawn up to the 256th character
  // A symbol the key table lacks is drawn with the symbol font's first glyph.
  tmq_port_DrawTextW(0, 0, u"\u2603", 0, 0, 3, 1);
  const Drawn absent = g_drawn;
  int32_t count = 0;
  const uint16_t* keys = tmq_port_SymbolKeys(&count);
  ASSERT_GT(count, 1);
  const char16_t first[2] = {char16_t(keys[0]), 0};
  tmq_port_DrawTextW(0, 0, first, 0, 0, 3, 1);
  EXPECT_EQ(absent.bits, g_drawn.bits);
  // GBK text: D6 D0 is 中.
  tmq_port_DrawText(0, 0, "\xD6\xD0" "A", 0, 0, 3, 1);
  const Drawn gbk = g_drawn;
  tmq_port_DrawTextW(0, 0, u"中A", 0, 0, 3, 1);
  EXPECT_EQ(gbk.bits, g_drawn.bits);
  EXPECT_EQ(gbk.w, 24);
}

TEST_F(PortingTest, MissingFontFilesLeaveTextAbsent) {
  tmq_port_SetFontFolder(dir_.c_str());
  tmq_port_SetFontMode(0);
  EXPECT_EQ(tmq_port_Init(), 0);
  EXPECT_EQ(tmq_port_TextFont(16), nullptr);
  EXPECT_EQ(tmq_port_FindKeyIndex(u'，'), 0);
  EXPECT_EQ(tmq_port_DrawTextW(0, 0, u"中A", 0, 0, 3, 1), 0);
  std::vector<uint8_t> buf(8, 0xEE);
  tmq_port_RenderTextGlyphs(u"A", 16, 8, buf.data());
  EXPECT_EQ(buf[0], 0xEE);
  // A truncated font file is refused as a whole.
  std::vector<uint8_t> part = hmltest::ReadAll(font_);
  part.resize(1000000);
  ASSERT_TRUE(hmltest::WriteAll(Path("TMQFONT.BIN"), part));
  tmq_port_Release();
  tmq_port_Init();
  EXPECT_NE(tmq_port_TextFont(12), nullptr);  // the first font lies inside the part
  EXPECT_EQ(tmq_port_TextFont(16), nullptr);
}

// A symbol font: 16-byte header (+8 key table bytes, +10 record count), eight
// 16-byte size records (+4 glyph bytes), the key table, the eight glyph tables.
std::vector<uint8_t> SymbolFont(const std::vector<uint8_t>& key_table, const std::vector<uint16_t>& glyph_bytes) {
  std::vector<uint8_t> f(16 + 16 * 8, 0);
  f[8] = uint8_t(key_table.size());
  f[10] = 8;
  for (size_t i = 0; i < 8; ++i) f[16 + 16 * i + 4] = uint8_t(glyph_bytes[i]), f[16 + 16 * i + 5] = 0;
  f.insert(f.end(), key_table.begin(), key_table.end());
  for (uint16_t g : glyph_bytes) f.insert(f.end(), size_t(key_table.size() / 2) * g, 0xFF);
  return f;
}

TEST_F(PortingTest, DamagedSymbolFontsAreNeverReadPastTheirTables) {
  ASSERT_TRUE(hmltest::WriteAll(Path("TMQFONT.BIN"), hmltest::ReadAll(font_)));
  tmq_port_SetFontFolder(dir_.c_str());
  tmq_port_SetFontMode(0);
  ASSERT_EQ(tmq_port_Init(), 0);  // no symbol font: symbols draw the last ideograph's glyph
  tmq_port_DrawTextW(0, 0, u"\u00B0", 0, 0, 3, 1);
  const Drawn without = g_drawn;
  std::vector<uint8_t> rendered_without(64, 0);
  tmq_port_RenderTextGlyphs(u"\u00B0", 16, 64, rendered_without.data());
  // Without a glyph the symbol keeps its full-width place, blank, so the
  // letter after it lies where the reader looks for it.
  std::vector<uint8_t> letter(16, 0), after_symbol(64, 0xEE);
  tmq_port_RenderTextGlyphs(u"A", 16, 16 + 1, letter.data());
  tmq_port_RenderTextGlyphs(u"\u00B0A", 16, 64, after_symbol.data());
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(after_symbol[i], 0) << i;
  EXPECT_EQ(std::vector<uint8_t>(after_symbol.begin() + 32, after_symbol.begin() + 48), letter);
  tmq_port_Release();
  const std::vector<uint8_t> degree = {0xB0, 0x00, 0x60, 0x24};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int32_t load;
  } cases[] = {
      // Glyphs of 16-row table 2 hold 8 bytes, not 16 rows of two.
      {"short glyphs", SymbolFont(degree, {24, 28, 8, 60, 72, 112, 128, 200}), 0},
      {"key table of one byte", SymbolFont({0xB0}, {24, 28, 32, 60, 72, 112, 128, 200}), -1},
      {"key table of three bytes", SymbolFont({0xB0, 0x00, 0x60}, {24, 28, 32, 60, 72, 112, 128, 200}), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(hmltest::WriteAll(Path("TMQFNSYM.BIN"), c.file));
    ASSERT_EQ(tmq_port_Init(), 0);
    EXPECT_EQ(tmq_port_LoadSymbolFont(Path("TMQFNSYM.BIN").c_str()), c.load);
    tmq_port_DrawTextW(0, 0, u"\u00B0", 0, 0, 3, 1);
    EXPECT_EQ(g_drawn.bits, without.bits);
    std::vector<uint8_t> rendered(64, 0);
    tmq_port_RenderTextGlyphs(u"\u00B0", 16, 64, rendered.data());
    EXPECT_EQ(rendered, rendered_without);
    tmq_port_Release();
  }
  // A whole symbol font of the same glyph sizes draws its own glyph.
  ASSERT_TRUE(hmltest::WriteAll(Path("TMQFNSYM.BIN"), SymbolFont(degree, {24, 28, 32, 60, 72, 112, 128, 200})));
  ASSERT_EQ(tmq_port_Init(), 0);
  tmq_port_DrawTextW(0, 0, u"\u00B0", 0, 0, 3, 1);
  EXPECT_NE(g_drawn.bits, without.bits);
}

TEST_F(HmlTest, PortingFilesAndHelpers) {
  int32_t size = -1;
  void* f = tmq_port_FileOpenSized(Path("new.dat").c_str(), 0, &size);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(tmq_port_FileWrite2("hello", 5, f), 5u);
  tmq_port_FileClose2(f);
  f = tmq_port_FileOpenSized(Path("new.dat").c_str(), 0, &size);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(tmq_port_FileSeekSet(f, 1), 0);
  char buf[4] = {};
  EXPECT_EQ(tmq_port_FileRead2(buf, 3, f), 3u);
  EXPECT_EQ(std::string(buf, 3), "ell");
  tmq_port_FileClose2(f);
  size = 9;
  EXPECT_EQ(tmq_port_FileOpenSized(Path("absent").c_str(), 1, &size), nullptr);
  EXPECT_EQ(size, 0);
  const uint8_t data[] = "xx<TAG>yy<TAG>";
  EXPECT_EQ(tmq_port_MatchWord("<TAG>", data, 14, 0), 2);
  EXPECT_EQ(tmq_port_MatchWord("<TAG>", data, 14, 3), 9);
  EXPECT_EQ(tmq_port_MatchWord("<TAG>", data, 13, 3), -1);
  EXPECT_EQ(tmq_port_WcsLen(u"abc"), 3);
  tmq_port_SetSurfaceConfig("0000");
  EXPECT_STREQ(tmq_port_GetSurfaceConfig(), "0000");
  tmq_port_SetSurfaceConfig("123");
  EXPECT_STREQ(tmq_port_GetSurfaceConfig(), "0000");
  tmq_port_DebugPopup(std::string(1000, 'z').c_str());
  EXPECT_EQ(std::strlen(tmq_port_LastPopup()), 768u);
  TmqDateTime t{};
  tmq_port_GetLocalTime(&t);
  EXPECT_GE(t.year, 2024);
  EXPECT_GE(t.month, 1);
}
