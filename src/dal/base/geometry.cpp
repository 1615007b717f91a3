#include "dal/base/geometry.h"

#include "util/geodesy.h"
#include "util/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// 32-bit products and shifts as the data format's arithmetic does them.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
int32_t shl10(int32_t v) { return wrap(static_cast<int64_t>(static_cast<uint32_t>(v) << 10)); }

double point_segment_distance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double len2 = dx * dx + dy * dy;
  double t = 0.0;
  if (len2 > 0.0) t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0);
  double cx = ax + t * dx - px, cy = ay + t * dy - py;
  return std::sqrt(cx * cx + cy * cy);
}

}  // namespace

int32_t tmq_dal_scaled_distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx, int32_t sy) {
  if (sx == 0 || sy == 0) return 2000000000;
  int64_t dx = shl10(wrap(int64_t{x2} - x1)) / sx;
  int64_t dy = shl10(wrap(int64_t{y2} - y1)) / sy;
  if (std::llabs(dx) >= 31600 || std::llabs(dy) >= 31600) return 2000000000;
  return static_cast<int32_t>(tmq_geo_FloorRoot(static_cast<uint64_t>(dx * dx + dy * dy)));
}

int32_t tmq_dal_box_distance(int32_t x, int32_t y, int32_t minx, int32_t miny, int32_t maxx, int32_t maxy, int32_t sx,
                             int32_t sy) {
  if (sx == 0 || sy == 0) return -1;
  bool inx = x >= minx && x <= maxx, iny = y >= miny && y <= maxy;
  if (inx && iny) return 0;
  if (inx) return y < miny ? shl10(wrap(int64_t{miny} - y)) / sy : shl10(wrap(int64_t{y} - maxy)) / sy;
  if (iny) return x < minx ? shl10(wrap(int64_t{minx} - x)) / sx : shl10(wrap(int64_t{x} - maxx)) / sx;
  int32_t cx = x < minx ? minx : maxx;
  int32_t cy = y < miny ? miny : maxy;
  return tmq_dal_scaled_distance(x, y, cx, cy, sx, sy);
}

int tmq_dal_is_near_box(int32_t x, int32_t y, int32_t distance, int32_t minx, int32_t miny, int32_t maxx, int32_t maxy,
                        int32_t sx, int32_t sy) {
  int64_t wx = (int64_t{distance} * sx) >> 10, wy = (int64_t{distance} * sy) >> 10;
  if (int64_t{x} + wx < minx || int64_t{x} - wx > maxx || int64_t{y} + wy < miny || int64_t{y} - wy > maxy) return 0;
  int32_t d = tmq_dal_box_distance(x, y, minx, miny, maxx, maxy, sx, sy);
  return (d >= 0 && d < distance) ? 1 : 0;
}

int32_t tmq_dal_approx_distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int64_t dx = std::llabs(int64_t{x2} - x1), dy = std::llabs(int64_t{y2} - y1);
  int shift = 0;
  while (std::max(dx, dy) > 32000) {
    dx >>= 1;
    dy >>= 1;
    ++shift;
  }
  if (shift >= 32) return 0;
  uint64_t r = uint64_t{tmq_geo_FloorRoot(static_cast<uint64_t>(dx * dx + dy * dy))} << shift;
  return wrap(static_cast<int64_t>(r));
}

double tmq_dal_distance_to_polyline(int32_t x, int32_t y, int32_t margin, int32_t limit, const int32_t* points,
                                    int count, int32_t sx, int32_t sy) {
  if (sx == 0 || sy == 0) return limit >= 1000000000 ? 2000000000.0 : 2.0 * limit;
  double best = std::max(2.0 * limit, 32000.0);
  if (points == nullptr) return best;
  int64_t m2 = 2 * int64_t{margin};
  for (int i = 1; i < count; ++i) {
    int32_t ax = points[2 * i - 2], ay = points[2 * i - 1], bx = points[2 * i], by = points[2 * i + 1];
    int32_t minx = std::min(ax, bx), maxx = std::max(ax, bx), miny = std::min(ay, by), maxy = std::max(ay, by);
    bool far = x < minx - m2 || x > maxx + m2 || y < miny - m2 || y > maxy + m2;
    if (far && margin < 2000 && ((x >= minx && x <= maxx) || (y >= miny && y <= maxy))) far = false;
    if (far) continue;
    double ax2 = shl10(wrap(int64_t{ax} - x)) / sx, ay2 = shl10(wrap(int64_t{ay} - y)) / sy;
    double bx2 = shl10(wrap(int64_t{bx} - x)) / sx, by2 = shl10(wrap(int64_t{by} - y)) / sy;
    double d = point_segment_distance(0.0, 0.0, ax2, ay2, bx2, by2);
    if (d < best) best = d;
  }
  return best;
}

