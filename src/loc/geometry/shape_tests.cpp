// Dead-reckoning shape tests.
#include "loc/geometry/shape_tests.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Integer square root of a sum of two squares of 33-bit differences.
int64_t isqrt128(unsigned __int128 v) {
  // The floating-point root is only an estimate. The two loops move it to the largest r whose
  // square does not exceed v, so the result is the exact root rounded down.
  auto r = static_cast<unsigned __int128>(std::sqrt(static_cast<long double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return static_cast<int64_t>(r);
}

}  // namespace

// Differences are widened before subtracting, because opposite ends of the int32 range do not fit
// in 32 bits. Their squares can sum to more than 64 bits, hence the 128-bit type. The root is
// rounded down, so a (1,1) step has length 1, and capped at INT32_MAX.
int32_t tmq_loc_PointDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t dx = static_cast<int64_t>(x1) - x2;
  const int64_t dy = static_cast<int64_t>(y1) - y2;
  const auto ax = static_cast<unsigned __int128>(dx < 0 ? -dx : dx);
  const auto ay = static_cast<unsigned __int128>(dy < 0 ? -dy : dy);
  const int64_t d = isqrt128(ax * ax + ay * ay);
  return static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX));
}

// Vertical steps leave first, which keeps the slope's divisor non-zero. Two equal points count as
// vertical and give 270.
int32_t tmq_loc_SegmentAngle(TmqMapPoint from, TmqMapPoint to) {
  if (from.x == to.x) return from.y < to.y ? 90 : 270;
  if (from.y == to.y) return from.x < to.x ? 0 : 180;
  // Exact degrees per radian, so that diagonals give whole degrees (135, not 136).
  const double s =
      std::atan((static_cast<double>(from.y) - to.y) / (static_cast<double>(from.x) - to.x)) * (180.0 / M_PI);
  // atan covers only half the circle, so the y order picks the other half. A step of (-1, 1) has
  // slope angle -45 and becomes 135; (-1, -1) has 45 and becomes 225.
  if (s > 0) return from.y < to.y ? static_cast<int32_t>(s) : static_cast<int32_t>(s) + 180;
  return from.y < to.y ? static_cast<int32_t>(s) + 180 : static_cast<int32_t>(s) + 360;
}

// Two things break smoothness: a turn of more than 30 degrees after a leg that is not short
// against the average so far, and a last leg more than twice the overall average. Two points or
// fewer count as smooth.
int tmq_loc_IsSmoothTrack(const TmqMapPoint* p, int count) {
  if (p == nullptr || count <= 2) return 1;
  double total = 0.0;
  int i = 1;
  for (; i <= count - 2; ++i) {
    const double u = tmq_loc_PointDistance(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
    total += u;
    // Folding also cancels the 360 that a direction just below east can produce: 360 against 0
    // becomes no turn.
    int turn = std::abs(tmq_loc_SegmentAngle(p[i - 1], p[i]) - tmq_loc_SegmentAngle(p[i], p[i + 1]));
    if (turn > 180) turn = 360 - turn;
    if (turn > 30) {
      // With legs of 100 and 10 and a 45-degree turn, 10/55 x 1.5 is about 0.27, so the bend
      // passes as jitter of a short leg. Legs of 10 and 10 with a 90-degree turn give 3 and fail.
      // Repeated points can leave avg at 0, which must not be divided by.
      const double avg = total / i;
      if (avg > 0 && ((u / avg) * (turn / 30.0) > 0.9 || u > 1.5 * avg)) return 0;
    }
  }
  // After the loop i equals count - 1, the number of legs including this one. Legs 10, 10, 70
  // average 30, and 70 > 60 fails.
  const double last = tmq_loc_PointDistance(p[count - 2].x, p[count - 2].y, p[count - 1].x, p[count - 1].y);
  if (last > 2.0 * (total + last) / i) return 0;
  return 1;
}

int tmq_loc_SegmentsIntersect(const TmqSegment& s, int32_t a, int32_t b, int32_t c, int32_t d) {
  const double x1 = s.x1, y1 = s.y1, x2 = s.x2, y2 = s.y2;
  const double dx = x2 - x1, dy = y2 - y1, ex = static_cast<double>(c) - a, ey = static_cast<double>(d) - b;
  const double cross = ex * dy - ey * dx;
  // Parallel segments have no single crossing point and would divide by zero; overlapping
  // collinear ones therefore also report 0.
  if (std::fabs(cross) <= 1e-6) return 0;
  // For (0,0)-(10,10) against (0,10)-(10,0), cross is 200 and X is 1000 / 200 = 5.
  const int64_t X = static_cast<int64_t>((((b - y1) * ex - ey * a) * dx + ex * dy * x1) / cross);
  const int64_t Y = static_cast<int64_t>((((a - x1) * ey - ex * b) * dy + y1 * ey * dx) / -cross);
  // A range test rather than the product of two differences, which overflows for
  // long pieces.
  auto within = [](int64_t v, int64_t e1, int64_t e2) { return v >= std::min(e1, e2) && v <= std::max(e1, e2); };
  return within(X, s.x1, s.x2) && within(Y, s.y1, s.y2) && within(X, a, c) && within(Y, b, d) ? 1 : 0;
}

int tmq_loc_SegmentCrossesPolyline(const TmqSegment& s, const TmqMapPoint* p, int count) {
  if (p == nullptr || count <= 1) return 0;
  const int32_t sx0 = std::min(s.x1, s.x2), sx1 = std::max(s.x1, s.x2);
  const int32_t sy0 = std::min(s.y1, s.y2), sy1 = std::max(s.y1, s.y2);
  for (int i = 0; i < count - 1; ++i) {
    const int32_t px0 = std::min(p[i].x, p[i + 1].x), px1 = std::max(p[i].x, p[i + 1].x);
    const int32_t py0 = std::min(p[i].y, p[i + 1].y), py1 = std::max(p[i].y, p[i + 1].y);
    // The cheap box test rejects distant pieces before the division. It is strict, so pieces whose
    // boxes merely share an edge do not count as crossing.
    if (sx0 < px1 && px0 < sx1 && sy0 < py1 && py0 < sy1 &&
        tmq_loc_SegmentsIntersect(s, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y)) {
      return 1;
    }
  }
  return 0;
}
