// Text and boxes in the start-up pictures (see picture_text.h).
#include "picture_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "source_lines.h"

namespace shelldata {
namespace {

uint16_t blend(uint16_t under, uint32_t rgb, int alpha) {
  const int r0 = (under >> 11) << 3, g0 = ((under >> 5) & 63) << 2, b0 = (under & 31) << 3;
  const int r1 = (rgb >> 16) & 255, g1 = (rgb >> 8) & 255, b1 = rgb & 255;
  const auto mix = [alpha](int a, int b) { return (a * (255 - alpha) + b * alpha) / 255; };
  return rgb565(static_cast<uint32_t>(mix(r0, r1) << 16 | mix(g0, g1) << 8 | mix(b0, b1)));
}

struct Face {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  explicit Face(const char* file) {
    if (FT_Init_FreeType(&lib) != 0) return;
    if (file == nullptr || FT_New_Face(lib, file, 0, &face) != 0) face = nullptr;
  }
  ~Face() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
};

int32_t advance(FT_Face face, char16_t c) {
  if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) return 0;
  return static_cast<int32_t>(face->glyph->advance.x >> 6);
}

// The text broken into lines no wider than width.
std::vector<std::u16string> break_lines(FT_Face face, const std::u16string& text, int32_t width) {
  std::vector<std::u16string> lines(1);
  int32_t used = 0;
  for (char16_t c : text) {
    if (c == u'\n') {
      lines.emplace_back();
      used = 0;
      continue;
    }
    const int32_t a = advance(face, c);
    std::u16string& line = lines.back();
    if (used + a > width && !line.empty()) {
      const size_t space = line.rfind(u' ');
      std::u16string carried;
      if (space != std::u16string::npos && c != u' ') {
        carried = line.substr(space + 1);
        line.resize(space);
      }
      lines.push_back(carried);
      used = 0;
      for (char16_t k : carried) used += advance(face, k);
      if (c == u' ') continue;
    }
    lines.back() += c;
    used += a;
  }
  return lines;
}

}  // namespace

void draw_box(PictureCanvas canvas, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t fillRgb, uint32_t frameRgb) {
  const uint16_t fill = rgb565(fillRgb), frame = rgb565(frameRgb);
  for (int32_t row = std::max(0, y); row < std::min(canvas.height, y + h); ++row)
    for (int32_t col = std::max(0, x); col < std::min(canvas.width, x + w); ++col) {
      const bool edge = row == y || col == x || row == y + h - 1 || col == x + w - 1;
      (*canvas.pixels)[static_cast<size_t>(row) * canvas.width + col] = edge ? frame : fill;
    }
}

bool draw_caption(PictureCanvas canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t size, uint32_t rgb,
                  const std::string& utf8, const char* fontFile) {
  Face f(fontFile);
  if (f.face == nullptr || size <= 0 || w <= 0) return false;
  FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(size));
  const int32_t lineHeight = size * 5 / 4;
  const std::vector<std::u16string> lines = break_lines(f.face, Utf16(utf8), w);
  const int32_t blockHeight = static_cast<int32_t>(lines.size()) * lineHeight;
  int32_t baseline = y + (h - blockHeight) / 2 + size;
  for (const std::u16string& line : lines) {
    int32_t lineWidth = 0;
    for (char16_t c : line) lineWidth += advance(f.face, c);
    int32_t pen = x + (w - lineWidth) / 2;
    for (char16_t c : line) {
      if (FT_Load_Char(f.face, c, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = f.face->glyph;
      for (unsigned r = 0; r < g->bitmap.rows; ++r)
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          const int32_t px = pen + g->bitmap_left + static_cast<int32_t>(col);
          const int32_t py = baseline - g->bitmap_top + static_cast<int32_t>(r);
          if (px < 0 || py < 0 || px >= canvas.width || py >= canvas.height) continue;
          const int alpha = g->bitmap.buffer[static_cast<ptrdiff_t>(r) * g->bitmap.pitch + col];
          if (alpha == 0) continue;
          uint16_t& p = (*canvas.pixels)[static_cast<size_t>(py) * canvas.width + px];
          p = blend(p, rgb, alpha);
        }
      pen += static_cast<int32_t>(g->advance.x >> 6);
    }
    baseline += lineHeight;
  }
  return true;
}

int32_t caption_width(int32_t size, const std::string& utf8, const char* fontFile) {
  Face f(fontFile);
  if (f.face == nullptr || size <= 0) return -1;
  FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(size));
  int32_t widest = 0, line = 0;
  for (char16_t c : Utf16(utf8)) {
    if (c == u'\n') {
      line = 0;
      continue;
    }
    line += advance(f.face, c);
    widest = std::max(widest, line);
  }
  return widest;
}

}  // namespace shelldata
