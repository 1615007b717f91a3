// Track rings and their line fits.
#include "loc/track/track_ring.h"

#include <cmath>

#include "loc/geometry/loc_geometry.h"

namespace {

// Keeps positions in a ring and fits straight lines to them as they arrive. A caller pushes a
// point and then has it fitted, once per point, because the fit adds the newest point to running
// sums instead of walking the ring again. When the last step turns too far from the running
// segment, that segment goes to the history ring and a new one starts at the corner. Indices count
// on past the ring size and are reduced to slots on access; both wraps subtract a multiple of the
// ring size, so slots are unaffected.
constexpr int16_t kIndexWrapAbove = 1000;
constexpr int16_t kIndexWrapBy = 800;
constexpr int16_t kHistoryWrapAbove = 100;
constexpr int16_t kHistoryWrapBy = 80;
constexpr int32_t kAvgSpeedWindow = 20;  // seconds
constexpr int kAvgSpeedPoints = 10;

// The second modulo brings negative indices into range: -1 becomes 99, where % alone would leave
// -1.
int slot(int index) { return ((index % kTrackPoints) + kTrackPoints) % kTrackPoints; }

// One point's share of the sums. The subtraction runs in double, so coordinates far from the
// origin cannot overflow 32 bits.
TmqLocFitSums terms(const TmqLocTrack* t, int32_t x, int32_t y) {
  TmqLocFitSums s;
  s.x = (static_cast<double>(x) - t->originX) * 0.001;
  s.y = (static_cast<double>(y) - t->originY) * 0.001;
  s.xx = s.x * s.x;
  s.xy = s.x * s.y;
  s.yy = s.y * s.y;
  return s;
}

int32_t fit_heading(int32_t count, const TmqLocFitSums& s, int32_t dx, int32_t dy) {
  return tmq_loc_FitHeading(count, s.x, s.y, s.xx, s.xy, s.yy, dx, dy);
}

// Map units of a term, as the fit recovers them from kilometres.
int32_t units(double km) { return static_cast<int32_t>(km * 1000 + 0.1); }

// The segment begins at the point before the newest, so after a break the old segment's end is
// also the new one's start.
void start_segment(TmqLocTrack* t, int newest, int32_t heading) {
  const TmqLocTrackPoint& prev = t->points[slot(newest - 1)];
  const TmqLocTrackPoint& cur = t->points[slot(newest)];
  t->fit.startX = prev.x;
  t->fit.startY = prev.y;
  t->fit.endX = cur.x;
  t->fit.endY = cur.y;
  t->fit.firstIndex = static_cast<int16_t>(newest - 1);
  t->fit.lastIndex = static_cast<int16_t>(newest);
  t->fit.heading = heading;
}

// Extends the fit that tmq_loc_TrackRefit restarts. A refit already counts the newest point, so
// fitting that same point afterwards with matching_state 1 would add it twice.
void add_short(TmqLocTrack* t, const TmqLocFitSums& p, int newest) {
  TmqLocShortFit& s = t->shortFit;
  const TmqLocTrackPoint& cur = t->points[slot(newest)];
  s.sums.add(p);
  s.count++;
  s.heading = fit_heading(s.count, s.sums, cur.x - s.fromX, cur.y - s.fromY);
  s.toX = cur.x;
  s.toY = cur.y;
  s.toIndex = static_cast<int16_t>(newest);
}

}  // namespace

void tmq_loc_TrackInit(TmqLocTrack* t) {
  if (t != nullptr) *t = TmqLocTrack();
}

void tmq_loc_TrackPush(TmqLocTrack* t, int32_t x, int32_t y, int32_t speed, int32_t time, int32_t course,
                       bool with_turn) {
  if (t == nullptr) return;
  // 1001 drops to 201 and the increment makes it 202: slot 2, just as 1002 would give.
  if (t->writeIndex > kIndexWrapAbove) t->writeIndex = static_cast<int16_t>(t->writeIndex - kIndexWrapBy);
  t->writeIndex++;
  TmqLocTrackPoint& p = t->points[slot(t->writeIndex)];
  p = TmqLocTrackPoint{x, y, time, speed, course, 0};
  // Holds for the first push alone, since a wrapped index restarts at 202. The origin therefore
  // stays fixed, which the running sums depend on.
  if (t->writeIndex == 0) {
    t->originX = x;
    t->originY = y;
  } else if (with_turn) {
    p.turn = tmq_loc_AngleDiff(static_cast<int16_t>(course),
                               static_cast<int16_t>(t->points[slot(t->writeIndex - 1)].course));
  }
}

void tmq_loc_TrackGetPoint(const TmqLocTrack* t, int index, int32_t* x, int32_t* y) {
  if (t == nullptr) return;
  const TmqLocTrackPoint& p = t->points[slot(index)];
  if (x) *x = p.x;
  if (y) *y = p.y;
}

// The pointer leads into the ring, so its contents change when a later push reaches the slot.
const TmqLocTrackPoint* tmq_loc_TrackGetEntry(const TmqLocTrack* t, int index) {
  return t != nullptr ? &t->points[slot(index)] : nullptr;
}

