/*
 * Builds the float geometry of thick lines: the capped outline of a single segment, and the quads
 * of a polyline whose corners meet at each bend. The quad builder either computes segment i from
 * its points or completes the one begun by the previous call, then lays out the following segment
 * and intersects the inner sides to place the shared corners. It hands the following segment's end
 * corners on, so the segments are walked in rising order with the quad's contents kept between
 * calls. The edge walk holds that state and starts afresh after a failed segment.
 */
#include "tile/ogl/geometry/wide_segments.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr double kTolerance = 1e-7;
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

void PutXY(uint8_t* base, int32_t stride, int32_t n, float x, float y) {
  // The index is widened before the multiplication, and memcpy lets the output have no particular
  // alignment.
  uint8_t* p = base + static_cast<ptrdiff_t>(n) * stride;
  std::memcpy(p, &x, sizeof x);
  std::memcpy(p + sizeof x, &y, sizeof y);
}

// Angle of (dx, dy) in 0..2pi, computed in doubles and kept as float.
float Direction(float dx, float dy) {
  float a = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
  // atan2 gives -pi..pi, so a downward (0, -1) at -pi/2 becomes 3pi/2.
  if (a < 0) a += kTwoPi;
  return a;
}

}  // namespace

// The outline runs from the left side of the start round to its right side, on to the right side
// of the end, round to its left side and back to the first point. Without caps that is two points
// at each end plus the closing one, hence 5.
int tmq_gl_LineSegmentVertices(float x0, float y0, float x1, float y1, float* direction, float startWidth,
                               float endWidth, float chord, int32_t caps, void* out, int32_t* count, int32_t stride) {
  float a0 = 0, a1 = 0;
  int32_t needed = 5;
  if (!(chord > 0)) {
    if (caps != 0) return -3;
  } else if (caps != 0) {
    // The angle step is the chord over the radius: width 8 and chord 1 give 0.25 radians.
    a0 = 2 * chord / startWidth;
    a1 = 2 * chord / endWidth;
    // Also refuses not-a-number steps, which would never end the cap walk.
    if (!(a0 > kTolerance) || !(a1 > kTolerance)) return -3;
    // Room for a full turn at the finer step, with 8 points to spare for the rim ends, the closing
    // point and rounding. A step of 0.25 at both ends asks for 33 points and writes 29.
    const double n = 2 * static_cast<double>(kPi) / (a0 < a1 ? a0 : a1) + 8;
    // Bounds the count before it is converted to a 32-bit integer.
    if (n > 1e8) return -3;
    needed = static_cast<int32_t>(n);
  }
  if (!count) return -2;
  // A size query ends here, before the stride and the room are looked at.
  if (!out) {
    *count = needed;
    return 0;
  }
  if (stride < static_cast<int32_t>(2 * sizeof(float))) return -2;
  if (*count < needed) return -7;
  const float theta = static_cast<float>(std::atan2(static_cast<double>(y1 - y0), static_cast<double>(x1 - x0)));
  if (direction) *direction = theta < 0 ? theta + kTwoPi : theta;
  const float r0 = startWidth / 2, r1 = endWidth / 2;
  auto* base = static_cast<uint8_t*>(out);
  const int32_t room = *count;
  int32_t n = 0;
  auto put = [&](float cx, float cy, float r, float angle) {
    if (n < room) PutXY(base, stride, n++, cx + r * std::cos(angle), cy + r * std::sin(angle));
  };
  // One half of the rim: from `from` to `from` + pi around (cx, cy).
  auto half = [&](float cx, float cy, float r, float from, bool cap, float step) {
    put(cx, cy, r, from);
    const float to = from + kPi;
    if (cap) {
      for (int32_t k = 1;; ++k) {
        // Multiplying by k instead of adding up steps keeps rounding errors from piling up along
        // the rim.
        const float angle = from + static_cast<float>(k) * step;
        if (!(angle < to)) break;
        put(cx, cy, r, angle);
      }
    }
    put(cx, cy, r, to);
  };
  const float t = theta + kPi / 2;
  // The first half covers the back of the start and ends at theta + 3pi/2, exactly where the
  // second half begins, so the outline never crosses itself between the ends.
  half(x0, y0, r0, t, (caps & 1) != 0, a0);
  half(x1, y1, r1, theta + 3 * kPi / 2, (caps & 2) != 0, a1);
  float first[2];
  // The first point is read back from the output, so the closing point matches it bit for bit.
  std::memcpy(first, base, sizeof first);
  if (n < room) PutXY(base, stride, n++, first[0], first[1]);
  *count = n;
  return 0;
}

