/*
 * Answers small geometric questions about polylines, pen strokes, rectangles and rings, keeping no
 * state between calls. The capsule outline is the one with several steps: it turns pen width and
 * step into an angle, derives from that an upper bound on the points, and then walks one half
 * circle around each end of the segment. A caller asks for the bound first and passes a buffer of
 * that size in a second call. The other functions finish in a single pass over their input.
 */
#include "tile/ogl/geometry/plane_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "tile/ogl/geometry/segment_values.h"
#include "util/geometry.h"

int tmq_tile_NearestOnPolylineValue(int32_t count, const TmqMapPoint3* points, const TmqMapPoint* query,
                                    TmqMapPoint3* result, int32_t* segment) {
  TmqMapPoint nearest{0, 0};
  int32_t index = 0;
  const int rc = tmq_geo_NearestOnPolyline2(count, points, query, &nearest, &index);
  if (rc != 0) return rc;
  // Either output may be null; after a failed search neither is touched.
  if (segment) *segment = index;
  if (!result) return 0;
  result->x = nearest.x;
  result->y = nearest.y;
  // The last point starts no segment, so its own value is taken and points[index + 1] is not read.
  if (index >= count - 1) {
    result->extra = points[count - 1].extra;
    return 0;
  }
  const TmqMapPoint3& p = points[index];
  const TmqMapPoint3& q = points[index + 1];
  const int32_t length = tmq_gl_SegmentLength(static_cast<int64_t>(q.x) - p.x, static_cast<int64_t>(q.y) - p.y);
  // A segment shorter than 1 would make the interpolation divide by zero.
  if (p.extra == q.extra || length < 1) {
    result->extra = p.extra;
    return 0;
  }
  const int32_t d = tmq_gl_SegmentLength(static_cast<int64_t>(nearest.x) - p.x, static_cast<int64_t>(nearest.y) - p.y);
  // Values 100 and 200 on a segment of length 50, with the nearest point 20 along it, give 140.
  result->extra = tmq_gl_InterpolateValue(p.extra, q.extra, d, length);
  return 0;
}

namespace {

// Angle step of the round caps in whole degrees, 0 when it cannot be had.
int32_t CapAngleStep(int32_t width, int32_t step) {
  // The circumference divided by the step is the number of arc pieces in a full circle. Width 20
  // and step 5 give about 12.57 pieces, so 28.65 degrees, rounded to 29.
  const float perSegment = (static_cast<float>(width) * 3.1415927f) / static_cast<float>(step);
  const float a = 360.0f / perSegment + 0.5f;
  // A zero or negative pen gives no step (the cap walk would never end), a
  // zero width no finite one.
  if (!std::isfinite(a) || a < 1.0f) return 0;
  return a >= 3600.0f ? 3600 : static_cast<int32_t>(a);
}

class OutlineWriter {
 public:
  OutlineWriter(uint8_t* out, int32_t room, int32_t stride, int32_t radius)
      : out_(out), room_(room), stride_(stride), radius_(radius) {}
  void Put(int32_t cx, int32_t cy, int32_t angle) {
    const int64_t r = radius_;
    // The cosine and sine carry 10 fraction bits; adding 512 before the shift rounds to nearest.
    // Radius 10 with a cosine of 887 gives 9382 >> 10 = 9.
    Put(static_cast<int32_t>(cx + ((r * tmq_geo_CosDeg(angle) + 512) >> 10)),
        static_cast<int32_t>(cy + ((r * tmq_geo_SinDeg(angle) + 512) >> 10)));
  }
  void Put(int32_t x, int32_t y) {
    if (written_ >= room_) return;
    uint8_t* p = out_ + static_cast<ptrdiff_t>(written_) * stride_;
    // Copying bytes lets the stride be unaligned and leaves the rest of each element untouched.
    std::memcpy(p, &x, sizeof x);
    std::memcpy(p + sizeof x, &y, sizeof y);
    if (written_ == 0) first_x_ = x, first_y_ = y;
    ++written_;
  }
  void Half(int32_t cx, int32_t cy, int32_t from, bool cap, int32_t a) {
    Put(cx, cy, from);
    if (cap) {
      // Both ends of the half circle are put exactly, whatever the step. When from is a multiple
      // of a, the first arc point repeats the starting one.
      for (int32_t angle = from + from % a; angle < from + 180; angle += a) Put(cx, cy, angle);
    }
    Put(cx, cy, from + 180);
  }
  void Close() { Put(first_x_, first_y_); }
  int32_t written() const { return written_; }

