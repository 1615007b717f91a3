// The renderer's route record: the current route the map windows draw and the
// distance test reads, set from the route's polyline.
#pragma once

#include <cstdint>

#include "tile/renderer.h"
#include "util/geo_types.h"

// Copies the polyline of `count` points into the renderer's own route record
// and points the engine's route at it; fewer than 2 points (or none) clear
// the route. 0, or -1 without a renderer.
int tmq_tile_SetRoute(TmqTileRenderer* renderer, const TmqMapPoint* points, int32_t count);
