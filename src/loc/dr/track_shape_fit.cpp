// Track-to-shape fit.
#include "loc/dr/track_shape_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "loc/geometry/loc_geometry.h"

namespace {

constexpr int32_t kSpacingMetres = 4;
constexpr int32_t kMinWindowTurn = 20;
constexpr int32_t kMaxTurnMismatch = 45;
constexpr int32_t kMaxDirectionMismatch = 60;

// The work areas of one fit (the fit runs on the UI thread, one call at a time per
// thread).
struct FitWork {
  TmqMapPoint shape[kLocFitResampleMax];
  int16_t shape_vertex[kLocFitResampleMax];
  TmqMapPoint track[kLocFitResampleMax];
  int16_t track_vertex[kLocFitResampleMax];
  TmqMapPoint scratch[kLocFitResampleMax];
  int16_t scratch_vertex[kLocFitResampleMax];
  TmqMapPoint shape_window[kLocFitWindow];
  TmqMapPoint aligned[kLocFitAlignedMax];
  double nearest[kLocFitAlignedMax];
};

thread_local FitWork g_work;

double Distance(TmqMapPoint a, TmqMapPoint b) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

int64_t SquaredChord(TmqMapPoint a, TmqMapPoint b) {
  const int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(b.y) - a.y;
  return dx * dx + dy * dy;
}

// The point d map units from a towards b.
TmqMapPoint OffsetPoint(TmqMapPoint a, TmqMapPoint b, double d) {
  const double len = Distance(a, b);
  if (len <= 0) return a;
  const double t = d / len;
  return {static_cast<int32_t>(std::lround(a.x + t * (static_cast<double>(b.x) - a.x))),
          static_cast<int32_t>(std::lround(a.y + t * (static_cast<double>(b.y) - a.y)))};
}

int32_t Direction(TmqMapPoint a, TmqMapPoint b) {
  return static_cast<int32_t>(tmq_loc_VectorAngle(b.x - a.x, b.y - a.y) * kLocDegPerRad) % 360;
}

}  // namespace

int32_t tmq_loc_ResampleTrack(TmqMapPoint* points, int32_t* count, int32_t capacity, int32_t spacing, int16_t* vertex) {
  FitWork& w = g_work;
  const int32_t n = *count;
  const int32_t limit = std::min(capacity, kLocFitResampleMax);
  int32_t out = 0;
  if (spacing > 0 && n >= 2) {
    double carried = 0;
    bool full = false;
    for (int32_t i = 1; i < n && !full; ++i) {
      TmqMapPoint cur = points[i - 1];
      double rest = Distance(cur, points[i]);
      while (carried + rest >= spacing) {
        if (out >= limit) {
          full = true;
          break;
        }
        cur = OffsetPoint(cur, points[i], spacing - carried);
        w.scratch[out] = cur;
        w.scratch_vertex[out] = static_cast<int16_t>(i);
        ++out;
        carried = 0;
        rest = Distance(cur, points[i]);
      }
      carried += rest;
    }
    if (out > 0) {
      w.scratch[out - 1] = points[n - 1];
      w.scratch_vertex[out - 1] = static_cast<int16_t>(n - 1);
    }
  }
  std::copy(w.scratch, w.scratch + out, points);
  if (vertex != nullptr) std::copy(w.scratch_vertex, w.scratch_vertex + out, vertex);
  *count = out;
  return out;
}

int32_t tmq_loc_MatchSpanIndex(const TmqMapPoint* track, int32_t track_count, const TmqMapPoint* shape, int32_t end,
                               int64_t tolerance) {
  const int32_t half = track_count / 2;
  if (end < half || track_count < 1) return -1;
  const int64_t track_chord = SquaredChord(track[0], track[track_count - 1]);
  const int32_t target = track_count - 1;
  int32_t best = -1;
  for (int32_t i = half; i <= track_count + half && i < end; ++i) {
    const int64_t diff = SquaredChord(shape[0], shape[i]) - track_chord;
    if (std::llabs(diff) > tolerance) continue;
    if (best < 0 || std::abs(i - target) < std::abs(best - target)) best = i;
  }
  if (best < 0) best = target;
  return best < end ? best : -1;
}

