// GPS credibility test and dead-reckoning correction.
#include "loc/dr/gps_credit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "loc/dr/calibration.h"
#include "loc/dr/calibration_types.h"
#include "loc/dr/pose_pull.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"
#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

// Decides in each pass whether GPS may move the dead-reckoned pose, and how far.
// tmq_loc_GpsDrAdjust is the entry: it runs tmq_loc_CreditGPSAdjustDR and, unless that returns -1,
// turns the gap along the track into a distance correction. The credit pass goes through start
// anchoring, filter warm-up, speed, track test and road scoring in that order, and many of these
// can end it early. Between passes it keeps the GPS metres gathered so far, the last reference
// position and the count of passes on one road. Gains are written to the state just before the
// pulls that read them.
constexpr int32_t kStartAccumulator = 60;  // metres of GPS driving before the first track test
constexpr int32_t kAccumulatorCap = 1000;
constexpr int32_t kFilterWarmFixes = 10;
constexpr int32_t kTrackTestFixes = 30;
constexpr int32_t kSlowMph = 5000;
constexpr int32_t kPairSlackMetres = 10;
constexpr double kTrackTestMetres = 50;
constexpr int32_t kResetMetres = 200;
constexpr int32_t kAbnormalResetMetres = 50;
constexpr double kCloseMetres = 10;
constexpr int32_t kRoadResetMetres = 100;
constexpr int32_t kRoadResetMph = 10000;
constexpr int16_t kRoadResetPasses = 5;
constexpr int16_t kLockPasses = 15;
constexpr int16_t kLockPassesAfterTrack = 10;
constexpr double kNewRoadConnectedMetres = 20;
constexpr double kNewRoadPoseMetres = 30;
constexpr double kStraightTurn = 5.0;
constexpr int32_t kHeadingFromFixMph = 20000;
constexpr int kTrackPointsMax = 100;

bool road_matched(const TmqLocState* s) { return s->match_link >= 1 && s->match_cell >= 1; }

// Position, base point and moves change together: the pose advance integrates moves from the base,
// so old moves left standing would be added to the new position. Heading and bearing are left to
// the caller.
void seed(TmqLocPose* p, double x, double y) {
  p->x = p->baseX = x;
  p->y = p->baseY = y;
  p->moveX = p->moveY = 0;
}

void clear_blend(TmqLocState* s) { s->kf.flags &= ~kKfBlendMask; }

void clear_drift(TmqLocState* s) {
  s->lateral_drift = 0;
  s->dist_total_a = 0;
  s->dist_total_b = 0;
}

// Every pose takes the dead-reckoned one; the smoothing and the unlocked track start
// over as ended.
// Locks onto the best road once the pose stands on it: the GPS anchor at the
// newest step, the blending and the same-road count cleared; logged as pass.
void lock_on_road(TmqLocState* s, const TmqLocRoadScore& best, int time, int pass) {
  s->steps.marks[kMarkGpsAnchor] = static_cast<int16_t>(tmq_loc_NewestStep(s));
  clear_blend(s);
  // A further lock on the strength of this count needs the full 10 or 15 passes again.
  s->sameRoadCount = 0;
  tmq_loc_LogNull("Time=%d,[tmq_loc_CreditGPSAdjustDR]==%d", time, pass);
  s->matching_state = kMatchLocked;
  tmq_loc_SeamSetLockedRoad(s, best.cell, best.link);
}

void copy_dr_to_all(TmqLocState* s) {
  const TmqLocPose dr = *tmq_loc_StepPose(s, kPoseDr);
  for (int role : {kPoseCorr, kPoseBak, kPoseFree, kPoseSmooth}) *tmq_loc_StepPose(s, role) = dr;
  // 3 is the count at which lock_smoothing.cpp stops easing: the free pose then copies the
  // dead-reckoned one, and the lock smoothing just notes the road.
  s->smoothCount = 3;
  s->freeCount = 3;
}

// With the adjust mark on the newest step, tmq_loc_BendTurnTrack and tmq_loc_ShiftTrackHalfway
// return at once until another step is added, so they do not bend the track across the jump.
void anchor_here(TmqLocState* s) {
  s->steps.marks[kMarkGpsAnchor] = static_cast<int16_t>(tmq_loc_NewestStep(s));
  s->steps.marks[kMarkAdjustFrom] = static_cast<int16_t>(tmq_loc_NewestStep(s));
}

