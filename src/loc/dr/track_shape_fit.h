// Fitting a stretch of dead-reckoned track to a road shape: both are resampled
// every 4 m, a window slides along the shape, windows that turn like the track are
// aligned to it by their mean offset, and the spread of what is left measures the
// fit. The best window tells where on the road the track ends and how far the track
// had drifted.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

inline constexpr int kLocFitResampleMax = 1024;
inline constexpr int kLocFitWindow = 64;
inline constexpr int kLocFitAlignedMax = 512;

// Map units per metre along x and y (whole units, as the fit's integer arithmetic
// takes them).
struct TmqLocFitScale {
  int32_t x, y;
};

// Resamples the polyline in place every spacing map units: the first point lies one
// spacing along the line, the last is the line's own last point. vertex (may be
// null; capacity entries) receives for every point the number of the input point
// that ends its segment. At most capacity (and 1024) points, so the array the
// points come in is never written past its end; a line shorter than one spacing
// gives none. Returns the new count (also written to *count).
int32_t tmq_loc_ResampleTrack(TmqMapPoint* points, int32_t* count, int32_t capacity, int32_t spacing, int16_t* vertex);

// The end of a shape window whose chord (squared, map units) matches the track's
// within tolerance, nearest to the track's last index; the track's last index when
// none matches; -1 when end is below half the track count or the answer is not
// below end.
int32_t tmq_loc_MatchSpanIndex(const TmqMapPoint* track, int32_t track_count, const TmqMapPoint* shape, int32_t end,
                               int64_t tolerance);

// Aligns the track window to the shape window by the mean offset and returns the
// spread of the squared nearest distances (square metres); -1.0 for fewer than 2
// points. offset_metres: the length of the mean offset in whole metres.
double tmq_loc_TrackShapeResidual(const TmqMapPoint* shape_window, const TmqMapPoint* track_window, int32_t count,
                                  const TmqLocFitScale& scale, int32_t* offset_metres);

struct TmqLocFitResult {
  TmqMapPoint end;        // the resampled shape point at the best window's end
  int32_t offset_metres;  // the drift of the track
  int32_t shape_vertex;   // the input shape point that ends that point's segment
  int32_t turn_echo;      // the track turn passed in
  int32_t shape_turn;     // the shape's turn over the best window
};

// The fit: track_turn is the signed sum of the track's heading changes (degrees),
// track_direction the direction from its first to its last point (0..359),
// track_length its length in metres. The best residual, or -1.0 when no window
// fits; out is written only when a window becomes the best.
double tmq_loc_FitTrackToShape(const TmqLocFitScale& scale, const TmqMapPoint* shape, int32_t shape_count,
                               const TmqMapPoint* track, int32_t track_count, int32_t track_turn,
                               int32_t track_direction, int32_t track_length, TmqLocFitResult* out);
