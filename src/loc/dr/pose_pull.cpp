// Pose pull, its gains, the systematic heading error and the reference-track bends.
#include "loc/dr/pose_pull.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "loc/dr/calibration_types.h"
#include "loc/dr/turn_measures.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"
#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

// Corrects a pose by small steps toward a direction and a target point, and reshapes the recorded
// reference track to fit. Both pulls turn bearing and heading first, then close a fraction of the
// position gap that depends on the angle still left and the metres driven. Their gains and caps
// are read from the shared state, so callers set them beforehand. drift_angle links the parts:
// tmq_loc_UpdateGyroSysErr raises it, the windowed pull gets stronger with it, and callers
// subtract the turn that was applied. The last two functions rotate or shift recorded steps and
// then set the corrected pose to the newest one.
constexpr double kAngleGainBase = 0.4;
constexpr double kPosGainBase = 0.04;
constexpr double kSlowAngleGainBase = 0.1;
constexpr double kSlowPosGainBase = 0.01;
constexpr double kMinGyroSysErr = 2.0;
constexpr double kPullAngleCap = 5.0;     // degrees, the plain pull
constexpr double kWindowAngleCap = 10.0;  // degrees, the windowed pull
constexpr double kOffsetEveryMetres = 5.0;
constexpr int32_t kFastMph = 29999;
constexpr int32_t kVeryFastMph = 50000;
constexpr int32_t kScheduleFastMph = 40000;
constexpr int32_t kGpsTrackFastMph = 19999;

double metres_per_pulse(const TmqLocState* s) { return s->cal.odo_metres_per_pulse; }

double step_metres(const TmqLocState* s, int32_t i) { return s->steps.entries[i].pulses * metres_per_pulse(s); }

// The angle gain for a difference of delta degrees before any adjustment.
double angle_gain(const TmqLocState* s, double delta) {
  // The result is in degrees and approaches gainAngleBase as the difference grows: with base 0.4 a
  // difference of 2 degrees gives about 0.25.
  return (1.0 - std::exp(-0.5 * std::fabs(delta))) * s->gainAngleBase;
}

// Turns dir toward target by the gain k (never past it); the step taken.
double turn_toward(double* dir, double target, double k) {
  const double delta = tmq_loc_AngleDiffD(target, *dir);
  double step = delta < 0 ? -k : k;
  if (delta == 0) step = 0;
  // The gain may exceed a small difference, for example a floor of 0.4 against 0.1 degrees;
  // without this limit the direction would swing past the target and back.
  if (std::fabs(step) > std::fabs(delta)) step = delta;
  *dir = tmq_loc_NormDeg360D(*dir + step);
  return step;
}

// The windowed pull's angle gain: a floor at speed, then scaled by the systematic
// heading error.
double window_angle_gain(const TmqLocState* s, double delta) {
  double k = angle_gain(s, delta);
  if (s->speed_mph > kVeryFastMph) {
    k = std::max(k, 0.4);
  } else if (s->speed_mph > kFastMph) {
    k = std::max(k, 0.2);
  }
  // At the minimum of 2 degrees the factor would be 1, so scaling sets in without a jump; a drift
  // angle of 3.5 multiplies the gain by 2.5.
  if (s->drift_angle > kMinGyroSysErr) k *= s->drift_angle - 1.0;
  return k;
}

void move_and_seed(TmqLocPose* pose, double kp, int32_t x, int32_t y) {
  pose->x += kp * (x - pose->x);
  pose->y += kp * (y - pose->y);
  // The pulled position becomes the new base with no moves, so the next advance continues from it
  // instead of undoing the pull.
  pose->baseX = pose->x;
  pose->baseY = pose->y;
  pose->moveX = pose->moveY = 0;
}

// If either coordinate is kLocNoTarget, the pulls turn the directions and leave the position
// alone.
bool has_target(int32_t x, int32_t y) { return x != kLocNoTarget && y != kLocNoTarget; }

int16_t whole_direction(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return static_cast<int16_t>(static_cast<int32_t>(tmq_loc_VectorAngle(x2 - x1, y2 - y1) * kLocDegPerRad) % 360);
}

}  // namespace

