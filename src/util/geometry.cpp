/*
 * Provides rectangle tests, angles, distances and rotations that mostly stay in integers, with
 * angles in whole degrees and sines scaled by 1024. Bearings and arctangents share one bisection
 * over the tangent table, and the integer distances share one root routine after shifting their
 * operands to fit 32 bits. Rotating a rectangle looks up sine and cosine, turns the four corners
 * one by one and takes the box around them. Nothing is kept between calls.
 */
#include "util/geometry.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "util/geo_tables.h"

using util_detail::kSinTable;
using util_detail::kTanTable;

// The edges belong to the rectangle, and one with xmin above xmax contains no point.
int tmq_geo_PointInRect(int32_t x, int32_t y, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) {
  return (x >= xmin && x <= xmax && y >= ymin && y <= ymax) ? 1 : 0;
}

// A rectangle less than two units wide or high has no whole point strictly inside, so the answer
// is then 0.
int tmq_geo_PointStrictlyInRect(int32_t x, int32_t y, int32_t xmin, int32_t ymin, int32_t xmax,
                                int32_t ymax) {
  return (x > xmin && x < xmax && y > ymin && y < ymax) ? 1 : 0;
}

int tmq_geo_PointInRectRec(const TmqMapPoint* p, const TmqMapRect* r) {
  return tmq_geo_PointInRect(p->x, p->y, r->xmin, r->ymin, r->xmax, r->ymax);
}

// Sharing just an edge or a corner counts as overlap.
int tmq_geo_RectsOverlap(const TmqMapRect* a, const TmqMapRect* b) {
  return (b->xmax >= a->xmin && a->xmax >= b->xmin && b->ymax >= a->ymin && a->ymax >= b->ymin) ? 1 : 0;
}

int tmq_geo_RectInRect(const TmqMapRect* in, const TmqMapRect* out) {
  return (in->xmin >= out->xmin && in->xmax <= out->xmax && in->ymin >= out->ymin && in->ymax <= out->ymax)
             ? 1
             : 0;
}

// Only the low 16 bits of the angle count, read as signed. The remainder keeps the sign, so -30
// stays -30 and becomes 330.
static int ReduceDegrees(int32_t angle) {
  int a = static_cast<int16_t>(angle) % 360;
  return a < 0 ? a + 360 : a;
}

// Folds the angle into the one stored quadrant: 210 gives -kSinTable[30].
int32_t tmq_geo_SinDeg(int32_t angle) {
  int a = ReduceDegrees(angle);
  if (a <= 90) return kSinTable[a];
  if (a <= 180) return kSinTable[180 - a];
  if (a <= 270) return -kSinTable[a - 180];
  return -kSinTable[360 - a];
}

// Reads the sine table backwards or shifted by 90 degrees: 120 gives -kSinTable[30].
int32_t tmq_geo_CosDeg(int32_t angle) {
  int a = ReduceDegrees(angle);
  if (a <= 90) return kSinTable[90 - a];
  if (a <= 180) return -kSinTable[a - 90];
  if (a <= 270) return -kSinTable[270 - a];
  return kSinTable[a - 270];
}

// At 90 degrees, and at angles that reduce to it, such as -90, the answer is the marker kTmqTan90;
// test for it before calculating with the result. An angle of -45 reduces to 135 and gives
// -kTanTable[45].
int32_t tmq_geo_TanDeg(int32_t angle) {
  int a = static_cast<int16_t>(angle);
  if (a >= 0 && a <= 89) return kTanTable[a];
  if (a == 90) return kTmqTan90;
  // Outside 0..90: reduce by the period of 180 degrees and by symmetry.
  a = ((a % 180) + 180) % 180;
  if (a == 90) return kTmqTan90;
  return a < 90 ? kTanTable[a] : -kTanTable[180 - a];
}

