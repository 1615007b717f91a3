// Glyph rows handed back by the host text renderer, and the per-depth pixel writers.
#include "tile/blit/glyph_rows.h"

#include <algorithm>

#include "tile/blit/blit_pixels.h"
#include "tile/render/renderer_setup.h"
#include "tile/render/windows.h"

namespace {

using tile_blit::Blend8;

// Red at byte r_at, blue at 2 - r_at.
inline void Put24(uint8_t* p, int r_at, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (a == 0) return;
  if (a == 255) {
    p[r_at] = static_cast<uint8_t>(r);
    p[1] = static_cast<uint8_t>(g);
    p[2 - r_at] = static_cast<uint8_t>(b);
    return;
  }
  p[r_at] = static_cast<uint8_t>(Blend8(p[r_at], r, a));
  p[1] = static_cast<uint8_t>(Blend8(p[1], g, a));
  p[2 - r_at] = static_cast<uint8_t>(Blend8(p[2 - r_at], b, a));
}

inline void Put32(uint8_t* p, int r_at, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (a == 255 || p[3] == 0) {
    p[r_at] = static_cast<uint8_t>(r);
    p[1] = static_cast<uint8_t>(g);
    p[2 - r_at] = static_cast<uint8_t>(b);
    p[3] = static_cast<uint8_t>(a);
    return;
  }
  if (a == 0) return;
  tile_blit::MakeOpaqueOverWhite(p);
  Put24(p, r_at, r, g, b, a);
  p[3] = 255;
}

}  // namespace

void tmq_tile_PutGlyphPixel16(uint8_t* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  if (alpha == 0) return;
  if (alpha == 255) {
    tile_blit::Store16(pixel, tile_blit::Pack565(red, green, blue));
    return;
  }
  const tile_blit::Rgb e = tile_blit::Expand565(tile_blit::Load16(pixel));
  tile_blit::Store16(pixel,
                     tile_blit::Pack565(Blend8(e.r, red, alpha), Blend8(e.g, green, alpha), Blend8(e.b, blue, alpha)));
}

void tmq_tile_PutGlyphPixel24(uint8_t* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  Put24(pixel, 0, red, green, blue, alpha);
}

void tmq_tile_PutGlyphPixel24Bgr(uint8_t* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  Put24(pixel, 2, red, green, blue, alpha);
}

void tmq_tile_PutGlyphPixel32(uint8_t* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  Put32(pixel, 0, red, green, blue, alpha);
}

void tmq_tile_PutGlyphPixel32Bgr(uint8_t* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  Put32(pixel, 2, red, green, blue, alpha);
}

void tmq_tile_PutGlyphPixel32Argb(uint8_t* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  const tile_blit::Surface s{nullptr, 0, 4, false, true};
  tile_blit::CompositeAt(s, pixel, red, green, blue, alpha);
}

int tmq_tile_PutGlyphRow(TmqGlyphTarget* target, const uint8_t* rowPixels, int32_t row, int32_t rowWidth,
                         int32_t bytesPerPixel) {
  const TmqMapWindow& w = *target->window;
  const TmqWindowRect& c = w.drawClip;
  const int32_t y = target->y + row;
  if (y > c.bottom || y >= w.height) return -1;
  if (y < c.top) return 0;
  const int32_t x = target->x;
  const int32_t last = x + rowWidth - 1;
  if (last < c.left) return -1;
  if (x > c.right || x >= w.width) return 0;
  const int32_t x0 = std::max(x, c.left);
  const int32_t x1 = std::min({c.right, last, static_cast<int32_t>(w.width) - 1});
  const int bpp = bytesPerPixel == 4 ? 4 : 3;
  const tile_blit::Surface s = tile_blit::SurfaceOf(w);
  const uint8_t* src = rowPixels + static_cast<ptrdiff_t>(x0 - x) * bpp;
  uint8_t* dst = s.At(x0, y);
  for (int32_t px = x0; px <= x1; ++px, src += bpp, dst += s.bytes) {
    target->writer(dst, src[0], src[1], src[2], bpp == 4 ? src[3] : 255);
  }
  return 0;
}

int tmq_tile_DrawHostText(TmqTileRenderer* renderer, const void* textA, const void* textB, int32_t x, int32_t y,
                          int window) {
  if (renderer == nullptr || renderer->hooks.drawText == nullptr) return -6;
  if (tmq_tile_CheckWindow(renderer, window) != kRenderOk) return -8;
  TmqMapWindow* w = &renderer->windows[window];
  const bool swap = ((w->flags >> kWindowSwapShift) & 3u) != 0;
  TmqGlyphPixelWriter writer = nullptr;
  switch (w->PixelType()) {
    case 2:
      writer = tmq_tile_PutGlyphPixel16;
      break;
    case 3:
      writer = swap ? tmq_tile_PutGlyphPixel24Bgr : tmq_tile_PutGlyphPixel24;
      break;
    case 4:
      writer = (w->flags & kWindowArgb) != 0 ? tmq_tile_PutGlyphPixel32Argb
               : swap                        ? tmq_tile_PutGlyphPixel32Bgr
                                             : tmq_tile_PutGlyphPixel32;
      break;
    default:
      return -9;
  }
  TmqGlyphTarget target{w, writer, x, y};
  return renderer->hooks.drawText(renderer->hooks.host, textA, textB, tmq_tile_PutGlyphRow, &target);
}
