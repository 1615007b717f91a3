/*
 * Cuts segments, polylines and polygon rings to axis-parallel bounds. A segment is narrowed one
 * boundary at a time by shrinking a shared parameter interval, and its end points are moved only
 * after all four boundaries have accepted it. The polyline walk builds on the integer segment clip
 * and hands back one visible stretch per call. Polygons go through one boundary per pass, each
 * pass classifying edges by which ends lie inside and computing crossings, with the output of one
 * pass feeding the next.
 */
#include "util/clip.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "util/geometry.h"

// Narrows [t0, t1] by one boundary, where p is the movement towards the outside and q the distance
// of the start from the boundary, negative when it lies outside. With p = -100 and q = -25 the
// result is 256, so the visible part starts a quarter of the way along.
int tmq_geo_ClipTest(int32_t p, int32_t q, int32_t* t0, int32_t* t1) {
  int64_t pp = p, qq = q;
  // Scaling both values down by the same shift keeps their ratio, which is all the division below
  // uses.
  if (pp > 0x200000 || pp < -0x200000) {
    pp >>= 10;
    qq >>= 10;
  }
  // Negative p means the segment comes in across this boundary, so it can only raise t0; an entry
  // later than the current exit leaves nothing visible.
  if (pp < 0) {
    const int64_t r = (qq * 1024) / pp;
    if (r > *t1) return 0;
    // The value lies between t0 and t1 here, so the narrowing cast cannot lose bits.
    if (r > *t0) *t0 = static_cast<int32_t>(r);
  } else if (pp > 0) {
    const int64_t r = (qq * 1024) / pp;
    if (r < *t0) return 0;
    // Positive p means the segment goes out, so it can only lower t1.
    if (r < *t1) *t1 = static_cast<int32_t>(r);
  } else if (qq < 0) {
    // Parallel to the boundary: there is no crossing, and the start alone decides.
    return 0;
  }
  return 1;
}

int tmq_geo_ClipTestD(double p, double q, double* t0, double* t1) {
  if (p < 0) {
    const double r = q / p;
    if (r > *t1) return 0;
    if (r > *t0) *t0 = r;
  } else if (p > 0) {
    const double r = q / p;
    if (r < *t0) return 0;
    if (r < *t1) *t1 = r;
  } else if (q < 0) {
    return 0;
  }
  return 1;
}

