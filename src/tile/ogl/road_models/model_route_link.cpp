// Route shape links over the road models for the GL route line.
#include "tile/ogl/road_models/model_route_link.h"

#include <algorithm>
#include <vector>

#include "tile/ogl/road_models/road_model_access.h"
#include "tile/route/route.h"
#include "tile/view/view.h"

namespace {

using namespace road_model_access;

constexpr int32_t kCutShapePoints = 512;

}  // namespace

// Once FindModel has succeeded, each way out must hand the model back with Give; a new early
// return after that point has to do the same.
int32_t tmq_gl_GetModelRouteLink(TmqEngine* engine, TmqRouteDisplay* d, const TmqGlRoadModelSource* source,
                                 const TmqTileView* view, int32_t shapeLink, bool keepBefore,
                                 const TmqMapPoint* cutPoint, TmqFloatPoint3* out, int32_t capacity) {
  ShapeTables t;
  if (d == nullptr || view == nullptr || out == nullptr || capacity < 1 || !ReadShapeTables(d->shapes, &t) ||
      shapeLink < 0 || shapeLink >= t.recordCount)
    return 0;
  const TmqShapeRecord& rec = t.records[shapeLink];
  const int32_t cell = RecordCell(rec), link = RecordLink(rec);
  // The compiled road cells are of level 2 and hold their links' models
  // themselves, as level-1 cells do; other levels have none.
  const int level = LevelOf(source, cell);
  if (level != kFineLevel && level != kParentLevel) return 0;
  HeldModel held;
  if (!FindModel(source, nullptr, 0, cell, link, &held)) return 0;
  const TmqRoadModel& m = held.model;
  const double cx = (static_cast<double>(held.cell.x0) + held.cell.x1) / 2;
  const double cy = (static_cast<double>(held.cell.y0) + held.cell.y1) / 2;
  // The model's points are relative to the cell centre, so this is the offset from the view centre
  // to it. The subtraction is done in double, and only the small difference is narrowed to float.
  const float ox = static_cast<float>(cx * view->metresPerUnitX - view->centreMetresX);
  const float oy = static_cast<float>(cy * view->metresPerUnitY - view->centreMetresY);
  int32_t n = 0;
  auto put = [&](const TmqScenePoint& p) {
    // Points past the capacity are dropped silently, so a full buffer holds the start of the line.
    if (n >= capacity) return;
    out[n++] = TmqFloatPoint3{p.x / 65536.0f + ox, p.y / 65536.0f + oy, p.z / 65536.0f + kTmqModelLineLift};
  };
  const bool forward = RecordForward(rec);
  const int32_t last = m.count - 1;
  if (cutPoint == nullptr) {
    for (int32_t i = 0; i < m.count; ++i) put(m.Point(forward ? i : last - i));
    Give(source, &held);
    return n;
  }
  std::vector<TmqMapPoint> shape(kCutShapePoints);
  int32_t got = kCutShapePoints;
  std::vector<TmqScenePoint> points(static_cast<size_t>(m.count));
  for (int32_t i = 0; i < m.count; ++i) points[i] = m.Point(i);
  // Stays negative when the flat shape cannot be read, and the cut then yields no points.
  float f = -1;
  // The cut is located as a fraction of the flat shape and carried over to the model, whose points
  // need not match the shape's one for one.
  if (d->linkShape != nullptr && d->linkShape(link, cell, kShapeLayerKind, shape.data(), &got, nullptr, nullptr) == 0)
    f = tmq_gl_PolylineFraction(shape.data(), std::clamp(got, 0, kCutShapePoints), cutPoint, 1);
  TmqScenePoint c{};
  const int32_t i = f >= 0 ? tmq_gl_PointAtFraction(engine, points.data(), m.count, f, &c, nullptr) : -1;
  // The cut lies between points i and i + 1. With 5 points and i = 1, the part before it is 0, 1,
  // cut going forward and 4, 3, 2, cut in reverse; the part after it is cut, 2, 3, 4 or cut, 1, 0.
  if (i >= 0 && i < last) {
    if (keepBefore) {
      if (forward)
        for (int32_t k = 0; k <= i; ++k) put(points[k]);
      else
        for (int32_t k = last; k >= i + 1; --k) put(points[k]);
      put(c);
    } else {
      put(c);
      if (forward)
        for (int32_t k = i + 1; k <= last; ++k) put(points[k]);
      else
        for (int32_t k = i; k >= 0; --k) put(points[k]);
    }
  }
  Give(source, &held);
  return n;
}
