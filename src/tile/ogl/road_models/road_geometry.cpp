// Geometry of the route on the 3-D road models.
#include "tile/ogl/road_models/road_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/model/model_format.h"
#include "util/byte_io.h"
#include "util/clamped_int.h"
#include "util/geometry.h"
#include "util/polyline.h"

namespace {

// Shifts, joins and measures polylines for the route drawn over the 3-D road models. The outline
// builder moves each segment sideways with the offset function and joins neighbouring shifted
// segments with the line intersection. The fraction of a point is measured on map points with
// integer lengths, while the point at a fraction is found on scene points in float metres. The GL
// state supplies the unit factor and receives the recorded errors; results go to memory the caller
// owns.
constexpr const char* kMathFile = "tmq_gl_Math";
constexpr const char* kSuggestFile = "tmq_gl_SuggestRoute";
constexpr float kDefaultUnit = 1.0f / 65536.0f;
constexpr double kSameTolerance = 0.1;   // metres
constexpr double kLineTolerance = 0.0001;  // square metres
constexpr double kTinyRadius = 0.0000001;

// A null state or a factor of 0 falls back to 1/65536, so that lengths do not collapse to 0.
float UnitOf(const TmqGlState* s) { return s != nullptr && s->fixedToFloat != 0 ? s->fixedToFloat : kDefaultUnit; }

int32_t ToFixed(double metres) { return tmq_util_ClampedInt<int32_t>(metres * 65536.0); }

// Cross product of two fixed differences in square metres; the products are
// kept in 64 bits so that segments longer than about 180 m do not wrap.
double FixedCross(int64_t a, int64_t b, int64_t c, int64_t d, float unit) {
  const int64_t v = ((a * b) >> 16) - ((c * d) >> 16);
  return static_cast<double>(static_cast<double>(v) * unit);
}

bool Near(const TmqScenePoint& a, const TmqScenePoint& b, float unit) {
  const double dx = static_cast<double>(std::llabs(int64_t{a.x} - b.x) * unit);
  const double dy = static_cast<double>(std::llabs(int64_t{a.y} - b.y) * unit);
  return dx <= kSameTolerance && dy <= kSameTolerance;
}

// B lies on the line a1-a2 (cross product of b - a1 and a2 - b).
bool OnLine(const TmqScenePoint& a1, const TmqScenePoint& a2, const TmqScenePoint& b, float unit) {
  // The cross product is the length of a1-a2 times the distance of b from that line, so the
  // tolerance narrows with length: on a 10 m segment it allows 0.01 mm. The line counts as
  // endless. When a1 equals a2 the products cancel and every b is accepted.
  const double cross = FixedCross(int64_t{a2.y} - b.y, int64_t{b.x} - a1.x, int64_t{b.y} - a1.y,
                                  int64_t{a2.x} - b.x, unit);
  return std::fabs(cross) <= kLineTolerance;
}

// Integer length of a map-unit difference, also for differences whose square
// passes 32 bits.
int64_t MapLength(int64_t dx, int64_t dy) {
  const uint64_t sq = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
  // The 32-bit root serves only while the sum fits its parameter: 30000 by 40000 gives
  // 2,500,000,000, too large for it, and takes the 64-bit root.
  if (sq <= static_cast<uint64_t>(INT32_MAX)) return tmq_geo_ISqrt(static_cast<int32_t>(sq));
  return tmq_geo_FloorRoot(sq);
}

void WriteVertexPoint(uint8_t* vertex, const TmqScenePoint& p) {
  wr_i32(vertex + kVertexX, p.x);
  wr_i32(vertex + kVertexY, p.y);
  wr_i32(vertex + kVertexZ, p.z);
}

// Signed 64-bit product shifted right by 16, truncated to 32 bits.
int32_t FixedProduct(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} * b) >> 16); }

// (a << 16) / b with truncation; 0 for b = 0.
int32_t FixedQuotient(int32_t a, int32_t b) {
  if (b == 0) return 0;
  return static_cast<int32_t>((int64_t{a} * 65536) / b);
}

}  // namespace

