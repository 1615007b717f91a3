/*
 * Renders a range of characters through FreeType into one in-memory font image, then derives the
 * smaller cache image from those bytes and saves both. Each glyph passes through the same path:
 * size the face, load it, narrow it if it must fit a half-width cell, and copy its coverage into a
 * zeroed cell. The cache step reads the finished font's header and tables instead of rendering
 * again, so the offsets it computes must match the order in which the font was written. The
 * FreeType face is shared state, and its size and transform are changed along the way.
 */
#include "font_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/fonts/bitmap_fonts.h"
#include "util/byte_io.h"
#include "util/textconv.h"

int32_t tmq_fontc_Baseline(FT_Face face, int32_t rows) {
  // FreeType's descender is normally negative, so the difference is the full height. With 1900 and
  // -500, 20 rows give 20 * 1900 / 2400 = 15.83, hence row 16.
  const double asc = face->ascender, desc = face->descender;
  return int32_t(std::lround(rows * asc / (asc - desc)));
}

bool tmq_fontc_LoadCondensed(FT_Face face, uint32_t glyphIndex, int32_t loadFlags, int32_t width) {
  // The transform stays with the face between loads, so it is cleared here to measure the natural
  // width and again before returning.
  FT_Set_Transform(face, nullptr, nullptr);
  if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0) return false;
  // Narrowed in steps of 1/16 of its width: rounding of the rendered edges
  // may leave a glyph a pixel wider than the scale alone says.
  const int32_t natural = int32_t(face->glyph->bitmap.width);
  bool loaded = true;
  for (int32_t step = 0; loaded && width > 0 && int32_t(face->glyph->bitmap.width) > width && step < 16; ++step) {
    // Only the horizontal factor shrinks. For a width of 10 and a natural width of 13 it is 10/13,
    // about 0.769, then 15/16 of that, about 0.721. Each reload starts from the original outline,
    // so the factors do not multiply up. The loop runs only for a bitmap wider than `width`, so
    // `natural` is never zero here.
    FT_Matrix m{FT_Fixed(0x10000 * int64_t(width) * (16 - step) / (16 * int64_t(natural))), 0, 0, 0x10000};
    FT_Set_Transform(face, &m, nullptr);
    loaded = FT_Load_Glyph(face, glyphIndex, loadFlags) == 0;
  }
  FT_Set_Transform(face, nullptr, nullptr);
  return loaded;
}

bool tmq_fontc_RenderGlyph(FT_Face face, uint32_t code, int32_t rows, int32_t width, uint8_t* cell) {
  // Cleared before any early return, so a failed call leaves a blank cell that can still be
  // written out.
  std::fill(cell, cell + size_t(rows) * size_t(width), uint8_t(0));
  const FT_UInt gi = FT_Get_Char_Index(face, code);
  if (gi == 0) return false;
  const bool half = width < rows;
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(rows));
  if (!tmq_fontc_LoadCondensed(face, gi, FT_LOAD_RENDER, half ? width : 0)) return false;
  const FT_GlyphSlot g = face->glyph;
  if (g->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  const int32_t baseline = tmq_fontc_Baseline(face, rows);
  // Half-width glyphs ignore their own left bearing: a 7-pixel bitmap in a 10-pixel cell starts at
  // column 1.
  const int32_t left = half ? (width - int32_t(g->bitmap.width)) / 2 : g->bitmap_left;
  for (uint32_t by = 0; by < g->bitmap.rows; ++by) {
    const int32_t y = baseline - g->bitmap_top + int32_t(by);
    if (y < 0 || y >= rows) continue;
    // Rows are `pitch` bytes apart, which may differ from the bitmap's width.
    const uint8_t* src = g->bitmap.buffer + int64_t(by) * g->bitmap.pitch;
    for (uint32_t bx = 0; bx < g->bitmap.width; ++bx) {
      const int32_t x = left + int32_t(bx);
      if (x >= 0 && x < width) cell[size_t(y) * size_t(width) + size_t(x)] = src[bx];
    }
  }
  return true;
}

std::vector<uint16_t> tmq_fontc_CodeOrder(uint16_t first, uint16_t last) {
  std::vector<uint16_t> order;
  std::vector<bool> taken(size_t(last) - first + 1, false);
  auto add = [&](uint32_t c) {
    // Dropping repeats and codes outside the range makes the result hold each code of the range
    // exactly once. The range must not be reversed, since `taken` is sized from it.
    if (c < first || c > last || taken[c - first]) return;
    taken[c - first] = true;
    order.push_back(uint16_t(c));
  };
  // GB2312 level 1 (rows 0xB0..0xD7), then level 2 (0xD8..0xF7).
  for (uint32_t lead = 0xB0; lead <= 0xF7; ++lead)
    for (uint32_t trail = 0xA1; trail <= 0xFE; ++trail) add(tmq_port_GbkCodeToWcs(uint16_t(lead << 8 | trail)));
  // The counter is wider than 16 bits, so a range ending at 0xFFFF still terminates.
  for (uint32_t c = first; c <= last; ++c) add(c);
  return order;
}

