// Link-list shapes and the corridor outline around them.
#include "dal/road_network/link_polylines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/base/geometry.h"
#include "dal/road_network/road_records.h"
#include "util/geodesy.h"
#include "util/polyline.h"

namespace {

constexpr int32_t kMaxWidth = 10000;
constexpr int32_t kMaxSkipped = 64;  // points one offset segment may stand for

TmqMapPoint mid(const TmqMapPoint& a, const TmqMapPoint& b) {
  return {static_cast<int32_t>((int64_t{a.x} + b.x) >> 1), static_cast<int32_t>((int64_t{a.y} + b.y) >> 1)};
}
// Where the lines through a-b and c-d meet (for segments known to cross);
// the midpoint of b and c when they are parallel.
TmqMapPoint meet(const TmqMapPoint& a, const TmqMapPoint& b, const TmqMapPoint& c, const TmqMapPoint& d) {
  const double rx = static_cast<double>(b.x) - a.x, ry = static_cast<double>(b.y) - a.y;
  const double sx = static_cast<double>(d.x) - c.x, sy = static_cast<double>(d.y) - c.y;
  const double den = rx * sy - ry * sx;
  if (den == 0) return mid(b, c);
  const double t = ((static_cast<double>(c.x) - a.x) * sy - (static_cast<double>(c.y) - a.y) * sx) / den;
  return {static_cast<int32_t>(std::lround(a.x + t * rx)), static_cast<int32_t>(std::lround(a.y + t * ry))};
}
bool cross(const TmqMapPoint& a, const TmqMapPoint& b, const TmqMapPoint& c, const TmqMapPoint& d) {
  return tmq_geo_SegmentsCross(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y) != 0;
}

// Q adds nothing to the outline when it lies nearly on the line from P to N
// (cross product below 78400) and, so that the corridor still holds it, between
// P and N and within a quarter of the half-width w of that line.
bool skippable(const TmqMapPoint& q, const TmqMapPoint& p, const TmqMapPoint& n, int32_t w) {
  if (!tmq_dal_is_collinear(q.x, q.y, p.x, p.y, n.x, n.y)) return false;
  const double ax = static_cast<double>(n.x) - p.x, ay = static_cast<double>(n.y) - p.y;
  const double qx = static_cast<double>(q.x) - p.x, qy = static_cast<double>(q.y) - p.y;
  const double len2 = ax * ax + ay * ay;
  const double t = qx * ax + qy * ay;
  if (t < 0 || t > len2) return false;
  const double cr = qx * ay - qy * ax;  // distance x length
  const double limit = w / 4.0;
  return cr * cr <= limit * limit * len2;
}

// The caller's buffer holds both sides: the left side grows forwards from the
// start, the right side backwards from the end (right point k at cap - 1 - k).
struct Outline {
  TmqMapPoint* out;
  int32_t cap;
  int32_t left = 0, right = 0;
  bool full = false;

  bool room() {
    if (left + right >= cap) full = true;
    return !full;
  }
  void add_left(const TmqMapPoint& p) {
    if (room()) out[left++] = p;
  }
  void add_right(const TmqMapPoint& p) {
    if (room()) out[cap - 1 - right++] = p;
  }
  TmqMapPoint& left_at(int32_t back) { return out[left - 1 - back]; }     // back 0: the last left point
  TmqMapPoint& right_at(int32_t back) { return out[cap - right + back]; }  // back 0: the last right point