void reset_to_fix(TmqLocState* s, const TmqLocRefFix& r) {
  TmqLocPose* dr = tmq_loc_StepPose(s, kPoseDr);
  seed(dr, r.x, r.y);
  dr->heading = dr->bearing = r.heading;
  // The copy comes after position, heading and bearing are set, as the other poses take all of
  // them from this one.
  copy_dr_to_all(s);
  s->matching_state = kMatchUnlocked;
  anchor_here(s);
  s->step_snapshot.dr.distCorrection = 0;
  clear_blend(s);
  tmq_loc_LogNull("Time=%d,[tmq_loc_CreditGPSAdjustDR]==0", s->fix_time / 1000);
}

// The GPS track test: the newest points, walked back pair by pair, must be spaced
// as their speeds explain for 50 m, and turn plausibly.
bool gps_track_credible(const TmqLocState* s) {
  const TmqLocTrack& t = s->gps_track;
  const int32_t q = t.writeIndex;
  TmqMapPoint list[kTrackPointsMax];
  int32_t count = 0;
  double sum = 0;
  for (int32_t i = q - 1; i >= 0; --i) {
    const TmqLocTrackPoint* a = tmq_loc_TrackGetEntry(&t, i);
    const TmqLocTrackPoint* b = tmq_loc_TrackGetEntry(&t, i + 1);
    if (a == nullptr || b == nullptr) return false;
    // The mean of two speeds in metres per hour, divided by 3600, is the spacing expected for
    // points one second apart. Speeds of 36000 and 43200 give 11 metres, so a measured spacing
    // from 1 to 21 metres passes.
    const int32_t e = ((a->speed + b->speed) / 2) / 3600;
    const double d = tmq_geo_MapDistance(a->x, a->y, b->x, b->y);
    if (d < e - kPairSlackMetres || d > e + kPairSlackMetres) return false;
    // The first pair contributes both of its points and each later pair just its older one, which
    // gives the newest-first list without duplicates.
    if (count == 0) list[count++] = {b->x, b->y};
    if (count < kTrackPointsMax) list[count++] = {a->x, a->y};
    sum += d;
    // Besides the 50 metres, at least three points are needed, since a turn can't be measured with
    // fewer. A track that runs out before that counts as not credible.
    if (sum >= kTrackTestMetres && count > 2) return tmq_loc_GpsTrackPlausible(list, count) == 1;
  }
  return false;
}

}  // namespace

void tmq_loc_CountSameRoad(TmqLocState* s, int32_t cell, int16_t link) {
  // The code below still adds one, so a pass without a road ends with a count of 1 however often
  // it repeats, and stores the missing road as the last one.
  if (cell <= 0 || link <= 0) s->sameRoadCount = 0;
  if (cell == s->sameRoadCell && link == s->sameRoadLink) {
    s->sameRoadCount += 1;
    return;
  }
  // Asked before the stored road is overwritten, because the link is tested against the road of
  // the previous pass. Moving on to a connected road keeps the count running; a jump elsewhere
  // starts it at 1.
  const bool connected = tmq_loc_SeamLinksConnected(s, s->sameRoadLink, s->sameRoadCell, link, cell) == 1;
  s->sameRoadCell = cell;
  s->sameRoadLink = link;
  s->sameRoadCount = connected ? static_cast<int16_t>(s->sameRoadCount + 1) : 1;
}

