// Colour conversion, blending and the horizontal and vertical spans every
// other drawing operation ends in; all clip to the slot.
#include <algorithm>
#include <cstring>

#include "ui/surface/surface.h"
#include "ui/surface/surface_internal.h"

// Converts 0xAABBGGRR colour words to RGB565 and writes them as horizontal or vertical runs of
// pixels into a surface slot. The drawing functions look the slot up first and return if it has no
// usable record, then cut the run to the visible area, and only then touch pixels. Horizontal runs
// share one clamping helper, while vertical ones do their own clipping. Span ends are inclusive
// throughout.
uint16_t tmq_ui_Rgb888To565(uint32_t colour) {
  const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// Both pixels are spread as (v | v << 16) & 0x07E0F81F so that one
// multiplication blends the three channels.
uint16_t tmq_ui_BlendRgb565(uint16_t pixel, uint16_t colour, int32_t weight) {
  const uint32_t p = (uint32_t(pixel) | uint32_t(pixel) << 16) & 0x07E0F81Fu;
  // At least five empty bits lie above each channel, so a weight up to 32 cannot push one channel
  // into the next. A borrow from c - p wraps and is masked away; weight 0 returns the pixel, 32
  // the colour.
  const uint32_t c = (uint32_t(colour) | uint32_t(colour) << 16) & 0x07E0F81Fu;
  const uint32_t r = (p + (((c - p) * uint32_t(weight)) >> 5)) & 0x07E0F81Fu;
  return uint16_t(r | r >> 16);
}

void tmq_ui_Rgb565ToRgb24(uint8_t* destination, const uint16_t* source, int32_t width, int32_t height,
                          int32_t rgbOrder) {
  if (destination == nullptr || source == nullptr || width <= 0 || height <= 0) return;
  const size_t n = size_t(width) * size_t(height);
  for (size_t i = 0; i < n; ++i) {
    const uint16_t p = source[i];
    // The low bits stay zero, so white 0xFFFF becomes F8 FC F8, not FF FF FF.
    const uint8_t r = uint8_t((p >> 8) & 0xF8), g = uint8_t((p >> 3) & 0xFC), b = uint8_t((p << 3) & 0xFF);
    destination[3 * i] = rgbOrder ? r : b;
    destination[3 * i + 1] = g;
    destination[3 * i + 2] = rgbOrder ? b : r;
  }
}

namespace tmq_ui_surface {

// Does not check y; callers clip first. The step is the width in pixels, not the pitch in bytes.
uint16_t* row(const TmqSurface& s, int32_t y) { return s.pixels + size_t(2 + y) * s.width; }

// Control byte 0xFF gives 256 >> 3 = 32, 0x80 gives 16, and anything below 7 gives 0.
int32_t blend_weight(uint32_t colour) { return int32_t(((colour >> 24) + 1) >> 3); }

// Orders and clamps a span to the slot; false when nothing of it is inside.
bool clamp_span(const TmqSurface& s, int32_t* x0, int32_t* x1, int32_t y) {
  if (*x0 > *x1) std::swap(*x0, *x1);
  if (*x0 >= s.width || *x1 < 0 || y < 0 || y >= s.height) return false;
  *x0 = std::max(*x0, 0);
  *x1 = std::min(*x1, s.width - 1);
  return true;
}

}  // namespace tmq_ui_surface

using namespace tmq_ui_surface;

void tmq_ui_DrawHLineWide(int32_t x0, int32_t x1, int32_t y, uint32_t colour, int32_t thickness, int32_t slot) {
  const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
  if (s == nullptr || !clamp_span(*s, &x0, &x1, y)) return;
  const uint16_t c = tmq_ui_Rgb888To565(colour);
  uint16_t* line = row(*s, y);
  std::fill(line + x0, line + x1 + 1, c);
  // Thickness t covers t rows around y; for an even t the extra row lies above.
  const int32_t t = thickness;
  // Thickness 3 runs i from -1 to 1 and 4 from -2 to 1; 0 or 1 adds nothing to the centre row
  // already filled.
  for (int32_t i = -(t / 2); i <= t / 2 + t % 2 - 1; ++i) {
    // clamp_span checked only the centre row, so each copied row needs its own test.
    if (i == 0 || y + i < 0 || y + i >= s->height) continue;
    std::memcpy(row(*s, y + i) + x0, line + x0, size_t(x1 - x0 + 1) * 2);
  }
}

void tmq_ui_DrawVLineWide(int32_t y0, int32_t y1, int32_t x, uint32_t colour, int32_t width, int32_t slot) {
  const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
  if (s == nullptr || x < 0 || x >= s->width) return;
  const uint16_t c = tmq_ui_Rgb888To565(colour);
  // At x = 10, width 3 covers columns 9 to 11 and width 4 covers 8 to 11; width 0 gives right <
  // left and draws nothing.
  const int32_t left = std::max(x - width / 2, 0), right = std::min(x - width / 2 + width - 1, s->width - 1);
  if (left > right) return;
  // The ends are not swapped here: y0 > y1 draws nothing.
  for (int32_t y = std::max(0, y0); y <= std::min(y1, s->height - 1); ++y) {
    uint16_t* line = row(*s, y);
    std::fill(line + left, line + right + 1, c);
  }
}

void tmq_ui_BlendHSpan(int32_t x0, int32_t x1, int32_t y, uint32_t colour, int32_t slot) {
  const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
  if (s == nullptr || !clamp_span(*s, &x0, &x1, y)) return;
  const uint16_t c = tmq_ui_Rgb888To565(colour);
  // A control byte of 0 gives weight 0 and leaves the pixels unchanged; it does not mean opaque
  // here.
  const int32_t w = blend_weight(colour);
  uint16_t* line = row(*s, y);
  for (int32_t x = x0; x <= x1; ++x) line[x] = tmq_ui_BlendRgb565(line[x], c, w);
}

void tmq_ui_PatternHSpan(int32_t x0, int32_t x1, int32_t y, int32_t patternWidth, int32_t patternHeight,
                         const uint16_t* pattern, int32_t slot) {
  const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
  if (s == nullptr || pattern == nullptr || patternWidth <= 0 || patternHeight <= 0) return;
  if (!clamp_span(*s, &x0, &x1, y)) return;
  // The pattern is anchored to the slot's origin, not to x0, so neighbouring spans join without a
  // seam. The clamp must come first, as it keeps x and y non-negative for the remainders.
  const uint16_t* prow = pattern + size_t(y % patternHeight) * size_t(patternWidth);
  uint16_t* line = row(*s, y);
  for (int32_t x = x0; x <= x1; ++x) line[x] = prow[x % patternWidth];
}
