// Geometry helpers of the labels.
#include "tile/label/label_geometry.h"

#include <cmath>
#include <cstring>

#include "util/geometry.h"

// Works on plain integer coordinates and caller-owned buffers and keeps no state between calls.
// The offset helpers stack up: a polyline is shifted segment by segment, each segment by shifting
// its two ends, and neighbouring shifted segments are then joined where they cross. A crossing is
// first tested with boxes and signs, and only then worked out from the slopes of the lines. The
// binary search and the byte hash stand apart from this geometry.
const void* tmq_tile_BinarySearch(const void* key, const void* base, int count, int width, TmqLabelCompareFn compare,
                                  void* context) {
  if (base == nullptr || count <= 0 || width <= 0 || compare == nullptr) return nullptr;
  const auto* b = static_cast<const uint8_t*>(base);
  int lo = 0, hi = count - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const void* e = b + static_cast<int64_t>(mid) * width;
    // The context goes first, then the key, then the element. A negative result means the key
    // sorts before the element, so the array must be ascending under this same compare.
    const int c = compare(context, key, e);
    if (c == 0) return e;
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return nullptr;
}

int tmq_tile_PolylineBounds(const void* points, int count, int form, int32_t r[4]) {
  if (count <= 0 || points == nullptr) return -1;
  for (int i = 0; i < count; ++i) {
    int32_t x, y;
    if (form != 0) {
      uint16_t p[2];
      std::memcpy(p, static_cast<const uint8_t*>(points) + 4 * i, 4);
      x = p[0], y = p[1];
    } else {
      int32_t p[2];
      std::memcpy(p, static_cast<const uint8_t*>(points) + 8 * i, 8);
      x = p[0], y = p[1];
    }
    // The first point seeds all four sides, so r needs no start value; it stays untouched when -1
    // is returned.
    if (i == 0 || x < r[0]) r[0] = x;
    if (i == 0 || y < r[1]) r[1] = y;
    if (i == 0 || x > r[2]) r[2] = x;
    if (i == 0 || y > r[3]) r[3] = y;
  }
  return 0;
}

// Steps from a towards b by `along` and sideways along (-dy, dx) by `across`. With a=(0,0),
// b=(10,0), along=3, across=2 the result is (3,2).
void tmq_tile_OffsetPoint(TmqLabelPoint* out, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t along,
                          int32_t across) {
  const int64_t dx = static_cast<int64_t>(bx) - ax, dy = static_cast<int64_t>(by) - ay;
  // Axis-parallel directions need no distance and stay exact. Coinciding points also land here
  // with s = 1, as if b lay towards larger y.
  if (dx == 0) {
    const int32_t s = dy >= 0 ? 1 : -1;
    out->x = ax - s * across;
    out->y = ay + s * along;
    return;
  }
  if (dy == 0) {
    const int32_t s = dx >= 0 ? 1 : -1;
    out->x = ax + s * along;
    out->y = ay + s * across;
    return;
  }
  const int64_t g = tmq_geo_Distance(ax, ay, bx, by);
  auto R = [g](int64_t v) { return g == 0 ? 0 : (10 * v / g + 5) / 10; };
  out->x = static_cast<int32_t>(ax + R(dx * along - dy * across));
  out->y = static_cast<int32_t>(ay + R(dx * across + dy * along));
}

void tmq_tile_OffsetSegment(int32_t d, int32_t ax, int32_t ay, int32_t bx, int32_t by, TmqLabelPoint* a,
                            TmqLabelPoint* b) {
  tmq_tile_OffsetPoint(a, ax, ay, bx, by, 0, d);
  // Seen from b the direction is reversed, which swaps the sides; negating d brings the end back
  // to the side of the first. For (0,0)-(10,0) and d=2 the ends become (0,2) and (10,2).
  tmq_tile_OffsetPoint(b, bx, by, ax, ay, 0, -d);
}

int tmq_tile_SegmentsCross(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t dx,
                           int32_t dy) {
  auto mn = [](int32_t p, int32_t q) { return p < q ? p : q; };
  auto mx = [](int32_t p, int32_t q) { return p > q ? p : q; };
  // Disjoint boxes settle most far pairs cheaply, and they alone decide collinear segments, whose
  // products below are all 0: (0,0)-(4,0) and (6,0)-(9,0) fail because 4 < 6.
  if (mx(ax, bx) < mn(cx, dx) || mx(cx, dx) < mn(ax, bx) || mx(ay, by) < mn(cy, dy) || mx(cy, dy) < mn(ay, by))
    return 0;
  auto cross = [](double ox, double oy, double px, double py, double qx, double qy) {
    return (px - ox) * (qy - oy) - (py - oy) * (qx - ox);
  };
  const double c1 = cross(ax, ay, bx, by, cx, cy), c2 = cross(ax, ay, bx, by, dx, dy);
  const double c3 = cross(cx, cy, dx, dy, ax, ay), c4 = cross(cx, cy, dx, dy, bx, by);
  // Ends strictly on one side of the other segment's line: no crossing. A
  // product of exactly 0 (an end on the line) counts as touching.
  if (c1 * c2 > 0 || c3 * c4 > 0) return 0;
  return 1;
}

