// Height of the vehicle marker on a layered road: interpolated along the matched
// road between the heights of its two ends, which the road data give as level codes.
#pragma once

#include <cstdint>

#include "tile/renderer.h"
#include "util/geo_types.h"

inline constexpr int32_t kVehicleShapeCapacity = 256;
inline constexpr int kRoadLevelCount = 5;

// The matched position the height is wanted for.
struct TmqVehicleMatch {
  uint8_t status = 0;  // low 3 bits: match state (1 and 3 are accepted)
  int32_t x = 0;
  int32_t y = 0;
  int16_t link = 0;
  int32_t cell = 0;
  int16_t value = 0;  // copied to the result
};

struct TmqVehicleHeight {
  uint8_t valid = 0;
  int16_t value = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t height = 0;  // map units
};

// The engine's road-data callback, request 6: up to `capacity` shape points and
// the two end height codes (level x 10 + tenths). 0, or its error.
using TmqRoadShapeFn = int (*)(void* user, int16_t link, int32_t cell, int32_t request, TmqMapPoint* points,
                               int32_t capacity, int32_t* count, int16_t heightCodes[2]);

// levelHeights: the main window's five level heights in metres. 0; -1 for a match
// state other than 1 or 3, no buffer or no nearest point; or the callback's error.
// Level codes outside levels 0..4 are bounded to them.
int tmq_tile_GetVehicleHeight(const TmqTileRenderer* renderer, const float* levelHeights,
                              const TmqVehicleMatch* match, TmqRoadShapeFn roadShape, void* user,
                              TmqVehicleHeight* result);