  // Joins the next offset segment (s, e) to one side: when it crosses the
  // side's last segment (the inner side of a turn), the last point moves to
  // where the two meet; otherwise the new start is added unless it repeats the
  // last point.
  template <bool Left>
  void join(const TmqMapPoint& s, const TmqMapPoint& e, const TmqMapPoint* via = nullptr) {
    const int32_t n = Left ? left : right;
    auto at = [&](int32_t back) -> TmqMapPoint& { return Left ? left_at(back) : right_at(back); };
    auto add = [&](const TmqMapPoint& p) { Left ? add_left(p) : add_right(p); };
    if (n >= 2 && cross(at(1), at(0), s, e)) {
      at(0) = meet(at(1), at(0), s, e);
    } else if (n == 0 || !tmq_geo_SamePoint(at(0), s)) {
      if (via != nullptr && n > 0 && !tmq_geo_SamePoint(at(0), *via)) add(*via);
      add(s);
    }
    add(e);
  }
};

// One self-crossing of the closed outline (count points, the last repeating the
// first) is repaired: the first i at which the edge into point i properly
// crosses the edge leaving point i + 1 (a small loop where a side doubles back)
// drops points i and i + 1. The seam, where both sides start at the start cap,
// is left as it is: moving a cap there can cut the shape's first point off.
void repair_crossing(TmqMapPoint* o, int32_t* count) {
  const int32_t n = *count - 1;  // distinct points of the ring
  if (n <= 3) return;
  for (int32_t i = 1; i + 2 < n; ++i) {
    if (tmq_geo_SegmentsCrossD(o[i - 1].x, o[i - 1].y, o[i].x, o[i].y, o[i + 1].x, o[i + 1].y, o[i + 2].x,
                               o[i + 2].y) == 0)
      continue;
    std::memmove(o + i, o + i + 2, sizeof(TmqMapPoint) * static_cast<size_t>(*count - i - 2));
    *count -= 2;
    return;
  }
}

}  // namespace

int32_t tmq_dal_get_links_points(const TmqLinkRef* refs, int32_t ref_count, int32_t* point_count,
                                 TmqMapPoint* points) {
  if (point_count == nullptr) {
    int64_t total = 0;
    for (int32_t i = 0; refs != nullptr && i < ref_count; ++i) {
      const int32_t n = tmq_dal_get_road_shape(refs[i].cell_id, tmq_link_ref_link(refs[i]), nullptr, nullptr);
      if (n > 0) total += n;
    }
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
  }
  const int32_t capacity = std::max(*point_count, 0);
  *point_count = 0;
  if (points != nullptr && capacity > 0) std::memset(points, 0, sizeof(TmqMapPoint) * static_cast<size_t>(capacity));
  int32_t written = 0;
  for (int32_t i = 0; refs != nullptr && i < ref_count && written < capacity; ++i) {
    int32_t got = capacity - written;
    TmqMapPoint* at = points != nullptr ? points + written : nullptr;
    if (tmq_dal_get_road_shape(refs[i].cell_id, tmq_link_ref_link(refs[i]), &got, at) <= 0) continue;
    if (at != nullptr && tmq_link_ref_direction(refs[i]) == 1) tmq_dal_reverse_points(at, got);
    written += got;
  }
  *point_count = written;
  return written;
}