int tmq_tile_IntersectLines(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t dx,
                            int32_t dy, TmqLabelPoint* out) {
  if ((ax == bx && ay == by) || (cx == dx && cy == dy)) return 0;
  // A shared joint is returned exactly, before the parallel tests, so two collinear segments that
  // meet end to start still yield a point.
  if (bx == cx && by == cy) {
    if (out) *out = {bx, by};
    return -1;
  }
  const bool v1 = ax == bx, v2 = cx == dx;
  double x, y;
  if (v1 && v2) return 1;  // both vertical: parallel (collinear lines included)
  if (v1) {
    const double k2 = static_cast<double>(dy - cy) / (dx - cx);
    x = ax;
    y = cy + k2 * (x - cx);
  } else if (v2) {
    const double k1 = static_cast<double>(by - ay) / (bx - ax);
    x = cx;
    y = ay + k1 * (x - ax);
  } else {
    const double k1 = static_cast<double>(by - ay) / (bx - ax);
    const double k2 = static_cast<double>(dy - cy) / (dx - cx);
    // Nearly equal slopes count as parallel, which keeps the divisor below away from 0.
    if (std::fabs(k1 - k2) < 0.0001) return 1;
    x = (cy - ay + k1 * ax - k2 * cx) / (k1 - k2);
    y = ay + k1 * (x - ax);
  }
  if (out) *out = {static_cast<int32_t>(x + 0.5), static_cast<int32_t>(y + 0.5)};
  return -1;
}

int tmq_tile_IntersectSegments(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t dx,
                               int32_t dy, TmqLabelPoint* out) {
  if (!tmq_tile_SegmentsCross(ax, ay, bx, by, cx, cy, dx, dy)) return 0;
  // Collinear overlaps pass the crossing test but come back as parallel, so they give 0 and leave
  // out unwritten, unless b equals c.
  return tmq_tile_IntersectLines(ax, ay, bx, by, cx, cy, dx, dy, out) == -1 ? 1 : 0;
}

// Keeps p-q as the pending shifted segment and writes q only once the next segment shows whether
// it must be trimmed. Points beyond room are dropped silently, and the result is still 1.
int tmq_tile_OffsetPolyline(int32_t d, const TmqLabelPoint* pts, int count, TmqLabelPoint* out, int* outCount,
                            int room) {
  if (outCount) *outCount = 0;
  if (count < 2 || pts == nullptr || out == nullptr) return 0;
  int n = 0;
  auto put = [&](TmqLabelPoint p) {
    if (n < room) out[n++] = p;
  };
  TmqLabelPoint p, q;
  tmq_tile_OffsetSegment(d, pts[0].x, pts[0].y, pts[1].x, pts[1].y, &p, &q);
  put(p);
  for (int i = 2; i < count; ++i) {
    TmqLabelPoint p2, q2, x;
    tmq_tile_OffsetSegment(d, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, &p2, &q2);
    if (tmq_tile_IntersectSegments(p.x, p.y, q.x, q.y, p2.x, p2.y, q2.x, q2.y, &x)) {
      const int64_t dx = tmq_geo_Distance(x.x, x.y, p2.x, p2.y), dq = tmq_geo_Distance(q2.x, q2.y, p2.x, p2.y);
      // On the inner side of a bend the crossing replaces both q and p2: (0,0),(10,0),(10,10) with
      // d=2 gives (0,2),(8,2),(8,10). If the crossing is not nearer to p2 than q2 is, the new
      // segment is skipped and p-q stays pending.
      if (dx < dq) {
        put(x);
        p = p2, q = q2;
      }
    } else {
      // On the outer side the shifted segments do not meet, so both ends are kept and form a
      // bevel: the same line with d=-2 gives (0,-2),(10,-2),(12,0),(12,10).
      put(q);
      put(p2);
      p = p2, q = q2;
    }
  }
  put(q);
  if (outCount) *outCount = n;
  return 1;
}

uint32_t tmq_tile_HashLookup2(const uint8_t* k, uint32_t length, uint32_t initial) {
  auto mix = [](uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= b; a -= c; a ^= (c >> 13);
    b -= c; b -= a; b ^= (a << 8);
    c -= a; c -= b; c ^= (b >> 13);
    a -= b; a -= c; a ^= (c >> 12);
    b -= c; b -= a; b ^= (a << 16);
    c -= a; c -= b; c ^= (b >> 5);
    a -= b; a -= c; a ^= (c >> 3);
    b -= c; b -= a; b ^= (a << 10);
    c -= a; c -= b; c ^= (b >> 15);
  };
  uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = initial, len = length;
  // Words are put together byte by byte, lowest first, so the hash depends neither on the host's
  // byte order nor on the alignment of k.
  auto w = [&](int i) { return static_cast<uint32_t>(k[i]); };
  while (len >= 12) {
    a += w(0) + (w(1) << 8) + (w(2) << 16) + (w(3) << 24);
    b += w(4) + (w(5) << 8) + (w(6) << 16) + (w(7) << 24);
    c += w(8) + (w(9) << 8) + (w(10) << 16) + (w(11) << 24);
    mix(a, b, c);
    k += 12;
    len -= 12;
  }
  // The full length goes into the low bits of c, which is why the tail bytes for c start at bit 8
  // below.
  c += length;
  switch (len) {
    case 11: c += w(10) << 24; [[fallthrough]];
    case 10: c += w(9) << 16; [[fallthrough]];
    case 9: c += w(8) << 8; [[fallthrough]];
    case 8: b += w(7) << 24; [[fallthrough]];
    case 7: b += w(6) << 16; [[fallthrough]];
    case 6: b += w(5) << 8; [[fallthrough]];
    case 5: b += w(4); [[fallthrough]];
    case 4: a += w(3) << 24; [[fallthrough]];
    case 3: a += w(2) << 16; [[fallthrough]];
    case 2: a += w(1) << 8; [[fallthrough]];
    case 1: a += w(0); break;
    default: break;
  }
  mix(a, b, c);
  return c;
}