bool tmq_loc_TrackAvgSpeed(const TmqLocTrack* t, int32_t now, double* out) {
  if (t == nullptr || out == nullptr || t->writeIndex < 0) return false;
  double sum = 0;
  int counted = 0;
  int32_t previous_time = 0;
  bool first = true;
  // At most one lap of the ring.
  for (int i = t->writeIndex; i >= 0 && i > t->writeIndex - kTrackPoints && counted < kAvgSpeedPoints; --i) {
    const TmqLocTrackPoint& p = t->points[slot(i)];
    // A point at 235955 is 10 seconds old at 000005 and still counts. The first point that is too
    // old ends the walk.
    if (tmq_loc_HhmmssDiff(p.time / 1000, now / 1000) > kAvgSpeedWindow) break;
    // Without the first flag, a newest point stamped 0 would pass for a repeat of the initial
    // previous_time.
    if (first || p.time != previous_time) {
      sum += p.speed;
      ++counted;
    }
    first = false;
    previous_time = p.time;
  }
  if (counted == 0) return false;
  *out = sum / counted;
  return true;
}

void tmq_loc_TrackFit(TmqLocTrack* t, int matching_state, int16_t break_angle, int32_t* fitted_heading) {
  if (t == nullptr || t->writeIndex < 0) return;
  const int newest = t->writeIndex;
  const TmqLocTrackPoint& cur = t->points[slot(newest)];
  const TmqLocFitSums p = terms(t, cur.x, cur.y);
  // A single point has no direction: it seeds the sums, and fitted_heading stays untouched.
  if (newest == 0) {
    t->fit.sums = p;
    t->fit.last = p;
    t->fit.count = 1;
    t->fit.firstIndex = -1;
    return;
  }
  // Copied before last is overwritten, because the heading of the last step needs both points.
  const TmqLocFitSums previous = t->fit.last;
  t->fit.sums.add(p);
  t->fit.count++;
  t->fit.last = p;
  if (matching_state == 1) add_short(t, p, newest);
  TmqLocFitSums pair = previous;
  pair.add(p);
  const int32_t dx = units(p.x) - units(previous.x);
  const int32_t dy = units(p.y) - units(previous.y);
  const int32_t h2 = fit_heading(2, pair, dx, dy);
  if (t->fit.firstIndex < 0) {
    start_segment(t, newest, h2);
    if (fitted_heading) *fitted_heading = h2;
    return;
  }
  // With a break angle of 10, a segment heading 90 continues at a step of 100 and breaks at 101.
  if (tmq_loc_AngleDiffAbs(static_cast<int16_t>(t->fit.heading), static_cast<int16_t>(h2)) > break_angle) {
    // Must come before start_segment, which overwrites the ends and heading being saved.
    tmq_loc_TrackSaveSegment(t);
    start_segment(t, newest, h2);
    // The corner point counts in both segments, so the new fit starts with two points.
    t->fit.count = 2;
    t->fit.sums = pair;
    if (fitted_heading) *fitted_heading = h2;
    return;
  }
  t->fit.heading = fit_heading(t->fit.count, t->fit.sums, dx, dy);
  t->fit.endX = cur.x;
  t->fit.endY = cur.y;
  t->fit.lastIndex = static_cast<int16_t>(newest);
  if (fitted_heading) *fitted_heading = t->fit.heading;
}

int32_t tmq_loc_TrackRefit(TmqLocTrack* t) {
  if (t == nullptr) return 0;
  TmqLocShortFit& s = t->shortFit;
  // With fewer than two points there is no line, so the previous heading is returned.
  if (t->writeIndex <= 0) return s.heading;
  const int newest = t->writeIndex;
  const TmqLocTrackPoint& from = t->points[slot(newest - 1)];
  const TmqLocTrackPoint& to = t->points[slot(newest)];
  s.count = 2;
  s.sums = terms(t, from.x, from.y);
  s.sums.add(terms(t, to.x, to.y));
  s.fromX = from.x;
  s.fromY = from.y;
  s.fromIndex = static_cast<int16_t>(newest - 1);
  s.toX = to.x;
  s.toY = to.y;
  s.toIndex = static_cast<int16_t>(newest);
  s.heading = fit_heading(2, s.sums, to.x - from.x, to.y - from.y);
  return s.heading;
}

void tmq_loc_TrackSaveSegment(TmqLocTrack* t) {
  if (t == nullptr) return;
  if (t->historyIndex > kHistoryWrapAbove) t->historyIndex = static_cast<int16_t>(t->historyIndex - kHistoryWrapBy);
  t->historyIndex++;
  t->history[t->historyIndex % kTrackSegments] = TmqLocTrackSegment{
      t->fit.firstIndex, t->fit.lastIndex, t->fit.startX, t->fit.startY, t->fit.endX, t->fit.endY, t->fit.heading};
}

int tmq_loc_RingSpan(int16_t* a, int16_t* b) {
  if (a == nullptr || b == nullptr) return 0;
  *a = static_cast<int16_t>(slot(*a));
  *b = static_cast<int16_t>(slot(*b));
  // For 198 and 203 the slots are 98 and 3, so b becomes 103 and the span is 6.
  if (*b < *a) {
    *b = static_cast<int16_t>(*b + kTrackPoints);
    return *b - *a + 1;
  }
  // Means that the span does not wrap, not that it is empty: 3 and 7 also give 0.
  return 0;
}