int tmq_dal_build_corridor_outline(const TmqLinkRef* refs, int32_t ref_count, int32_t width, int32_t* point_count,
                                   TmqMapPoint* points) {
  const int32_t cap = point_count != nullptr ? std::max(*point_count, 0) : 0;
  if (point_count) *point_count = 0;
  if (points != nullptr && cap > 0) std::memset(points, 0, sizeof(TmqMapPoint) * static_cast<size_t>(cap));
  if (width < 1 || width > kMaxWidth) return kTmqDalBadArgument;
  const int32_t total = tmq_dal_get_links_points(refs, ref_count, nullptr, nullptr);
  if (total <= 0) return kTmqDalNoData;
  if (points == nullptr || cap < 1) return kTmqDalNoMemory;
  if (total > INT32_MAX / static_cast<int32_t>(sizeof(TmqMapPoint))) return kTmqDalNoMemory;
  auto* shape = static_cast<TmqMapPoint*>(tmq_dal_alloc(total * static_cast<int32_t>(sizeof(TmqMapPoint))));
  if (shape == nullptr) return kTmqDalNoMemory;
  const int status = [&]() -> int {
    int32_t n = total;
    tmq_dal_get_links_points(refs, ref_count, &n, shape);
    // Neighbouring links repeat their shared point: keep one.
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i)
      if (m == 0 || !tmq_geo_SamePoint(shape[m - 1], shape[i])) shape[m++] = shape[i];
    if (m == 0) return kTmqDalNoData;

    // Half-width in map units at the first point's latitude.
    double sx = 0, sy = 0;
    if (tmq_geo_LatScaleD(shape[0].x, shape[0].y, &sx, &sy) != 0 || sx <= 0) return kTmqDalNoData;
    const int32_t kx = static_cast<int32_t>(1024.0 / sx), ky = static_cast<int32_t>(1024.0 / sy);
    const int32_t w = static_cast<int32_t>((int64_t{kx} * width) >> 10);
    const double wx = std::max(w, 1), wy = std::max<int64_t>((int64_t{ky} * width) >> 10, 1);

    Outline o{points, cap};
    // Each segment is offset by the half-width to both sides, square to its
    // direction (x and y scaled apart); the caps lie the half-width behind its
    // start and ahead of its end.
    TmqMapPoint end_cap{};
    double last_ux = 0, last_uy = 0;
    auto offset = [&](const TmqMapPoint& p, const TmqMapPoint& q, bool first) {
      double ux = static_cast<double>(q.x) - p.x, uy = static_cast<double>(q.y) - p.y;
      const double len = std::hypot(ux / wx, uy / wy);
      if (len > 0) {
        ux = ux / wx / len, uy = uy / wy / len;  // unit direction in half-widths
      } else {
        ux = 1, uy = 0;
      }
      auto at = [&](const TmqMapPoint& base, double ax, double ay) {
        return TmqMapPoint{static_cast<int32_t>(std::lround(base.x + ax * wx)),
                           static_cast<int32_t>(std::lround(base.y + ay * wy))};
      };
      if (first) {
        const TmqMapPoint start_cap = at(p, -ux, -uy);
        o.add_left(start_cap);
        o.add_right(start_cap);
      }
      // On the inner side of a turn whose offsets do not meet, the side runs
      // through the shape's corner rather than looping round behind it.
      const double turn = first ? 0 : last_ux * uy - last_uy * ux;
      o.join<true>(at(p, -uy, ux), at(q, -uy, ux), turn > 0 ? &p : nullptr);
      o.join<false>(at(p, uy, -ux), at(q, uy, -ux), turn < 0 ? &p : nullptr);
      last_ux = ux, last_uy = uy;
      end_cap = at(q, ux, uy);
    };
    if (m == 1) {
      offset(shape[0], shape[0], true);
    } else {
      TmqMapPoint p = shape[0];
      bool first = true;
      for (int32_t i = 1; i < m && !o.full; ++i) {
        // Points nearly on the line from P to the point after them add nothing.
        // Every point passed over must stay close to the segment that replaces it.
        const int32_t from = i;
        auto passes = [&](int32_t last, const TmqMapPoint& n) {
          for (int32_t j = from; j <= last; ++j)
            if (!skippable(shape[j], p, n, w)) return false;
          return true;
        };
        while (i + 1 < m && i - from < kMaxSkipped && passes(i, shape[i + 1])) ++i;
        offset(p, shape[i], first);
        first = false;
        p = shape[i];
      }
    }
    o.add_left(end_cap);
    if (o.full) return kTmqDalNoMemory;
    // Left side, end cap, then the right side (already in backward order).
    std::memmove(points + o.left, points + cap - o.right, sizeof(TmqMapPoint) * static_cast<size_t>(o.right));
    int32_t count = 0;
    for (int32_t i = 0; i < o.left + o.right; ++i)  // joins may repeat a point
      if (count == 0 || !tmq_geo_SamePoint(points[count - 1], points[i])) points[count++] = points[i];
    repair_crossing(points, &count);
    *point_count = count;
    return 0;
  }();
  tmq_dal_free(shape);
  if (status != 0 && cap > 0) std::memset(points, 0, sizeof(TmqMapPoint) * static_cast<size_t>(cap));
  return status;
}
