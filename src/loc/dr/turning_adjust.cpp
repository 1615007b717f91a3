// Turning and current-road adjustment.
#include "loc/dr/turning_adjust.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "loc/dr/calibration.h"
#include "loc/dr/calibration_types.h"
#include "loc/dr/pose_pull.h"
#include "loc/dr/turn_measures.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"
#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

constexpr int32_t kSettleFixes = 3;
constexpr int16_t kBendAfterFixes = 10;
constexpr double kStraightTurn = 5.0;
constexpr double kTurningGyro = 2.0;
constexpr int kNewestSteps = 5;
constexpr int kTurnSumSteps = 6;
constexpr double kTurnDegrees = 20;
constexpr int32_t kTurnSteps = 5;
constexpr double kMinTrackMetres = 30;
constexpr double kWindowReleaseMetres = 50;
constexpr int32_t kFailedTurnsRelease = 3;
constexpr double kCorrNearMetres = 25;
constexpr int kCorrHeadingDegrees = 10;
constexpr int32_t kGpsAgreeMetres = 20;
constexpr int kGpsAgreeDegrees = 15;

double pose_metres(const TmqLocPose& a, int32_t x, int32_t y) {
  return tmq_geo_MapDistance(static_cast<int32_t>(a.x), static_cast<int32_t>(a.y), x, y);
}

int16_t whole(double degrees) { return static_cast<int16_t>(static_cast<int32_t>(degrees) % 360); }

// Hands a finished turn, whose track starts after step first, to the turn shape
// matching of map matching: the reference track is first shifted halfway towards the
// matched position, and once more when the track proves to have drifted far.
int turn_shape_match(TmqLocState* s, int32_t first) {
  if (first < 0 || first >= s->steps.stepCount) return -1;
  tmq_loc_ShiftTrackHalfway(s);
  int shift_again = 0;
  const int r = tmq_loc_SeamTurnShapeMatch(s, first, &shift_again);
  if (shift_again == 1) tmq_loc_ShiftTrackHalfway(s);
  return r;
}

// Re-seeds the fusion filters at the dead-reckoned pose: the partner filter always,
// the GPS filter too while GPS updates are not running.
void reseed_filters(TmqLocState* s) {
  const TmqLocPose& dr = *tmq_loc_StepPose(s, kPoseDr);
  const double v = s->fusion.sensorSpeed / 3600.0;
  const double h = dr.heading * kLocRadPerDeg;
  const double values[4] = {dr.x, std::cos(h) * s->units_per_metre_x * v, dr.y, std::sin(h) * s->units_per_metre_y * v};
  auto seed = [&values](TmqMatrix& x) {
    if (x.rows < 6) return;
    x.e[0] = values[0];
    x.e[1] = values[1];
    x.e[3] = values[2];
    x.e[4] = values[3];
  };
  seed(s->kf.partner.x);
  if ((s->kf.flags & kKfGpsUpdates) == 0) seed(s->kf.gpsFilter.x);
}

// Releases the reference-track window after a long straight stretch or repeated
// failed turn fits.
void release_window(TmqLocState* s) {
  TmqLocStepHistory& h = s->steps;
  const int32_t n = tmq_loc_NewestStep(s);
  const int32_t from = h.marks[kMarkAdjustFrom];
  double w = 0, m = 0;
  for (int32_t c = n - 1; c >= from && c >= 1; --c) {
    if (c + 1 > n) continue;
    const TmqLocStepEntry& e = h.entries[c];
    const TmqLocStepEntry& above = h.entries[c + 1];
    const double d = tmq_geo_MapDistance(e.refX, e.refY, above.refX, above.refY);
    if (n - c <= kNewestSteps) {
      w += d;
      m += above.gyroTurn;
    } else if (std::fabs(m) < kStraightTurn) {
      if (std::fabs(above.gyroTurn) >= kTurningGyro) break;
      w += d;
    }
  }
  if ((std::fabs(m) < kStraightTurn && static_cast<int32_t>(w) > kWindowReleaseMetres) ||
      s->failedTurnCount >= kFailedTurnsRelease) {
    s->turnSettleCount = 0;
    s->failedTurnCount = 0;
    h.marks[kMarkAdjustTo] = h.marks[kMarkAdjustFrom];
  }
}

}  // namespace

