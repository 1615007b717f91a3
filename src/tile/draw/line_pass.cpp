// The line pass and the route arrow pass: polylines in map coordinates converted
// with the window's view, split into runs on the visible ground in perspective
// views, stroked plain or styled, with direction marks along the route.
#include <algorithm>
#include <cstring>

#include "tile/draw/draw.h"
#include "tile/raster/pattern.h"
#include "tile/raster/perspective_writers.h"
#include "tile/raster/polygon_clip.h"
#include "tile/raster/stroke_writers.h"
#include "util/clip.h"

namespace {

constexpr int32_t kMaxRuns = 128;
constexpr int32_t kArrowPassConvertScale = 76437;
constexpr uint32_t kWideLineSwitch = 1u << 20;  // mapFlags: plain lines as ribbons

// Any non-zero raw kind counts as styled here; tmq_tile_LineKind, which turns unlisted kinds into
// plain, is not asked.
bool Styled(const TmqLineStyle* style) { return style != nullptr && style->PatternKind() != 0; }

// In perspective views the result is a view-plane point, not a pixel: splitting and clipping work
// on the plane, and projection comes after them. Other views get screen coordinates at once.
void Convert(const TmqTileView* v, int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
  if (v->Kind() == kViewKindPerspective) {
    tmq_tile_MapToViewPlane(v, x, y, ox, oy);
  } else {
    tmq_tile_MapToScreen(v, x, y, ox, oy);
  }
}

// Clips the first and last segment of each run to the plane bounds and projects the
// run's points in place; the point two runs share is restored before the second run
// is clipped. Calls draw(first, count) per run.
template <class Draw>
void DrawRuns(const TmqTileView* v, int32_t* out, int stride, const TmqVisibleRun* runs, int n, int32_t lift,
              bool heightLift, Draw&& draw) {
  const TmqViewMapRect& b = v->planeBounds;  // left, bottom, right, top
  int32_t saved[3] = {};
  for (int r = 0; r < n; ++r) {
    const int32_t first = runs[r].first, count = runs[r].count;
    for (int32_t j = first; j < first + count; ++j) {
      int32_t* p = out + stride * static_cast<int64_t>(j);
      // lastSegment marks the start of the last segment, not the last point. For first 4 and count
      // 3, begins holds at point 4 and lastSegment at point 5. In a two-point run both hold at the
      // same point.
      const bool begins = j == first, lastSegment = j == first + count - 2;
      // The previous run has already clipped and projected this point in place, so its plane
      // coordinates are put back first. With runs (0, 3) and (2, 4), point 2 is saved at j = 1 and
      // restored at j = 2. Restoring must come before the save below, because a two-point run does
      // both in one step and would lose the value.
      if (begins && r > 0 && first == runs[r - 1].first + runs[r - 1].count - 1) std::memcpy(p, saved, 4 * stride);
      if (lastSegment) std::memcpy(saved, p + stride, 4 * stride);
      if ((begins || lastSegment) && j + 1 < first + count) {
        int32_t* q = p + stride;
        // This may move both ends. The far end q is still in plane coordinates, as it is projected
        // only in the next step.
        tmq_geo_ClipSegmentToRect(&p[0], &p[1], &q[0], &q[1], b.minX, b.minY, b.maxX, b.maxY);
      }
      int32_t sx = 0, sy = 0, depth = 0, camY = 0;
      // The third value is read only with heightLift, which needs a stride of 3; with pairs, p[2]
      // would be the next point's x.
      tmq_tile_ProjectPointF(v, p[0], p[1], lift + (heightLift ? p[2] : 0), &sx, &sy, &depth, &camY);
      p[0] = sx, p[1] = sy;
    }
    draw(first, count);
  }
}

}  // namespace

