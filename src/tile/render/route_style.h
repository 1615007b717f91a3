// The pen of the route line: the drawing rule of a route class at the view's scale
// step, its line and outline styles, and the per-row widths of perspective views.
#pragma once

#include <cstdint>

#include "tile/renderer.h"

struct TmqTileView;

// Sets the window's pen for drawing the route class with line kind 4 or 5 (any other
// kind draws with kind 1). 0 when set, or when the rule names no style (the pen is
// then left as it was); -1 when no rule exists.
int tmq_tile_GetRouteStyle(TmqTileRenderer* renderer, const TmqTileView* view, int lineKind, uint32_t cls,
                           int window);