namespace {

// The bounds may come in either order, because segments run in any direction.
bool Within(double v, double e0, double e1) { return e0 <= e1 ? (v >= e0 && v <= e1) : (v >= e1 && v <= e0); }
bool PointWithin(const TmqGlFloatPoint& p, const TmqGlFloatPoint& s, const TmqGlFloatPoint& e) {
  return Within(p.x, s.x, e.x) && Within(p.y, s.y, e.y);
}
bool RangesOverlap(double a0, double a1, double b0, double b1) {
  const double alo = a0 < a1 ? a0 : a1, ahi = a0 < a1 ? a1 : a0;
  const double blo = b0 < b1 ? b0 : b1, bhi = b0 < b1 ? b1 : b0;
  return blo <= ahi && bhi >= alo;
}
// (g x h) of float differences, in doubles.
double Cross(float gx, float gy, float hx, float hy) {
  // Widening first makes each product exact; only the subtraction can round.
  return static_cast<double>(gx) * hy - static_cast<double>(gy) * hx;
}

}  // namespace

// Decides by signed areas: e1 and e2 tell on which side of A-B the points C and D lie, e3 and e4
// the same for A and B against C-D. Areas below the tolerance count as lying on the line. `out` is
// written only for a crossing or a touch.
int tmq_gl_IntersectSegmentsF(const TmqGlFloatPoint* a, const TmqGlFloatPoint* b, const TmqGlFloatPoint* c,
                              const TmqGlFloatPoint* d, TmqGlFloatPoint* out) {
  const TmqGlFloatPoint &A = *a, &B = *b, &C = *c, &D = *d;
  const float abx = A.x - B.x, aby = A.y - B.y;
  const double e1 = Cross(abx, aby, C.x - B.x, C.y - B.y);
  const double e2 = Cross(abx, aby, D.x - B.x, D.y - B.y);
  const bool e1Zero = std::fabs(e1) < kTolerance, e2Zero = std::fabs(e2) < kTolerance;
  if (e1Zero && e2Zero) {
    // All four points are on one line here, so the segments share points only if both their x and
    // y ranges meet.
    if (!RangesOverlap(A.x, B.x, C.x, D.x) || !RangesOverlap(A.y, B.y, C.y, D.y)) return kTmqSegmentsApart;
    if (std::fabs(A.x - D.x) < kTolerance && std::fabs(A.y - D.y) < kTolerance) {
      *out = A;
      return kTmqSegmentsTouch;
    }
    return kTmqSegmentsOverlap;
  }
  if (!e1Zero && !e2Zero) {
    if (e1 * e2 > kTolerance) return kTmqSegmentsApart;
    const double e3 = Cross(C.x - D.x, C.y - D.y, A.x - D.x, A.y - D.y);
    // The area for B follows from the other three without another cross product, since e3 - e4 =
    // e2 - e1.
    const double e4 = e3 + e1 - e2;
    const bool e3Zero = std::fabs(e3) < kTolerance, e4Zero = std::fabs(e4) < kTolerance;
    if (!e3Zero && !e4Zero) {
      if (e3 * e4 > 0) return kTmqSegmentsApart;
      // The fraction of the way from A to B. For (0, 0)-(2, 2) and (0, 2)-(2, 0), e1 = -4, e2 = 4
      // and e3 = 4, so f = 0.5 and the point is (1, 1).
      const double f = e3 / (e2 - e1);
      out->x = static_cast<float>(A.x + (B.x - A.x) * f);
      out->y = static_cast<float>(A.y + (B.y - A.y) * f);
      out->z = 0;
      return kTmqSegmentsCross;
    }
    // Being on the line C-D is not enough; A must also lie between its ends.
    if (e3Zero && PointWithin(A, C, D)) {
      *out = A;
      return kTmqSegmentsTouch;
    }
    if (e4Zero && PointWithin(B, C, D)) {
      *out = B;
      return kTmqSegmentsTouch;
    }
    return kTmqSegmentsApart;
  }
  if (!e1Zero) {  // D on the line AB
    if (PointWithin(D, A, B)) {
      *out = D;
      return kTmqSegmentsTouch;
    }
    return kTmqSegmentsApart;
  }
  if (PointWithin(C, A, B)) {  // C on the line AB
    *out = C;
    return kTmqSegmentsTouch;
  }
  return kTmqSegmentsApart;
}