void tmq_loc_DRTurningAdjust(TmqLocState* s) {
  TmqLocStepHistory& h = s->steps;
  if (h.stepCount == 0 || s->road_hold_flag != 0 || s->matching_state == kMatchStart) return;
  // While matching pauses after a GPS gap, a fix without a position starts the
  // track's sections afresh at the newest step.
  if (s->gap_hold != 0) {
    if (s->gps_ready == 0)
      for (int mark : {kMarkGpsAnchor, kMarkAdjustFrom, kMarkAdjustTo}) h.marks[mark] = h.stepCount;
    return;
  }
  const int time = s->fix_time / 1000;
  s->gainPosMax = 0.5;
  tmq_loc_RoadOffsetAdjust(s);
  tmq_loc_LogNull("Time=%d,[DRCurrRoadAdjust]", time);
  const int near_end = tmq_loc_SeamNearRoadEnd(s);
  s->turnAdjustCount += 1;
  const int32_t n = tmq_loc_NewestStep(s);
  TmqLocPose* dr = tmq_loc_StepPose(s, kPoseDr);
  int16_t diff = 0;
  double distance = 0;
  if (tmq_loc_SeamLastLockRecord(s, &diff, &distance) == 0 && diff <= 5 && distance < 10) {
    s->failedTurnCount = 0;
    if (s->turnSettleCount > 0) s->dist_total_a = s->dist_total_a * 2 / 3;
    s->turnSettleCount = std::max(s->turnSettleCount - 1, 0);
    if (near_end == 1) return;
    double turns = 0;
    for (int32_t i = n, k = 0; i >= 1 && k < kNewestSteps; --i, ++k) turns += std::fabs(h.entries[i].gyroTurn);
    if (turns >= kStraightTurn) return;
    if (s->turnAdjustCount < kBendAfterFixes || s->turnSettleCount != 0) return;
    const TmqLocPose& corr = *tmq_loc_StepPose(s, kPoseCorr);
    if (pose_metres(corr, static_cast<int32_t>(dr->x), static_cast<int32_t>(dr->y)) <= kCorrNearMetres &&
        std::abs(tmq_loc_AngleDiff(whole(corr.heading), whole(dr->heading))) < kCorrHeadingDegrees)
      return;
    tmq_loc_BendTurnTrack(s);
    s->turnAdjustCount = 0;
    return;
  }
  TmqLocRefFix r{};
  if ((s->kf.flags & kKfGpsUpdates) && tmq_loc_StateRefFix(s, &r) == 0 &&
      static_cast<int32_t>(pose_metres(*dr, r.x, r.y)) <= kGpsAgreeMetres &&
      std::abs(tmq_loc_AngleDiff(static_cast<int16_t>(r.heading % 360), whole(dr->heading))) < kGpsAgreeDegrees) {
    h.marks[kMarkGpsAnchor] = static_cast<int16_t>(n);
    h.marks[kMarkAdjustTo] = static_cast<int16_t>(n);
    s->turnSettleCount = 0;
    s->failedTurnCount = 0;
    return;
  }
  const int32_t anchor = h.marks[kMarkGpsAnchor];
  const int32_t k = n - anchor;
  if (k < 1) return;
  double u = 0, z = 0;
  int visited = 0;
  for (int32_t c = n - 1; c >= anchor && c >= 0; --c, ++visited) {
    if (visited < kTurnSumSteps || s->turnSettleCount != 0) u += std::fabs(h.entries[c + 1].gyroTurn);
    if (c > anchor) z += tmq_geo_MapDistance(h.entries[c].x, h.entries[c].y, h.entries[c + 1].x, h.entries[c + 1].y);
  }
  if (z < kMinTrackMetres) return;
  bool walk_window = false;
  if (u >= kTurnDegrees && k >= kTurnSteps) {
    int32_t start = 0;
    const int turned = tmq_loc_DetectTurn(s, &start);
    if (turned == -1) {
      s->turnSettleCount = kSettleFixes;
      walk_window = true;
    } else {
      const int m = turn_shape_match(s, start);
      tmq_loc_LogNull("Time=%d,[tmq_loc_DRTurningAdjust]=%d", time, m);
      if (m == 0) {
        h.marks[kMarkAdjustTo] = h.marks[kMarkGpsAnchor];
        if (turned == 1) {
          s->turnSettleCount = 0;
          s->lateral_drift = 0;
          s->dist_total_a = 0;
          s->dist_total_b = 0;
        } else {
          s->turnSettleCount = kSettleFixes;
          s->dist_total_a /= 2;
        }
        s->failedTurnCount = 0;
      } else {
        if (anchor == 0 || s->matching_state == kMatchUnlocked) s->turnSettleCount = 0;
        if (m == -1) {
          s->failedTurnCount += 1;
          walk_window = true;
        }
      }
    }
  }
  if (walk_window) release_window(s);
  reseed_filters(s);
}
