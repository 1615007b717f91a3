// The shape-buffer route line's run: points appended piece by piece, pieces
// that do not touch drawn as separate polylines, and the run drawn split at
// the vehicle's point into the passed-route and route styles.
#include "tile/route/route_run_buffer.h"

#include <algorithm>
#include <cstring>

#include "tile/draw/draw.h"
#include "tile/render/route_style.h"

namespace {

// Collects points in a run and draws them only on a flush, which appending triggers itself when a
// new piece does not join on or no longer fits. Reset comes first, as it sizes the buffers that
// append and flush check for. The caller makes the final flush, and sets splitState to 1 with
// splitIndex once the vehicle's point is in the run.
constexpr int kRouteLineKind = 5;

TmqShapePoint PointAt(const void* points, int32_t i, int withDepth) {
  const auto* w = static_cast<const int32_t*>(points);
  if (withDepth != 0) return TmqShapePoint{w[3 * i], w[3 * i + 1], static_cast<uint32_t>(w[3 * i + 2])};
  return TmqShapePoint{w[2 * i], w[2 * i + 1], 0};
}

bool Same(const TmqShapePoint& a, const TmqShapePoint& b) { return a.x == b.x && a.y == b.y; }

// Points [from, to) of the run in one style.
void DrawPart(TmqRouteRun* run, int32_t from, int32_t to, int32_t style) {
  TmqRouteLineContext* c = run->line;
  // A line needs two points, so a split at either end of the run draws nothing for the short side.
  if (to - from < 2 || c == nullptr || c->renderer == nullptr || c->view == nullptr) return;
  if (tmq_tile_GetRouteStyle(c->renderer, c->view, kRouteLineKind, static_cast<uint32_t>(style), c->window) < 0) return;
  tmq_tile_DrawRouteArrowPass(c->renderer, c->window, c->view, reinterpret_cast<const int32_t*>(&run->points[from]),
                              to - from, 1, run->scratch.data(), c->markOption);
}

bool Ready(const TmqRouteRun* run) {
  return run != nullptr && run->capacity > 0 && run->points.size() >= static_cast<size_t>(run->capacity) &&
         run->scratch.size() >= 3 * static_cast<size_t>(run->capacity);
}

}  // namespace

// Keeps the pointer to the context, which therefore has to outlive the run's use.
void TmqRouteRun::Reset(TmqRouteLineContext* context, uint32_t mode, int32_t n) {
  line = context;
  passedMode = mode;
  capacity = std::max(n, 2);
  count = 0;
  splitState = 0;
  splitIndex = 0;
  points.assign(static_cast<size_t>(capacity), TmqShapePoint{0, 0, 0});
  scratch.assign(3 * static_cast<size_t>(capacity), 0);
}

int32_t tmq_tile_FlushRouteRun(TmqRouteRun* run) {
  if (!Ready(run)) return 0;
  const int32_t n = run->count;
  const int32_t routeStyle = run->line != nullptr ? run->line->routeStyle : 0;
  const int32_t passedStyle = run->line != nullptr ? run->line->passedStyle : 0;
  const int32_t split = std::clamp(run->splitIndex, 0, std::max(n - 1, 0));
  switch (run->passedMode) {
    case 0:
      DrawPart(run, 0, n, routeStyle);
      break;
    case 1:
      // Leaves out what lies behind the vehicle. splitState stays 1 afterwards, but with
      // splitIndex back at 0 the following runs are drawn whole.
      DrawPart(run, run->splitState == 1 ? split : 0, n, routeStyle);
      break;
    default:
      // splitState goes from 0, vehicle not reached, through 1, vehicle in this run, to 2, vehicle
      // passed. With 6 points and a split at 2, points 0 to 2 get the passed style and 2 to 5 the
      // route style; both share the vehicle's point, so no gap opens.
      if (run->splitState == 0) {
        DrawPart(run, 0, n, passedStyle);
      } else if (run->splitState == 1) {
        if (split > 0) DrawPart(run, 0, split + 1, passedStyle);
        DrawPart(run, split, n, routeStyle);
        run->splitState = 2;
      } else {
        DrawPart(run, 0, n, routeStyle);
      }
  }
  run->splitIndex = 0;
  run->count = 0;
  return 0;
}

int32_t tmq_tile_AppendRouteRun(TmqRouteRun* run, const void* points, int32_t count, int reverse, int newPiece,
                                int withDepth) {
  if (!Ready(run)) return -1;
  if (points == nullptr || count < 1) return 0;
  const auto at = [&](int32_t i) { return PointAt(points, reverse != 0 ? count - 1 - i : i, withDepth); };
  int32_t i = 0;
  if (newPiece != 0 && run->count > 0) {
    // Compares x and y only; the held joint keeps its own depth word.
    if (Same(run->points[static_cast<size_t>(run->count - 1)], at(0)))
      i = 1;
    else
      tmq_tile_FlushRouteRun(run);
  }
  // With a capacity of 100, 90 points held and 20 to come, the 90 are drawn and the run goes on
  // with 1 + 20 points.
  if (run->capacity - run->count < count - i && run->count > 0) {
    // Drawn so far, and continued from the last point so that the line keeps
    // its joint.
    const TmqShapePoint last = run->points[static_cast<size_t>(run->count - 1)];
    tmq_tile_FlushRouteRun(run);
    run->points[0] = last;
    run->count = 1;
  }
  for (; i < count; ++i) {
    // Reached when a piece does not fit even after the flush; the points that did fit stay held.
    if (run->count >= run->capacity) return -1;
    run->points[static_cast<size_t>(run->count++)] = at(i);
  }
  return 0;
}

// An empty input gives a box of zeros, the same as a single point at 0, 0, so the caller has to
// tell them apart by the count.
void tmq_tile_PointsBox(const void* points, int32_t count, int stride12, TmqMapRect* box) {
  if (box == nullptr) return;
  *box = TmqMapRect{0, 0, 0, 0};
  if (points == nullptr || count < 1) return;
  const TmqShapePoint p0 = PointAt(points, 0, stride12);
  *box = TmqMapRect{p0.x, p0.y, p0.x, p0.y};
  for (int32_t i = 1; i < count; ++i) {
    const TmqShapePoint p = PointAt(points, i, stride12);
    box->xmin = std::min(box->xmin, p.x);
    box->ymin = std::min(box->ymin, p.y);
    box->xmax = std::max(box->xmax, p.x);
    box->ymax = std::max(box->ymax, p.y);
  }
}
