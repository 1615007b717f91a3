// Match commit and position history.
#include "loc/engine/match_commit.h"

#include <cmath>
#include <cstdlib>

#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"
#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

constexpr int kShapeMax = 512;
constexpr int32_t kSpeedGapMax = 5000;  // hhmmss x 1000: five seconds
constexpr double kBackwardRadius = 100.0;  // metres

bool OffRouteKind(int32_t k) { return k == kMatchKindNone || k == kMatchKindOffRoute; }
bool RouteKind(int32_t k) { return k == kMatchKindRoute || k == kMatchKindOther; }

double Squared(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  const double dx = static_cast<double>(ax) - bx, dy = static_cast<double>(ay) - by;
  return dx * dx + dy * dy;
}

}  // namespace

int tmq_loc_IsBackwardStep(const TmqLocState* s, int16_t link, int32_t cell, int16_t segment, int16_t kind,
                           int16_t direction, int32_t heading, int32_t x, int32_t y) {
  if (s->sensor_periods == -1 || link <= 0 || cell <= 0) return 0;
  if (tmq_loc_AngleDiffAbs(static_cast<int16_t>(heading % 360), static_cast<int16_t>(s->heading % 360)) >= 120) {
    return 0;
  }
  if (tmq_geo_MapDistance(s->match_x, s->match_y, x, y) > kBackwardRadius) return 0;
  if (link == s->match_link && cell == s->match_cell) {
    if (direction != s->match_dir) return 0;
    TmqMapPoint shape[kShapeMax];
    const int count = tmq_loc_SeamReadLinkShape(s, cell, link, shape, kShapeMax);
    if (count <= 0 || segment < 0 || segment >= count || s->match_segment < 0 || s->match_segment >= count) return 0;
    const bool inside = kind == 3 || s->match_seg_value == 3;
    const TmqMapPoint first = shape[segment];
    const double now = Squared(x, y, first.x, first.y);
    const double before = Squared(s->match_x, s->match_y, first.x, first.y);
    if (direction == 1) {
      if (segment < s->match_segment) return -1;
      // Along the shape the vehicle moves away from the segment's first point.
      if (segment == s->match_segment && inside && now < before) return -1;
      return 0;
    }
    if (direction == 0) {
      if (s->match_segment < segment) return -1;
      // Against the shape it moves toward the segment's first point: a point farther
      // from it lies behind.
      if (segment == s->match_segment && inside && now > before) return -1;
      return 0;
    }
    return 0;
  }
  const int c = tmq_loc_SeamLinksConnected(s, link, cell, s->match_link, s->match_cell);
  if (c != 0) {
    if ((direction == 0 && (c == 1 || c == 2)) || (direction == 1 && (c == 3 || c == 4))) return -1;
    return 0;
  }
  if (s->matching_state == kMatchAtEnd && s->lock_mode != 0 && tmq_loc_SeamRouteAreaOrder(s, link, cell) == 1) {
    return -1;
  }
  return 0;
}

void tmq_loc_AccumulateKindDistance(TmqLocState* s, int32_t k, int32_t x, int32_t y) {
  const bool sensors = (s->flags & kLocFlagSensorsUsable) != 0;
  auto step = [&](int32_t fx, int32_t fy) {
    return sensors ? tmq_loc_DistanceUnits(s->prev_valid_x, s->prev_valid_y, s->last_valid_x, s->last_valid_y)
                   : tmq_loc_DistanceUnits(fx, fy, x, y);
  };
  if (!RouteKind(s->match_kind)) {
    if (!OffRouteKind(k)) {
      s->kind_start_link = -1;
      s->kind_start_segment = -1;
      s->kind_start_x = s->kind_start_y = 0;
      s->kind_distance = 0;
    } else if (s->route_segments != 0) {
      s->kind_distance += step(s->cur_x, s->cur_y);
    }
  } else if (OffRouteKind(k)) {
    s->kind_start_link = s->match_link;
    s->kind_start_cell = s->match_cell;
    s->kind_start_segment = s->match_segment;
    s->kind_start_x = s->cur_x;
    s->kind_start_y = s->cur_y;
    s->kind_distance = step(s->kind_start_x, s->kind_start_y);
  }
  s->prev_valid_x = s->last_valid_x;
  s->prev_valid_y = s->last_valid_y;
}

