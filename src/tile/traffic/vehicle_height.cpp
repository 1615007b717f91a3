/*
 * Places a vehicle's height between the two end heights of its matched road, by the share of the
 * road's length already covered. The road-data callback supplies the shape and two height codes,
 * which become end heights through the table of level heights. The match is then projected onto
 * the shape, and the length up to that point over the total length gives the share.
 */
#include "tile/traffic/vehicle_height.h"

#include <memory>
#include <new>

#include "util/geodesy.h"
#include "util/geometry.h"
#include "util/polyline.h"

namespace {

constexpr int32_t kRoadShapeRequest = 6;

// Level and tenths of a height code, the level bounded to the five known levels.
void SplitCode(int16_t code, int32_t* level, int32_t* tenths) {
  // Code 23 gives level 2 and 3 tenths. Division truncates towards zero, so -7 gives level 0 and
  // tenths -7; that is why both parts are tested.
  int32_t l = code / 10;
  int32_t t = code - 10 * l;
  if (l < 0 || t < 0) {
    l = 0;
    t = 0;
  }
  // Only the level is bounded: code 57 becomes level 4 and keeps its 7 tenths.
  if (l >= kRoadLevelCount) l = kRoadLevelCount - 1;
  *level = l;
  *tenths = t;
}

float SumBelow(const float* heights, int32_t level) {
  float s = 0.0f;
  for (int32_t i = 0; i < level && i < kRoadLevelCount; ++i) s += heights[i];
  return s;
}

// The squared length is capped at INT32_MAX before the integer root, so a very long segment counts
// as about 46340.
int32_t SegmentLength(const TmqMapPoint& a, const TmqMapPoint& b) {
  const int64_t dx = static_cast<int64_t>(b.x) - a.x;
  const int64_t dy = static_cast<int64_t>(b.y) - a.y;
  const int64_t sq = dx * dx + dy * dy;
  return tmq_geo_ISqrt(sq > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sq));
}

}  // namespace

int tmq_tile_GetVehicleHeight(const TmqTileRenderer* renderer, const float* levelHeights,
                              const TmqVehicleMatch* match, TmqRoadShapeFn roadShape, void* user,
                              TmqVehicleHeight* result) {
  if (renderer == nullptr || levelHeights == nullptr || match == nullptr || roadShape == nullptr ||
      result == nullptr) {
    return -1;
  }
  // Cleared before the match state is checked, so every later error return leaves the result
  // marked invalid.
  result->valid = 0;
  result->value = match->value;
  const uint32_t state = match->status & 7u;
  if (state != 1 && state != 3) return -1;
  result->x = match->x;
  result->y = match->y;
  std::unique_ptr<TmqMapPoint[]> shape(new (std::nothrow) TmqMapPoint[kVehicleShapeCapacity]);
  if (!shape) return -1;
  int32_t count = 0;
  int16_t codes[2] = {0, 0};
  const int rc =
      roadShape(user, match->link, match->cell, kRoadShapeRequest, shape.get(), kVehicleShapeCapacity, &count, codes);
  if (rc != 0) return rc;
  if (count > kVehicleShapeCapacity) count = kVehicleShapeCapacity;

  double qx = 0, qy = 0;
  tmq_geo_LatScaleD(match->x, match->y, &qx, &qy);
  int32_t l0, t0, l1, t1;
  SplitCode(codes[0], &l0, &t0);
  SplitCode(codes[1], &l1, &t1);
  const float s0 = SumBelow(levelHeights, l0) + static_cast<float>(t0) * renderer->levelHeightsDefault[l0] * 0.1f;
  const float s1 = SumBelow(levelHeights, l1) + static_cast<float>(t1) * levelHeights[l1] * 0.1f;
  const int32_t start = qx > 0 ? static_cast<int32_t>(s0 / qx + 0.5) : 0;
  const int32_t end = qy > 0 ? static_cast<int32_t>(s1 / qy + 0.5) : 0;

  const TmqMapPoint p{match->x, match->y};
  TmqMapPoint nearest{};
  int32_t segment = -1;
  if (tmq_geo_NearestOnPolyline(count, shape.get(), &p, &nearest, &segment) != 0 || segment < 0) return -1;
  // segment is the index of the segment's first point, so before sums the whole segments ahead of
  // it.
  int64_t total = 0, before = 0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const int32_t len = SegmentLength(shape[i], shape[i + 1]);
    total += len;
    if (i < segment) before += len;
  }
  const int32_t d = SegmentLength(shape[segment], nearest);
  // A shape without length would divide by zero below. The end height is given, the call succeeds,
  // and valid stays 0.
  if (total == 0) {
    result->height = end;
    return 0;
  }
  result->valid = 1;
  // Lengths 100, 200 and 100 with the match 50 into the second give 150 / 400 = 0.375. Between
  // heights 10 and 18 that is 10 + 3 = 13.
  const float along = static_cast<float>(d + before) / static_cast<float>(total);
  result->height = start + static_cast<int32_t>(along * static_cast<float>(end - start) + 0.5f);
  return 0;
}
