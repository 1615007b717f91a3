// FreeType glyphs of map label text (see label_glyphs.h).
#include "render/label_glyphs.h"

#include <cstring>
#include <mutex>

#include "tile/label/styled_text.h"

#ifdef NAVI_RENDER_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace map_render {

#ifdef NAVI_RENDER_FREETYPE
namespace {

struct Font {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  std::mutex lock;  // a face serves one caller at a time
  Font() {
    if (FT_Init_FreeType(&lib) == 0 && FT_New_Face(lib, NAVI_RENDER_FONT, 0, &face) != 0) face = nullptr;
  }
  ~Font() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

Font& TheFont() {
  static Font f;
  return f;
}

// One cell per character, advance columns by s rows, baseline at four fifths.
// The map text lays characters out in fixed cells (half the size for one below
// 128, else the size), while the font's glyphs have widths of their own: a glyph
// wider than its cell (M, W, m, O at most sizes) is drawn narrower, horizontally
// scaled to the cell, and every glyph is centred in its cell, so that no stroke
// falls outside it. A glyph taller than the cell is moved up or down into it.
uint8_t* Render(const char16_t* text, int32_t s, int32_t capacity, uint8_t* buffer) {
  Font& f = TheFont();
  if (f.face == nullptr || text == nullptr || buffer == nullptr || s <= 0) return buffer;
  std::lock_guard<std::mutex> hold(f.lock);
  FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(s));
  const bool mono = s < 20;
  const FT_Int32 target = mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
  int64_t at = 0;
  for (const char16_t* c = text; *c; ++c) {
    const int32_t adv = tmq_tile_GlyphAdvance(*c, s);
    const int32_t rowBytes = mono ? (adv + 7) / 8 : adv;
    const int64_t bytes = static_cast<int64_t>(rowBytes) * s;
    if (at + bytes > capacity) break;
    uint8_t* cell = buffer + at;
    std::memset(cell, 0, static_cast<size_t>(bytes));
    // The ink's width at the natural size picks the horizontal scale.
    FT_Set_Transform(f.face, nullptr, nullptr);
    bool loaded = FT_Load_Char(f.face, *c, FT_LOAD_RENDER | target) == 0;
    if (loaded && static_cast<int32_t>(f.face->glyph->bitmap.width) > adv && adv > 0) {
      // Scaled outlines round out to a pixel more at times: narrower until the glyph fits.
      double scale = static_cast<double>(adv) / f.face->glyph->bitmap.width;
      for (int tries = 0; tries < 4; ++tries, scale *= 0.92) {
        FT_Matrix m{static_cast<FT_Fixed>(scale * 0x10000), 0, 0, 0x10000};
        FT_Set_Transform(f.face, &m, nullptr);
        loaded = FT_Load_Char(f.face, *c, FT_LOAD_RENDER | target) == 0;
        if (!loaded || static_cast<int32_t>(f.face->glyph->bitmap.width) <= adv) break;
      }
    }
    const FT_Bitmap& b = f.face->glyph->bitmap;
    if (loaded && b.buffer != nullptr && b.width > 0 && b.rows > 0) {
      const int32_t w = static_cast<int32_t>(b.width), h = static_cast<int32_t>(b.rows);
      const int32_t left = w >= adv ? 0 : (adv - w) / 2;
      int32_t top = s * 4 / 5 - f.face->glyph->bitmap_top;
      if (top + h > s) top = s - h;
      if (top < 0) top = 0;
      for (int32_t r = 0; r < h; ++r)
        for (int32_t col = 0; col < w; ++col) {
          const int32_t x = left + col, y = top + r;
          if (x < 0 || x >= adv || y < 0 || y >= s) continue;
          const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
          if (mono) {
            if (row[col >> 3] & (0x80 >> (col & 7))) cell[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
          } else {
            cell[y * rowBytes + x] = row[col];
          }
        }
    }
    at += bytes;
  }
  FT_Set_Transform(f.face, nullptr, nullptr);
  return buffer;
}

}  // namespace

LabelGlyphFn LabelGlyphRenderer() { return TheFont().face != nullptr ? Render : nullptr; }
#else
LabelGlyphFn LabelGlyphRenderer() { return nullptr; }
#endif

}  // namespace map_render
