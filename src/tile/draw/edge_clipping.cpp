// Near-edge clipping of polylines in perspective views and the projected screen box
// of a map rectangle.
#include <algorithm>
#include <climits>

#include "dal/data_path.h"
#include "dal/road_network.h"
#include "tile/draw/draw.h"

namespace {

// A point in view-plane coordinates, before projection, with the height it will be projected at.
struct PlanePoint {
  int32_t x, y, h;
};

// Loads points of one of three input layouts and appends projected ones to the output. All runs
// share one write position, so they lie back to back in the order emitted. Nothing here checks the
// size of the output buffer.
class NearClipper {
 public:
  NearClipper(const TmqTileView* v, const TmqDalCell* cursor, const void* points, int kind, int32_t* out)
      : v_(v), cursor_(cursor), points_(points), kind_(kind), out_(out) {}

  // Kind 0 reads packed 4-byte points decoded through the cursor, kind 2 reads x, y, h triples,
  // and other kinds read x, y pairs. Without a height of its own, a point takes the camera
  // distance.
  PlanePoint Load(int32_t i) const {
    int32_t mx = 0, my = 0, h = v_->cameraDistance;
    if (kind_ == 0) {
      const uint8_t* p = static_cast<const uint8_t*>(points_) + 4 * static_cast<int64_t>(i);
      tmq_dal_decode_point(cursor_, shape_point::x(p), shape_point::y(p), &mx, &my);
    } else {
      const int32_t* p = static_cast<const int32_t*>(points_) + (kind_ == 2 ? 3 : 2) * static_cast<int64_t>(i);
      mx = p[0], my = p[1];
      if (kind_ == 2) h = p[2];
    }
    PlanePoint q{0, 0, h};
    tmq_tile_MapToViewPlane(v_, mx, my, &q.x, &q.y);
    return q;
  }

  void Emit(int32_t x, int32_t y, int32_t h) {
    int32_t sx = 0, sy = 0, depth = 0, camY = 0;
    tmq_tile_ProjectPointF(v_, x, y, h, &sx, &sy, &depth, &camY);
    out_[written_++] = sx;
    out_[written_++] = sy;
    // Only kind 2 writes a third value per point, so a reader must step by 3 there and by 2
    // otherwise.
    if (kind_ == 2) out_[written_++] = static_cast<int16_t>(depth);
  }

  // The crossing of a->b with the edge, projected with height h.
  void EmitCrossing(const PlanePoint& a, const PlanePoint& b, int32_t edge, int32_t h) {
    int32_t x = a.x;
    // A segment parallel to the edge has no single crossing and would divide by zero, so it keeps
    // a.x. Otherwise, from (0, 0) to (10, 30) with edge 10, t is 3.33 and x becomes 3.
    if (b.y != a.y) {
      const float t = static_cast<float>(edge - a.y) * static_cast<float>(b.x - a.x) / static_cast<float>(b.y - a.y);
      x = a.x + static_cast<int32_t>(t);
    }
    Emit(x, edge, h);
  }

 private:
  const TmqTileView* v_;
  const TmqDalCell* cursor_;
  const void* points_;
  int kind_;
  int32_t* out_;
  int64_t written_ = 0;
};

}  // namespace