int tmq_loc_GpsTrackPlausible(const TmqMapPoint* p, int32_t count) {
  if (count <= 2) return 1;
  double total = 0;
  for (int32_t i = 1; i < count; ++i) total += tmq_geo_MapDistance(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
  double so_far = 0;
  for (int32_t i = 1; i + 1 < count; ++i) {
    const double l = tmq_geo_MapDistance(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
    so_far += l;
    const double before = tmq_loc_VectorAngle(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y) * kLocDegPerRad;
    const double after = tmq_loc_VectorAngle(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y) * kLocDegPerRad;
    const double turn = std::fabs(tmq_loc_AngleDiffD(after, before));
    // Turns up to 30 degrees pass at any spacing. The test for zero length protects the divisions
    // by so_far below.
    if (turn <= 30 || so_far <= 0) continue;
    // so_far / i is the mean spacing up to this point. A sharp turn is refused unless the segment
    // leading to it is short: at a mean of 10 metres, a 40 degree turn after 10 metres scores 1.33
    // and fails, while after 5 metres it scores 0.67 and passes.
    if (i / so_far * turn * l * (1.0 / 30) > 0.9 || l > 1.5 * so_far / i) return 0;
  }
  const double last = tmq_geo_MapDistance(p[count - 2].x, p[count - 2].y, p[count - 1].x, p[count - 1].y);
  // The last pair may be at most twice the mean spacing. Spacings of 10, 10, 10 and 50 have a mean
  // of 20, so the limit is 40 and the list fails.
  return last <= 2 * total / (count - 1) ? 1 : 0;
}

int tmq_loc_AlongTrackGap(const TmqLocState* s, double* gap) {
  const int32_t n = tmq_loc_NewestStep(s);
  TmqLocRefFix r{};
  if (n < 2 || tmq_loc_StateRefFix(s, &r) != 0) return -1;
  const TmqLocStepEntry& e = s->steps.entries[n - 1];
  // The gap is this distance times the cosine of the angle between the heading and the direction
  // to the fix: 20 metres at 60 degrees off gives 10, and a fix behind gives a negative value.
  const double d = tmq_geo_MapDistance(e.x, e.y, r.x, r.y);
  const int32_t a = static_cast<int32_t>(tmq_loc_VectorAngle(r.x - e.x, r.y - e.y) * kLocDegPerRad);
  // When not driving forward the heading is turned round, so that positive still means ahead in
  // the direction of travel.
  const double h = s->fusion.batchDirection == 1 ? e.heading : e.heading + 180;
  *gap = std::cos(std::fabs(tmq_loc_AngleDiffD(a, h)) * kLocRadPerDeg) * d;
  return 0;
}

int tmq_loc_CreditGPSAdjustDR(TmqLocState* s) {
  const int time = s->fix_time / 1000;
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  if (s->odo_ok != 1 || s->fusion.batchDirection != 1) return -1;
  if (s->gps_ready == 0) {
    // The preset already meets the 60 metre condition, so once GPS is back and the filter has
    // enough updates the track test can run without gathering distance first.
    s->creditGpsDistance = kStartAccumulator;
    s->sameRoadCount = 0;
    return -1;
  }
  TmqLocPose* dr = tmq_loc_StepPose(s, kPoseDr);
  const TmqLocTrack& track = s->gps_track;
  // Runs once, as the flag is cleared below, and needs two GPS points: the newest gives the
  // position, and the pair gives the heading and the bearing, each by its own function.
  if (s->early_sensor_flag == 1 && track.writeIndex > 0) {
    const TmqLocTrackPoint* p0 = tmq_loc_TrackGetEntry(&track, track.writeIndex - 1);
    const TmqLocTrackPoint* p1 = tmq_loc_TrackGetEntry(&track, track.writeIndex);
    seed(dr, p1->x, p1->y);
    dr->heading = tmq_loc_VectorAngle(p1->x - p0->x, p1->y - p0->y) * kLocDegPerRad;
    dr->bearing = tmq_loc_ProjectedDirection(p0->x, p0->y, p1->x, p1->y);
    *tmq_loc_StepPose(s, kPoseCorr) = *dr;
    *tmq_loc_StepPose(s, kPoseBak) = *dr;
    anchor_here(s);
    s->early_sensor_flag = 0;
    s->step_snapshot.dr.distCorrection = 0;
    s->gyro_cal_started = 1;
    s->odo_cal_started = 1;
    tmq_loc_LogNull("Time=%d,[tmq_loc_CreditGPSAdjustDR]==00", time);
    return -1;
  }
  if ((s->kf.flags & kKfEnabled) && s->kf.gpsFilter.updates < kFilterWarmFixes) {
    s->creditGpsDistance = kStartAccumulator;
    s->sameRoadCount = 0;
    return -1;
  }
  TmqLocRefFix r{};
  if (tmq_loc_StateRefFix(s, &r) != 0) {
    tmq_loc_CountSameRoad(s, 0, 0);
    return -1;
  }
  // Measured before the track test can pull the pose; the road decisions further down rely on this
  // original gap, not on the one left after the pull.
  const int32_t d0 =
      static_cast<int32_t>(tmq_geo_MapDistance(static_cast<int32_t>(dr->x), static_cast<int32_t>(dr->y), r.x, r.y));
  if (s->creditRefX == -1 && s->creditRefY == -1) {
    s->creditRefX = r.x;
    s->creditRefY = r.y;
  }
  // At low speed the reference position still follows the fix, so position wander while crawling
  // is not counted later as distance driven.
  if (r.speed < kSlowMph) {
    s->creditRefX = r.x;
    s->creditRefY = r.y;
    return -1;
  }
  // The GPS track test.
  s->creditGpsDistance =
      std::min(s->creditGpsDistance + static_cast<int32_t>(tmq_geo_MapDistance(s->creditRefX, s->creditRefY, r.x, r.y)),
               kAccumulatorCap);
  s->creditRefX = r.x;
  s->creditRefY = r.y;
  bool accepted = false;
  const int16_t chosen = static_cast<int16_t>(tmq_loc_SeamCandidateChosen(s));
  if (s->kf.gpsFilter.updates >= kTrackTestFixes && s->creditGpsDistance >= kStartAccumulator) {
    if (!gps_track_credible(s)) {
      // After a failed test 60 metres of GPS driving have to be gathered again before the next
      // one.
      s->creditGpsDistance = 0;
      return -1;
    }
    accepted = true;
    // tmq_loc_GpsTrackAdjust sets the base gains but not this cap, so it has to be set first; a
    // credible track may move the pose by up to half of the gap.
    s->gainPosMax = 0.5;
    tmq_loc_GpsTrackAdjust(s);
    tmq_loc_LogNull("Time=%d,[DRCurrGPSAdjust]", time);
    const double d1 = tmq_geo_MapDistance(r.x, r.y, static_cast<int32_t>(dr->x), static_cast<int32_t>(dr->y));
    if (d1 <= kCloseMetres) {
      clear_drift(s);
    } else if (static_cast<int32_t>(d1) > kResetMetres ||
               (static_cast<int32_t>(d1) > kAbnormalResetMetres && s->abnorm_lock_state == 3 && chosen == 0)) {
      // A gap over 200 metres even after the pull, or over 50 in the abnormal lock state with no
      // candidate chosen, is not eased away but replaced by the fix. Returning -1 also stops the
      // caller from computing a distance correction for this pass.
      reset_to_fix(s, r);
      return -1;
    }
  }
  // The roads around the reference fix.
  TmqLocRoadScore best{};
  if (tmq_loc_SeamScoreRoads(s, &r, &best) != 0) {
    tmq_loc_CountSameRoad(s, 0, 0);
    return -1;
  }
  tmq_loc_CountSameRoad(s, best.cell, best.link);
  // For a pose that was 100 metres or more off while GPS stayed on one road or connected roads for
  // 5 passes at 10 km/h or more: it jumps to the road point and locks there, without waiting for
  // the longer pass counts below.
  if (d0 >= kRoadResetMetres && r.speed >= kRoadResetMph && s->sameRoadCount >= kRoadResetPasses) {
    seed(dr, best.point.x, best.point.y);
    dr->heading = tmq_loc_NormDeg360D(best.heading);
    dr->bearing = tmq_loc_NormDeg360D(best.bearing);
    copy_dr_to_all(s);
    anchor_here(s);
    s->step_snapshot.dr.distCorrection = 0;
    clear_blend(s);
    s->matching_state = kMatchLocked;
    tmq_loc_SeamSetLockedRoad(s, best.cell, best.link);
    tmq_loc_LogNull("Time=%d,[tmq_loc_CreditGPSAdjustDR]==1", time);
    return -1;
  }
  double turn = 0;
  // Sums the signed turns of up to five newest steps; entry 0 is left out.
  for (int32_t i = tmq_loc_NewestStep(s), k = 0; i >= 1 && k < 5; --i, ++k) turn += s->steps.entries[i].gyroTurn;
  // Trust grows by 0.01 with each pass on the road, so 10 passes give 0.1. The position gain is
  // still held to 0.05 by the cap set below.
  s->gainAngleBase = s->sameRoadCount * 0.01;
  s->gainPosBase = s->sameRoadCount * 0.01;
  s->gainPosMax = 0.05;
  const int16_t lock_passes = accepted ? kLockPassesAfterTrack : kLockPasses;
  const bool followed = tmq_loc_SeamRoadFollowed(s, best.cell, best.link) == 1;
  if (s->sameRoadCount >= lock_passes) {
    if (followed && road_matched(s)) {
      TmqMapPoint shape[512];
      const int n = tmq_loc_SeamReadLinkShape(s, best.cell, best.link, shape, 512);
      if (n < 1) return -1;
      // The dead-reckoned pose projected on the best road's whole length.
      const TmqMapPoint at{static_cast<int32_t>(dr->x), static_cast<int32_t>(dr->y)};
      double best_d = -1;
      TmqMapPoint foot{};
      int16_t foot_kind = 0;
      for (int i = 0; i + 1 < n; ++i) {
        int32_t fx = 0, fy = 0;
        double dist = 0;
        int16_t kind = 0;
        tmq_loc_ProjectOnSegment(at, shape[i], shape[i + 1], &fx, &fy, &dist, &kind);
        // The distance, the foot and its kind are replaced together, so the kind tested below
        // belongs to the nearest segment.
        if (best_d < 0 || dist < best_d) best_d = dist, foot = {fx, fy}, foot_kind = kind;
      }
      const bool own = best.cell == s->match_cell && best.link == s->match_link;
      const bool connected = tmq_loc_SeamLinksConnected(s, best.link, best.cell, s->match_link, s->match_cell) != 0;
      const int32_t connected_off =
          best.has_connected
              ? static_cast<int32_t>(tmq_geo_MapDistance(best.connected_point.x, best.connected_point.y, r.x, r.y))
              : 0;
      // The pose changes roads only if the best road is neither the matched one nor connected to
      // it and the pose was over 30 metres off. Without a connected candidate connected_off is 0,
      // which fails the 20 metre test, so no change happens then either.
      if (best_d >= 0 && foot_kind == 3 && !own && !connected && connected_off > kNewRoadConnectedMetres &&
          d0 > kNewRoadPoseMetres) {
        seed(dr, foot.x, foot.y);
        lock_on_road(s, best, time, 3);
      }
    } else if (!road_matched(s)) {
      // This returns 0 even if no track test passed, so the caller still computes the distance
      // correction.
      if (chosen) return 0;
      if (best.distance <= s->accept_distance_factor && best.kind == 3 && std::fabs(turn) < kStraightTurn) {
        seed(dr, best.point.x, best.point.y);
        // Below 20 km/h only the position is taken from the road, and the pose keeps its own
        // heading and bearing.
        if (r.speed >= kHeadingFromFixMph) {
          dr->heading = tmq_loc_NormDeg360D(best.heading);
          dr->bearing = tmq_loc_NormDeg360D(best.bearing);
        }
        lock_on_road(s, best, time, 4);
      }
    }
  }
  if (accepted && best.distance <= s->accept_distance_factor && followed) {
    // A windowed pull: it moves the pose only when a pull window was opened in this fix.
    tmq_loc_PullPoseWindow(s, dr, best.bearing, best.heading, best.point.x, best.point.y, nullptr);
    s->drift_angle -= std::fabs(s->lastAngleStep);
    tmq_loc_LogNull("Time=%d,[tmq_loc_CreditGPSAdjustDR]==5", time);
  }
  return accepted ? 0 : -1;
}

void tmq_loc_GpsDrAdjust(TmqLocState* s) {
  if (s->steps.stepCount == 0 || s->gap_hold != 0 || s->fusionActive == 0) return;
  if (tmq_loc_CreditGPSAdjustDR(s) == -1) return;
  TmqLocRefFix r{};
  if (tmq_loc_StateRefFix(s, &r) != 0) return;
  double g = 0;
  if (tmq_loc_AlongTrackGap(s, &g) == 0) {
    if (std::fabs(g) <= kCloseMetres) clear_drift(s);
    // The share of the gap grows with speed and stops at 5 percent, reached at 25000 metres per
    // hour. At 20000 it is 4 percent, so a 10 metre gap gives a correction of 0.4 metres.
    s->step_snapshot.dr.distCorrection = g * std::min(r.speed * 5e-05 * 0.04, 0.05);
    tmq_loc_LogNull("CalcDiffDist=%0.1f", s->step_snapshot.dr.distCorrection);
  }
}
