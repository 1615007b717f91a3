// Writes the engine's bitmap text fonts from a TrueType font through FreeType:
//   TMQFONT.BIN   12-, 14- and 16-pixel fonts, each 128 half-width glyphs
//                 (codes 0..127, h bytes, one byte per row, pixels in the high
//                 bits) and 20,902 full-width glyphs U+4E00..U+9FA5 (2h bytes,
//                 two bytes per row, most significant bit leftmost);
//   TMQFNSYM.BIN  the symbols (punctuation, full-width forms, arrows, shapes,
//                 kana ...) the font has outside ASCII and those ideographs: a
//                 16-byte header (key-table bytes at 8, record count at 10),
//                 eight 16-byte size records (height at 0, glyph bytes at 4),
//                 the key table of 16-bit code points and eight glyph tables
//                 for heights 12, 14, 16, 20, 24, 28, 32 and 40.
// Glyphs are rendered one bit per pixel at the exact pixel height h into a
// cell h rows high (h/2 wide for half-width, h wide otherwise; rows of
// ceil(width/8) bytes, at least 2 for full-width), with the baseline at row
// round(h * ascender / (ascender - descender)) of the face and FreeType's
// bitmap placed at (bitmap_left, baseline - bitmap_top), clipped to the cell;
// half-width glyphs are centred in their cell, and one wider than the cell is
// narrowed to the cell's width at its full height.
// Usage: fontgen <output folder> [font file]
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Cell {
  int rows, width, stride;
};

bool render(FT_Face face, int rows, uint32_t code, const Cell& cell, uint8_t* out) {
  const double asc = face->ascender, desc = face->descender;
  const int baseline = int(std::lround(rows * asc / (asc - desc)));
  FT_UInt gi = FT_Get_Char_Index(face, code);
  if (gi == 0) return false;
  // A half-width cell holds a proportional glyph: one wider than the cell (H, M,
  // W, m, w) is narrowed to the cell's width at its full height rather than cut
  // or shrunk (a shrunk W reads as w), and every glyph is centred in the cell.
  const bool half = cell.width < rows;
  const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(rows));
  FT_Set_Transform(face, nullptr, nullptr);
  if (FT_Load_Glyph(face, gi, flags) != 0) return false;
  const int natural = int(face->glyph->bitmap.width);
  for (int step = 0; half && int(face->glyph->bitmap.width) > cell.width && step < 16; ++step) {
    FT_Matrix m{FT_Fixed(0x10000 * int64_t(cell.width) * (16 - step) / (16 * int64_t(natural))), 0, 0, 0x10000};
    FT_Set_Transform(face, &m, nullptr);
    const bool loaded = FT_Load_Glyph(face, gi, flags) == 0;
    FT_Set_Transform(face, nullptr, nullptr);
    if (!loaded) return false;
  }
  const FT_GlyphSlot g = face->glyph;
  if (g->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return false;
  const int left = half ? (cell.width - int(g->bitmap.width)) / 2 : g->bitmap_left;
  for (unsigned by = 0; by < g->bitmap.rows; ++by) {
    const int y = baseline - g->bitmap_top + int(by);
    if (y < 0 || y >= cell.rows) continue;
    const uint8_t* src = g->bitmap.buffer + int64_t(by) * g->bitmap.pitch;
    for (unsigned bx = 0; bx < g->bitmap.width; ++bx) {
      if (!(src[bx >> 3] & (0x80 >> (bx & 7)))) continue;
      const int x = left + int(bx);
      if (x < 0 || x >= cell.width) continue;
      out[y * cell.stride + (x >> 3)] |= uint8_t(0x80 >> (x & 7));
    }
  }
  return true;
}

void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& data) {
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fontgen <output folder> [font file]\n");
    return 2;
  }
  const std::string out = argv[1];
  const char* font = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, font, 0, &face) != 0) {
    std::fprintf(stderr, "fontgen: cannot open %s\n", font);
    return 1;
  }

  // Text fonts.
  std::vector<uint8_t> text;
  for (int rows : {12, 14, 16}) {
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(rows));
    const size_t base = text.size();
    text.resize(base + 128 * size_t(rows) + 20902 * size_t(2 * rows), 0);
    const Cell half{rows, rows / 2, 1}, full{rows, rows, 2};
    for (uint32_t c = 32; c < 127; ++c) render(face, rows, c, half, &text[base + c * size_t(rows)]);
    for (uint32_t c = 0x4E00; c <= 0x9FA5; ++c)
      render(face, rows, c, full, &text[base + (c - 0x4DC0) * size_t(2 * rows)]);
  }

  // Symbols: what the face has in these blocks.
  static const uint32_t kRanges[][2] = {{0x00A1, 0x00FF}, {0x0391, 0x03C9}, {0x0401, 0x0451}, {0x2010, 0x203B},
                                        {0x2103, 0x2122}, {0x2160, 0x216B}, {0x2190, 0x2199}, {0x2200, 0x22BF},
                                        {0x2460, 0x249B}, {0x2500, 0x254B}, {0x25A0, 0x25EF}, {0x2605, 0x2642},
                                        {0x3000, 0x301F}, {0x3041, 0x30FE}, {0x3105, 0x3129}, {0xFF01, 0xFF5E},
                                        {0xFFE0, 0xFFE5}};
  std::vector<uint16_t> keys;
  for (const auto& r : kRanges)
    for (uint32_t c = r[0]; c <= r[1]; ++c)
      if (FT_Get_Char_Index(face, c) != 0) keys.push_back(uint16_t(c));
  const int heights[8] = {12, 14, 16, 20, 24, 28, 32, 40};
  const size_t key_bytes = keys.size() * 2;
  std::vector<uint8_t> sym(16 + 8 * 16 + key_bytes, 0);
  sym[0] = 'T'; sym[1] = 'M'; sym[2] = 'Q'; sym[3] = 'S'; sym[4] = 'Y'; sym[5] = 'M';
  put16(sym, 8, uint32_t(key_bytes));
  put16(sym, 10, 8);
  for (size_t i = 0; i < keys.size(); ++i) put16(sym, 16 + 128 + 2 * i, keys[i]);
  for (int t = 0; t < 8; ++t) {
    const int rows = heights[t];
    const int stride = t < 3 ? 2 : (rows + 7) / 8;
    const Cell cell{rows, rows, stride};
    const size_t glyph = size_t(rows) * size_t(stride);
    put16(sym, 16 + 16 * size_t(t), uint32_t(rows));
    put16(sym, 16 + 16 * size_t(t) + 4, uint32_t(glyph));
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(rows));
    const size_t base = sym.size();
    sym.resize(base + glyph * keys.size(), 0);
    for (size_t i = 0; i < keys.size(); ++i) render(face, rows, keys[i], cell, &sym[base + i * glyph]);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  if (!write_file(out + "/TMQFONT.BIN", text) || !write_file(out + "/TMQFNSYM.BIN", sym)) {
    std::fprintf(stderr, "fontgen: cannot write into %s\n", out.c_str());
    return 1;
  }
  return 0;
}
