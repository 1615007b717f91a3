// The porting layer's drawing on the renderer's rasteriser: polygon fill, a wide
// segment as a filled polygon, and a colour-key blit of an RGB565 bitmap.
#include "tile/module/port_drawing.h"

#include <cmath>
#include <cstdint>

#include "core/module_hooks.h"
#include "tile/blit/icon_blit.h"
#include "tile/fill/polygon_fill.h"
#include "tile/module/map_module.h"

namespace {

constexpr int32_t kPlainFill = 4;  // pattern kind of a plain-colour fill
constexpr int32_t kCapSides = 12;  // sides of the polygon drawn for a round cap
constexpr double kPi = 3.14159265358979323846;

TmqTileRenderer* Renderer() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s ? s->renderer : nullptr;
}

// The porting layer's colours are 24-bit (red in the low byte); the renderer's
// carry their opacity in the top byte.
uint32_t Opaque(uint32_t colour) { return (colour & 0xFFFFFFu) | 0xFF000000u; }

int32_t FillPlain(TmqTileRenderer* r, const TmqMapPoint* points, int32_t count, uint32_t colour, int32_t slot) {
  return tmq_tile_FillPolygon(r, points, count, 0, Opaque(colour), Opaque(colour), 0, 0, kPlainFill, nullptr, nullptr,
                              slot);
}

}  // namespace

int32_t tmq_tile_PortFillPolygon(const int32_t* points, int32_t count, uint32_t fill, uint32_t outline, int32_t width,
                                 int32_t slot) {
  TmqTileRenderer* r = Renderer();
  if (!r || !points) return -2;
  return tmq_tile_FillPolygon(r, reinterpret_cast<const TmqMapPoint*>(points), count, width > 0 ? width : 0,
                              Opaque(outline), Opaque(fill), 0, 0, kPlainFill, nullptr, nullptr, slot);
}

int32_t tmq_tile_PortThickLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint32_t colour,
                               int32_t ends, int32_t slot) {
  TmqTileRenderer* r = Renderer();
  if (!r) return -2;
  if (width <= 0) return 0;
  const double half = width / 2.0;
  const double dx = x1 - x0, dy = y1 - y0;
  const double length = std::hypot(dx, dy);
  int32_t status = 0;
  if (length > 0) {
    // Offsets across the segment, half the width to either side.
    const int32_t ox = static_cast<int32_t>(std::lround(-dy / length * half));
    const int32_t oy = static_cast<int32_t>(std::lround(dx / length * half));
    const TmqMapPoint band[5] = {
        {x0 + ox, y0 + oy}, {x1 + ox, y1 + oy}, {x1 - ox, y1 - oy}, {x0 - ox, y0 - oy}, {x0 + ox, y0 + oy}};
    status = FillPlain(r, band, 5, colour, slot);
  }
  if (ends == 1 && width > 2) {
    for (const TmqMapPoint end : {TmqMapPoint{x0, y0}, TmqMapPoint{x1, y1}}) {
      TmqMapPoint cap[kCapSides + 1];
      for (int k = 0; k < kCapSides; ++k) {
        const double a = 2 * kPi * k / kCapSides;
        cap[k] = {end.x + static_cast<int32_t>(std::lround(half * std::cos(a))),
                  end.y + static_cast<int32_t>(std::lround(half * std::sin(a)))};
      }
      cap[kCapSides] = cap[0];
      if (int32_t s = FillPlain(r, cap, kCapSides + 1, colour, slot); status == 0) status = s;
    }
  }
  return status;
}

int32_t tmq_tile_PortBlitColourKey(const uint16_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                                   uint16_t key, int32_t slot) {
  TmqTileRenderer* r = Renderer();
  if (!r || !pixels) return -2;
  return tmq_tile_DrawIcon(r, x, y, width, height, 0, 0, width, height, kImageRgb565, tmq_tile_IconKeyWord(key),
                           reinterpret_cast<const uint8_t*>(pixels), slot);
}

void tmq_tile_FillPortDrawHooks(TmqModuleHooks* h) {
  h->portFillPolygon = tmq_tile_PortFillPolygon;
  h->portThickLine = tmq_tile_PortThickLine;
  h->portBlitColourKey = tmq_tile_PortBlitColourKey;
}
