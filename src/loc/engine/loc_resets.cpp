// Positioning resets and the manual road choice.
#include "loc/engine/loc_resets.h"

#include <cstring>

#include "loc/engine/loc_state.h"
#include "loc/engine/match_commit.h"
#include "loc/engine/match_seam.h"

namespace {

constexpr uint32_t kRouteStateBits = kOutReroute | kOutKindMask | kOutStateMask;
constexpr uint32_t kResetKind = 2u << kOutKindShift;
constexpr uint32_t kResetState = 3u << kOutStateShift;
constexpr int32_t kLockLimitA = 350;
constexpr int16_t kLockLimitB = 500;
constexpr int16_t kNearbyAngleDefault = 30;

void reset_status(TmqLocOutput* out) {
  out->toLastGrpDistance = 0;
  out->status = (out->status & ~kRouteStateBits) | kResetKind | kResetState;
}

int16_t widen(int32_t v) { return static_cast<int16_t>((v * 3) >> 1); }

}  // namespace

int tmq_loc_ResetRouteState(TmqLocState* s, TmqLocOutput* matched, int route_held) {
  if (matched != nullptr) reset_status(matched);
  if (route_held) s->kind_distance = 0;
  reset_status(&s->last_output);
  if (s->output_target != nullptr) reset_status(s->output_target);
  return 1;
}

int tmq_loc_ResetRoadLock(TmqLocState* s, TmqLocOutput* matched, int route_held) {
  tmq_loc_ResetRouteState(s, matched, route_held);
  s->match_kind = kMatchKindNone;
  s->prev_match_kind = kMatchKindNone;
  s->match_cell = 0;
  s->prev_matching_state = kMatchLocked;
  s->matching_state = kMatchStart;
  s->kind_start_link = -1;
  s->kind_start_segment = -1;
  s->locked_choice = -1;
  s->match_link = -1;
  s->match_segment = -1;
  s->road_class = -1;
  const TmqLocMatchSeam* m = s->seam;
  if (m != nullptr && m->clear_lock != nullptr) m->clear_lock(m->ctx, s);
  return 1;
}

int tmq_loc_Reset(TmqLocState* s, int32_t value, const TmqLocNearbyRoad* r, TmqLocOutput* matched) {
  const uint16_t v = static_cast<uint16_t>(value & 0xFFFF);
  if (v == 0) {
    if (s->lock_mode != 1) {
      s->search_radius = s->gps_search_radius;
      s->accept_distance_factor = s->gps_accept_factor;
    }
    s->lock_limit_a = kLockLimitA;
    s->lock_limit_b = kLockLimitB;
    s->manual_lock = 0;
    return 1;
  }
  if (r == nullptr) return 0;
  if (s->manual_lock == 0) {
    s->search_radius = widen(s->search_radius);
    s->accept_distance_factor = widen(s->accept_distance_factor);
    s->lock_limit_a = (s->lock_limit_a * 3) >> 1;
    s->lock_limit_b = widen(s->lock_limit_b);
  }
  s->manual_lock_pending = 1;
  const bool other_road = r->link != s->match_link || r->cell != s->match_cell;
  const TmqLocMatchSeam* m = s->seam;
  if (other_road && r->list_index >= 0 && r->list_index < kLocNearbyAnswerMax && m != nullptr &&
      m->lock_nearby != nullptr) {
    TmqMapPoint p = {};
    int32_t cell = 0;
    int16_t link = -1;
    if (m->lock_nearby(m->ctx, s, r->list_index, &p, &cell, &link) == 1) {
      if (matched != nullptr) {
        matched->x = p.x;
        matched->y = p.y;
        matched->cellId = cell;
        matched->linkId = link;
      }
      s->match_cell = cell;
      s->match_link = link;
      s->hold_active = 0;
      s->hold_x = 0;
      s->hold_y = 0;
      s->route_hold = 0;
      s->matching_state = kMatchLocked;
    }
  }
  s->manual_lock = v;
  return 1;
}

int tmq_loc_GetNearbyRoads(TmqLocState* s, TmqLocNearbyRoads* answer, int refetch, int32_t distance_limit,
                           int32_t angle_limit) {
  if (s == nullptr || answer == nullptr) return 0;
  std::memset(answer, 0, sizeof *answer);
  const int16_t saved_accept = s->accept_distance_factor;
  const int16_t saved_angle = s->match_angle_limit;
  s->accept_distance_factor = static_cast<int16_t>(distance_limit > 0 ? distance_limit : s->gps_accept_factor / 2);
  s->match_angle_limit = static_cast<int16_t>(angle_limit > 0 ? angle_limit : kNearbyAngleDefault);
  int count = 0;
  const TmqLocMatchSeam* m = s->seam;
  if (m != nullptr && m->nearby_roads != nullptr) count = m->nearby_roads(m->ctx, s, answer, refetch);
  s->accept_distance_factor = saved_accept;
  s->match_angle_limit = saved_angle;
  if (count < 0) count = 0;
  if (count > kLocNearbyAnswerMax) count = kLocNearbyAnswerMax;
  answer->count = static_cast<int16_t>(count);
  return count;
}