// Segments along an axis are shifted by exactly d, without the rounding of the general branch. The
// result is stored last, so out may be the same object as a, b or p.
int tmq_gl_OffsetPoint(const TmqGlState* state, const TmqScenePoint* a, const TmqScenePoint* b,
                       const TmqScenePoint* p, int32_t d, int32_t side, TmqScenePoint* out) {
  const bool left = side == kTmqSideLeft;
  TmqScenePoint r = *p;
  if (a->x == b->x) {
    // North (or no direction): left is -x; south: left is +x.
    const bool south = a->y > b->y;
    if (a->y == b->y)
      r.x = side == kTmqSideRight || left ? p->x - d : p->x + d;
    else
      r.x = (left == south) ? p->x + d : p->x - d;
  } else if (a->y == b->y) {
    // East: left is +y; west: left is -y.
    const bool west = a->x > b->x;
    r.y = (left != west) ? p->y + d : p->y - d;
  } else {
    // d is split by each axis's share of the length. For a segment of 3 m east and 4 m north and d
    // of 1 m, length is 327680, qx 52428 (0.8 m) and qy 39321 (0.6 m), so the left point lies 0.8
    // m west and 0.6 m north of p.
    const float unit = UnitOf(state);
    const int64_t dx = int64_t{b->x} - a->x;
    const int64_t dy = int64_t{b->y} - a->y;
    const double mx = static_cast<double>(dx * unit), my = static_cast<double>(dy * unit);
    const int32_t length = ToFixed(std::sqrt(mx * mx + my * my));
    const int32_t adx = static_cast<int32_t>(std::min<int64_t>(std::llabs(dx), INT32_MAX));
    const int32_t ady = static_cast<int32_t>(std::min<int64_t>(std::llabs(dy), INT32_MAX));
    const int32_t qx = FixedQuotient(FixedProduct(d, ady), length);
    const int32_t qy = FixedQuotient(FixedProduct(d, adx), length);
    // Left: d (-dy, dx) / L; right: d (dy, -dx) / L.
    const int32_t sx = dy > 0 ? -1 : 1;
    const int32_t sy = dx > 0 ? 1 : -1;
    r.x = left ? p->x + sx * qx : p->x - sx * qx;
    r.y = left ? p->y + sy * qy : p->y - sy * qy;
  }
  *out = r;
  return TMQ_GL_OK;
}

int tmq_gl_GetXYIntersectPoint(TmqGlState* state, const TmqScenePoint* a1, const TmqScenePoint* a2,
                               const TmqScenePoint* b1, const TmqScenePoint* b2, TmqScenePoint* out) {
  const float unit = UnitOf(state);
  // These tests must precede the parallel check: on a straight stretch the two shifted segments
  // lie on one line and would fail there, although b1 is a usable joint.
  if (Near(*a1, *b1, unit) || Near(*a2, *b1, unit) || OnLine(*a1, *a2, *b1, unit)) {
    *out = *b1;
    return TMQ_GL_OK;
  }
  if (OnLine(*a1, *a2, *b2, unit)) {
    *out = *b2;
    return TMQ_GL_OK;
  }
  const double denominator = FixedCross(int64_t{b2->x} - b1->x, int64_t{a2->y} - a1->y, int64_t{b2->y} - b1->y,
                                        int64_t{a2->x} - a1->x, unit);
  // Separate parallel lines end here, as when a route turns straight back: with a half width of 2
  // m the shifted segments run 4 m apart. So do very short segments, since the value is the
  // product of both lengths and the sine of the angle. out stays unwritten.
  if (std::fabs(denominator) <= kLineTolerance) {
    tmq_gl_SetError(state, TMQ_GL_OUT_OF_RANGE, __LINE__, "tmq_gl_GetXYIntersectPoint", kMathFile);
    return TMQ_GL_OUT_OF_RANGE;
  }
  // a1 + t (a2 - a1) = b1 + s (b2 - b1), in float metres.
  const float ax = static_cast<float>(a1->x) * unit, ay = static_cast<float>(a1->y) * unit;
  const float ux = static_cast<float>(int64_t{a2->x} - a1->x) * unit;
  const float uy = static_cast<float>(int64_t{a2->y} - a1->y) * unit;
  const float vx = static_cast<float>(int64_t{b2->x} - b1->x) * unit;
  const float vy = static_cast<float>(int64_t{b2->y} - b1->y) * unit;
  const float wx = static_cast<float>(int64_t{b1->x} - a1->x) * unit;
  const float wy = static_cast<float>(int64_t{b1->y} - a1->y) * unit;
  const float det = ux * vy - uy * vx;
  // Crossing the equation with v removes s. With a1 (0,0), a2 (2,0), b1 (5,-1) and b2 (5,1), det
  // is 4 and t is 10 / 4 = 2.5, giving (5,0): the lines are extended past their ends, as the outer
  // side of a bend needs.
  const float t = (wx * vy - wy * vx) / det;
  out->x = tmq_util_ClampedInt<int32_t>((ax + t * ux) * 65536.0f);
  out->y = tmq_util_ClampedInt<int32_t>((ay + t * uy) * 65536.0f);
  out->z = a2->z;
  return TMQ_GL_OK;
}

