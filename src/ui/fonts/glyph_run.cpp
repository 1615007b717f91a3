// Drawing a run of glyphs onto a surface slot, and the font entries of the
// porting layer's UI operations.
#include <cstring>

#include "hml/porting.h"
#include "ui/fonts/bitmap_fonts.h"
#include "ui/surface/surface.h"

namespace {

// Blends the text colour into an RGB565 pixel with the coverage u / 256.
uint16_t blend_text(uint16_t v, uint16_t text, int32_t u) {
  // The channels stay at their place in the word, and the masks drop the fraction bits that the
  // shift leaves below each one. White over black at u = 128 gives red 0x7800, green 0x3E0 and
  // blue 0x0F, together 0x7BEF.
  const int32_t g = v & 0x7E0, G = text & 0x7E0;
  const int32_t b = v & 0x1F, B = text & 0x1F;
  const int32_t r = v & 0xF800, R = text & 0xF800;
  const int32_t green = (g + ((u * (G - g)) >> 8)) & 0x7E0;
  // Subtracting a rounded-up amount rounds down like the other channels. The whole pixel can be
  // used because the mask keeps just the low five bits.
  const int32_t blue = (int32_t(v) - ((u * (b - B) + 255) >> 8)) & 0x1F;
  const int32_t red = (r + (((R - r) * u) >> 8)) & 0xF800;
  return uint16_t(red | green | blue);
}

}  // namespace

int32_t tmq_ui_DrawGlyphRun(int32_t x, int32_t y, const char16_t* text, TmqBitmapFont* font, uint32_t colour,
                            uint32_t background, int32_t slot) {
  const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
  if (s == nullptr || font == nullptr || text == nullptr) return 0;
  uint16_t* bits = tmq_ui_GetSurfaceBits(slot);
  const uint16_t fg = tmq_ui_Rgb888To565(colour), bg = tmq_ui_Rgb888To565(background);
  // The background's top byte sets the weight: 0x80 gives 129 >> 3 = 16, 0xFF gives 32.
  const int32_t weight = int32_t(((background >> 24) + 1) >> 3);
  uint8_t glyph[kTmqGlyphBufferSize];
  int32_t n = 0;
  for (const char16_t* p = text; *p && x < s->width; ++p, ++n) {
    // Glyphs left of the surface are fetched too, since their width is needed to advance x. They
    // also count in the result.
    const int32_t gw = tmq_ui_FontGlyph(font, *p, glyph);
    for (int32_t j = 0; j < font->height && y + j < s->height; ++j) {
      if (y + j < 0) continue;
      uint16_t* line = bits + size_t(y + j) * s->width;
      for (int32_t k = 0; k < gw && x + k < s->width; ++k) {
        if (x + k < 0) continue;
        uint16_t& px = line[x + k];
        // Rows are gw bytes apart, not the font's width, because half-width glyphs are narrower.
        const int32_t u = glyph[j * gw + k];
        // Blending by u / 256 never quite reaches the text colour, so near-full coverage writes it
        // directly.
        if (u >= 254) {
          px = fg;
          continue;
        }
        // A top byte of 0 paints the background solid, 0xFFFFFFFF leaves the pixel as it is, and
        // other values blend.
        if (background < 0x1000000u)
          px = bg;
        else if (background != 0xFFFFFFFFu)
          px = tmq_ui_BlendRgb565(px, bg, weight);
        if (u > 1) px = blend_text(px, fg, u);
      }
    }
    x += gw;
  }
  return n;
}

namespace {

int32_t load_fonts(const char* folder) { return tmq_ui_LoadBitmapFonts(folder) ? 0 : -1; }
void* bitmap_font(int32_t height) { return tmq_ui_BitmapFont(height); }
int32_t draw_run(int32_t x, int32_t y, const char16_t* text, void* font, uint32_t colour, int32_t background,
                 int32_t slot) {
  // A background of -1 becomes 0xFFFFFFFF here, which draws the text without a background.
  return tmq_ui_DrawGlyphRun(x, y, text, static_cast<TmqBitmapFont*>(font), colour, uint32_t(background), slot);
}
void free_fonts() { tmq_ui_FreeBitmapFonts(); }

}  // namespace

void tmq_ui_FillFontPortOps(TmqPortUiOps* ops) {
  if (ops == nullptr) return;
  ops->load_bitmap_fonts = load_fonts;
  ops->free_bitmap_fonts = free_fonts;
  ops->bitmap_font = bitmap_font;
  ops->draw_glyph_run = draw_run;
  ops->draw_font_text = tmq_ui_GetTextGlyphs;
}
