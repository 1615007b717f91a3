// The map module as other folders use it, without the drawing core (tile.h):
// its interface and state, its own layers, slots, symbols, overlay lines and
// the porting layer's drawing.
#pragma once

// The map module: its interface table, state, start-up, per-fix update and queries.
#include "tile/module/map_module.h"

// The map module's own layers of a frame and the services around them.
#include "tile/module/map_layers.h"

// The smaller slots of the map interface (map_slots.cpp).
#include "tile/module/map_slots.h"

// Map symbols the module draws for the renderer.
#include "tile/module/map_symbols.h"

// Overlay polylines and window queries.
#include "tile/module/overlay_lines.h"

// The porting layer's polygon fill, wide line and colour-key blit, drawn by the renderer.
#include "tile/module/port_drawing.h"