double tmq_loc_TrackShapeResidual(const TmqMapPoint* shape_window, const TmqMapPoint* track_window, int32_t count,
                                  const TmqLocFitScale& scale, int32_t* offset_metres) {
  if (count < 2 || scale.x <= 0 || scale.y <= 0) return -1.0;
  count = std::min(count, kLocFitAlignedMax);
  FitWork& w = g_work;
  int64_t sx = 0, sy = 0;
  for (int32_t i = 0; i < count; ++i) {
    sx += static_cast<int64_t>(shape_window[i].x) - track_window[i].x;
    sy += static_cast<int64_t>(shape_window[i].y) - track_window[i].y;
  }
  const auto mx = static_cast<int32_t>(sx / count), my = static_cast<int32_t>(sy / count);
  for (int32_t i = 0; i < count; ++i) w.aligned[i] = {track_window[i].x + mx, track_window[i].y + my};
  const int64_t ox = mx / scale.x, oy = my / scale.y;
  if (offset_metres != nullptr)
    *offset_metres = static_cast<int32_t>(std::sqrt(static_cast<double>(ox * ox + oy * oy)));
  double mean = 0;
  for (int32_t i = 0; i < count; ++i) {
    int64_t best = -1;
    for (int32_t j = 0; j < count; ++j) {
      const int64_t dx = (static_cast<int64_t>(shape_window[j].x) - w.aligned[i].x) / scale.x;
      const int64_t dy = (static_cast<int64_t>(shape_window[j].y) - w.aligned[i].y) / scale.y;
      const int64_t d = dx * dx + dy * dy;
      if (best < 0 || d < best) best = d;
    }
    w.nearest[i] = static_cast<double>(best);
    mean += w.nearest[i];
  }
  mean /= count;
  double spread = 0;
  for (int32_t i = 0; i < count; ++i) spread += (w.nearest[i] - mean) * (w.nearest[i] - mean);
  return std::sqrt(spread / count);
}

double tmq_loc_FitTrackToShape(const TmqLocFitScale& scale, const TmqMapPoint* shape, int32_t shape_count,
                               const TmqMapPoint* track, int32_t track_count, int32_t track_turn,
                               int32_t track_direction, int32_t track_length, TmqLocFitResult* out) {
  const int32_t quarter = track_length / kSpacingMetres;
  if (quarter <= 2 || shape == nullptr || track == nullptr || shape_count < 2 || track_count < 2) return -1.0;
  const int32_t spacing = kSpacingMetres * ((scale.x + scale.y) / 2);
  if (spacing <= 0) return -1.0;
  FitWork& w = g_work;
  int32_t sn = std::min(shape_count, kLocFitResampleMax);
  int32_t tn = std::min(track_count, kLocFitResampleMax);
  std::copy(shape, shape + sn, w.shape);
  std::copy(track, track + tn, w.track);
  tmq_loc_ResampleTrack(w.shape, &sn, kLocFitResampleMax, spacing, w.shape_vertex);
  tmq_loc_ResampleTrack(w.track, &tn, kLocFitResampleMax, spacing, w.track_vertex);
  if (sn < tn || tn < quarter - 1) return -1.0;
  const int32_t window = std::min(tn, kLocFitWindow);
  if (sn - window < 1 || window < 2) return -1.0;
  double best = -1.0;
  for (int32_t start = 0; start < sn - window; ++start) {
    const int32_t end = tmq_loc_MatchSpanIndex(w.track, tn, w.shape + start, sn - start, spacing);
    if (end < 0) continue;
    const int32_t step = std::max((end + 1) / (window - 1), 1);
    if (start + (window - 2) * step >= sn) continue;  // the picked points would run past the shape
    for (int32_t k = 0; k < window - 1; ++k) w.shape_window[k] = w.shape[start + k * step];
    w.shape_window[window - 1] = w.shape[start + end];
    // The shape's turn over the window, on the vertices of the shape passed in.
    const int32_t first = std::max(w.shape_vertex[start] - 1, 0);
    const int32_t last = w.shape_vertex[start + end];
    if (first >= last) continue;
    int32_t turn = 0, turn_abs = 0;
    for (int32_t j = first + 1; j < last; ++j) {
      const int32_t d = tmq_loc_AngleDiff(static_cast<int16_t>(Direction(shape[j], shape[j + 1])),
                                          static_cast<int16_t>(Direction(shape[j - 1], shape[j])));
      turn += d;
      turn_abs += std::abs(d);
    }
    if (turn_abs <= kMinWindowTurn || std::abs(turn - track_turn) >= kMaxTurnMismatch) continue;
    const int32_t direction = Direction(w.shape_window[0], w.shape_window[window - 1]);
    if (tmq_loc_AngleDiffAbs(static_cast<int16_t>(direction), static_cast<int16_t>(track_direction)) >=
        kMaxDirectionMismatch)
      continue;
    int32_t offset = 0;
    const double r = tmq_loc_TrackShapeResidual(w.shape_window, w.track, window, scale, &offset);
    if (r == -1.0 || (best >= 0 && best <= r)) continue;
    best = r;
    if (out != nullptr) {
      out->end = w.shape[start + end];
      out->offset_metres = offset;
      out->shape_vertex = w.shape_vertex[start + end];
      out->turn_echo = track_turn;
      out->shape_turn = turn;
    }
  }
  return best;
}