int tmq_loc_PullPose(TmqLocState* s, TmqLocPose* pose, double bearing, double heading, int32_t x, int32_t y,
                     double* along) {
  double out = 0;
  const double db = tmq_loc_AngleDiffD(bearing, pose->bearing);
  const double step = turn_toward(&pose->bearing, bearing, angle_gain(s, db));
  tmq_loc_LogNull("Time=%d,KA=%f", s->fix_time / 1000, step);
  turn_toward(&pose->heading, heading, angle_gain(s, tmq_loc_AngleDiffD(heading, pose->heading)));
  if (has_target(x, y)) {
    const int32_t n = tmq_loc_NewestStep(s);
    // Metres of the newest step, raised to at least 1 so that a standing or very short step still
    // gives a usable weight.
    double d = n < 2 ? 0 : step_metres(s, n);
    if (d < 1.0) d = 1.0;
    double r = std::trunc(tmq_geo_MapDistance(x, y, static_cast<int32_t>(pose->x), static_cast<int32_t>(pose->y)));
    if (r <= 0) r = 0.01;
    // Taken after the bearing was turned, so this is the angle still left, limited to 5 degrees.
    const double a = std::min(std::fabs(tmq_loc_AngleDiffD(bearing, pose->bearing)), kPullAngleCap) * kLocRadPerDeg;
    // The metres by which a step at this angle falls short along the road: 10 metres at 5 degrees
    // give about 0.04. It stays 0 while the gains are reduced.
    if (s->gainsReduced == 0) out = (1.0 - std::cos(a)) * d;
    // The share of the gap to close. With 5 degrees left, a 20 metre step, a 10 metre gap and a
    // base of 0.04 it is about 0.21, unless gainPosMax is lower.
    const double kp = std::min(std::sin(a) * d / r + s->gainPosBase, s->gainPosMax);
    tmq_loc_LogNull("Time=%d,KP=%f", s->fix_time / 1000, kp);
    move_and_seed(pose, kp, x, y);
  }
  if (along != nullptr) *along = out;
  return 0;
}

int tmq_loc_PullPoseWindow(TmqLocState* s, TmqLocPose* pose, double bearing, double heading, int32_t x, int32_t y,
                           double* along) {
  if (along != nullptr) *along = 0;
  // Without an opened window nothing moves and lastAngleStep keeps its earlier value.
  if (s->pullSingleStep == 0 && s->pullWindowOpen == 0) return 0;
  const int32_t n = tmq_loc_NewestStep(s);
  double d = 0;
  if (n >= 2) {
    if (s->pullSingleStep != 0) {
      d = step_metres(s, n);
    } else {
      // An open window weighs the pull by the metres of all steps since the pull mark, beginning
      // two entries after it, and not just by the newest step.
      for (int32_t i = std::max<int32_t>(s->steps.marks[kMarkPullFrom] + 2, 1); i <= n; ++i) d += step_metres(s, i);
    }
  }
  double out = 0;
  const double db = tmq_loc_AngleDiffD(bearing, pose->bearing);
  s->lastAngleStep = turn_toward(&pose->bearing, bearing, window_angle_gain(s, db));
  tmq_loc_LogNull("Time=%d,KA=%f", s->fix_time / 1000, s->lastAngleStep);
  turn_toward(&pose->heading, heading, window_angle_gain(s, tmq_loc_AngleDiffD(heading, pose->heading)));
  if (has_target(x, y)) {
    if (d < 1.0) d = 1.0;
    double r = std::trunc(tmq_geo_MapDistance(x, y, static_cast<int32_t>(pose->x), static_cast<int32_t>(pose->y)));
    if (r <= 0) r = 0.001;
    double a = std::min(std::fabs(tmq_loc_AngleDiffD(bearing, pose->bearing)), kWindowAngleCap);
    // The 10 degree limit applies to the measured angle only; a larger drift_angle still raises
    // the result above it.
    a = std::max(a, s->drift_angle) * kLocRadPerDeg;
    if (s->gainsReduced == 0) out = (1.0 - std::cos(a)) * d;
    double kp = std::sin(a) * d / r;
    kp = std::max({kp, s->gainPosBase, kPosGainBase});
    // The cap is applied after the floor of 0.04, so a gainPosMax below that wins. The limit of 1
    // keeps the pose from being moved beyond the target.
    kp = std::min({kp, s->gainPosMax, 1.0});
    tmq_loc_LogNull("Time=%d,KP=%f", s->fix_time / 1000, kp);
    move_and_seed(pose, kp, x, y);
  }
  if (along != nullptr) *along = out;
  return 0;
}

