// Framed rectangles: the clip and the border's extent are worked out once, then
// each part is filled row by row with a per-depth pixel rule.
#include "tile/blit/framed_rect.h"

#include <algorithm>

#include "tile/blit/blit_pixels.h"
#include "tile/render/renderer_setup.h"
#include "tile/render/windows.h"

namespace {

using tile_blit::Blend8;
using tile_blit::Expand565;
using tile_blit::Load16;
using tile_blit::Pack565;
using tile_blit::Rgb;
using tile_blit::Store16;
using tile_blit::Surface;

struct Colour {
  uint32_t r, g, b, a;
};
Colour Split(uint32_t c) { return {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24}; }

inline void Put16(const Surface&, uint8_t* d, const Colour& c) {
  if (c.a == 255) {
    Store16(d, Pack565(c.r, c.g, c.b));
    return;
  }
  const Rgb e = Expand565(Load16(d));
  Store16(d, Pack565(Blend8(e.r, c.r, c.a), Blend8(e.g, c.g, c.a), Blend8(e.b, c.b, c.a)));
}

inline void Put24(const Surface& s, uint8_t* d, const Colour& c) {
  if (c.a == 255) {
    tile_blit::StoreRgb(s, d, c.r, c.g, c.b);
    return;
  }
  const Rgb o = tile_blit::LoadRgb(s, d);
  tile_blit::StoreRgb(s, d, Blend8(o.r, c.r, c.a), Blend8(o.g, c.g, c.a), Blend8(o.b, c.b, c.a));
}

inline void Put32(const Surface& s, uint8_t* d, const Colour& c) {
  if (s.argb) {
    tile_blit::CompositeAt(s, d, c.r, c.g, c.b, c.a);
    return;
  }
  // An opaque colour is stored as it is: blending it at 255/256 would leave 254.
  if (c.a == 255 || d[3] == 0) {
    tile_blit::StoreRgb(s, d, c.r, c.g, c.b);
    d[3] = static_cast<uint8_t>(c.a);
    return;
  }
  tile_blit::MakeOpaqueOverWhite(d);
  const Rgb o = tile_blit::LoadRgb(s, d);
  tile_blit::StoreRgb(s, d, Blend8(o.r, c.r, c.a), Blend8(o.g, c.g, c.a), Blend8(o.b, c.b, c.a));
  d[3] = 255;
}

// Fills columns x0..x1 of rows y0..y1 (inclusive); empty ranges draw nothing.
template <auto kPut>
void FillBox(const Surface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Colour& c) {
  for (int32_t y = y0; y <= y1; ++y) {
    uint8_t* d = s.At(x0, y);
    for (int32_t x = x0; x <= x1; ++x, d += s.bytes) kPut(s, d, c);
  }
}

template <auto kPut>
int FramedRect(TmqMapWindow* w, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
               uint32_t border_colour, uint32_t fill_colour) {
  const Colour border = Split(border_colour), fill = Split(fill_colour);
  if (border.a == 0 && fill.a == 0) return 0;
  width = std::max(width, 0);
  if (border_colour == fill_colour) {
    left -= width;
    top -= width;
    right += width;
    bottom += width;
    width = 0;
  }
  const TmqWindowRect& c = w->drawClip;
  left = std::max(left, c.left);
  right = std::min(right, c.right);
  if (left >= right) return -1;
  top = std::max(top, c.top);
  bottom = std::min(bottom, c.bottom);
  if (top >= bottom) return -1;
  const Surface s = tile_blit::SurfaceOf(*w);
  if (width > 0 && border.a > 0) {
    const int32_t l = std::min(left - c.left, width), r = std::min(c.right - right, width);
    const int32_t t = std::min(top - c.top, width), b = std::min(c.bottom - bottom, width);
    FillBox<kPut>(s, left - l, top - t, right + r, top - 1, border);
    FillBox<kPut>(s, left - l, bottom + 1, right + r, bottom + b, border);
    FillBox<kPut>(s, left - l, top, left - 1, bottom, border);
    FillBox<kPut>(s, right + 1, top, right + r, bottom, border);
  }
  if (fill.a > 0) FillBox<kPut>(s, left, top, right, bottom, fill);
  return 0;
}

}  // namespace

int tmq_tile_FillFramedRect16(TmqTileRenderer*, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              int32_t borderWidth, uint32_t borderColour, uint32_t fillColour, TmqMapWindow* window) {
  return FramedRect<Put16>(window, left, top, right, bottom, borderWidth, borderColour, fillColour);
}

int tmq_tile_FillFramedRect24(TmqTileRenderer*, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              int32_t borderWidth, uint32_t borderColour, uint32_t fillColour, TmqMapWindow* window) {
  return FramedRect<Put24>(window, left, top, right, bottom, borderWidth, borderColour, fillColour);
}

int tmq_tile_FillFramedRect32(TmqTileRenderer*, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              int32_t borderWidth, uint32_t borderColour, uint32_t fillColour, TmqMapWindow* window) {
  return FramedRect<Put32>(window, left, top, right, bottom, borderWidth, borderColour, fillColour);
}

int tmq_tile_DrawFramedRect(TmqTileRenderer* renderer, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            int32_t borderWidth, uint32_t borderColour, uint32_t fillColour, int window) {
  if (renderer == nullptr) return -1;
  if (tmq_tile_CheckWindow(renderer, window) != kRenderOk) return -8;
  TmqMapWindow* w = &renderer->windows[window];
  switch (w->PixelType()) {
    case 2:
      return tmq_tile_FillFramedRect16(renderer, left, top, right, bottom, borderWidth, borderColour, fillColour, w);
    case 3:
      return tmq_tile_FillFramedRect24(renderer, left, top, right, bottom, borderWidth, borderColour, fillColour, w);
    case 4:
      return tmq_tile_FillFramedRect32(renderer, left, top, right, bottom, borderWidth, borderColour, fillColour, w);
    default:
      return -3;
  }
}