template <typename T>
static T Clamp(T v, T lo, T hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// Boundary distances are formed in 64 bits and kept within 32 bits: the clip
// parameter needs only their ratio.
static int32_t Sat32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Returns 1 with the ends replaced by the visible part, or 0 with them untouched.
int tmq_geo_ClipSegmentToRect(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2, int32_t xmin, int32_t ymin,
                              int32_t xmax, int32_t ymax) {
  if (!x1 || !y1 || !x2 || !y2) return 0;
  // Both ends inside: the tests below leave the parameters at 0 and 1024 and the
  // clamps leave the ends as they are.
  auto in = [&](int32_t x, int32_t y) { return x >= xmin && x <= xmax && y >= ymin && y <= ymax; };
  if (in(*x1, *y1) && in(*x2, *y2)) return 1;
  int32_t t0 = 0, t1 = 1024;
  const int64_t dx = int64_t(*x2) - *x1, dy = int64_t(*y2) - *y1;
  if (!tmq_geo_ClipTest(Sat32(-dx), Sat32(int64_t(*x1) - xmin), &t0, &t1)) return 0;
  if (!tmq_geo_ClipTest(Sat32(dx), Sat32(int64_t(xmax) - *x1), &t0, &t1)) return 0;
  if (!tmq_geo_ClipTest(Sat32(-dy), Sat32(int64_t(*y1) - ymin), &t0, &t1)) return 0;
  if (!tmq_geo_ClipTest(Sat32(dy), Sat32(int64_t(ymax) - *y1), &t0, &t1)) return 0;
  // Both parameters count from the original start, so it is kept before either end is replaced.
  const int64_t ox = *x1, oy = *y1;
  int64_t nx1 = ox, ny1 = oy, nx2 = *x2, ny2 = *y2;
  if (t1 < 1024) {
    // Adding 512 before the shift rounds to the nearest unit instead of down. The 1/1024 steps can
    // still miss the boundary slightly on long segments, which the final clamps correct.
    nx2 = ox + ((dx * t1 + 512) >> 10);
    ny2 = oy + ((dy * t1 + 512) >> 10);
  }
  if (t0 > 0) {
    nx1 = ox + ((dx * t0 + 512) >> 10);
    ny1 = oy + ((dy * t0 + 512) >> 10);
  }
  *x1 = static_cast<int32_t>(Clamp<int64_t>(nx1, xmin, xmax));
  *x2 = static_cast<int32_t>(Clamp<int64_t>(nx2, xmin, xmax));
  *y1 = static_cast<int32_t>(Clamp<int64_t>(ny1, ymin, ymax));
  *y2 = static_cast<int32_t>(Clamp<int64_t>(ny2, ymin, ymax));
  return 1;
}

// Same method with the parameter running from 0 to 1; the closing clamps absorb floating-point
// error.
int tmq_geo_ClipSegmentToRectD(double* x1, double* y1, double* x2, double* y2, double xmin, double ymin,
                               double xmax, double ymax) {
  if (!x1 || !y1 || !x2 || !y2) return 0;
  double t0 = 0.0, t1 = 1.0;
  const double dx = *x2 - *x1, dy = *y2 - *y1;
  if (!tmq_geo_ClipTestD(-dx, *x1 - xmin, &t0, &t1)) return 0;
  if (!tmq_geo_ClipTestD(dx, xmax - *x1, &t0, &t1)) return 0;
  if (!tmq_geo_ClipTestD(-dy, *y1 - ymin, &t0, &t1)) return 0;
  if (!tmq_geo_ClipTestD(dy, ymax - *y1, &t0, &t1)) return 0;
  const double ox = *x1, oy = *y1;
  if (t1 < 1.0) {
    *x2 = ox + dx * t1;
    *y2 = oy + dy * t1;
  }
  if (t0 > 0.0) {
    *x1 = ox + dx * t0;
    *y1 = oy + dy * t0;
  }
  *x1 = Clamp(*x1, xmin, xmax);
  *x2 = Clamp(*x2, xmin, xmax);
  *y1 = Clamp(*y1, ymin, ymax);
  *y2 = Clamp(*y2, ymin, ymax);
  return 1;
}

// On entry size holds the capacity of dst, on return the number of points written. A positive
// result is the index in src at which the walk stopped and from which the next run can be sought;
// 0 means the line is used up, -1 that an entering segment could not be clipped.
int32_t tmq_geo_ClipPolylineRun(const TmqMapPoint* src, int32_t count, const TmqMapRect* rect, TmqMapPoint* dst,
                                int32_t* size) {
  if (!size) return 0;
  const int32_t cap = *size;
  *size = 0;
  if (!src || !rect || !dst || count <= 1 || cap <= 1) return 0;
  int32_t k = 0;
  if (tmq_geo_PointInRectRec(&src[0], rect)) {
    dst[0] = src[0];
    k = 1;
  }
  for (int32_t j = 1; j < count; ++j) {
    const bool in = tmq_geo_PointInRectRec(&src[j], rect) != 0;
    // First point inside after an outside one: the run opens with the crossing on the boundary,
    // followed by the point itself.
    if (in && k == 0) {
      int32_t ax = src[j - 1].x, ay = src[j - 1].y, bx = src[j].x, by = src[j].y;
      if (!tmq_geo_ClipSegmentToRect(&ax, &ay, &bx, &by, rect->xmin, rect->ymin, rect->xmax, rect->ymax)) return -1;
      dst[0] = {ax, ay};
      dst[1] = src[j];
      k = 2;
      if (k >= cap) {
        *size = k;
        return j;
      }
    } else if (in) {
      dst[k++] = src[j];
      // Stopping on a full buffer here keeps k below cap, so the exit point further down always
      // has a slot. The point at j is already stored and also begins the next run.
      if (k >= cap) {
        *size = k;
        return j;
      }
    } else {
      int32_t ax = src[j - 1].x, ay = src[j - 1].y, bx = src[j].x, by = src[j].y;
      if (tmq_geo_ClipSegmentToRect(&ax, &ay, &bx, &by, rect->xmin, rect->ymin, rect->xmax, rect->ymax)) {
        // With a run open, only the exit point is added. For x from 0 to 10 and points at x = 5,
        // 20 and 30, the run is 5 to 10 and the result is 1.
        if (k > 0) {
          dst[k] = {bx, by};
          *size = k + 1;
        } else {
          // Both ends are outside but the segment crosses the rectangle, so it forms a run of its
          // own.
          dst[0] = {ax, ay};
          dst[1] = {bx, by};
          *size = 2;
        }
        return j == count - 1 ? 0 : j;
      }
      if (j == count - 1) return 0;
    }
  }
  if (k > 1) *size = k;
  return 0;
}

// f1 x f2 / div: in 32-bit integers when both factors are small, else in
// doubles, truncated. The factors are differences of coordinates, formed in
// 64 bits so that far-apart points cannot wrap.
static int64_t CrossOffset(int64_t f1, int64_t f2, int64_t div) {
  // An edge parallel to the cutting line has no single crossing; offset 0 yields its first point.
  if (div == 0) return 0;
  if (f1 >= -0x7FFF && f1 <= 0x7FFF && f2 >= -0x7FFF && f2 <= 0x7FFF) return f1 * f2 / div;
  return static_cast<int64_t>(static_cast<double>(f1) * static_cast<double>(f2) / static_cast<double>(div));
}

static int32_t ToInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void tmq_geo_CrossHorizontal(int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* out_x,
                             int32_t* out_y) {
  // Ordering the ends by x makes an edge give the same truncated crossing in either direction.
  // From (0,0) to (10,3) at y = 1 the result is 3; starting from (10,3) it would be 4.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int64_t x = x1 + CrossOffset(int64_t(x2) - x1, int64_t(y) - y1, int64_t(y2) - y1);
  if (out_x) *out_x = ToInt32(x);
  if (out_y) *out_y = y;
}

// The horizontal crossing with the axes exchanged.
void tmq_geo_CrossVertical(int32_t x, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* out_x,
                           int32_t* out_y) {
  tmq_geo_CrossHorizontal(x, y1, x1, y2, x2, out_y, out_x);
}

// Flag 1 keeps values up to the limit for y, but values from the limit upwards for x. A value on
// the limit is inside either way.
int tmq_geo_InsideY(int32_t limit, int32_t v, int32_t flag) { return flag == 1 ? (v <= limit) : (v >= limit); }
int tmq_geo_InsideX(int32_t limit, int32_t v, int32_t flag) { return flag == 1 ? (v >= limit) : (v <= limit); }

// Bit 1 tells whether a is inside, bit 0 whether b is: 3 stays inside, 2 leaves, 1 enters, 0 stays
// outside.
int tmq_geo_EdgeCodeY(int32_t limit, int32_t a, int32_t b, int32_t flag) {
  return (tmq_geo_InsideY(limit, a, flag) << 1) | tmq_geo_InsideY(limit, b, flag);
}

int tmq_geo_EdgeCodeX(int32_t limit, int32_t a, int32_t b, int32_t flag) {
  return (tmq_geo_InsideX(limit, a, flag) << 1) | tmq_geo_InsideX(limit, b, flag);
}

// One Sutherland-Hodgman pass; returns the new count, out[0] closing the ring,
// or -1 when the output reaches `room` points.
static int32_t ClipPass(const TmqMapPoint* in, int32_t count, TmqMapPoint* out, bool horizontal, int32_t limit,
                        int32_t flag, int32_t room = INT32_MAX) {
  // Slot 0 is reserved for the closing copy of the last point. Edges are taken only between
  // neighbours, so the input must repeat its first point at the end, and out must not overlap in,
  // since an entering edge writes two points.
  int32_t c = 1;
  if (count >= 2) {
    for (int32_t i = 0; i + 1 < count; ++i) {
      const TmqMapPoint a = in[i], b = in[i + 1];
      const int code = horizontal ? tmq_geo_EdgeCodeY(limit, a.y, b.y, flag) : tmq_geo_EdgeCodeX(limit, a.x, b.x, flag);
      TmqMapPoint cross{0, 0};
      if (code == 1 || code == 2) {
        if (horizontal)
          tmq_geo_CrossHorizontal(limit, a.x, a.y, b.x, b.y, &cross.x, &cross.y);
        else
          tmq_geo_CrossVertical(limit, a.x, a.y, b.x, b.y, &cross.x, &cross.y);
      }
      if (code == 1) {
        out[c++] = cross;
        out[c++] = b;
      } else if (code == 2) {
        out[c++] = cross;
      } else if (code == 3) {
        out[c++] = b;
      }
      if (c >= room) return -1;
    }
  }
  // When nothing is kept the count is 1, not 0, and slot 0 holds the first input point.
  out[0] = c > 1 ? out[c - 1] : (count > 0 ? in[0] : TmqMapPoint{0, 0});
  return c;
}

int32_t tmq_geo_ClipPolygonToRect(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, TmqMapPoint* work,
                                  int32_t, int32_t count, const TmqMapPoint* src, TmqMapPoint* out) {
  if (!work || !src || !out || count < 0) return 0;
  // memmove lets src and work be the same buffer.
  std::memmove(work, src, sizeof(TmqMapPoint) * static_cast<size_t>(count));
  struct Pass {
    bool horizontal;
    int32_t limit;
    int32_t flag;
  };
  const Pass passes[4] = {{true, ymax, 1}, {false, xmax, 0}, {true, ymin, 0}, {false, xmin, 1}};
  // A pass over a closed ring lying wholly on the inside of its boundary gives
  // the ring back as it is, so it is skipped.
  auto unchanged = [&](const Pass& p) {
    if (count < 2 || work[0].x != work[count - 1].x || work[0].y != work[count - 1].y) return false;
    bool inside = true;
    for (int32_t i = 0; i < count; ++i) {
      inside &= p.horizontal ? tmq_geo_InsideY(p.limit, work[i].y, p.flag) != 0
                             : tmq_geo_InsideX(p.limit, work[i].x, p.flag) != 0;
    }
    return inside;
  };
  bool clipped = false;
  for (const Pass& p : passes) {
    if (unchanged(p)) continue;
    // After a pass work and out hold the same ring, so later skipped passes leave the result in
    // out valid.
    count = ClipPass(work, count, out, p.horizontal, p.limit, p.flag);
    std::memcpy(work, out, sizeof(TmqMapPoint) * static_cast<size_t>(count));
    clipped = true;
  }
  if (!clipped) std::memmove(out, work, sizeof(TmqMapPoint) * static_cast<size_t>(count));
  return count;
}

int32_t tmq_geo_ClipPolygonToRectBounded(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, TmqMapPoint* ring,
                                         int32_t count, TmqMapPoint* out, int32_t room) {
  if (!ring || !out || count < 0 || room < 2) return 0;
  struct Pass {
    bool horizontal;
    int32_t limit;
    int32_t flag;
  };
  const Pass passes[4] = {{true, ymax, 1}, {false, xmax, 0}, {true, ymin, 0}, {false, xmin, 1}};
  for (int i = 0; i < 4; ++i) {
    count = ClipPass(ring, count, out, passes[i].horizontal, passes[i].limit, passes[i].flag, room);
    // 0 marks a lack of room, whereas a ring clipped away entirely returns 1.
    if (count < 0) return 0;
    if (i < 3) std::memcpy(ring, out, sizeof(TmqMapPoint) * static_cast<size_t>(count));
  }
  return count;
}

int32_t tmq_geo_ClipPolygonAbove(int32_t, int32_t, int32_t ylim, int32_t count, const TmqMapPoint* src,
                                 TmqMapPoint* out) {
  if (!src || !out || count < 0) return 0;
  // Keeps the part with y at or above ylim; src must be a closed ring separate from out.
  return ClipPass(src, count, out, true, ylim, 0);
}