// Finds the stretches of the polyline that touch the visible ground and returns how many it wrote.
// The points stay unchanged: a run may begin or end with a point off the ground, which DrawRuns
// clips later. Heights affect only the stride. Example with five points: 0-1 lies inside, 1-2
// leaves, 2-3 is outside and 3-4 comes back in, giving the runs (0, 3) and (3, 2).
int tmq_tile_SplitVisibleRuns(const TmqTileView* v, const int32_t* points, int32_t count, int32_t withHeights,
                              TmqVisibleRun* runs, int32_t maxRuns) {
  if (maxRuns < 1 || count < 2 || v == nullptr || points == nullptr || runs == nullptr) return 0;
  const int stride = withHeights != 0 ? 3 : 2;
  int n = 0;
  int32_t first = 0;
  bool open = false;
  auto close = [&](int32_t c) {
    runs[n].first = static_cast<int16_t>(first);
    runs[n].count = static_cast<int16_t>(c);
    ++n;
  };
  for (int32_t i = 0; i + 1 < count; ++i) {
    int32_t x0 = points[stride * i], y0 = points[stride * i + 1], z0 = 0;
    int32_t x1 = points[stride * (i + 1)], y1 = points[stride * (i + 1) + 1], z1 = 0;
    // The clip overwrites its end points, so the original end is kept to tell whether the segment
    // finished inside.
    const int32_t ex = x1, ey = y1;
    if (tmq_tile_ClipSegmentToPolygonZ(v->planeQuad, 5, &x0, &y0, &z0, &x1, &y1, &z1) == 0) {
      if (open) {
        // The segment from point i is wholly outside, so the run ends at point i itself.
        close(i - first + 1);
        if (n >= maxRuns) return n;
      }
      first = i + 1;
      open = false;
    } else if (x1 == ex && y1 == ey) {
      // The end was not cut, so the next segment may continue the run. The start may have been
      // cut; first then still names the outside point.
      open = true;
    } else {
      // The segment leaves the ground, so the run includes its outer end, point i + 1. The next
      // run may start at that same point, which is the sharing DrawRuns has to undo.
      close(i - first + 2);
      // A full array ends the split, and the rest of the line is left out. It also means that a
      // free slot is certain for the closing run after the loop.
      if (n >= maxRuns) return n;
      first = i + 1;
      open = false;
    }
  }
  if (open) close((count - 1) - first + 1);
  return n;
}

// Takes x, y, height triples, in view-plane coordinates for perspective views and in screen
// coordinates for others. Pixel types 2, 3 and 4 pick the 16, 24 and 32-bit stroker; another type
// draws nothing. arrowDirection has no effect in perspective.
int tmq_tile_DrawPolyline3D(TmqTileRenderer* r, const TmqTileView* view, int32_t* points, int32_t count, int window,
                            int32_t arrowDirection) {
  if (r == nullptr || view == nullptr || window < 0 || window >= kMapWindowCount || count < 2) return 0;
  const int type = r->windows[window].PixelType();
  if (view->Kind() == kViewKindPerspective) {
    switch (type) {
      case 2: return tmq_tile_StrokeRoundPolyline16(r, view, points, count, 0, 1, window);
      case 3: return tmq_tile_StrokeRoundPolyline24(r, view, points, count, 0, 1, window);
      case 4: return tmq_tile_StrokeRoundPolyline32(r, view, points, count, 0, 1, window);
      default: return 0;
    }
  }
  switch (type) {
    case 2: return tmq_tile_StrokePolyline16(r, view, points, count, 0, 1, window, arrowDirection);
    case 3: return tmq_tile_StrokePolyline24(r, view, points, count, 0, 1, window, arrowDirection);
    case 4: return tmq_tile_StrokePolyline32(r, view, points, count, 0, 1, window, arrowDirection);
    default: return 0;
  }
}

