// Porting-layer drawing done by the renderer's rasteriser: polygon fill, wide
// lines and colour-key blits, through the operations the renderer installs.
#include <cstdint>

#include "hml/porting.h"
#include "hml/porting_internal.h"

namespace {

// Passes polygon fills, thick lines and colour-key blits to the callbacks held in g_draw, once the
// slot and the arguments pass a check. tmq_port_SetDrawOps has to come first: while a callback is
// missing, its call draws nothing and returns 0 for a valid slot. A slot outside 0..5 stops the
// call before the callback; the polygon and line calls then return their first argument, the blit
// 0.
TmqPortDrawOps g_draw{};

bool SlotOk(int32_t slot) { return slot >= 0 && slot <= 5; }

}  // namespace

void tmq_port_SetDrawOps(const TmqPortDrawOps* ops) { g_draw = ops ? *ops : TmqPortDrawOps{}; }

int32_t tmq_port_FillPolygon(const int32_t* points, int32_t count, uint32_t fill, int32_t closed, int32_t flags,
                             int32_t slot) {
  (void)closed;
  (void)flags;
  if (!SlotOk(slot) || (slot & 0x8000)) return static_cast<int32_t>(reinterpret_cast<intptr_t>(points));
  if (g_draw.fill_polygon == nullptr || points == nullptr || count < 3) return 0;
  // Outline and width come from the style stored by tmq_port_SetSlotStyle, while the fill is the
  // caller's.
  const TmqPortSlotStyle& style = tmq_hml_PortState().os.styles[slot];
  return g_draw.fill_polygon(points, count, fill, style.outline, style.width, slot);
}

int32_t tmq_port_DrawThickLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint32_t colour,
                               int32_t ends, int32_t slot) {
  if (!SlotOk(slot)) return x0;
  if (g_draw.thick_line == nullptr || width <= 0) return 0;
  return g_draw.thick_line(x0, y0, x1, y1, width, colour, ends, slot);
}

int32_t tmq_port_BlitColourKey(const uint16_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                               uint16_t key, int32_t slot) {
  if (!SlotOk(slot) || g_draw.blit_colour_key == nullptr || pixels == nullptr || width <= 0 || height <= 0) return 0;
  return g_draw.blit_colour_key(pixels, width, height, x, y, key, slot);
}