// Walks the line once and starts a new run each time it comes back over the near edge. With edge
// 10, ample capacity and plane y values 0, 20, 30, 5, 25, run 0 holds a crossing, 20, 30 and a
// crossing, and run 1 a crossing and 25, so the lengths are 4 and 2 and the result is 2.
int tmq_tile_ClipPolylineNear(const TmqTileView* v, const TmqDalCell* cursor, const void* points, int32_t count,
                              int inputKind, int32_t* out, int16_t* runLengths, int16_t* runCount) {
  if (runCount == nullptr || runLengths == nullptr) return 0;
  // On entry runCount holds the room in runLengths and on return the number of runs, so it is read
  // before being cleared.
  const int capacity = *runCount;
  *runCount = 0;
  count = static_cast<int16_t>(count);
  if (v == nullptr || v->Kind() != kViewKindPerspective || count < 2 || points == nullptr || out == nullptr ||
      capacity < 1 || (inputKind == 0 && cursor == nullptr))
    return 0;
  runLengths[0] = 0;
  const int32_t edge = v->planeBounds.minY;
  NearClipper c(v, cursor, points, inputKind, out);
  int32_t i = 0;
  PlanePoint found{};
  // Skips the leading points below the edge; a line wholly below it gives no runs.
  for (; i < count; ++i) {
    found = c.Load(i);
    if (found.y >= edge) break;
  }
  if (i == count) return 0;
  int run = 0;
  if (i == 0) {
    c.Emit(found.x, found.y, found.h);
    runLengths[0] = 1;
  } else {
    const PlanePoint prev = c.Load(i - 1);
    // A crossing takes the height of the endpoint outside the edge, here prev and below p or pred.
    c.EmitCrossing(prev, found, edge, prev.h);
    c.Emit(found.x, found.y, found.h);
    runLengths[0] = 2;
  }
  PlanePoint last = found;
  for (int32_t j = i + 1; j < count; ++j) {
    const PlanePoint p = c.Load(j);
    if (last.y > edge) {
      if (p.y >= edge) {
        c.Emit(p.x, p.y, p.h);
        ++runLengths[run];
        last = p;
        continue;
      }
      c.EmitCrossing(last, p, edge, p.h);
      ++runLengths[run];
      if (run + 2 >= capacity) {
        *runCount = static_cast<int16_t>(run + 1);
        return run + 1;
      }
      ++run;
      runLengths[run] = 0;
      int32_t k = j + 1;
      PlanePoint back{};
      for (; k < count; ++k) {
        back = c.Load(k);
        if (back.y >= edge) break;
      }
      // The line ends outside, so the run just opened stays at length 0 but is still counted.
      // Callers must accept an empty last run.
      if (k == count) break;
      const PlanePoint pred = c.Load(k - 1);
      c.EmitCrossing(pred, back, edge, pred.h);
      c.Emit(back.x, back.y, back.h);
      runLengths[run] = 2;
      last = back;
      // The loop's own increment then continues with the point after back.
      j = k;
    } else if (p.y > edge) {
      c.Emit(p.x, p.y, p.h);
      ++runLengths[run];
      last = p;
    }
  }
  *runCount = static_cast<int16_t>(run + 1);
  return run + 1;
}

void tmq_tile_ProjectRectBounds(const TmqTileView* v, const int32_t rect[4], int32_t levelA, int32_t levelB,
                                int32_t box[4]) {
  if (v->Kind() != kViewKindPerspective) {
    // Without perspective nothing needs clipping, but all four corners are projected, since a
    // rotated view can put any of them at an extreme.
    const int32_t corners[4][2] = {{rect[0], rect[1]}, {rect[0], rect[3]}, {rect[2], rect[3]}, {rect[2], rect[1]}};
    box[0] = box[1] = INT32_MAX;
    box[2] = box[3] = INT32_MIN;
    for (const auto& c : corners) {
      int32_t x = 0, y = 0;
      tmq_tile_MapToScreen(v, c[0], c[1], &x, &y);
      box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
      box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
    }
    return;
  }
  // The higher level raises the rectangle by 0.3 per level, converted to pixels below. Levels 2
  // and 5 give 1.5, which at 0.5 metres per pixel adds 3 to the camera distance.
  const float lift = 0.3f * static_cast<float>(std::max(static_cast<int16_t>(levelA), static_cast<int16_t>(levelB)));
  const double mpp = v->metresPerPixelX > 0 ? v->metresPerPixelX : 1.0;
  const int16_t h = static_cast<int16_t>(static_cast<int32_t>(lift / mpp + v->cameraDistance));
  // The first corner is repeated at the end so that the closing side is clipped too.
  const int32_t ring[15] = {rect[0], rect[1], h, rect[0], rect[3], h, rect[2], rect[3], h,
                            rect[2], rect[1], h, rect[0], rect[1], h};
  int32_t projected[3 * 12];
  int16_t lengths[5];
  int16_t runs = 5;
  const int n = tmq_tile_ClipPolylineNear(v, nullptr, ring, 5, 2, projected, lengths, &runs);
  int total = 0;
  // Runs are contiguous in projected, so the sum of their lengths is enough to visit each point.
  for (int r = 0; r < n; ++r) total += lengths[r];
  // With no point to project, box receives the map rectangle itself, still in map coordinates.
  if (total == 0) {
    std::copy(rect, rect + 4, box);
    return;
  }
  box[0] = box[1] = INT32_MAX;
  box[2] = box[3] = INT32_MIN;
  for (int k = 0; k < total; ++k) {
    box[0] = std::min(box[0], projected[3 * k]), box[1] = std::min(box[1], projected[3 * k + 1]);
    box[2] = std::max(box[2], projected[3 * k]), box[3] = std::max(box[3], projected[3 * k + 1]);
  }
}