// out is the caller's scratch and is overwritten. A plain line needs room for 3 * count values
// even when the input has no heights; a styled line uses 2 * count.
int tmq_tile_DrawLinePass(TmqTileRenderer* r, int window, const TmqTileView* v, const int32_t* points, int32_t count,
                          int32_t withHeights, int32_t* out, int32_t direction, const TmqLineStyle* style) {
  if (r == nullptr || v == nullptr || points == nullptr || out == nullptr || count < 1) return 0;
  // Only the value 1 means triples; any other withHeights reads the input as pairs.
  const int in = withHeights == 1 ? 3 : 2;
  if (!Styled(style)) {
    for (int32_t i = 0; i < count; ++i) {
      Convert(v, points[in * i], points[in * i + 1], &out[3 * i], &out[3 * i + 1]);
      out[3 * i + 2] = withHeights == 1 ? points[in * i + 2] : 0;
    }
    // The ribbon takes window pixels: a perspective view's view-plane points go to
    // the 3-D stroker, which projects them, whatever the switch says.
    if ((r->display.mapFlags & kWideLineSwitch) != 0 && v->Kind() != kViewKindPerspective) {
      // The ribbon takes (x, y) pairs: the triples are packed down in place.
      for (int32_t i = 0; i < count; ++i) out[2 * i] = out[3 * i], out[2 * i + 1] = out[3 * i + 1];
      // Packing upwards in place is safe because a write never passes the values still to be read:
      // point 1 moves from places 3 and 4 to places 2 and 3, in that order.
      tmq_tile_DrawWidePolyline(r, out, count, direction, window);
    } else {
      tmq_tile_DrawPolyline3D(r, v, out, count, window, 0);
    }
    return 0;
  }
  // Styled lines drop the heights and keep out as pairs.
  for (int32_t i = 0; i < count; ++i) Convert(v, points[in * i], points[in * i + 1], &out[2 * i], &out[2 * i + 1]);
  if (v->Kind() != kViewKindPerspective) {
    tmq_tile_DrawPolyline(r, v, count, out, style, window);
    return 0;
  }
  TmqVisibleRun runs[kMaxRuns];
  const int n = tmq_tile_SplitVisibleRuns(v, out, count, 0, runs, kMaxRuns);
  // Each run reaches the callback already projected to the screen. Afterwards out no longer holds
  // plane coordinates for the points in runs.
  DrawRuns(v, out, 2, runs, n, v->cameraDistance, false, [&](int32_t first, int32_t c) {
    tmq_tile_DrawPolyline(r, v, c, &out[2 * first], style, window);
  });
  return 0;
}

// Strokes the route first and then sets the marks over it. out must hold 3 * count values.
int tmq_tile_DrawRouteArrowPass(TmqTileRenderer* r, int window, const TmqTileView* v, const int32_t* points,
                                int32_t count, int32_t withHeights, int32_t* out, int32_t markValue) {
  if (r == nullptr || v == nullptr || points == nullptr || out == nullptr || count < 1) return 0;
  for (int32_t i = 0; i < count; ++i) {
    if (withHeights == 1) {
      if (v->scale < kArrowPassConvertScale) {
        std::memcpy(&out[3 * i], &points[3 * i], 12);
      } else {
        Convert(v, points[3 * i], points[3 * i + 1], &out[3 * i], &out[3 * i + 1]);
        out[3 * i + 2] = points[3 * i + 2];
      }
    } else {
      Convert(v, points[2 * i], points[2 * i + 1], &out[3 * i], &out[3 * i + 1]);
      out[3 * i + 2] = 0;
    }
  }
  // Must come before DrawRuns, since in a perspective view the stroker takes the plane points that
  // DrawRuns replaces with screen points.
  tmq_tile_DrawPolyline3D(r, v, out, count, window, 0);
  // A negative value means the line without marks; 0 still goes on to the arrow drawing.
  if (markValue < 0) return 0;
  if (v->Kind() != kViewKindPerspective) {
    tmq_tile_DrawRouteArrows(r, window, out, count, markValue, 2 * markValue, 0, 1);
    return 0;
  }
  TmqVisibleRun runs[kMaxRuns];
  const int n = tmq_tile_SplitVisibleRuns(v, out, count, 1, runs, kMaxRuns);
  // Here each point's height is added to the camera distance, so the marks follow a route that
  // rises and falls.
  DrawRuns(v, out, 3, runs, n, v->cameraDistance, true, [&](int32_t first, int32_t c) {
    tmq_tile_DrawRouteArrows(r, window, &out[3 * first], c, markValue, 2 * markValue, 0, 1);
  });
  return 0;
}
