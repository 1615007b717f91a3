// Glyph lookup with hit counting and replacement, the glyph of any code (cache,
// font file, half-width table, symbol glyphs), and the glyphs of a text.
#include <algorithm>
#include <cstring>

#include "hml/porting.h"
#include "ui/fonts/bitmap_fonts.h"
#include "ui/fonts/fonts_internal.h"

namespace {

// Symbol table index of the porting layer for the sizes 20 to 40 (its tables
// are for 12, 14, 16, 20, 24, 28, 32 and 40 rows).
int32_t symbol_table_of(int32_t size) {
  const int32_t i = tmq_ui_font_size_index(size);
  return i < 0 ? -1 : i + 3;
}

// The square symbol glyph of the size as coverage bytes. The tables hold
// either coverage bytes (size x size) or one-bit rows, which are widened.
bool symbol_glyph(uint16_t code, int32_t size, uint8_t* glyph) {
  const int32_t table = symbol_table_of(size);
  if (table < 0) return false;
  int32_t glyph_size = 0;
  const uint8_t* base = tmq_port_SymbolGlyphs(table, &glyph_size);
  const int32_t stride = (size + 7) / 8;
  if (base == nullptr || (glyph_size != size * size && glyph_size != size * stride)) return false;
  const uint8_t* g = base + size_t(tmq_port_FindKeyIndex(code)) * size_t(glyph_size);
  if (glyph_size == size * size) {
    std::memcpy(glyph, g, size_t(size) * size);
    return true;
  }
  for (int32_t r = 0; r < size; ++r)
    for (int32_t c = 0; c < size; ++c) glyph[r * size + c] = (g[r * stride + (c >> 3)] & (0x80 >> (c & 7))) ? 255 : 0;
  return true;
}

}  // namespace

int32_t tmq_ui_GetGlyph(uint16_t code, TmqBitmapFont* font, uint8_t* glyph, int32_t* freeEntry) {
  int32_t free = -1;
  if (freeEntry) *freeEntry = -1;
  if (font == nullptr || font->codes == nullptr || font->glyphs == nullptr || font->hits == nullptr) return -1;
  const size_t bytes = size_t(font->width) * font->height;
  for (int32_t i = 0; i < font->cacheSize; ++i) {
    if (font->codes[i] == code) {
      if (glyph) std::memcpy(glyph, font->glyphs + i * bytes, bytes);
      ++font->hits[i];
      return 0;
    }
    if (free < 0 && font->hits[i] == 0) free = i;
  }
  if (free < 0) {
    // Every entry was used since the last halving: age them all.
    for (int32_t i = 0; i < font->cacheSize; ++i) {
      font->hits[i] >>= 1;
      if (free < 0 && font->hits[i] == 0) free = i;
    }
  }
  if (freeEntry) *freeEntry = free;
  return -1;
}

void tmq_ui_PutGlyphInCache(int32_t entry, uint16_t code, TmqBitmapFont* font, const uint8_t* glyph) {
  if (font == nullptr || glyph == nullptr || font->glyphs == nullptr || entry < 0 || entry >= font->cacheSize) return;
  const size_t bytes = size_t(font->width) * font->height;
  font->codes[entry] = code;
  std::memcpy(font->glyphs + entry * bytes, glyph, bytes);
  if (font->hits) font->hits[entry] = 2;
}

int32_t tmq_ui_FontGlyph(TmqBitmapFont* font, uint16_t code, uint8_t* glyph) {
  const int32_t w = font->width, h = font->height;
  if (code >= font->first && code <= font->last) {
    int32_t free = -1;
    if (tmq_ui_GetGlyph(code, font, glyph, &free) == 0) return w;
    if (tmq_ui_font_read_glyph(font, code, glyph)) {
      if (free >= 0) tmq_ui_PutGlyphInCache(free, code, font, glyph);
    } else {
      std::memset(glyph, 0, size_t(w) * h);
    }
    return w;
  }
  if (font->halfWidth != nullptr && code > 0 && code < 128) {
    const size_t bytes = size_t(h) * (w / 2);
    std::memcpy(glyph, font->halfWidth + code * bytes, bytes);
    return w / 2;
  }
  // A symbol glyph is w x w; a font taller than wide gets blank rows below it.
  std::memset(glyph, 0, size_t(w) * h);
  if (h >= w) {
    symbol_glyph(code, w, glyph);
  } else {
    uint8_t square[kTmqGlyphBufferSize];
    if (int32_t(w) * w <= kTmqGlyphBufferSize && symbol_glyph(code, w, square))
      std::memcpy(glyph, square, size_t(w) * h);
  }
  return w;
}

int32_t tmq_ui_GetGlyphBySize(uint16_t code, int32_t pixelSize, uint8_t* glyph) {
  if (glyph == nullptr) return -1;
  return symbol_glyph(code, pixelSize, glyph) ? 0 : -1;
}

uint8_t* tmq_ui_GetTextGlyphs(const char16_t* text, int32_t pixelSize, int32_t capacity, uint8_t* buffer) {
  TmqBitmapFont* font = tmq_ui_BitmapFont(pixelSize);
  if (font == nullptr || text == nullptr || buffer == nullptr) return buffer;
  uint8_t glyph[kTmqGlyphBufferSize];
  int64_t used = 0;
  for (const char16_t* p = text; *p; ++p) {
    const int64_t bytes = int64_t(tmq_ui_FontGlyph(font, *p, glyph)) * font->height;
    // A glyph that does not fit is skipped; the next ones are still tried.
    if (used + bytes < capacity) {
      std::memcpy(buffer + used, glyph, size_t(bytes));
      used += bytes;
    }
  }
  return buffer;
}
