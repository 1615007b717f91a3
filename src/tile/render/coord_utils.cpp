// Position conversion, GPS weeks, district filters and the route distance.
#include "tile/render/coord_utils.h"

#include <algorithm>
#include <cmath>

#include "tile/render/renderer_setup.h"

namespace {

// a - b, wrapped like the 32-bit difference it stands for.
int32_t Diff(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

bool Leap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Week 0 stands for an unknown date: no date hook, a hook that fails, or a date GpsWeekOfDate
// rejects.
int32_t GpsWeek(const TmqTileRenderer* r) {
  int32_t year = 0, month = 0, day = 0;
  if (r->engine.gpsDate == nullptr || r->engine.gpsDate(&year, &month, &day) != 0) return 0;
  return tmq_tile_GpsWeekOfDate(year, month, day);
}

// Clamping first keeps the cast defined for values beyond 32 bits; the fraction is dropped toward
// zero.
int32_t Trunc(double v) { return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)); }

void Save(TmqTilePosition* p) {
  p->savedX = p->x;
  p->savedY = p->y;
  p->savedThird = p->third;
}

// Calls the converter in mode 1 and takes its answer into the record.
int Convert(const TmqTileRenderer* r, TmqTilePosition* p, int32_t week) {
  uint32_t ox = 0, oy = 0;
  const int32_t X = Trunc(p->x * 1.024), Y = Trunc(p->y * 1.024);
  if (r->engine.datumConverter(1, X, Y, p->third, week, p->fourth, &ox, &oy) != 0) return -1;
  p->x = Trunc(ox * 0.9765625 + kCodeOriginX);
  p->y = Trunc(oy * 0.9765625 + kCodeOriginY);
  return 0;
}

// Mode 0 call that must succeed before Convert's mode 1 call. Its output is thrown away, and a
// failure is retried once with the same input.
int Prepare(const TmqTileRenderer* r, const TmqTilePosition* p, int32_t week) {
  uint32_t ox = 0, oy = 0;
  const int32_t X = Trunc(p->x * 1.024), Y = Trunc(p->y * 1.024);
  if (r->engine.datumConverter(0, X, Y, p->third, week, p->fourth, &ox, &oy) == 0) return 0;
  return r->engine.datumConverter(0, X, Y, p->third, week, p->fourth, &ox, &oy) == 0 ? 0 : -1;
}

// Distance to a piece, not to its endless line: t is the foot of the perpendicular, clamped to the
// ends. For the piece (0,0)-(10,0) and the point (13,4), t is 1.3, becomes 1, and the distance is
// hypot(3,4) = 5. A piece of zero length counts as its start point.
double PieceDistance(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  const double dx = static_cast<double>(bx) - ax, dy = static_cast<double>(by) - ay;
  const double ex = static_cast<double>(px) - ax, ey = static_cast<double>(py) - ay;
  const double len = dx * dx + dy * dy;
  const double t = len > 0 ? std::clamp((ex * dx + ey * dy) / len, 0.0, 1.0) : 0.0;
  return std::hypot(ex - t * dx, ey - t * dy);
}

// The sign of count picks the kind of list: positive hides the codes it covers and shows the rest,
// negative shows just the codes it covers. With count -2, a code covered by neither entry is
// hidden. Both callers handle a count of 0 themselves.
bool Shown(int16_t count, const int32_t* codes, int32_t code) {
  const int n = count < 0 ? -count : count;
  for (int i = 0; i < n; ++i) {
    if (tmq_tile_DistrictCodeCovers(codes[i], code) == 0) return count < 0;
  }
  return count > 0;
}

// The conversions that need no datum converter: none (mode 0), to the code
// origin (mode 3), or none for want of a converter. True when the position
// is final; the position as given is saved either way.
bool converted_plainly(const TmqTileRenderer* r, int32_t mode, TmqTilePosition* p) {
  Save(p);
  if (mode == 0) return true;
  if (mode == 3) {
    p->x += kCodeOriginX;
    p->y += kCodeOriginY;
    return true;
  }
  return r == nullptr || r->engine.datumConverter == nullptr;
}

}  // namespace

// Returns 0 with the position converted in place, or -1 with x and y untouched, though the saved
// fields are already filled. Past converted_plainly the renderer and its converter are known to be
// non-null.
int tmq_tile_ConvertCoordinate(TmqTileRenderer* r, int32_t mode, TmqTilePosition* p) {
  if (p == nullptr) return -1;
  if (converted_plainly(r, mode, p)) return 0;
  const int32_t week = GpsWeek(r);
  // The latch remembers that Prepare succeeded, so later calls go straight to Convert.
  if ((r->flagWord & kRendererConverterLatch) == 0) {
    if (Prepare(r, p, week) != 0) {
      r->flagWord &= ~kRendererConverterLatch;
      return -1;
    }
    r->flagWord |= kRendererConverterLatch;
  }
  if (Convert(r, p, week) != 0) {
    // Dropping the latch makes the next call prepare the converter again.
    r->flagWord &= ~kRendererConverterLatch;
    return -1;
  }
  return 0;
}

// As above, but it prepares on each call and neither reads nor changes the latch.
int tmq_tile_ConvertCoordinateUnlatched(TmqTileRenderer* r, int32_t mode, TmqTilePosition* p) {
  if (p == nullptr) return -1;
  if (converted_plainly(r, mode, p)) return 0;
  const int32_t week = GpsWeek(r);
  if (Prepare(r, p, week) != 0) return -1;
  return Convert(r, p, week);
}

