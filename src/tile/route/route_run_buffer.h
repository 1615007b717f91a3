// The run of the shape-buffer route line: route points gathered into one
// polyline of at most 800 points, split at the vehicle's point, and drawn in
// the passed-route and route styles by the passed-route mode.
#pragma once

#include <cstdint>
#include <vector>

#include "tile/route/route_walker.h"

inline constexpr int32_t kRouteRunPoints = 800;

// Split state: 0 before the vehicle's point, 1 holding it at splitIndex, 2 past it.
struct TmqRouteRun {
  TmqRouteLineContext* line = nullptr;
  uint32_t passedMode = 0;
  int32_t capacity = kRouteRunPoints;
  int32_t count = 0;
  int32_t splitState = 0, splitIndex = 0;
  std::vector<TmqShapePoint> points;
  std::vector<int32_t> scratch;  // three words per point for the pass
  void Reset(TmqRouteLineContext* context, uint32_t mode, int32_t points = kRouteRunPoints);
};

// Appends count points (12-byte points with their depth, or 8-byte map points
// given depth 0), last to first when reverse is set. A new piece that does not
// start at the run's last point draws the run first; one that does is joined
// without its first point. A run too full for the points is drawn first and
// goes on from its last point. 0; -1 without run buffers or when the points
// alone exceed the capacity (those that fit are kept).
int32_t tmq_tile_AppendRouteRun(TmqRouteRun* run, const void* points, int32_t count, int reverse, int newPiece,
                                int withDepth);
// Draws the run by the passed-route mode and its split state and empties it: 0.
int32_t tmq_tile_FlushRouteRun(TmqRouteRun* run);
// The smallest box holding count 8-byte (stride12 0) or 12-byte points.
void tmq_tile_PointsBox(const void* points, int32_t count, int stride12, TmqMapRect* box);