void tmq_loc_ScheduleGains(TmqLocState* s) {
  s->gainsReduced = 0;
  // From 40000 metres per hour up, the caller's gains stay as they are. Since this function
  // adjusts gains already set, callers set base and cap first.
  if (s->speed_mph >= kScheduleFastMph) return;
  if (s->match_seg_value != 3) {
    s->gainAngleBase = kSlowAngleGainBase;
    s->gainPosBase = kSlowPosGainBase;
  }
  const int32_t since = s->dist_total_c;  // metres since a road was matched
  // Shortly after a match, or more than 20 degrees off the road, the pull is nearly switched off.
  // gainsReduced also makes both pulls report no distance along the road.
  if (s->match_heading_diff > 20 || since <= 20) {
    s->gainAngleBase = 0.01;
    s->gainPosMax = 0.01;
    s->gainsReduced = 1;
  } else if (s->match_heading_diff > 10 && std::fabs(s->abs_turn_sum) > 5) {
    // A difference of 15 degrees divides the cap by 5.
    s->gainPosMax /= s->match_heading_diff - 10;
  }
  // The cap returns in stages after a match: a tenth from 21 to 29 metres, a fifth from 30 to 39,
  // all of it from 40. The factors also apply on top of the 0.01 set above.
  if (since >= 21 && since <= 29) {
    s->gainPosMax *= 0.1;
    s->gainsReduced = 1;
  } else if (since >= 30 && since <= 39) {
    s->gainPosMax *= 0.2;
    s->gainsReduced = 1;
  }
}

void tmq_loc_UpdateGyroSysErr(TmqLocState* s) {
  if (s->pos_mode == 1) return;
  const bool matched = s->match_cell >= 0 && s->match_link >= 0;
  // The error estimate does not grow while a road is matched and the summed turn stays within 5
  // degrees.
  if (!(matched && std::fabs(s->abs_turn_sum) <= 5)) {
    s->drift_angle += s->abs_turn_sum * 0.01;
    if (std::fabs(s->abs_turn_sum) < 5) {
      // On a nearly straight stretch, time adds error and speed takes some off: a moving time of
      // 60000 gives 6, a speed of 30000 removes 0.3, so 5.7 degrees are added. A negative result
      // is ignored.
      const double d = s->moving_time_total * 0.001 * 0.1 - (s->speed_mph / 1000) * 0.01;
      if (d > 0) s->drift_angle += d;
    }
  }
  // Both sums restart so that the next call counts only what came after this one.
  s->moving_time_total = 0;
  s->abs_turn_sum = 0;
  if (s->drift_angle < kMinGyroSysErr) s->drift_angle = kMinGyroSysErr;
  tmq_loc_LogNull("dOffsGyroSysErrAngle=%f,GyroSysErrDist=%f", s->drift_angle, s->lateral_drift);
}

void tmq_loc_RoadOffsetAdjust(TmqLocState* s) {
  const int32_t st = s->matching_state;
  if (st == kMatchLost || st == kMatchStart || st == kMatchUnlocked || s->match_link < 1 || s->match_cell < 1) return;
  const int32_t x = s->latest_raw_x, y = s->latest_raw_y;
  if (s->lastOffsetX == -1 || s->lastOffsetY == -1) {
    s->lastOffsetX = x;
    s->lastOffsetY = y;
    // Sets the distance to the threshold, so the first call pulls without waiting for 5 metres.
    s->offsetDist = kOffsetEveryMetres;
  } else {
    s->offsetDist += tmq_geo_MapDistance(s->lastOffsetX, s->lastOffsetY, x, y);
    if (s->offsetDist < kOffsetEveryMetres) return;
  }
  s->gainAngleBase = kAngleGainBase;
  s->gainPosBase = kPosGainBase;
  tmq_loc_ScheduleGains(s);
  double b = -1.0, h = -1.0;
  if (tmq_loc_SeamRoadLocalDirection(s, &b, &h) != 0) b = -1.0;
  // -1 stands for no road direction. The distance is then not cleared, so the next call passes the
  // 5 metre test and tries again.
  if (b != -1.0) {
    s->pullWindowOpen = 1;
    tmq_loc_PullPoseWindow(s, tmq_loc_StepPose(s, kPoseDr), b, h, x, y, &s->step_snapshot.dr.distCorrection);
    s->drift_angle -= std::fabs(s->lastAngleStep);
    s->offsetDist = 0;
    s->lastOffsetX = x;
    s->lastOffsetY = y;
    tmq_loc_LogNull("dOffsetVal=%f", s->step_snapshot.dr.distCorrection);
  }
  s->detail.road_bearing = b;
}