// Subtracts the origin; FromCodeOrigin adds it back. Either output may be null when one axis is
// enough.
int tmq_tile_ToCodeOrigin(int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  if (outX != nullptr) *outX = x - kCodeOriginX;
  if (outY != nullptr) *outY = y - kCodeOriginY;
  return 0;
}

int tmq_tile_FromCodeOrigin(int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  if (outX != nullptr) *outX = x + kCodeOriginX;
  if (outY != nullptr) *outY = y + kCodeOriginY;
  return 0;
}

// Long months are odd up to July and even from August on. A month outside 1 to 12 gives 31.
int32_t tmq_tile_DaysInMonth(int32_t year, int32_t month) {
  if (month < 1 || month > 12) return 31;
  if (month == 2) return Leap(year) ? 29 : 28;
  if (month <= 7) return month % 2 == 1 ? 31 : 30;
  return month % 2 == 0 ? 31 : 30;
}

// Weeks count from 1, starting on 6 January 1980; earlier or impossible dates give 0. d is the day
// number with 1 January 1980 as 1, so 12 January gives (12 - 6) / 7 + 1 = 1 and 13 January gives
// 2.
int32_t tmq_tile_GpsWeekOfDate(int32_t year, int32_t month, int32_t day) {
  if (year < 1980 || year > 100000 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
  if (day > tmq_tile_DaysInMonth(year, month)) return 0;
  int64_t d = 0;
  for (int32_t y = 1980; y < year; ++y) d += Leap(y) ? 366 : 365;
  for (int32_t m = 1; m < month; ++m) d += tmq_tile_DaysInMonth(year, m);
  d += day;
  if (d < 6) return 0;
  return static_cast<int32_t>((d - 6) / 7 + 1);
}

// 0 means that a covers b; otherwise the result is the wrapped difference, which is never 0 here.
// A shorter a covers an 8-digit b when it equals its leading digits: 12, 1234 and 123456 all cover
// 12345678, through the divisors 1000000, 10000 and 100. A b below 10000000 is covered only by
// itself.
int32_t tmq_tile_DistrictCodeCovers(int32_t a, int32_t b) {
  if (a == b) return 0;
  if (b < 10000000 || a > 9999999) return Diff(a, b);
  if (a >= 100000) return a == b / 100 ? 0 : Diff(a, b);
  if (a < 1000) return a >= 10 && a == b / 1000000 ? 0 : Diff(a, b);
  return a == b / 10000 ? 0 : Diff(a, b);
}

int tmq_tile_IsDistrictShown(const TmqTileRenderer* r, int32_t code) {
  if (r == nullptr || r->engine.districtFilterCount == 0 || r->districtCodes == nullptr) return 1;
  return Shown(r->engine.districtFilterCount, r->districtCodes, code) ? 1 : 0;
}

// Unlike the renderer-wide filter, which shows everything when it is empty, this returns -1 for no
// filter or a bad window, so test for 1 and not for nonzero.
int tmq_tile_IsDistrictShownInWindow(const TmqTileRenderer* r, int32_t code, int window) {
  if (r == nullptr || window < 0 || window >= kMapWindowCount) return -1;
  const TmqDistrictFilter& f = r->windows[window].districtFilter;
  if (f.count == 0 || f.codes == nullptr) return -1;
  return Shown(f.count, f.codes, code) ? 1 : 0;
}

// Stops at the first piece within threshold, so a result at or below threshold need not be the
// smallest distance; above it, the result is the minimum over the whole route.
double tmq_tile_DistanceToRoute(const TmqTileRenderer* r, int32_t x, int32_t y, double threshold) {
  if (r == nullptr) return kNoRouteDistance;
  const TmqTileRoute* route = r->engine.route;
  if (route == nullptr || route->state != 1 || route->segmentCount < 1 || route->segments == nullptr ||
      route->segments[0].pointCount <= 0) {
    return kNoRouteDistance;
  }
  double best = kNoRouteDistance;
  for (int32_t i = 0; i < route->segmentCount; ++i) {
    const TmqTileRouteSegment& s = route->segments[i];
    int32_t ax = s.startX, ay = s.startY;
    // pointCount includes the segment's start and end, so 5 points mean 3 shape points. Without
    // shape points the segment is one straight piece.
    const int32_t shapes = s.pointCount > 2 && s.shape != nullptr ? s.pointCount - 2 : 0;
    for (int32_t k = 0; k < shapes; ++k) {
      const int32_t bx = s.shape[2 * k], by = s.shape[2 * k + 1];
      const double d = PieceDistance(x, y, ax, ay, bx, by);
      if (d <= threshold) return d;
      best = std::min(best, d);
      ax = bx;
      ay = by;
    }
    // The last piece runs from the last shape point, or from the start, to the segment's end.
    const double d = PieceDistance(x, y, ax, ay, s.endX, s.endY);
    if (d <= threshold) return d;
    best = std::min(best, d);
  }
  return best;
}

int tmq_tile_OffsetRect(TmqWindowRect* rect, int32_t dx, int32_t dy) {
  if (rect == nullptr) return 0;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return 1;
}

int tmq_tile_ReturnZero() { return 0; }
