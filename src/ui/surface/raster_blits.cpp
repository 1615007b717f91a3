// Blits between slots and from caller bitmaps (colour-keyed, scaled and
// one-bit), slot fill and presenting a slot on the screen.
#include <algorithm>
#include <cstring>

#include "hml/porting.h"
#include "ui/surface/surface.h"
#include "ui/surface/surface_internal.h"

using namespace tmq_ui_surface;

namespace {

// Bit 31 of the colour switches the key off, so 0x80000000 copies every pixel and a plain 24-bit
// colour is treated as transparent.
bool keyed(uint32_t transparent) { return !(transparent & 0x80000000u); }

// Copies an image of dw x dh pixels, whose pixel (c, r) is source pixel
// (c * 100 / px, r * 100 / py), to (x, y) of a destination of dst_w x dst_h.
void scaled_copy(int32_t x, int32_t y, int32_t dw, int32_t dh, const uint16_t* src, int32_t src_w, int32_t src_h,
                 int32_t px, int32_t py, uint32_t transparent, uint16_t* dst, int32_t dst_stride, int32_t dst_w,
                 int32_t dst_h) {
  // The percentages are divisors below, so zero must be turned away here. Callers rely on this
  // line for null source and destination pointers too.
  if (src == nullptr || dst == nullptr || px <= 0 || py <= 0 || dw <= 0 || dh <= 0) return;
  if (x >= dst_w || y >= dst_h || x + dw <= 0 || y + dh <= 0) return;
  const bool key = keyed(transparent);
  // The key is compared in 16-bit form, so a source pixel is skipped when it equals the converted
  // key, whatever low bits the 24-bit colour had.
  const uint16_t kc = tmq_ui_Rgb888To565(transparent);
  // Clips by narrowing the range of image columns and rows, not by moving the origin, so the
  // source mapping stays aligned. With x = -3 the loop starts at column 3, which lands on
  // destination column 0.
  const int32_t c0 = std::max(0, -x), r0 = std::max(0, -y);
  const int32_t c1 = std::min(dw, dst_w - x), r1 = std::min(dh, dst_h - y);
  for (int32_t r = r0; r < r1; ++r) {
    // Nearest-pixel sampling, rounded down: at 200 percent rows 4 and 5 both read source row 2, at
    // 50 percent row 5 reads row 10. The product is taken in 64 bits so that it cannot overflow.
    const int32_t sr = int32_t(int64_t(r) * 100 / py);
    if (sr >= src_h) break;
    const uint16_t* srow = src + size_t(sr) * size_t(src_w);
    uint16_t* drow = dst + size_t(y + r) * size_t(dst_stride);
    for (int32_t c = c0; c < c1; ++c) {
      const int32_t sc = int32_t(int64_t(c) * 100 / px);
      if (sc >= src_w) break;
      const uint16_t v = srow[sc];
      if (key && v == kc) continue;
      drow[x + c] = v;
    }
  }
}

}  // namespace

int32_t tmq_ui_FillSurface(int32_t red, int32_t green, int32_t blue, int32_t slot) {
  const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
  if (s == nullptr) return 0;
  // Keeps the low byte of each component, then its top 5, 6 and 5 bits. Red 255, green 128, blue 0
  // gives 0xF800 | 0x0400 = 0xFC00.
  const uint16_t c = uint16_t(((red & 0xFF) >> 3) << 11 | ((green & 0xFF) >> 2) << 5 | ((blue & 0xFF) >> 3));
  uint16_t* first = row(*s, 0);
  // Row 0 is filled pixel by pixel and then serves as the template that the loop copies into the
  // other rows, so it has to be complete first.
  std::fill(first, first + s->width, c);
  for (int32_t y = 1; y < s->height; ++y) std::memcpy(row(*s, y), first, size_t(s->width) * 2);
  return 0;
}

// A missing slot gives 0, the same as a quiet no-op; otherwise the result of the port call is
// passed on.
int32_t tmq_ui_PresentSurface(int32_t slot) {
  const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
  if (s == nullptr) return 0;
  return tmq_port_BlitBitmap16(row(*s, 0), s->width, s->height);
}

int32_t tmq_ui_BlitSurface(int32_t sourceSlot, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                           int32_t dy, int32_t destinationSlot) {
  const TmqSurface* src = tmq_ui_SurfaceSlot(sourceSlot);
  const TmqSurface* dst = tmq_ui_SurfaceSlot(destinationSlot);
  // Negative origins are refused, not clipped, unlike in the scaled and one-bit blits; only the
  // far sides are trimmed below.
  if (src == nullptr || dst == nullptr || dx < 0 || dy < 0) return 0;
  if (sx < 0 || sy < 0 || sx >= src->width || sy >= src->height) return 0;
  // Trims the size to what both slots can hold: 50 columns sent to dx = 220 of a 240-pixel slot
  // become 20. A size that was zero or negative stays so and is caught by the next test.
  width = std::min({width, src->width - sx, dst->width - dx});
  height = std::min({height, src->height - sy, dst->height - dy});
  if (width <= 0 || height <= 0) return 0;
  for (int32_t r = 0; r < height; ++r) {
    const uint16_t* from = row(*src, sy + r) + sx;
    uint16_t* to = row(*dst, dy + r) + dx;
    if (src == dst)
      std::memmove(to, from, size_t(width) * 2);
    else
      std::memcpy(to, from, size_t(width) * 2);
  }
  return 0;
}