void tmq_loc_GpsTrackAdjust(TmqLocState* s) {
  const TmqLocTrack& t = s->gps_track;
  if (t.writeIndex < 1) return;
  const TmqLocTrackPoint* p1 = tmq_loc_TrackGetEntry(&t, t.writeIndex);
  const TmqLocTrackPoint* p0 = tmq_loc_TrackGetEntry(&t, t.writeIndex - 1);
  if (p0 == nullptr || p1 == nullptr) return;
  const double b = tmq_loc_ProjectedDirection(p0->x, p0->y, p1->x, p1->y);
  const double h = tmq_loc_VectorAngle(p1->x - p0->x, p1->y - p0->y) * kLocDegPerRad;
  const bool fast = p1->speed > kGpsTrackFastMph;
  s->gainAngleBase = fast ? kAngleGainBase : kSlowAngleGainBase;
  s->gainPosBase = fast ? kPosGainBase : kSlowPosGainBase;
  // Lets the windowed pull run on the newest step alone; it is cleared again below so that later
  // calls do not find it set.
  s->pullSingleStep = 1;
  TmqLocPose* dr = tmq_loc_StepPose(s, kPoseDr);
  tmq_loc_PullPoseWindow(s, dr, b, h, p1->x, p1->y, nullptr);
  s->drift_angle -= std::fabs(s->lastAngleStep);
  *tmq_loc_StepPose(s, kPoseBak) = *dr;
  s->pullSingleStep = 0;
}

void tmq_loc_BendTurnTrack(TmqLocState* s) {
  TmqLocStepHistory& h = s->steps;
  const int32_t n = tmq_loc_NewestStep(s);
  if (h.marks[kMarkAdjustFrom] < 0 || h.marks[kMarkAdjustFrom] >= n) return;
  int32_t start = h.marks[kMarkAdjustFrom];
  // May move the start to another step, so the range is tested again before the entry after it is
  // used.
  tmq_loc_StraightBack(s, &start);
  if (start < 0 || start >= n) return;
  h.marks[kMarkAdjustFrom] = static_cast<int16_t>(start);
  const TmqLocStepEntry& first = h.entries[start + 1];
  const int16_t c = whole_direction(first.refX, first.refY, h.entries[n].refX, h.entries[n].refY);
  const TmqLocPose* dr = tmq_loc_StepPose(s, kPoseDr);
  // The turn in whole degrees that brings the line from the first to the newest reference point
  // onto the pose heading: a line at 80 and a heading of 90 rotate the steps by 10.
  const int16_t delta = tmq_loc_AngleDiff(static_cast<int16_t>(static_cast<int32_t>(std::trunc(dr->heading)) % 360), c);
  const double cs = std::cos(delta * kLocRadPerDeg), sn = std::sin(delta * kLocRadPerDeg);
  // Rotated about the map origin, then shifted so that the newest lands on the pose:
  // together a rotation about the newest position.
  for (int32_t i = start + 1; i <= n; ++i) {
    TmqLocStepEntry& e = h.entries[i];
    const double x = e.refX, y = e.refY;
    e.refX = static_cast<int32_t>(static_cast<int64_t>(cs * x - sn * y));
    e.refY = static_cast<int32_t>(static_cast<int64_t>(sn * x + cs * y));
    e.refHeading = static_cast<int16_t>(tmq_loc_NormDeg360D(e.refHeading + delta));
  }
  // Computed after the rotation and before the loop, since the loop moves the newest entry too and
  // would otherwise change the shift on its way.
  const int32_t dx = static_cast<int32_t>(dr->x - h.entries[n].refX);
  const int32_t dy = static_cast<int32_t>(dr->y - h.entries[n].refY);
  for (int32_t i = start + 1; i <= n; ++i) {
    h.entries[i].refX += dx;
    h.entries[i].refY += dy;
  }
  TmqLocPose* corr = tmq_loc_StepPose(s, kPoseCorr);
  *corr = *dr;
  // Takes the whole map units of the newest step, so the corrected pose and the end of the
  // reference track agree exactly.
  corr->x = h.entries[n].refX;
  corr->y = h.entries[n].refY;
  h.marks[kMarkAdjustTo] = h.marks[kMarkAdjustFrom];
}

void tmq_loc_ShiftTrackHalfway(TmqLocState* s) {
  TmqLocStepHistory& h = s->steps;
  const int32_t n = tmq_loc_NewestStep(s);
  const int32_t from = h.marks[kMarkAdjustFrom];
  if (from < 0 || from >= n) return;
  // Half of the offset between the newest step and the current position goes to each step after
  // the mark: 100 units short in x moves them by 50, which keeps the shape of the track.
  const int32_t dx = static_cast<int32_t>((s->cur_x - h.entries[n].refX) * 0.5);
  const int32_t dy = static_cast<int32_t>((s->cur_y - h.entries[n].refY) * 0.5);
  for (int32_t i = from + 1; i <= n; ++i) {
    h.entries[i].refX += dx;
    h.entries[i].refY += dy;
  }
  TmqLocPose* corr = tmq_loc_StepPose(s, kPoseCorr);
  // Read after the shift, so the corrected pose sits on the moved newest step, with base and moves
  // reset to match.
  corr->x = corr->baseX = h.entries[n].refX;
  corr->y = corr->baseY = h.entries[n].refY;
  corr->moveX = corr->moveY = 0;
}
