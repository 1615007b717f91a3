// Short position histories: a ring of 100 points with a running straight-line fit
// over its newest points, a short fit restarted on demand and a ring of the last 10
// fitted segments. The fit tells the direction of the last straight stretch, which
// is steadier than the course of one fix. Positioning keeps three such tracks (GPS
// fixes, GPS fixes taken during dead reckoning, dead-reckoned positions).
#pragma once

#include <cstdint>

inline constexpr int kTrackPoints = 100;
inline constexpr int kTrackSegments = 10;
inline constexpr int16_t kDefaultSegmentBreakAngle = 10;

struct TmqLocTrackPoint {
  int32_t x;
  int32_t y;
  int32_t time;    // fix time as the track keeps it (GPS track: hhmmss x 1000)
  int32_t speed;
  int32_t course;  // whole degrees, counter-clockwise from east
  int32_t turn;    // change of course against the previous point, -180..180
};

// The five sums of a line fit, over points in kilometres from the track's origin.
struct TmqLocFitSums {
  double x = 0, y = 0, xx = 0, xy = 0, yy = 0;
  void add(const TmqLocFitSums& o) { x += o.x, y += o.y, xx += o.xx, xy += o.xy, yy += o.yy; }
};

struct TmqLocLineFit {
  int32_t count = 0;
  TmqLocFitSums sums;
  TmqLocFitSums last;  // the newest point's terms
  int16_t firstIndex = -1;  // -1: no segment
  int16_t lastIndex = -1;
  int32_t startX = 0, startY = 0, endX = 0, endY = 0;
  int32_t heading = 0;
};

struct TmqLocShortFit {
  int32_t count = 0;
  TmqLocFitSums sums;
  int32_t fromX = 0, fromY = 0, toX = 0, toY = 0;
  int16_t fromIndex = -1, toIndex = -1;
  int32_t heading = 0;
};

struct TmqLocTrackSegment {
  int16_t firstIndex;
  int16_t lastIndex;
  int32_t startX, startY, endX, endY;
  int32_t heading;
};

struct TmqLocTrack {
  TmqLocTrackPoint points[kTrackPoints] = {};
  int16_t writeIndex = -1;  // index of the newest point; -1 while empty
  int32_t originX = 0, originY = 0;
  TmqLocLineFit fit;
  TmqLocShortFit shortFit;
  TmqLocTrackSegment history[kTrackSegments] = {};
  int16_t historyIndex = -1;
};

void tmq_loc_TrackInit(TmqLocTrack* track);
// Pushes a point; the first push sets the origin. with_turn: store the change of
// course against the previous point.
void tmq_loc_TrackPush(TmqLocTrack* track, int32_t x, int32_t y, int32_t speed, int32_t time, int32_t course,
                       bool with_turn);
void tmq_loc_TrackGetPoint(const TmqLocTrack* track, int index, int32_t* x, int32_t* y);
const TmqLocTrackPoint* tmq_loc_TrackGetEntry(const TmqLocTrack* track, int index);
// Mean speed of the points of the last 20 seconds (at most 10, repeated time stamps
// once); false, with *out untouched, when there is none. Times are hhmmss x 1000 and
// count across minutes, hours and midnight.
bool tmq_loc_TrackAvgSpeed(const TmqLocTrack* track, int32_t now, double* out);
// Folds the newest point into the segment fit. matching_state 1 also feeds the short
// fit. The segment breaks when its heading and the last step's differ by more than
// break_angle degrees (measured across north: 359 and 1 are 2 apart). fitted_heading,
// when given, receives the segment's heading.
void tmq_loc_TrackFit(TmqLocTrack* track, int matching_state, int16_t break_angle, int32_t* fitted_heading);
// Restarts the short fit from the two newest points; its heading.
int32_t tmq_loc_TrackRefit(TmqLocTrack* track);
void tmq_loc_TrackSaveSegment(TmqLocTrack* track);
// Both indices to ring slots; when b's slot is below a's, b + 100 and the length of
// the wrapped span b - a + 1; else 0.
int tmq_loc_RingSpan(int16_t* a, int16_t* b);