int tmq_dal_is_outside_box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t margin) {
  if (margin > 0 && std::llabs(int64_t{x1} - x2) < 2 * int64_t{margin} &&
      std::llabs(int64_t{y1} - y2) < 2 * int64_t{margin})
    return 0;
  return 1;
}

int tmq_dal_box_segment_test(int32_t a, int32_t b, int32_t c, int32_t d, int32_t m, TmqPoint32 o[6]) {
  int code;
  if (a == c) code = b < d ? 0 : (b > d ? 4 : 8);
  else if (a < c) code = b < d ? 1 : (b == d ? 2 : 3);
  else code = b > d ? 5 : (b == d ? 6 : 7);
  auto P = [&](int i, int64_t x, int64_t y) { o[i] = TmqPoint32{wrap(x), wrap(y)}; };
  int64_t A = a, B = b, C = c, D = d, M = m;
  switch (code) {
    case 0: P(0, A, B - M); P(1, A - M, B - M); P(2, A + M, B - M); P(3, C - M, D + M); P(4, C + M, D + M); P(5, C, D + M); break;
    case 1: case 8:
      P(0, A - M, B - M); P(1, A - M, B + M); P(2, A + M, B - M); P(3, C - M, D + M); P(4, C + M, D - M); P(5, C + M, D + M); break;
    case 2: P(0, A - M, B); P(1, A - M, B + M); P(2, A - M, B - M); P(3, C + M, D + M); P(4, C + M, D - M); P(5, C + M, D); break;
    case 3: P(0, A - M, B + M); P(1, A + M, B + M); P(2, A - M, B - M); P(3, C + M, D + M); P(4, C - M, D - M); P(5, C + M, D - M); break;
    case 4: P(0, A, B + M); P(1, A + M, B + M); P(2, A - M, B + M); P(3, C + M, D - M); P(4, C - M, D - M); P(5, C, D - M); break;
    case 5: P(0, A + M, B + M); P(1, A + M, B - M); P(2, A - M, B + M); P(3, C + M, D - M); P(4, C - M, D + M); P(5, C - M, D - M); break;
    case 6: P(0, A + M, B); P(1, A + M, B - M); P(2, A + M, B + M); P(3, C - M, D - M); P(4, C - M, D + M); P(5, C - M, D); break;
    case 7: P(0, A + M, B - M); P(1, A - M, B - M); P(2, A + M, B + M); P(3, C - M, D - M); P(4, C + M, D + M); P(5, C - M, D + M); break;
  }
  return code;
}

int32_t tmq_dal_cross_product(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py) {
  uint32_t l = static_cast<uint32_t>(ax - static_cast<int64_t>(px)) * static_cast<uint32_t>(by - static_cast<int64_t>(py));
  uint32_t r = static_cast<uint32_t>(bx - static_cast<int64_t>(px)) * static_cast<uint32_t>(ay - static_cast<int64_t>(py));
  return static_cast<int32_t>(l - r);
}

int tmq_dal_offset_point(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t distance, int from_start, int32_t* x,
                         int32_t* y) {
  int64_t bx = from_start ? x1 : x2, by = from_start ? y1 : y2;
  int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  int64_t ox, oy;
  if (dx == 0) {
    ox = bx;
    oy = by + (dy >= 1 ? distance : -int64_t{distance});
  } else if (dy == 0) {
    ox = bx + (dx >= 1 ? distance : -int64_t{distance});
    oy = by;
  } else {
    double len = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    ox = bx + static_cast<int64_t>(static_cast<double>(dx) * distance / len);
    oy = by + static_cast<int64_t>(static_cast<double>(dy) * distance / len);
  }
  if (x) *x = wrap(ox);
  if (y) *y = wrap(oy);
  return 0;
}

int tmq_dal_is_collinear(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  if (ax == bx && ay == by) return 0;
  int64_t v = (int64_t{py} - ay) * (int64_t{bx} - ax) - (int64_t{px} - ax) * (int64_t{by} - ay);
  return std::llabs(v) < 78400 ? 1 : 0;
}

int tmq_dal_near_points_test(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  int r = 0;
  if (std::llabs(int64_t{px} - ax) < 1120 && std::llabs(int64_t{py} - ay) < 1120) r |= 1;
  if (std::llabs(int64_t{px} - bx) < 1120 && std::llabs(int64_t{py} - by) < 1120) r |= 2;
  return r;
}