// out needs room for 2 * count vertex records. The mitre has no limit: at a turn of 120 degrees it
// lies twice the half width from the route point.
int tmq_gl_GetRoadPolygonPoint(TmqGlState* state, const TmqScenePoint* points, int32_t count, float width,
                               uint8_t* out) {
  const int32_t h = tmq_util_ClampedInt<int32_t>(width * 0.5f * 65536.0f);
  if (points == nullptr || out == nullptr || count < 2) {
    tmq_gl_SetError(state, TMQ_GL_OUT_OF_RANGE, __LINE__, "tmq_gl_GetRoadPolygonPoint", kSuggestFile);
    return TMQ_GL_OUT_OF_RANGE;
  }
  auto vertex = [&](int32_t i) { return out + kVertexSize * static_cast<int64_t>(i); };
  for (const int32_t side : {kTmqSideLeft, kTmqSideRight}) {
    uint8_t* base = vertex(side == kTmqSideLeft ? 0 : count);
    auto at = [&](int32_t i) { return base + kVertexSize * static_cast<int64_t>(i); };
    TmqScenePoint p;
    // Two points have no inner corner, so the loop below would not run and would leave both
    // vertices unwritten.
    if (count == 2) {
      tmq_gl_OffsetPoint(state, &points[0], &points[1], &points[0], h, side, &p);
      WriteVertexPoint(at(0), p);
      tmq_gl_OffsetPoint(state, &points[0], &points[1], &points[1], h, side, &p);
      WriteVertexPoint(at(1), p);
      continue;
    }
    // A pass writes the corner its two segments share; the first and last passes add the ends.
    // With 4 points, pass 0 writes vertices 0 and 1, pass 1 writes 2 and 3.
    for (int32_t i = 0; i + 2 < count; ++i) {
      const TmqScenePoint &p0 = points[i], &p1 = points[i + 1], &p2 = points[i + 2];
      TmqScenePoint a1, a2, b1, b2, cross;
      tmq_gl_OffsetPoint(state, &p0, &p1, &p0, h, side, &a1);
      tmq_gl_OffsetPoint(state, &p0, &p1, &p1, h, side, &a2);
      tmq_gl_OffsetPoint(state, &p1, &p2, &p1, h, side, &b1);
      tmq_gl_OffsetPoint(state, &p1, &p2, &p2, h, side, &b2);
      if (i == 0) WriteVertexPoint(at(0), a1);
      const int r = tmq_gl_GetXYIntersectPoint(state, &a1, &a2, &b1, &b2, &cross);
      if (r != 0) return r;
      WriteVertexPoint(at(i + 1), cross);
      if (i + 3 == count) WriteVertexPoint(at(count - 1), b2);
    }
  }
  return TMQ_GL_OK;
}

int tmq_gl_ScreenBoxesOverlap(const TmqScreenBox16* a, const TmqScreenBox16* b) {
  return b->x1 >= a->x0 && a->x1 >= b->x0 && b->y1 >= a->y0 && a->y1 >= b->y0 ? 1 : 0;
}

float tmq_gl_PolylineFraction(const TmqMapPoint* points, int32_t count, const TmqMapPoint* p, int32_t direction) {
  if (points == nullptr || p == nullptr || count < 2) return -1.0f;
  TmqMapPoint foot{};
  int32_t k = -1;
  if (tmq_geo_NearestOnPolyline(count, points, p, &foot, &k) != 0 || k < 0 || k > count - 2) return -1.0f;
  auto segment = [&](int32_t i) {
    return MapLength(int64_t{points[i + 1].x} - points[i].x, int64_t{points[i + 1].y} - points[i].y);
  };
  // Whole segments on the chosen side are added to the part of segment k up to the foot. For
  // (0,0), (30,0), (30,10) and a foot at (30,5), direction 1 gives 35 / 40 = 0.875, the other 5 /
  // 40 = 0.125.
  int64_t total = 0, walked = 0;
  for (int32_t i = 0; i + 1 < count; ++i) total += segment(i);
  if (direction == 1) {
    for (int32_t i = 0; i < k; ++i) walked += segment(i);
    walked += MapLength(int64_t{foot.x} - points[k].x, int64_t{foot.y} - points[k].y);
  } else {
    for (int32_t i = k + 1; i + 1 < count; ++i) walked += segment(i);
    walked += MapLength(int64_t{points[k + 1].x} - foot.x, int64_t{points[k + 1].y} - foot.y);
  }
  const float t = static_cast<float>(total);
  if (t <= 0) return 1.0f;
  return static_cast<float>(walked) / t;
}