namespace {

TmqGlFloatPoint* Corner(void* quad, int32_t stride, int n) {
  return reinterpret_cast<TmqGlFloatPoint*>(static_cast<uint8_t*>(quad) + static_cast<ptrdiff_t>(n) * stride);
}
float Half(float v) { return 0.5f * v; }
float WidthAt(const TmqGlWidePolyline& l, int32_t j) { return l.widths ? l.widths[j] : l.width; }
bool MovesEnds(const TmqGlWidePolyline& l) {
  return l.extension > kTolerance && l.endNormals != nullptr && l.widths != nullptr;
}

}  // namespace

// Works in two stages: first the quad of segment i, then the layout of segment i + 1 and the join
// between them. The join changes only corners 2 and 3 of this quad; the next call turns them into
// its own start corners, so neighbouring quads share an edge.
int tmq_gl_BuildSegmentQuad(const TmqGlWidePolyline* line, int32_t i, const TmqGlFloatPoint* carriedPair,
                            float* direction, void* quad, int32_t stride, TmqGlFloatPoint* nextPair,
                            float* nextDirection) {
  // The stride must suit floats because Corner reads and writes the points in place.
  if (!line || !line->points || !quad || i < 1 || i >= line->count ||
      stride < static_cast<int32_t>(sizeof(TmqGlFloatPoint)) || stride % alignof(float) != 0) {
    return -1;
  }
  const TmqGlWidePolyline& l = *line;
  const TmqGlFloatPoint* P = l.points;
  const int32_t last = l.count - 1;
  float dir;
  if (!carriedPair) {
    // At the two ends of the line the end widths take precedence over the point widths.
    const float w0 = Half(i == 1 && l.endWidths ? l.endWidths[0] : WidthAt(l, i - 1));
    const float w1 = Half(i == last && l.endWidths ? l.endWidths[1] : WidthAt(l, i));
    dir = Direction(P[i].x - P[i - 1].x, P[i].y - P[i - 1].y);
    if (direction) *direction = dir;
    const float alpha0 = i == 1 && l.endNormals ? l.endNormals[0] : dir + kPi / 2;
    const float o0x = w0 * std::cos(alpha0), o0y = w0 * std::sin(alpha0);
    float sx = P[i - 1].x, sy = P[i - 1].y;
    if (i == 1 && MovesEnds(l)) sx = P[0].x - l.extension * std::cos(dir), sy = P[0].y - l.extension * std::sin(dir);
    Corner(quad, stride, 0)->x = sx + o0x, Corner(quad, stride, 0)->y = sy + o0y;
    Corner(quad, stride, 1)->x = sx - o0x, Corner(quad, stride, 1)->y = sy - o0y;
    const float alpha1 = i == last && l.endNormals ? l.endNormals[1] : dir + kPi / 2;
    float o1x = o0x, o1y = o0y;
    if ((l.widths && std::fabs(w0 - w1) > kTolerance) || std::fabs(alpha0 - alpha1) > kTolerance) {
      o1x = w1 * std::cos(alpha1), o1y = w1 * std::sin(alpha1);
    }
    float ex = P[i].x, ey = P[i].y;
    if (i == last && MovesEnds(l)) ex = P[i].x + l.extension * std::cos(dir), ey = P[i].y + l.extension * std::sin(dir);
    Corner(quad, stride, 2)->x = ex - o1x, Corner(quad, stride, 2)->y = ey - o1y;
    Corner(quad, stride, 3)->x = ex + o1x, Corner(quad, stride, 3)->y = ey + o1y;
  } else {
    if (!direction) return -1;
    dir = *direction;
    // The quad still holds the previous segment, whose mitred end corners 3 and 2 become start
    // corners 0 and 1. They are copied first because the assignments below overwrite the same four
    // places.
    const TmqGlFloatPoint old2 = *Corner(quad, stride, 2), old3 = *Corner(quad, stride, 3);
    *Corner(quad, stride, 0) = old3;
    *Corner(quad, stride, 1) = old2;
    *Corner(quad, stride, 2) = carriedPair[0];
    *Corner(quad, stride, 3) = carriedPair[1];
  }
  // The last segment has no join, so nextPair and nextDirection stay unwritten.
  if (i == last) return 0;

  // The next segment and the join at point i.
  const float wA = Half(WidthAt(l, i));
  const float wB = Half(i + 1 == last && l.endWidths ? l.endWidths[1] : WidthAt(l, i + 1));
  const float phi = Direction(P[i + 1].x - P[i].x, P[i + 1].y - P[i].y);
  const float betaA = phi + kPi / 2;
  const float oAx = wA * std::cos(betaA), oAy = wA * std::sin(betaA);
  TmqGlFloatPoint next[4];
  next[0] = {P[i].x + oAx, P[i].y + oAy, 0};
  next[1] = {P[i].x - oAx, P[i].y - oAy, 0};
  float oBx = oAx, oBy = oAy;
  if (i + 1 == last && (l.endNormals || l.endWidths)) {
    const float betaB = l.endNormals ? l.endNormals[1] : betaA;
    oBx = wB * std::cos(betaB), oBy = wB * std::sin(betaB);
  } else if (l.widths && std::fabs(wA - wB) > kTolerance) {
    oBx = wB * std::cos(betaA), oBy = wB * std::sin(betaA);
  }
  float qx = P[i + 1].x, qy = P[i + 1].y;
  if (i + 1 == last && MovesEnds(l)) qx += l.extension * std::cos(phi), qy += l.extension * std::sin(phi);
  next[2] = {qx - oBx, qy - oBy, 0};
  next[3] = {qx + oBx, qy + oBy, 0};

  // The sign of this cross product tells the bend. With y upward it is negative for a left turn,
  // whose inner side runs through corners 0 and 3, and positive for a right turn, with corners 1
  // and 2.
  const double k = static_cast<double>(P[i - 1].x - P[i].x) * (P[i + 1].y - P[i].y) -
                   static_cast<double>(P[i - 1].y - P[i].y) * (P[i + 1].x - P[i].x);
  int m = -1, q = -1, o = -1;
  if (k > kTolerance) {
    m = 1, q = 2, o = 3;
  } else if (k < -kTolerance) {
    m = 0, q = 3, o = 2;
  } else if (std::fabs(phi - dir) > kTolerance) {
    return -1;  // the line turns back on itself
  }
  if (m >= 0) {
    TmqGlFloatPoint join;
    const int r =
        tmq_gl_IntersectSegmentsF(Corner(quad, stride, m), Corner(quad, stride, q), &next[m], &next[q], &join);
    // A touch or an overlap leaves the corners as they are.
    bool joined = r == kTmqSegmentsCross;
    if (r == kTmqSegmentsApart) {
      // Both angles are brought to -pi..pi and the difference is folded below pi, so that
      // neighbours across the wrap compare as close: 3.1 and 3.2 become 3.1 and about -3.083, and
      // 6.183 folds to 0.1.
      float a = dir >= kPi ? dir - kTwoPi : dir;
      float b = phi >= kPi ? phi - kTwoPi : phi;
      float d = std::fabs(a - b);
      if (d >= kPi) d = kTwoPi - d;
      // Inner sides that miss each other are bridged at the midpoint of their facing ends, but
      // only for bends of up to 30 degrees.
      if (d > kPi / 6) return -1;
      const TmqGlFloatPoint& cq = *Corner(quad, stride, q);
      join = {0.5f * (cq.x + next[m].x), 0.5f * (cq.y + next[m].y), 0};
      joined = true;
    }
    if (joined) {
      *Corner(quad, stride, q) = join;
      // The outer corner mirrors the inner one through the centre point. For (0, 0), (10, 0), (10,
      // 10) and width 2 the join is (9, 1) and the outer corner (11, -1).
      Corner(quad, stride, o)->x = 2 * P[i].x - join.x;
      Corner(quad, stride, o)->y = 2 * P[i].y - join.y;
    }
  }
  // These end corners are not mitred yet; the next call does that when it joins them to the
  // segment after.
  if (nextPair) nextPair[0] = next[2], nextPair[1] = next[3];
  if (nextDirection) *nextDirection = phi;
  return 0;
}

int tmq_gl_WideLineEdges(const TmqGlWidePolyline* line, int32_t i, TmqGlEdgeWalk* walk, TmqGlFloatPoint edge[2]) {
  if (line == nullptr || walk == nullptr || edge == nullptr || i < 1 || i >= line->count) return 1;
  TmqGlFloatPoint next[2];
  float nextDirection = 0;
  const int rc = tmq_gl_BuildSegmentQuad(line, i, walk->haveCarried ? walk->carried : nullptr, &walk->direction,
                                         walk->quad, sizeof(TmqGlFloatPoint), next, &nextDirection);
  if (rc != 0) {
    // Forgetting the carried corners makes the next call build its segment from the points alone.
    walk->haveCarried = false;
    return 1;
  }
  edge[0] = {walk->quad[0].x, walk->quad[0].y, line->points[i - 1].z};
  edge[1] = {walk->quad[3].x, walk->quad[3].y, line->points[i].z};
  walk->carried[0] = next[0], walk->carried[1] = next[1];
  walk->direction = nextDirection;
  // Cleared after the last segment, so the same walk can start on another line.
  walk->haveCarried = i + 1 < line->count;
  return 0;
}