int tmq_dal_is_perpendicular(int32_t vx, int32_t vy, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  if ((vx == ax && vy == ay) || (vx == bx && vy == by)) return 0;
  int64_t v = (int64_t{by} - vy) * (int64_t{ay} - vy) + (int64_t{bx} - vx) * (int64_t{ax} - vx);
  return std::llabs(v) < 78400 ? 1 : 0;
}

// ---- sides and turns ----

int32_t tmq_dal_direction(int32_t dx, int32_t dy) { return tmq_geo_Bearing(dy, dx); }

int32_t tmq_dal_turn_angle(int32_t to, int32_t from) {
  int32_t d = to - from;
  if (d < 0) return 359 - ((-d - 1) % 360);
  return d % 360;
}

int tmq_dal_polyline_side(int32_t x, int32_t y, int count, const int32_t* points) {
  if (points == nullptr || count < 2) return -1;
  double mx, my;
  if (tmq_geo_LatScaleD(x, y, &mx, &my) != 0 || mx <= 0.0 || my <= 0.0) return -1;
  int32_t sx = static_cast<int32_t>(1024.0 / mx), sy = static_cast<int32_t>(1024.0 / my);
  if (sx == 0 || sy == 0) return -1;
  double best = 5000000.0;
  int64_t kept = 0;
  int side = 0;
  for (int i = 1; i < count; ++i) {
    int32_t ax = points[2 * i - 2], ay = points[2 * i - 1], bx = points[2 * i], by = points[2 * i + 1];
    double d = point_segment_distance(0.0, 0.0, shl10(wrap(int64_t{ax} - x)) / sx, shl10(wrap(int64_t{ay} - y)) / sy,
                                      shl10(wrap(int64_t{bx} - x)) / sx, shl10(wrap(int64_t{by} - y)) / sy);
    int32_t cross = tmq_dal_cross_product(ax, ay, bx, by, x, y);
    int64_t mag = cross < 0 ? -int64_t{cross} : cross;
    if (d < best) {
      best = d;
      side = cross > 0 ? 2 : (cross == 0 ? 0 : 1);
      kept = mag;
    } else if (d <= best + 0.00001) {
      if (cross > 0 && mag > kept) {
        side = 2;
        kept = mag;
      } else if (cross < 0 && mag > kept) {
        side = 1;
        kept = mag;
      }
    }
  }
  return side;
}

namespace {

bool inside_box(int32_t px, int32_t py, int32_t cx, int32_t cy, int32_t h) {
  return std::llabs(int64_t{px} - cx) < h && std::llabs(int64_t{py} - cy) < h;
}

}  // namespace