// Largest d in 0..89 with tan[d] <= q, by bisection; 90 when none is found.
static int32_t TanBisect(int64_t q) {
  // Needs the table in ascending order. A q below the first entry drives hi to -1 and ends with
  // 90.
  int lo = 0, hi = 89;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (q < kTanTable[mid]) {
      // The next test checks mid + 1 against 90 before reading that entry, as the table ends at
      // 89.
      hi = mid - 1;
    } else if (mid + 1 >= 90 || q < kTanTable[mid + 1]) {
      return mid;
    } else {
      lo = mid + 1;
    }
  }
  return 90;
}

// Degrees clockwise from the +y axis. The zero tests come first because dy is a divisor below; a
// zero vector answers 270.
int32_t tmq_geo_Bearing(int32_t dx, int32_t dy) {
  if (dy == 0) return dx > 0 ? 90 : 270;
  if (dx == 0) return dy > 0 ? 0 : 180;
  // The ratio is formed in 64 bits: |dx| x 1024 passes 32 bits for vectors
  // longer than about half a degree in map units.
  const int64_t adx = std::llabs(static_cast<int64_t>(dx));
  const int64_t ady = std::llabs(static_cast<int64_t>(dy));
  const int64_t q = adx * 1024 / ady;
  int32_t base;
  // Components within one unit of each other count as an exact diagonal. Without this, 999 by 1000
  // gives a ratio of 1022, just below the entry for 45, and would answer 44.
  const int64_t diag = static_cast<int64_t>(dx) - dy;
  if (diag > -2 && diag < 2 && ady > 100) {
    base = 45;
  } else if (q > kTanTable[89]) {
    base = 90;
  } else {
    base = TanBisect(q);
  }
  // Mirrors the first-quadrant angle into the vector's quadrant: base 30 with dx negative and dy
  // positive gives 330. A vector just left of +y has base 0 and gives 360, so both 0 and 360
  // occur.
  if (dx > 0) return dy > 0 ? base : 180 - base;
  return dy < 0 ? 180 + base : 360 - base;
}

// Answers the angle whose tangent is b / a. Equal arguments give 45, two zeros included, and the
// test on a also keeps zero away from the division.
int32_t tmq_geo_AtanDeg(int32_t a, int32_t b) {
  if (a == b) return 45;
  if (a < 4) return 90;
  // Small b is scaled before dividing to keep the fraction. From 0x200000 on, the division comes
  // first and only the whole ratio counts: 3000000 over 2000000 becomes 1024, hence 45.
  int64_t q = b < 0x200000 ? (static_cast<int64_t>(b) * 1024) / a : (static_cast<int64_t>(b) / a) * 1024;
  if (q < 0 || q >= kTanTable[89]) return 90;
  return TanBisect(q);
}

// The iteration c' = (c + v / c) / 2 from c = v decreases to floor(sqrt(v))
// (never below it), passes through it and returns the next iterate from there:
// the result is (s + v / s) / 2 with s = floor(sqrt(v)), whatever the path.
// It is formed directly, without the dozen divisions of the walk.
uint32_t tmq_geo_RootU32(uint32_t v) {
  // Zero must leave here, since s would be a zero divisor. For v = 7 the result is (2 + 3) / 2 =
  // 2, for v = 8 it is (2 + 4) / 2 = 3.
  if (v == 0) return 0;
  const uint64_t s = tmq_geo_FloorRoot(v);
  return static_cast<uint32_t>((s + v / s) / 2);
}

uint32_t tmq_geo_FloorRoot(uint64_t v) {
  // Large 64-bit values are rounded on conversion to double, so the estimate may be off by one;
  // the two loops correct it in either direction.
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return static_cast<uint32_t>(r);
}

int32_t tmq_geo_ISqrt(int32_t v) {
  if (v <= 0) return 0;
  return static_cast<int32_t>(tmq_geo_RootU32(static_cast<uint32_t>(v)));
}

// Subtracting as unsigned gives the true difference even where a signed one would overflow, as
// between INT32_MIN and INT32_MAX.
static uint32_t AbsDiff(int32_t a, int32_t b) {
  return a > b ? static_cast<uint32_t>(a) - static_cast<uint32_t>(b)
               : static_cast<uint32_t>(b) - static_cast<uint32_t>(a);
}

