// The porting layer's polygon fill, wide line and colour-key blit carried out
// by the renderer on the map window numbered as the porting slot, for the core
// hooks (core/module_hooks.h).
#pragma once

#include <cstdint>

struct TmqModuleHooks;

// Closed polygon of (x, y) pairs filled and outlined; the renderer's status.
int32_t tmq_tile_PortFillPolygon(const int32_t* points, int32_t count, uint32_t fill, uint32_t outline, int32_t width,
                                 int32_t slot);
// A segment `width` pixels wide drawn as a filled polygon; ends 1 adds round
// caps, any other value leaves them flat.
int32_t tmq_tile_PortThickLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint32_t colour,
                               int32_t ends, int32_t slot);
// An RGB565 bitmap copied to (x, y), pixels equal to `key` skipped.
int32_t tmq_tile_PortBlitColourKey(const uint16_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                                   uint16_t key, int32_t slot);

void tmq_tile_FillPortDrawHooks(TmqModuleHooks* hooks);
