// Turn geometry along road shapes.
#include "loc/geometry/turn_geometry.h"

#include <cmath>

#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

// Measures how a road bends, in whole-degree headings folded across east. One path judges a single
// bend from three points; the other walks a shape and adds up the heading changes, optionally
// stopping when the road swings to the other side. Both take headings from the same helper, but
// their signs differ: the single bend is positive to the right, the sum positive to the left.
constexpr int32_t kTurnThreshold = 10;

int sign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

int32_t turn_sum(const TmqMapPoint* p, int count, int16_t reversed, int32_t limit, bool one_side) {
  if (p == nullptr || count < 2) return 0;
  double walked = 0;
  int32_t sum = 0;
  int32_t previous = 0;
  for (int s = 0; s < count - 1; ++s) {
    // Reversed walks count down from the last point: with four points the first step goes from
    // p[3] to p[2].
    const TmqMapPoint& a = reversed ? p[count - 1 - s] : p[s];
    const TmqMapPoint& b = reversed ? p[count - 2 - s] : p[s + 1];
    walked += tmq_geo_MapDistance(a.x, a.y, b.x, b.y);
    const int32_t heading =
        tmq_loc_HeadingDegrees(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    if (s > 0) {
      const int32_t turn = tmq_loc_AngleDiff(static_cast<int16_t>(heading), static_cast<int16_t>(previous));
      // Straight pieces do not end the run, and the opposing turn is left out: turns of +20, 0,
      // -15 return 20.
      if (one_side && sign(turn) != 0 && sign(sum) != 0 && sign(turn) != sign(sum)) return sum;
      sum += turn;
    }
    previous = heading;
    // Checked after adding, so the segment that crosses the limit still contributes the turn at
    // its start.
    if (limit >= 0 && walked > limit) return sum;
  }
  return sum;
}

}  // namespace

// tmq_loc_NormDeg leaves 360 as it is, so the final remainder is what turns it into 0.
int32_t tmq_loc_HeadingDegrees(double dx, double dy) {
  // Exact degrees, and a hair below a whole degree counts as it: 315 stays 315.
  return tmq_loc_NormDeg(static_cast<int16_t>(tmq_loc_VectorAngleD(dx, dy) * (180.0 / M_PI) + 1e-7)) % 360;
}

int tmq_loc_TurnAtPoint(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t* angle) {
  int32_t scratch = 0;
  if (angle == nullptr) angle = &scratch;
  *angle = 0;
  // A leg of zero length has no heading, so the angle stays 0.
  if ((bx == cx && by == cy) || (ax == bx && ay == by)) return kTurnNone;
  // The cross product supplies the side. A (0,0), B (10,0), C (20,-10) gives 100, and headings 0
  // and 315 fold to +45: a right turn.
  const double cross = (static_cast<double>(cx) - ax) * (static_cast<double>(by) - ay) -
                       (static_cast<double>(cy) - ay) * (static_cast<double>(bx) - ax);
  const int32_t in = tmq_loc_HeadingDegrees(static_cast<double>(bx) - ax, static_cast<double>(by) - ay);
  const int32_t out = tmq_loc_HeadingDegrees(static_cast<double>(cx) - bx, static_cast<double>(cy) - by);
  *angle = tmq_loc_AngleDiff(static_cast<int16_t>(in), static_cast<int16_t>(out));
  const int32_t size = *angle < 0 ? -*angle : *angle;
  if (size <= kTurnThreshold) return kTurnNone;
  if (cross > 0) return kTurnRight;
  if (cross < 0) return kTurnLeft;
  // Doubling straight back along the same line gives cross 0: no side is reported although *angle
  // holds half a turn.
  return kTurnNone;
}

int32_t tmq_loc_TurnSum(const TmqMapPoint* points, int count, int16_t reversed, int32_t limit) {
  return turn_sum(points, count, reversed, limit, false);
}

int32_t tmq_loc_TurnSumOneSide(const TmqMapPoint* points, int count, int16_t reversed, int32_t limit) {
  return turn_sum(points, count, reversed, limit, true);
}