int tmq_dal_find_turn_anchor(int32_t x, int32_t y, int32_t h, int32_t tol, const int32_t* pts, int count, int* side,
                             int32_t* px, int32_t* py, int* index) {
  if (side) *side = -1;
  if (px) *px = -1;
  if (py) *py = -1;
  if (index) *index = 0;
  if (pts == nullptr || count < 2) return 0;
  int c = 0;
  if (inside_box(pts[0], pts[1], x, y, h)) return 0;
  while (c + 1 < count && tmq_dal_is_collinear(pts[2 * (c + 1)], pts[2 * (c + 1) + 1], x, y, pts[2 * c], pts[2 * c + 1]))
    ++c;
  if (index) *index = 2 * (c + 1);
  int32_t cx = pts[2 * c], cy = pts[2 * c + 1];
  int d = -1;
  for (int k = c + 1; k < count && d < 0; ++k) {
    bool last = k == count - 1;
    if (!inside_box(pts[2 * k], pts[2 * k + 1], cx, cy, h) || (last && (pts[2 * k] != cx || pts[2 * k + 1] != cy))) d = k;
  }
  if (d < 0) return 0;
  int32_t v = tmq_dal_direction(pts[2 * d] - cx, pts[2 * d + 1] - cy);
  int32_t t = tmq_dal_turn_angle(v, tmq_dal_direction(cx - x, cy - y));
  int s;
  if (t > tol && t < 180 - tol) s = 0;
  else if (t > tol + 180 && t < 360 - tol) s = 1;
  else return 0;
  // Anchor on the outer side of the turn, by the sector of the new direction.
  static const int8_t kLeft[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  static const int8_t kRight[9][2] = {{-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
  int sector = v <= 22 ? 0 : v <= 67 ? 1 : v <= 112 ? 2 : v <= 157 ? 3 : v <= 202 ? 4 : v <= 247 ? 5 : v <= 292 ? 6 : v <= 337 ? 7 : 8;
  const int8_t* m = s == 0 ? kLeft[sector] : kRight[sector];
  if (side) *side = s;
  if (px) *px = wrap(int64_t{cx} + int64_t{m[0]} * h);
  if (py) *py = wrap(int64_t{cy} + int64_t{m[1]} * h);
  return 1;
}

int tmq_dal_find_uturn_anchors(int32_t x, int32_t y, int32_t h, const int32_t* pts, int count, int before, int* side,
                               int32_t* cx, int32_t* cy, int32_t* ex, int32_t* ey, int32_t* gx, int32_t* gy,
                               int* index) {
  for (int32_t* o : {cx, cy, ex, ey, gx, gy})
    if (o) *o = -1;
  if (side) *side = -1;
  if (index) *index = 0;
  if (pts == nullptr || count < 3) return 0;
  if (before < 0) before = 0;
  int32_t fx = pts[0], fy = pts[1];
  int corner = -1;
  for (int k = 1; k + 1 < count; ++k) {
    int32_t kx = pts[2 * k], ky = pts[2 * k + 1], sx = pts[2 * k + 2], sy = pts[2 * k + 3];
    if (tmq_dal_is_perpendicular(kx, ky, fx, fy, sx, sy)) {
      corner = k;
      break;
    }
    if (!tmq_dal_is_collinear(kx, ky, fx, fy, sx, sy) && tmq_dal_near_points_test(kx, ky, fx, fy, sx, sy) == 0) return 0;
  }
  if (corner < 0) return 0;
  // R: behind F, at most 10 points back, never before the list's start.
  int32_t rx = x, ry = y;
  int limit = before < 10 ? before : 10;
  for (int j = 1; j <= limit; ++j) {
    int32_t bx = pts[-2 * j], by = pts[-2 * j + 1];
    if (bx == x && by == y) break;
    if (bx == fx && by == fy) continue;
    int p = j + 1;
    if (p <= before && pts[-2 * p] == bx && pts[-2 * p + 1] == by) ++p;
    bool step_on = false;
    if (p <= before && inside_box(bx, by, fx, fy, h) && tmq_dal_is_collinear(bx, by, pts[-2 * p], pts[-2 * p + 1], fx, fy))
      step_on = true;
    if (step_on) continue;
    rx = bx;
    ry = by;
    break;
  }
  int32_t kx = pts[2 * corner], ky = pts[2 * corner + 1];
  int t = corner + 1;
  while (t + 1 < count && inside_box(pts[2 * t], pts[2 * t + 1], kx, ky, h) &&
         tmq_dal_is_collinear(pts[2 * t], pts[2 * t + 1], kx, ky, pts[2 * t + 2], pts[2 * t + 3]))
    ++t;
  int32_t tx = pts[2 * t], ty = pts[2 * t + 1];
  int32_t b1 = tmq_dal_direction(fx - rx, fy - ry), b2 = tmq_dal_direction(kx - fx, ky - fy);
  int32_t b3 = tmq_dal_direction(tx - kx, ty - ky);
  int32_t u1 = tmq_dal_turn_angle(b2, b1), u2 = tmq_dal_turn_angle(b3, b2), total = tmq_dal_turn_angle(b3, b1);
  if (total < 172 || total > 188) return 0;
  auto kind = [](int32_t u) { return (u >= 82 && u <= 98) ? 0 : (u >= 262 && u <= 278) ? 1 : -1; };
  int k1 = kind(u1), k2 = kind(u2);
  if (k1 < 0 || k1 != k2) return 0;
  TmqPoint32 o1[6], o2[6];
  tmq_dal_box_segment_test(x, y, fx, fy, h, o1);
  tmq_dal_box_segment_test(fx, fy, kx, ky, h, o2);
  TmqPoint32 c = k1 == 0 ? o1[4] : o1[3];
  TmqPoint32 a = k1 == 0 ? o2[2] : o2[1], b = k1 == 0 ? o2[4] : o2[3];
  if (side) *side = k1;
  if (cx) *cx = c.x;
  if (cy) *cy = c.y;
  if (ex) *ex = static_cast<int32_t>((int64_t{a.x} + b.x) >> 1);
  if (ey) *ey = static_cast<int32_t>((int64_t{a.y} + b.y) >> 1);
  if (gx) *gx = o2[5].x;
  if (gy) *gy = o2[5].y;
  if (index) *index = 2 * corner;
  return 1;
}
