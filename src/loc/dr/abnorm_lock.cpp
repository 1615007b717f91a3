// Abnormal road-lock watch.
#include "loc/dr/abnorm_lock.h"

#include <algorithm>
#include <cmath>

#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"
#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

// Watches map matching for a lost or missing road and keeps the finding in abnorm_lock_state.
// AbnormLockRoad adds up the distance since the last position, lets an old state lapse, then tests
// for a fresh loss, and otherwise asks tmq_loc_TrackCrossesMainRoad about the unlocked track. The
// state, the distance and the last position live in TmqLocState between fixes.
constexpr int32_t kWatchMetres = 100;
constexpr double kTurnWindowMetres = 20;
constexpr double kStraightDegrees = 15;
constexpr int32_t kSideRoadMetres = 60;
constexpr int32_t kCrossingMetres = 19;

}  // namespace

int tmq_loc_TrackCrossesMainRoad(TmqLocState* s) {
  if ((s->match_cell > 0 && s->match_link > 0) || tmq_loc_SeamCandidateChosen(s)) return 0;
  const int32_t n = tmq_loc_NewestStep(s);
  const int32_t anchor = s->steps.marks[kMarkGpsAnchor];
  if (n <= 1 || anchor >= n - 1 || (s->kf.flags & kKfGpsUpdates) == 0) return 0;
  const TmqLocStepEntry& end = s->steps.entries[n];
  int32_t length = -1;
  TmqMapPoint start{};
  for (int32_t i = n - 1; i > anchor && i >= 1; --i) {
    const TmqLocStepEntry& e = s->steps.entries[i];
    const auto d = static_cast<int32_t>(tmq_geo_MapDistance(e.x, e.y, end.x, end.y));
    // The distance is cut to whole metres first, so 19.9 m counts as 19 and the start is the first
    // step at least 20 m away. When no step after the anchor is that far, the answer is 0.
    if (d > kCrossingMetres) {
      length = d;
      start = {e.x, e.y};
      break;
    }
  }
  if (length < 0) return 0;
  const auto half = static_cast<int32_t>((s->units_per_metre_x + s->units_per_metre_y) / 2 * length);
  return tmq_loc_SeamMainRoadCrossed(s, start, {end.x, end.y}, half) == 1 ? -1 : 0;
}

int AbnormLockRoad(TmqLocState* s) {
  const int time = s->fix_time / 1000;
  const int32_t x = s->cur_x, y = s->cur_y;
  // Both coordinates at -1 mean there is no earlier position, so no distance is added. The expiry
  // comes before the mode tests below, so a state also ends while those tests fail.
  if (s->abnormLastX != -1 || s->abnormLastY != -1) {
    s->abnormDistance += static_cast<int32_t>(tmq_geo_MapDistance(s->abnormLastX, s->abnormLastY, x, y));
    if (s->abnormDistance >= kWatchMetres) {
      s->abnorm_lock_state = 0;
      s->abnormDistance = 0;
    } else if (s->abnorm_lock_state == 1) {
      s->abnormLastX = x;
      s->abnormLastY = y;
      return 0;
    }
  }
  s->abnormLastX = x;
  s->abnormLastY = y;
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  if ((s->pos_mode != 4 && s->pos_mode != 5) || s->odo_ok != 1 || s->fusion.batchDirection != 1 ||
      s->steps.stepCount <= 3)
    return -1;
  if ((s->prev_match_kind & 0xFFFF) != 0 && (s->match_kind & 0xFFFF) == 0) {
    TmqLocSideRoad roads[kLocSideRoadMax];
    const int count = std::min(tmq_loc_SeamSideRoads(s, roads, kLocSideRoadMax), kLocSideRoadMax);
    double turn = 0, driven = 0;
    for (int32_t i = tmq_loc_NewestStep(s); i >= 1; --i) {
      turn += s->steps.entries[i].gyroTurn;
      driven += tmq_loc_PulseDistance(s->steps.entries[i].pulses, s->cal.odo_metres_per_pulse);
      // The step that passes the window is already in the sum: steps of 8 m give 8, 16 and 24, and
      // the walk stops with three turns added.
      if (static_cast<int32_t>(driven) > kTurnWindowMetres) break;
    }
    if (std::fabs(turn) < kStraightDegrees) {
      for (int i = 0; i < count; ++i) {
        if (roads[i].flag == 0 || roads[i].distance >= kSideRoadMetres) {
          s->abnorm_lock_state = 1;
          s->abnormDistance = 0;
          break;
        }
      }
    } else {
      for (int i = 0; i < count; ++i) {
        if (roads[i].flag != 0 && tmq_loc_SignD(roads[i].turn) == tmq_loc_SignD(turn) &&
            roads[i].distance < kSideRoadMetres) {
          s->abnorm_lock_state = 2;
          s->abnormLockIndex = static_cast<uint8_t>(i);
          s->abnormDistance = 0;
          break;
        }
      }
    }
    tmq_loc_LogNull("Time=%d,[AbnormLockRoad]==%d", time, s->abnorm_lock_state);
    return -1;
  }
  if ((s->match_kind & 0xFFFF) != 0 || tmq_loc_SeamCandidateChosen(s) || tmq_loc_TrackCrossesMainRoad(s) == 0)
    return -1;
  // While the track keeps crossing, each such fix starts the 100 m anew.
  s->abnorm_lock_state = 3;
  s->abnormDistance = 0;
  tmq_loc_LogNull("Time=%d,[AbnormLockRoad2]==%d", time, s->abnorm_lock_state);
  return -1;
}