int32_t tmq_geo_Distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const uint32_t dx = AbsDiff(x1, x2), dy = AbsDiff(y1, y2);
  const uint32_t m = dx > dy ? dx : dy;
  // The shift keeps both legs at or below 0x8000 so the squares fit, at the price of low bits:
  // 30000 and 40000 take s = 5, become 937 and 1250, and give 1562 << 5 = 49984.
  int s = 0;
  if (m > 0x40000000u) s = 20;
  else if (m > 0x2000000u) s = 15;
  else if (m > 0x100000u) s = 10;
  else if (m > 0x8000u) s = 5;
  const uint32_t a = dx >> s, b = dy >> s;
  const uint32_t sum = a * a + b * b;
  return static_cast<int32_t>(tmq_geo_RootU32(sum) << s);
}

double tmq_geo_DistanceD(double x1, double y1, double x2, double y2) {
  const double dx = x1 - x2, dy = y1 - y2;
  return std::sqrt(dx * dx + dy * dy);
}

// Points within 0.0001 of the origin on both axes have no useful direction and answer 0; other
// results are in radians.
double tmq_geo_Atan2D(double y, double x) {
  if (std::fabs(x) < 0.0001 && std::fabs(y) < 0.0001) return 0.0;
  return std::atan2(y, x);
}

// difference x factor / 1024 kept within 32 bits.
static int64_t ScaledProduct(int64_t d, int32_t f) {
  // With factors up to 1024 the product stays below 2^31 in this range. Larger differences are
  // shifted first and lose their low 10 bits. The shift rounds down, so -1 times 512 gives -1.
  if (d >= -2097150 && d <= 2097150) return (d * f) >> 10;
  return (d >> 10) * f;
}

static int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Turns from +x towards +y: with sin 1024 and cos 0 about the origin, (10, 0) goes to (0, 10). The
// two unnamed parameters have no effect.
void tmq_geo_RotatePoint(int32_t cx, int32_t cy, int32_t sin, int32_t cos, int32_t, int32_t, int32_t x,
                         int32_t y, int32_t* out_x, int32_t* out_y) {
  const int64_t d = static_cast<int64_t>(x) - cx;
  const int64_t e = static_cast<int64_t>(y) - cy;
  const int64_t nx = cx + ScaledProduct(d, cos) - ScaledProduct(e, sin);
  const int64_t ny = cy + ScaledProduct(e, cos) + ScaledProduct(d, sin);
  if (out_x) *out_x = Wrap32(nx);
  if (out_y) *out_y = Wrap32(ny);
}

// The result is the upright box around the turned corners, so it generally grows: a square of side
// 100 turned by 45 degrees becomes about 141 wide. Turning back doesn't restore the original, so
// rotate from an untouched copy.
void tmq_geo_RotateRectBounds(int32_t cx, int32_t cy, int32_t sin, int32_t cos, int32_t u1, int32_t u2,
                              TmqMapRect* r) {
  if (!r) return;
  const int32_t xs[4] = {r->xmin, r->xmin, r->xmax, r->xmax};
  const int32_t ys[4] = {r->ymin, r->ymax, r->ymin, r->ymax};
  int32_t minx = 0, miny = 0, maxx = 0, maxy = 0;
  for (int i = 0; i < 4; ++i) {
    int32_t px, py;
    tmq_geo_RotatePoint(cx, cy, sin, cos, u1, u2, xs[i], ys[i], &px, &py);
    if (i == 0 || px < minx) minx = px;
    if (i == 0 || px > maxx) maxx = px;
    if (i == 0 || py < miny) miny = py;
    if (i == 0 || py > maxy) maxy = py;
  }
  r->xmin = minx;
  r->ymin = miny;
  r->xmax = maxx;
  r->ymax = maxy;
}