int32_t tmq_gl_PointAtFractionUnit(float unit, const TmqScenePoint* points, int32_t count, float f,
                                   TmqScenePoint* out, float* total) {
  // out stays unwritten here. A single point passes this test, skips both loops and is itself
  // returned in out, with the result -1.
  if (points == nullptr || count < 1) {
    if (total != nullptr) *total = 0;
    return -1;
  }
  auto length = [&](int32_t i) {
    const double dx = static_cast<double>((int64_t{points[i + 1].x} - points[i].x) * unit);
    const double dy = static_cast<double>((int64_t{points[i + 1].y} - points[i].y) * unit);
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
  };
  float t = 0;
  for (int32_t i = 0; i + 1 < count; ++i) t += length(i);
  if (total != nullptr) *total = t;
  float c = 0;
  // c repeats the additions that built t, so f = 1 is still met on the last segment. Segments of
  // 10 m and 30 m with f = 0.5 give d = (0.5 - 0.25) * 40 = 10 m into the second, a share of one
  // third. A negative f extends the first segment backwards.
  for (int32_t i = 0; i + 1 < count; ++i) {
    const float li = length(i);
    if (t > 0 && (c + li) / t >= f) {
      const float d = (f - c / t) * t;
      const float share = li > 0 ? d / li : 0;
      const TmqScenePoint& a = points[i];
      const TmqScenePoint& b = points[i + 1];
      // Points far apart (damaged map data) give a step beyond the 32-bit
      // range: the step and the point are held at its ends.
      auto lerp = [&](int32_t from, int32_t to) {
        const float metres = static_cast<float>(int64_t{to} - from) * unit * share;
        const float scaled = metres * 65536.0f;
        // Limited before the cast, which is undefined for a float beyond the 64-bit range; 4.5e9
        // still exceeds the largest difference of two 32-bit values.
        const int64_t step = std::isfinite(scaled) ? static_cast<int64_t>(std::clamp(scaled, -4.5e9f, 4.5e9f)) : 0;
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{from} + step, INT32_MIN, INT32_MAX));
      };
      if (out != nullptr) *out = TmqScenePoint{lerp(a.x, b.x), lerp(a.y, b.y), lerp(a.z, b.z)};
      return i;
    }
    c += li;
  }
  if (out != nullptr) *out = points[count - 1];
  // Replaces the length stored above, so the caller sees that f was not reached; a polyline of no
  // length ends here too.
  if (total != nullptr) *total = 0;
  return count - 2;
}

int32_t tmq_gl_PointAtFraction(const TmqEngine* engine, const TmqScenePoint* points, int32_t count, float f,
                               TmqScenePoint* out, float* total) {
  return tmq_gl_PointAtFractionUnit(UnitOf(tmq_gl_StateOf(engine)), points, count, f, out, total);
}

int tmq_gl_CreatePolyRound(TmqGlState* state, TmqRoundCap* cap, float radius) {
  if (cap == nullptr) {
    tmq_gl_SetError(state, TMQ_GL_MISSING, __LINE__, "tmq_gl_CreatePolyRound", kSuggestFile);
    return TMQ_GL_MISSING;
  }
  // The negated comparison also refuses a NaN radius, which a plain test for less than 0 would let
  // through.
  if (!(radius >= 0) || std::fabs(static_cast<double>(radius)) <= kTinyRadius) {
    tmq_gl_SetError(state, TMQ_GL_OUT_OF_RANGE, __LINE__, "tmq_gl_CreatePolyRound", kSuggestFile);
    return TMQ_GL_OUT_OF_RANGE;
  }
  for (int i = 0; i < kTmqRoundCapPoints; ++i) {
    const int16_t angle = static_cast<int16_t>(i * kTmqRoundCapStep);
    cap->angles[i] = angle;
    const float c = static_cast<float>(tmq_geo_CosDeg(angle)) / 1024.0f;
    const float s = static_cast<float>(tmq_geo_SinDeg(angle)) / 1024.0f;
    cap->points[i] = TmqScenePoint{tmq_util_ClampedInt<int32_t>(radius * c * 65536.0f),
                                   tmq_util_ClampedInt<int32_t>(radius * s * 65536.0f), 0};
  }
  cap->radius = radius;
  // Set last; a refused radius returns earlier and leaves the cap's previous contents and flag as
  // they were.
  cap->valid = 1;
  return TMQ_GL_OK;
}