std::vector<uint8_t> tmq_fontc_WriteFont(FT_Face face, const TmqFontcOptions& o) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  char magic[16];
  std::snprintf(magic, sizeof magic, "TMQFNT%02d", o.size % 100);
  for (int i = 0; i < 8; ++i) w.u8(uint8_t(magic[i]));
  w.u16(o.first);
  w.u16(o.last);
  w.u16(uint16_t(o.size));
  w.u16(uint16_t(o.size));
  w.u8(0);
  w.u8(o.halfWidth ? 1 : 0);
  w.u8(o.codeTable ? 1 : 0);
  for (int i = 19; i < 32; ++i) w.u8(0);
  if (o.codeTable)
    for (uint16_t c : tmq_fontc_CodeOrder(o.first, o.last)) w.u16(c);
  std::vector<uint8_t> cell(size_t(o.size) * size_t(o.size));
  if (o.halfWidth) {
    const int32_t hw = o.size / 2;
    for (uint32_t c = 0; c < 128; ++c) {
      // The result is ignored on purpose of position: a code without a glyph still takes its blank
      // cell, so later glyphs keep offsets computed from their codes.
      tmq_fontc_RenderGlyph(face, c, o.size, hw, cell.data());
      out.insert(out.end(), cell.begin(), cell.begin() + ptrdiff_t(hw * o.size));
    }
  }
  for (uint32_t c = o.first; c <= o.last; ++c) {
    tmq_fontc_RenderGlyph(face, c, o.size, o.size, cell.data());
    out.insert(out.end(), cell.begin(), cell.end());
  }
  return out;
}

std::vector<uint8_t> tmq_fontc_WriteCache(const std::vector<uint8_t>& font, int32_t entries) {
  const ByteSpan f(font.data(), font.size());
  const uint16_t first = f.u16(kTmqFontFirstCode), last = f.u16(kTmqFontLastCode);
  const uint16_t width = f.u16(kTmqFontGlyphWidth), height = f.u16(kTmqFontGlyphHeight);
  const bool half = f.u8(kTmqFontHasHalfWidth) != 0, table = f.u8(kTmqFontHasCodeTable) != 0;
  const int32_t count = int32_t(last) - first + 1;
  // Without a code table there is no order to choose from, so the cache holds no glyphs.
  const int32_t k = table ? std::min(entries, count) : 0;
  const size_t glyph = size_t(width) * height;
  // For size 20 and the default 20902 codes with both tables, this is 32 + 41804 + 25600 = 67436.
  const size_t glyphs_at = 32 + (table ? 2 * size_t(count) : 0) + (half ? 128 * size_t(height) * (width / 2) : 0);
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  for (int i = 0; i < 8; ++i) w.u8(uint8_t("TMQFNTCH"[i]));
  w.u16(uint16_t(k));
  w.u16(width);
  w.u16(height);
  for (int i = 14; i < 32; ++i) w.u8(0);
  for (int32_t i = 0; i < k; ++i) w.u16(f.u16(kTmqFontHeaderSize + 2 * i));
  for (int32_t i = 0; i < k; ++i) {
    // The table gives the order of the cache, but the font stores its full glyphs by code, so the
    // position is the code minus `first`. At size 20 a glyph takes 400 bytes and U+4E01 starts 400
    // bytes after the first.
    const ByteSpan g = f.sub(int64_t(glyphs_at + (f.u16(kTmqFontHeaderSize + 2 * i) - first) * glyph), int64_t(glyph));
    if (g.size == glyph)
      out.insert(out.end(), g.data, g.data + glyph);
    else
      out.resize(out.size() + glyph, 0);
  }
  return out;
}

namespace {

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Written beside the target and renamed only when complete, so a failed write does not leave a
  // partial file under the final name.
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) return false;
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

bool tmq_fontc_WriteFiles(const std::string& folder, const std::string& fontPath, const TmqFontcOptions& options,
                          int32_t cacheEntries, std::string* error) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    if (error) *error = "FreeType does not start";
    return false;
  }
  if (FT_New_Face(lib, fontPath.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(lib);
    if (error) *error = "cannot open " + fontPath;
    return false;
  }
  // The font is complete in memory after this call, so the face and then the library can be
  // released before any file is written.
  const std::vector<uint8_t> font = tmq_fontc_WriteFont(face, options);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  char name[16];
  std::snprintf(name, sizeof name, "TMQFNT%02d", options.size % 100);
  const std::string base = folder + "/" + name;
  if (!write_file(base + ".PRF", font) ||
      (cacheEntries > 0 && !write_file(base + ".PCH", tmq_fontc_WriteCache(font, cacheEntries)))) {
    if (error) *error = "cannot write " + base;
    return false;
  }
  return true;
}
