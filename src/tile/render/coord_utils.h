// Small renderer services other subsystems call: position conversion through the
// host's datum converter or the location-code origin, the GPS week of a date,
// district filters, the distance of a point from the planned route and rectangle helpers.
#pragma once

#include <cstdint>

#include "tile/renderer.h"

inline constexpr int32_t kCodeOriginX = 333700;
inline constexpr int32_t kCodeOriginY = 237300;
inline constexpr double kNoRouteDistance = 99999999999.0;

// Position record converted in place: x, y, two values handed to the converter, and
// the saved input.
struct TmqTilePosition {
  int32_t x;
  int32_t y;
  int32_t third;
  int32_t fourth;
  int32_t savedX;
  int32_t savedY;
  int32_t savedThird;
};

int tmq_tile_ConvertCoordinate(TmqTileRenderer* renderer, int32_t mode, TmqTilePosition* record);
int tmq_tile_ConvertCoordinateUnlatched(TmqTileRenderer* renderer, int32_t mode, TmqTilePosition* record);
int tmq_tile_ToCodeOrigin(int32_t x, int32_t y, int32_t* outX, int32_t* outY);
int tmq_tile_FromCodeOrigin(int32_t x, int32_t y, int32_t* outX, int32_t* outY);
int32_t tmq_tile_DaysInMonth(int32_t year, int32_t month);
int32_t tmq_tile_GpsWeekOfDate(int32_t year, int32_t month, int32_t day);
int32_t tmq_tile_DistrictCodeCovers(int32_t a, int32_t b);
int tmq_tile_IsDistrictShown(const TmqTileRenderer* renderer, int32_t code);
int tmq_tile_IsDistrictShownInWindow(const TmqTileRenderer* renderer, int32_t code, int window);
double tmq_tile_DistanceToRoute(const TmqTileRenderer* renderer, int32_t x, int32_t y, double threshold);
int tmq_tile_OffsetRect(TmqWindowRect* rect, int32_t dx, int32_t dy);
int tmq_tile_ReturnZero();
