// Per-fix output record.
#include "loc/engine/loc_output.h"

#include <cmath>
#include <cstdlib>

#include "loc/dr/lock_smoothing.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

uint32_t KindClass(int32_t kind) {
  switch (kind) {
    case 16: return 1;
    case 32: return 2;
    case 48: return 3;
    default: return 0;
  }
}

uint32_t StateClass(int32_t state) {
  switch (state) {
    case kMatchStart: return 1;
    case 0: case kMatchAtEnd: case kMatchLocked: return 2;
    case kMatchLost: case kMatchUnlocked: return 3;
    default: return 0;
  }
}

// Sum of the turns of the newest three step-history entries.
double RecentTurn(const TmqLocStepHistory& h) {
  double v = 0;
  const int newest = h.stepCount - 1;
  for (int i = newest; i >= 1 && i > newest - 3; --i) v += h.entries[i].gyroTurn;
  return v;
}

}  // namespace

void tmq_loc_SaveLastOutput(TmqLocState* s, const TmqLocOutput* r) {
  s->last_out_x = r->x;
  s->last_out_y = r->y;
  s->last_out_cell = r->cellId;
  s->last_out_link = static_cast<int32_t>(static_cast<uint16_t>(r->linkId) | (static_cast<uint32_t>(r->linkHigh) << 16));
  s->last_out_dir = (r->status & kOutAlongLink) != 0 ? 1 : 0;
  s->last_out_aux = r->segment;
}

int tmq_loc_RefineOutput(TmqLocState* s, TmqLocOutput* r) {
  s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
  if (s->lock_mode == 1) return 0;
  // Carrying a standing output along the road needs a matched road; without one the
  // record stays as built.
  if (s->gyro_ok != 1 || s->steps.stepCount <= 1) return 0;
  const double v = RecentTurn(s->steps);
  const double f = std::trunc(s->step_snapshot.dr.poses[0].heading);
  const double threshold = s->sensor_bit5 ? 20.0 : 5.0;
  if (std::fabs(v) >= threshold || (s->redeliver_count != 0 && std::fabs(v) >= 2.0 * s->redeliver_count)) {
    s->hold_distance = 0;
    s->hold_flag = 1;
  } else {
    if (s->hold_flag == 0) return 0;
    if (std::fabs(tmq_loc_AngleDiffD(f, s->heading)) < 5.0) {
      s->hold_flag = 0;
      s->hold_distance = 0;
      return 0;
    }
    s->hold_distance += tmq_geo_MapDistance(s->cur_x, s->cur_y, s->last_out_x, s->last_out_y);
    if (s->hold_distance >= 20.0 && std::fabs(v) <= 2.0) {
      s->hold_flag = 0;
      s->hold_distance = 0;
      return 0;
    }
  }
  if (s->hold_flag) r->heading = static_cast<int16_t>(std::lround(tmq_loc_NormDegD(f)) % 360);
  return 0;
}

void tmq_loc_GetLocateOutput(TmqLocState* s) {
  TmqLocOutput r{};
  r.x = s->match_x;
  r.y = s->match_y;
  r.linkId = s->match_link;
  r.cellId = s->match_cell;
  r.segment = s->match_segment;
  r.lastWord = s->last_output_word;
  r.heading = static_cast<int16_t>(s->heading);
  int32_t sx = 0, sy = 0, sh = 0;
  if (tmq_loc_getLockRoadSmooth(s, &sx, &sy, &sh) == 0) {
    r.x = sx;
    r.y = sy;
    r.heading = static_cast<int16_t>(sh);
  }
  tmq_loc_RefineOutput(s, &r);
  s->heading = r.heading;
  uint32_t st = 0;
  if (s->match_dir != 0) st |= kOutAlongLink;
  if (s->link_ok != 0) st |= kOutLinkOk;
  // Level-2 connection of the link: without map matching no link connects, so the
  // bit is the inverse of the direction bit.
  if ((st & kOutAlongLink) == 0) st |= kOutLevel2Along;
  st |= StateClass(s->matching_state) << kOutStateShift;
  st |= KindClass(s->match_kind) << kOutKindShift;
  if (s->match_link == -1 || s->match_cell < 1) {
    st &= ~kOutKindMask;
    s->match_kind = 0;
    s->reroute_count = 0;
  } else if (s->match_kind == 0 || s->match_kind == 16 || s->matching_state == kMatchLost ||
             s->matching_state == kMatchStart || s->matching_state == kMatchUnlocked) {
    s->reroute_count = 0;
  }
  st &= ~kOutReroute;
  if (s->matching_state == kMatchLocked && s->match_kind == 48) {
    if (s->tracked_fix_count >= 3 || s->reroute_count >= 4) st |= kOutReroute;
    s->reroute_count += 1;
  }
  st &= ~kOutHoldMask;
  if (s->route_hold != 0) {
    if (s->kind_distance < s->reroute_far) st &= ~kOutReroute;
    st |= 1u << kOutHoldShift;
  }
  if (s->matching_state == kMatchStart) st = (st & ~kOutHoldMask) | (1u << kOutHoldShift);
  if (s->kind_distance >= s->reroute_far ||
      (s->reroute_band == 1 && s->kind_distance >= s->reroute_near && s->kind_distance < s->reroute_far)) {
    if (s->match_kind == 48 && s->matching_state != kMatchStart) st |= kOutReroute;
  }
  if (s->lock_mode == 4) st &= ~kOutReroute;
  if (s->run_mode_byte == 1 && s->route_segments == 1 && s->match_kind != 16) st |= kOutSingleSegmentRoute;
  r.status = st;
  s->prev_match_kind = s->match_kind;
  s->prev_matching_state = s->matching_state;
  r.matchFresh = s->match_fresh;
  r.speed = s->speed_mph;
  r.lastDrTime = s->last_dr_time;
  r.kindStartX = s->kind_start_x;
  r.kindStartY = s->kind_start_y;
  r.kindStartLink = s->kind_start_link;
  r.kindStartSegment = s->kind_start_segment;
  r.kindStartCell = s->kind_start_cell;
  r.toLastGrpDistance = static_cast<int32_t>(s->kind_distance);
  r.odoUnitsPerPulse = static_cast<int32_t>(s->cal.odo_units_per_pulse * 1000);
  r.odoMetresPerPulse = static_cast<int32_t>(s->cal.odo_metres_per_pulse * 1000);
  r.gyroZero = static_cast<int32_t>(s->cal.gyro_zero * 100);
  r.gyroScale = static_cast<int32_t>(s->cal.gyro_scale * 100);
  if (s->output_target != nullptr) *s->output_target = r;
  s->last_output = r;
  tmq_loc_SaveLastOutput(s, &r);
  tmq_loc_LogNull("Time=%d,[tmq_loc_GetLocateOutput] X=%d,Y=%d,CellID=%d,LinkID=%d,ToLastGRP_Distance=%f,ReRoute=%d",
                  s->fix_time / 1000, r.x, r.y, s->match_cell, s->match_link, s->kind_distance,
                  (st & kOutReroute) != 0 ? 1 : 0);
}
