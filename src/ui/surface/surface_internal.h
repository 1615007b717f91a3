// Helpers shared by the raster library's source files.
#pragma once

#include <cstdint>

#include "ui/surface/surface.h"

namespace tmq_ui_surface {

// Visible row y of a slot (after the two guard rows).
uint16_t* row(const TmqSurface& s, int32_t y);
// The blend weight (0 to 32) of a colour word's control byte.
int32_t blend_weight(uint32_t colour);
// One-bit bitmap with rows of `stride` bytes.
void blit_mono(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bits, int32_t stride,
               uint32_t foreground, uint32_t background, int32_t slot);
bool clamp_span(const TmqSurface& s, int32_t* x0, int32_t* x1, int32_t y);

}  // namespace tmq_ui_surface