void tmq_geo_RotateRect(int32_t angle, const TmqMapPoint* centre, TmqMapRect* rect) {
  if (!centre || !rect) return;
  tmq_geo_RotateRectBounds(centre->x, centre->y, tmq_geo_SinDeg(angle), tmq_geo_CosDeg(angle), 0, 1024, rect);
}

// Factors to multiply metres by, such as inches for type 1 and feet for type 6. Only type 2 uses
// value: 96 gives about 3779.5. Unknown types leave the length unchanged.
double tmq_geo_LengthFactor(int32_t value, int32_t unit_type) {
  switch (static_cast<int16_t>(unit_type)) {
    case 1: return 39.37007874015748;
    case 2: return static_cast<int16_t>(value) * 39.37007874015748;
    case 3: return 0.0006213711922373339;
    case 4: return 1000.0;
    case 5: return 100.0;
    case 6: return 3.280839895013123;
    case 7: return 0.001;
    case 8: return 1.0936132983377078;
    default: return 1.0;
  }
}

// Converts inches to metres per pixel: 10 inches over 1000 pixels give 0.000254. A zero pixel
// count gives 0 instead of a division by zero.
void tmq_geo_PixelPitch(int32_t width_px, int32_t height_px, int32_t width_in, int32_t height_in, double* out_x,
                        double* out_y) {
  if (out_x) *out_x = width_px != 0 ? width_in * 0.0254 / width_px : 0.0;
  if (out_y) *out_y = height_px != 0 ? height_in * 0.0254 / height_px : 0.0;
}

void tmq_util_Swap16(void* p) {
  if (!p) return;
  auto* b = static_cast<unsigned char*>(p);
  unsigned char t = b[0];
  b[0] = b[1];
  b[1] = t;
}

// Works byte by byte, so the address needs no alignment, and a second call restores the value.
void tmq_util_Swap32(void* p) {
  if (!p) return;
  auto* b = static_cast<unsigned char*>(p);
  unsigned char t = b[0];
  b[0] = b[3];
  b[3] = t;
  t = b[1];
  b[1] = b[2];
  b[2] = t;
}

int tmq_util_ReturnOne(...) { return 1; }

int32_t tmq_geo_DirectionCode(const TmqMapPoint* a, const TmqMapPoint* b, int32_t heading) {
  if (!a || !b) return -1;
  // Doubles hold the difference of any two 32-bit coordinates exactly.
  const double dx = double(a->x) - double(b->x);
  const double dy = double(a->y) - double(b->y);
  if (dx == 0 && dy == 0) return -1;
  // The axis cases ignore the heading.
  if (dy == 0) return dx > 0 ? 1 : 3;
  if (dx == 0) return dy > 0 ? 4 : 2;
  // The stored codes were made with 3.14 for pi; keep it so the sector edges
  // fall where they always have.
  double t = std::atan(dy / dx) * 180.0 / 3.14;
  // The arctangent covers only the right half plane; these additions bring the angle to between 0
  // and about 360.
  if (dx < 0) t += 180.0;
  else if (dy < 0) t += 360.0;
  const int16_t h = static_cast<int16_t>(heading);
  // Since -1 means no heading, a heading of one degree below zero has to be passed as 359.
  if (h != -1) t -= h;
  int32_t l = static_cast<int32_t>(t);
  if (l < 0) l += 360;
  // The quarter turn puts -y at 0, +x at 90, +y at 180 and -x at 270. A vector (10, 10) without
  // heading gives 45, then 135, and so code 6.
  l = (l + 90) % 360;
  if ((l >= 0 && l <= 4) || (l >= 356 && l <= 360)) return 2;
  if (l >= 5 && l <= 85) return 5;
  if (l >= 86 && l <= 94) return 1;
  if (l >= 95 && l <= 175) return 6;
  if (l >= 176 && l <= 184) return 4;
  if (l >= 185 && l <= 265) return 7;
  if (l >= 266 && l <= 274) return 3;
  if (l >= 275 && l <= 355) return 8;
  return 0;
}
