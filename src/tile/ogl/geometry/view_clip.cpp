/*
 * Cuts an integer segment to a convex polygon and moves the values at its ends along with the cut.
 * One template does the clipping, and the two public clips choose its precision and the direction
 * in which the ring is walked. The wide-line function clips copies of its end points, measures how
 * far each cut lies from the original start, and interpolates the values over the original length.
 */
#include "tile/ogl/geometry/view_clip.h"

#include "tile/ogl/geometry/segment_values.h"
#include "util/geometry.h"

int32_t tmq_gl_SegmentLength(int64_t dx, int64_t dy) {
  const float sum = static_cast<float>(dx) * static_cast<float>(dx) + static_cast<float>(dy) * static_cast<float>(dy);
  // Below 2^31 the float sum fits the 32-bit root; larger sums are squared again exactly in 64
  // bits.
  if (sum < 2147483648.0f) return tmq_geo_ISqrt(static_cast<int32_t>(sum));
  return static_cast<int32_t>(tmq_geo_FloorRoot(static_cast<uint64_t>(dx * dx + dy * dy)));
}

int32_t tmq_gl_InterpolateValue(int32_t v0, int32_t v1, int32_t d, int32_t length) {
  const int64_t half = length / 2;
  // Division truncates, so half the length is added with the sign of the change to round to
  // nearest. From 10 to 20 at d = 1 of 4, (10 + 2) / 4 = 3 gives 13. `length` must not be zero.
  const int64_t num = (static_cast<int64_t>(v1) - v0) * d + (v1 >= v0 ? half : -half);
  return static_cast<int32_t>(v0 + num / length);
}

namespace {

// Cyrus-Beck over the given edge order; Real is float or double.
template <typename Real, bool kFromEnd>
int ClipToPolygon(const TmqMapPoint* poly, int32_t count, TmqMapPoint* a, TmqMapPoint* b) {
  if (poly == nullptr || count < 2) return 1;
  const Real dx = static_cast<Real>(static_cast<int64_t>(b->x) - a->x);
  const Real dy = static_cast<Real>(static_cast<int64_t>(b->y) - a->y);
  // The kept part is the parameter range tE..tL, which starts as the whole segment and only
  // shrinks.
  Real tE = 0, tL = 1;
  for (int32_t n = 0; n + 1 < count; ++n) {
    const TmqMapPoint& p = kFromEnd ? poly[count - 1 - n] : poly[n];
    const TmqMapPoint& q = kFromEnd ? poly[count - 2 - n] : poly[n + 1];
    // A repeated ring point is no edge: its zero normal would reject everything.
    if (p.x == q.x && p.y == q.y) continue;
    // (mx, my) points to the outer side of the edge, so a positive `num` means that A lies inside
    // it.
    const Real mx = static_cast<Real>(static_cast<int64_t>(p.y) - q.y);
    const Real my = static_cast<Real>(static_cast<int64_t>(q.x) - p.x);
    const Real num = static_cast<Real>(static_cast<int64_t>(p.x) - a->x) * mx +
                     static_cast<Real>(static_cast<int64_t>(p.y) - a->y) * my;
    const Real den = dx * mx + dy * my;
    // Moving against the outer normal enters. For A (0, 0), B (10, 0) and the edge (5, -5) to (5,
    // 5), num = -50 and den = -100, so t = 0.5 and A moves to x = 5.
    if (den < 0) {
      const Real t = num / den;
      if (t > tL) return 0;
      if (t > tE) tE = t;
    } else if (den > 0) {
      const Real t = num / den;
      if (t < tE) return 0;
      if (t < tL) tL = t;
    } else if (num <= 0) {
      return 0;
    }
  }
  const TmqMapPoint a0 = *a;
  // An end that was not cut keeps its exact coordinates. Both cuts are measured from the original
  // A, and the offset is truncated towards it.
  if (tL < 1) {
    b->x = static_cast<int32_t>(a0.x + static_cast<int64_t>(dx * tL));
    b->y = static_cast<int32_t>(a0.y + static_cast<int64_t>(dy * tL));
  }
  if (tE > 0) {
    a->x = static_cast<int32_t>(a0.x + static_cast<int64_t>(dx * tE));
    a->y = static_cast<int32_t>(a0.y + static_cast<int64_t>(dy * tE));
  }
  return 1;
}

}  // namespace

int tmq_gl_ClipSegmentToPolygonF(const TmqMapPoint* polygon, int32_t count, TmqMapPoint* a, TmqMapPoint* b) {
  return ClipToPolygon<float, false>(polygon, count, a, b);
}

int tmq_gl_ClipPolylineToView(const TmqMapPoint* polygon, int32_t count, TmqMapPoint* a, TmqMapPoint* b) {
  return ClipToPolygon<double, true>(polygon, count, a, b);
}

int tmq_tile_WideLineOffsets(const TmqMapPoint* polygon, int32_t count, int32_t* x0, int32_t* y0, int32_t* value0,
                             int32_t* x1, int32_t* y1, int32_t* value1) {
  const TmqMapPoint start{*x0, *y0}, end{*x1, *y1};
  TmqMapPoint a = start, b = end;
  if (!tmq_gl_ClipSegmentToPolygonF(polygon, count, &a, &b)) return 0;
  if (*value0 != *value1) {
    // Both old values are kept because *value0 may be overwritten before the second interpolation
    // needs it.
    const int32_t v0 = *value0, v1 = *value1;
    const int32_t length =
        tmq_gl_SegmentLength(static_cast<int64_t>(end.x) - start.x, static_cast<int64_t>(end.y) - start.y);
    // A zero length would make the interpolation divide by zero.
    if (length != 0) {
      if (a.x != start.x || a.y != start.y) {
        const int32_t d =
            tmq_gl_SegmentLength(static_cast<int64_t>(a.x) - start.x, static_cast<int64_t>(a.y) - start.y);
        *value0 = tmq_gl_InterpolateValue(v0, v1, d, length);
      }
      if (b.x != end.x || b.y != end.y) {
        const int32_t d =
            tmq_gl_SegmentLength(static_cast<int64_t>(b.x) - start.x, static_cast<int64_t>(b.y) - start.y);
        *value1 = tmq_gl_InterpolateValue(v0, v1, d, length);
      }
    }
  }
  *x0 = a.x;
  *y0 = a.y;
  *x1 = b.x;
  *y1 = b.y;
  return 1;
}