// At 100 percent the scaled path maps each destination pixel to the source pixel of the same
// index, so this is a plain keyed copy with the same clipping.
int32_t tmq_ui_BlitColourKey(int32_t x, int32_t y, int32_t width, int32_t height, const uint16_t* pixels,
                             uint32_t transparent, int32_t slot) {
  return tmq_ui_BlitColourKeyScaled(x, y, width, height, pixels, transparent, 100, slot);
}

int32_t tmq_ui_BlitColourKeyScaled(int32_t x, int32_t y, int32_t width, int32_t height, const uint16_t* pixels,
                                   uint32_t transparent, int32_t percent, int32_t slot) {
  const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
  if (s == nullptr || pixels == nullptr || width <= 0 || height <= 0 || percent <= 0) return 0;
  // The scaled size is rounded down: 33 pixels at 50 percent become 16. A size that falls to 0 is
  // rejected by scaled_copy and nothing is drawn.
  const int32_t dw = int32_t(int64_t(width) * percent / 100), dh = int32_t(int64_t(height) * percent / 100);
  // The slot width doubles as the stride, so the rows of a surface must lie back to back without
  // padding.
  scaled_copy(x, y, dw, dh, pixels, width, height, percent, percent, transparent, row(*s, 0), s->width, s->width,
              s->height);
  return 0;
}

// Works on a caller's buffer instead of a slot, with separate percentages for the two axes. The
// buffer must hold destinationWidth * destinationHeight pixels, since its width is also its
// stride.
int32_t tmq_ui_ScaleBlitToBuffer(int32_t dx, int32_t dy, int32_t sourceWidth, int32_t sourceHeight,
                                 const uint16_t* source, uint32_t transparent, int32_t xPercent, int32_t yPercent,
                                 int32_t destinationWidth, int32_t destinationHeight, uint16_t* destination) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || xPercent <= 0 || yPercent <= 0) return 0;
  const int32_t dw = int32_t(int64_t(sourceWidth) * xPercent / 100);
  const int32_t dh = int32_t(int64_t(sourceHeight) * yPercent / 100);
  scaled_copy(dx, dy, dw, dh, source, sourceWidth, sourceHeight, xPercent, yPercent, transparent, destination,
              destinationWidth, destinationWidth, destinationHeight);
  return 0;
}

int32_t tmq_ui_ScaleSurfaceToBuffer(int32_t slot, int32_t width, int32_t height, uint16_t* destination) {
  const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
  if (s == nullptr || width <= 0 || height <= 0) return 0;
  // Each axis gets its own percentage, so the proportions may change: a 240 x 320 slot sent to 120
  // x 320 uses 50 and 100. The key is switched off in the call below, so all sampled pixels are
  // copied.
  const int32_t px = int32_t(int64_t(width) * 100 / s->width), py = int32_t(int64_t(height) * 100 / s->height);
  return tmq_ui_ScaleBlitToBuffer(0, 0, s->width, s->height, row(*s, 0), 0x80000000u, px, py, width, height,
                                  destination);
}

int32_t tmq_ui_BlitMonoBitmap(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bits,
                              uint32_t foreground, uint32_t background, int32_t slot) {
  // Rows of (width + 7) >> 3 bytes rounded up to an even count, most significant bit leftmost.
  tmq_ui_surface::blit_mono(x, y, width, height, bits, (((width + 7) >> 3) + 1) & ~1, foreground, background, slot);
  return 0;
}

void tmq_ui_surface::blit_mono(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bits, int32_t stride,
                               uint32_t foreground, uint32_t background, int32_t slot) {
  const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
  // The stride may be longer than the packed row but not shorter, otherwise the bits of one row
  // would be read from the next.
  if (s == nullptr || bits == nullptr || width <= 0 || height <= 0 || stride < (width + 7) >> 3) return;
  if (x >= s->width || y >= s->height || x + width <= 0 || y + height <= 0) return;
  const uint16_t fg = tmq_ui_Rgb888To565(foreground), bg = tmq_ui_Rgb888To565(background);
  const int32_t weight = blend_weight(background);
  // The background picks one of three treatments for zero bits: 0xFFFFFFFF keeps the pixel, a zero
  // top byte overwrites it, and any other top byte blends with the weight worked out above. One
  // bits are always written in the plain foreground.
  const bool keep = background == 0xFFFFFFFFu, blend = !keep && (background >> 24) != 0;
  const int32_t c0 = std::max(0, -x), r0 = std::max(0, -y);
  const int32_t c1 = std::min(width, s->width - x), r1 = std::min(height, s->height - y);
  for (int32_t r = r0; r < r1; ++r) {
    const uint8_t* brow = bits + size_t(r) * size_t(stride);
    // With a negative x this pointer lies before the row's start, but c begins at -x, so the first
    // pixel written is column 0.
    uint16_t* line = row(*s, y + r) + x;
    for (int32_t c = c0; c < c1; ++c) {
      // Column 10 is tested in byte 1 with mask 0x80 >> 2 = 0x20.
      if (brow[c >> 3] & (0x80 >> (c & 7)))
        line[c] = fg;
      else if (blend)
        line[c] = tmq_ui_BlendRgb565(line[c], bg, weight);
      else if (!keep)
        line[c] = bg;
    }
  }
}
