// Map positions and rectangles shared by the whole engine.
//
// Map coordinates are signed 32-bit integers in 1/3,600,000 degree, x the
// longitude (east positive) and y the latitude (north positive), x first.
#pragma once

#include <cstdint>

struct TmqMapPoint {
  int32_t x;
  int32_t y;
};
static_assert(sizeof(TmqMapPoint) == 8);

// Whether two map points are the same point.
inline bool tmq_geo_SamePoint(const TmqMapPoint& a, const TmqMapPoint& b) { return a.x == b.x && a.y == b.y; }

// Axis-parallel rectangle; both corners belong to it.
struct TmqMapRect {
  int32_t xmin;
  int32_t ymin;
  int32_t xmax;
  int32_t ymax;
};
static_assert(sizeof(TmqMapRect) == 16);

// Map units per degree; a double, so that map units divided by it give degrees.
inline constexpr double kTmqUnitsPerDegree = 3600000.0;
