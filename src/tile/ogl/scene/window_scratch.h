// The scratch of the GL mesh builders, one per layer build (areas and plus
// blocks; builds on different tile workers never share one) and one per map
// window for the road labels: the cleaned outline
// of an area with room for a crossing point, the ring being cut off it, the
// texture origin of the area, the segment lengths of a road label's path, and
// the outline store that keeps an area's outline (or a road's lane data) for
// the builders that follow it.
#pragma once

#include <cstdint>

#include "tile/ogl/geometry/float_point.h"

inline constexpr int32_t kGlAreaMaxPoints = 2001;

// Header of the outline store, followed by the points as float triples.
struct TmqGlOutlineHeader {
  int32_t startLevel;
  int32_t endLevel;
  int32_t count;
};

// The lane store: what a plus-block road with end data leaves in the outline
// store for its lane markings, the header in front and, from word 2003, a copy
// of the road's centre points. The road's converted points and its end extents
// with the per-point widths wait in the scratch's points and lengths.
struct TmqGlLaneStoreHeader {
  int32_t count;
  float startDirection, endDirection;
  int32_t startLevel, endLevel;
};
inline constexpr int32_t kGlLaneStoreBytes = 32032;
inline constexpr int32_t kGlLaneStorePointsWord = 2003;

struct TmqGlWindowScratch {
  TmqGlFloatPoint points[kGlAreaMaxPoints + 1];  // one spare triple for a crossing point
  TmqGlFloatPoint cutRing[kGlAreaMaxPoints];
  float lengths[kGlAreaMaxPoints + 1];  // road labels: the length of the segment that ends at each point
  float textureOrigin[2];
  uint8_t* outlineStore;  // TmqGlOutlineHeader, then the points; may be null
  int32_t outlineStoreSize;
};