void tmq_loc_PushSpeedPoint(TmqLocState* s, int32_t x, int32_t y, int32_t t) {
  if (s->speed_count > 0 && s->speed_index >= 0 && s->speed_index < kLocSpeedHistory) {
    const TmqLocSpeedEntry& newest = s->speed_history[s->speed_index];
    const int32_t gap = t - newest.time;
    if (gap < 0 || gap > kSpeedGapMax) {
      const int32_t speed = newest.speed;
      s->speed_history[0] = {x, y, t, speed};
      s->speed_count = 1;
      s->speed_index = 0;
      return;
    }
  } else {
    s->speed_count = 0;
    s->speed_index = -1;
  }
  s->speed_index = static_cast<int16_t>((s->speed_index + 1) % kLocSpeedHistory);
  s->speed_history[s->speed_index] = {x, y, t, 0};
  if (s->speed_count < kLocSpeedHistory) s->speed_count += 1;
  if (s->speed_count < 2) return;
  double metres = 0;
  int64_t time = 0;
  int i = s->speed_index;
  for (int n = 0; n < s->speed_count - 1; ++n) {
    const int j = (i + kLocSpeedHistory - 1) % kLocSpeedHistory;
    const TmqLocSpeedEntry& a = s->speed_history[j];
    const TmqLocSpeedEntry& b = s->speed_history[i];
    metres += tmq_geo_MapDistance(a.x, a.y, b.x, b.y);
    time += static_cast<int64_t>(b.time) - a.time;
    i = j;
  }
  s->speed_history[s->speed_index].speed =
      time != 0 ? static_cast<int32_t>(metres * 3600000.0 / static_cast<double>(std::llabs(time))) : 0;
}

int tmq_loc_CommitMatch(TmqLocState* s, const TmqLocMatchCommit& m) {
  if (tmq_loc_IsBackwardStep(s, m.link, m.cell, m.segment, m.projection_kind, m.direction, m.heading, m.x2, m.y2) ==
      -1) {
    s->latest_raw_x = m.x2;
    s->latest_raw_y = m.y2;
    return -1;
  }
  tmq_loc_SeamMarkRoutePassed(s, m.cell, m.link, m.direction);
  tmq_loc_AccumulateKindDistance(s, m.match_kind, m.x, m.y);
  s->match_link = m.link;
  s->match_part = m.node;
  s->match_segment = m.segment;
  s->match_seg_value = m.projection_kind;
  s->match_dir = m.direction;
  s->link_ok = m.route_flag;
  s->match_kind = m.match_kind;
  s->heading = m.heading;
  s->match_heading_diff = m.heading_diff;
  s->cur_x = m.x;
  s->cur_y = m.y;
  s->match_x = s->latest_raw_x = m.x2;
  s->match_y = s->latest_raw_y = m.y2;
  s->match_cell = m.cell;
  s->road_class = m.road_class;
  s->match_link_kind = m.link_kind;
  s->match_oneway = m.oneway;
  s->match_link_word = m.link_word;
  s->match_fresh = 0;
  tmq_loc_PushSpeedPoint(s, m.x, m.y, s->fix_time);
  s->prev_match = {m.x, m.y, m.cell, m.link, m.direction, m.segment, m.projection_kind, m.heading};
  return 0;
}

void tmq_loc_SetMatchPoint(TmqLocState* s, int16_t segment, int32_t x, int32_t y) {
  tmq_loc_AccumulateKindDistance(s, s->match_kind, x, y);
  s->cur_x = x;
  s->cur_y = y;
  s->match_segment = segment;
  s->match_fresh = 0;
}