 private:
  uint8_t* out_;
  int32_t room_, stride_, radius_;
  int32_t written_ = 0, first_x_ = 0, first_y_ = 0;
};

}  // namespace

int tmq_tile_CapsuleOutline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t step, int32_t caps,
                            void* out, int32_t* count, int32_t stride) {
  int32_t a = 0, needed = 5;
  if (step == 0) {
    if (caps != 0) return kTmqGeomOutOfRange;
  } else if (caps != 0) {
    a = CapAngleStep(width, step);
    if (a == 0) return kTmqGeomOutOfRange;
    // Each cap adds at most 180 / a points, rounded up, to the five fixed ones, so this bound is
    // sufficient but often not reached. A step of 29 degrees asks for 20 points; with g = 0 and
    // both caps, 18 are written.
    needed = 360 / a + 8;
  }
  if (!count) return kTmqGeomMissingArgument;
  if (!out) {
    *count = needed;
    return 0;
  }
  if (stride < static_cast<int32_t>(2 * sizeof(int32_t))) return kTmqGeomMissingArgument;
  if (*count < needed) return kTmqGeomBufferTooSmall;
  const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
  // The bearing's ratio needs 32-bit differences; halving both keeps the angle.
  int64_t bx = dx, by = dy;
  while (bx > INT32_MAX || bx < INT32_MIN || by > INT32_MAX || by < INT32_MIN) bx /= 2, by /= 2;
  const int32_t g = tmq_geo_Bearing(static_cast<int32_t>(by), static_cast<int32_t>(bx));
  // h and o are the two perpendiculars. For g = 30 the start half runs from 120 to 300, around the
  // back, and the end half continues from 300 to 480, so the sides do not cross.
  const int32_t h = (g + 90) % 360;
  const int32_t o = (g + 270) % 360;
  // Halving drops the odd unit: width 7 has radius 3.
  OutlineWriter writer(static_cast<uint8_t*>(out), *count, stride, width >> 1);
  writer.Half(x0, y0, h, (caps & 1) != 0, a);
  writer.Half(x1, y1, o, (caps & 2) != 0, a);
  writer.Close();
  *count = writer.written();
  return 0;
}

int tmq_tile_ShapeBounds(const TmqMapPoint3* points, int32_t count, TmqMapRect* bounds) {
  if (!points || count < 1 || !bounds) return kTmqGeomMissingArgument;
  // Starting from the first point, not from zero, keeps the origin out of the box.
  TmqMapRect r{points[0].x, points[0].y, points[0].x, points[0].y};
  for (int32_t i = 1; i < count; ++i) {
    r.xmin = std::min(r.xmin, points[i].x);
    r.ymin = std::min(r.ymin, points[i].y);
    r.xmax = std::max(r.xmax, points[i].x);
    r.ymax = std::max(r.ymax, points[i].y);
  }
  *bounds = r;
  return 0;
}

// A result of 0 may leave out partly written, so its fields count only after 1. Ranges 0 to 10 and
// 10 to 20 meet in 10 to 10, which is not empty.
int tmq_tile_IntersectRects(const TmqMapRect* a, const TmqMapRect* b, TmqMapRect* out) {
  if (!a || !b || !out || out == a || out == b) return 0;
  out->ymin = std::max(a->ymin, b->ymin);
  out->ymax = std::min(a->ymax, b->ymax);
  if (out->ymax < out->ymin) return 0;
  out->xmin = std::max(a->xmin, b->xmin);
  out->xmax = std::min(a->xmax, b->xmax);
  return out->xmax >= out->xmin ? 1 : 0;
}

// Sums cross products, giving twice the signed area; z is ignored. (0,0), (4,0), (4,3) sum to 12
// and return 1, the reverse order to -12 and 0. No points, or a null pointer, leave the sum at 0
// and return 1.
int tmq_gl_PolygonAreaSign(const TmqGlFloatPoint* points, int32_t count) {
  double s = 0;
  for (int32_t i = 0; points && i < count; ++i) {
    const TmqGlFloatPoint& p = points[i];
    // The last point joins back to the first, so the ring need not repeat it; a repeated point
    // adds nothing.
    const TmqGlFloatPoint& q = points[i + 1 < count ? i + 1 : 0];
    s += static_cast<double>(p.x) * q.y - static_cast<double>(p.y) * q.x;
  }
  return s >= 0 ? 1 : 0;
}
