// The surface services of the porting layer's UI operations.
#include <algorithm>
#include <cstring>

#include "hml/porting.h"
#include "ui/surface/surface.h"
#include "ui/surface/surface_internal.h"

namespace {

// Turns the creator's non-zero-on-success result into the port convention of 0 for success and -1
// for failure.
int32_t create_set(int32_t width, int32_t height) { return tmq_ui_CreateSurfaceSet(width, height) ? 0 : -1; }

int32_t draw_bits(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bits, int32_t stride,
                  uint32_t colour, int32_t background, int32_t slot) {
  // A background of -1 becomes 0xFFFFFFFF in the cast, which blit_mono takes as leaving the pixels
  // under zero bits untouched.
  tmq_ui_surface::blit_mono(x, y, width, height, bits, stride, colour, uint32_t(background), slot);
  return 0;
}

// Widens each 565 field to the top bits of a byte; tmq_ui_FillSurface drops the low bits again, so
// the colour survives exactly. 0x07E0 gives red 0, green 0xFC, blue 0 and packs back to 0x07E0.
int32_t fill_slot(uint16_t rgb565, int32_t slot) {
  return tmq_ui_FillSurface((rgb565 >> 8) & 0xF8, (rgb565 >> 3) & 0xFC, (rgb565 << 3) & 0xF8, slot);
}

// The port names the destination first and tmq_ui_BlitSurface the source first, so the arguments
// are reordered here.
int32_t blit_slot(int32_t dst_slot, int32_t dx, int32_t dy, int32_t src_slot, int32_t sx, int32_t sy, int32_t w,
                  int32_t h) {
  return tmq_ui_BlitSurface(src_slot, sx, sy, w, h, dx, dy, dst_slot);
}

int32_t slot_area(int32_t slot, int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
  return tmq_ui_GetSurfaceArea(slot, left, top, right, bottom);
}

int32_t fill_polygon(const int32_t* points, int32_t count, uint32_t outline, uint32_t fill, int32_t width,
                     int32_t slot) {
  if (points == nullptr || count < 3 || count > kTmqPolygonMaxPoints) return 0;
  // `points` holds x, y pairs and `count` counts points, not integers. The copy is static, so
  // calls must not overlap.
  static TmqMapPoint copy[kTmqPolygonMaxPoints];
  std::memcpy(copy, points, sizeof(TmqMapPoint) * size_t(count));
  return tmq_ui_FillPolygonSimple(copy, count, outline, width, fill, slot);
}

void swap_orientation(int32_t orientation) { tmq_ui_SwapSurfaceOrientation(orientation); }

}  // namespace

// Sets just the surface entries and leaves other members of the table as they were; a null table
// is ignored.
void tmq_ui_FillSurfacePortOps(TmqPortUiOps* ops) {
  if (ops == nullptr) return;
  ops->create_surface_set = create_set;
  ops->free_surface_set = tmq_ui_FreeSurfaceSet;
  ops->draw_bits = draw_bits;
  ops->fill_surface = fill_slot;
  ops->present_surface = tmq_ui_PresentSurface;
  ops->blit_surface = blit_slot;
  ops->surface_bits = tmq_ui_GetSurfaceBits;
  ops->surface_area = slot_area;
  ops->draw_line = tmq_ui_DrawLine;
  ops->fill_polygon = fill_polygon;
  ops->swap_orientation = swap_orientation;
}
