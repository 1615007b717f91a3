// Carrying the matched position along the road.
#include "loc/match/carry_forward.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "loc/engine/loc_state.h"
#include "loc/engine/match_commit.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/match/attribute_queries.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/match_context.h"
#include "loc/match/route_check.h"
#include "loc/match/shape_projection.h"

namespace {

constexpr int kMaxLinksWalked = 8;
constexpr double kMetresPerSecondPerKnot = 0.5144444;

// Whether a link of that travel may be driven along (or against) its digitised order.
bool Drivable(int travel, bool along) {
  return travel != kLocTravelClosed && travel != (along ? kLocTravelBackward : kLocTravelForward);
}

// Walks `metres` along one link's shape from (segment, point) and writes where the
// walk ends into *out; the metres left over past the link's end.
double WalkLink(const TmqLocState* s, const TmqMapPoint* pts, int32_t n, int32_t cell, int16_t link, int16_t direction,
                int16_t segment, TmqMapPoint point, double metres, TmqLocAdvance* out) {
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  const bool forward = direction == 1;
  int32_t seg = segment;
  double rest = 0;
  const TmqMapPoint at = tmq_loc_WalkShape(pts, n, segment, point, forward, metres, ux, uy, &seg, &rest);
  *out = {at, cell, link, direction, static_cast<int16_t>(seg), 0};
  const TmqMapPoint a = forward ? pts[seg] : pts[seg + 1], b = forward ? pts[seg + 1] : pts[seg];
  out->heading = tmq_loc_GroundHeading(a, b, ux, uy);
  return rest;
}

}  // namespace

int tmq_loc_AdvanceOnRoad(const TmqLocState* s, int32_t cell, int16_t link, int16_t direction, int16_t segment,
                          TmqMapPoint point, double metres, TmqLocAdvance* out) {
  TmqMapPoint pts[kLocShapeMax];
  TmqLocLinkInfo info;
  int32_t n = kLocShapeMax;
  if (tmq_loc_ReadLinkShape(cell, link, &info, 0, pts, &n) != 0 || n < 2) return -1;
  if (!Drivable(tmq_loc_LinkTravel(info), direction == 1)) return -1;
  double left = metres;
  for (int walked = 0;; ++walked) {
    const bool forward = direction == 1;
    const double rest = WalkLink(s, pts, n, cell, link, direction, segment, point, left, out);
    if (rest <= 0 || walked >= kMaxLinksWalked) return 0;
    // At the node ahead: go on only when exactly one way on leaves it.
    TmqLinkRef next[20];
    int32_t count = 20;
    int16_t self_end = 0;
    if (tmq_loc_GetLinkEndConnections(link, cell, 1, next, &count, &self_end) != 0) return 0;
    const TmqMapPoint node = forward ? pts[n - 1] : pts[0];
    int ways = 0;
    TmqLinkRef way{};
    for (int32_t i = 0; i < count; ++i) {
      TmqMapPoint q[kLocShapeMax];
      int32_t qn = kLocShapeMax;
      TmqLocLinkInfo qi;
      const auto l = static_cast<int16_t>(next[i].code & 0xFFFF);
      if (tmq_loc_ReadLinkShape(next[i].cell_id, l, &qi, 0, q, &qn) != 0 || qn < 2) continue;
      const bool from_first = q[0].x == node.x && q[0].y == node.y;
      const bool from_last = q[qn - 1].x == node.x && q[qn - 1].y == node.y;
      if (!from_first && !from_last) continue;
      // Only a way that may be entered from this node counts.
      if (!Drivable(tmq_loc_LinkTravel(qi), from_first)) continue;
      ++ways;
      way = next[i];
      way.code = (way.code & 0xFFFF) | (from_first ? 1u << 16 : 0u);
    }
    if (ways != 1) return 0;
    cell = way.cell_id;
    link = static_cast<int16_t>(way.code & 0xFFFF);
    direction = static_cast<int16_t>((way.code >> 16) & 1);
    n = kLocShapeMax;
    if (tmq_loc_ReadLinkShape(cell, link, &info, 0, pts, &n) != 0 || n < 2) return 0;
    segment = static_cast<int16_t>(direction == 1 ? 0 : n - 2);
    point = node;
    left = rest;
  }
}

int tmq_loc_AdvanceOnRoute(TmqLocMatcher* m, const TmqLocState* s, int32_t cell, int16_t link, int16_t direction,
                           int16_t segment, TmqMapPoint point, double metres, TmqLocAdvance* out) {
  int16_t flag = -1, pos = -1;
  tmq_loc_CheckCandidateOnRoute(m, cell, link, direction, &flag, &pos);
  if (flag != 1) return -1;
  TmqMapPoint pts[kLocShapeMax];
  int32_t n = tmq_loc_ReadShapePoints(cell, link, pts, kLocShapeMax);
  if (n < 2) return -1;
  double left = metres;
  for (int walked = 0;; ++walked) {
    const bool forward = direction == 1;
    const double rest = WalkLink(s, pts, n, cell, link, direction, segment, point, left, out);
    if (rest <= 0 || walked >= kMaxLinksWalked) return 0;
    // On to the next route link, when it starts where this one ends.
    const TmqLocRouteSpot spot{link, 0, 0, 0, 0, pos, cell};
    TmqLocRouteSpot next;
    if (tmq_loc_NextRouteLinkEntry(spot, &next) != 0) return 0;
    const int32_t next_cell = next.cell;
    const int16_t next_link = next.link, next_dir = next.direction;
    TmqMapPoint q[kLocShapeMax];
    const int32_t qn = tmq_loc_ReadShapePoints(next_cell, next_link, q, kLocShapeMax);
    if (qn < 2) return 0;
    const TmqMapPoint exit = forward ? pts[n - 1] : pts[0];
    const TmqMapPoint entry = next_dir == 1 ? q[0] : q[qn - 1];
    if (entry.x != exit.x || entry.y != exit.y) return 0;
    pos = next.index;
    cell = next_cell;
    link = next_link;
    direction = next_dir;
    std::copy(q, q + qn, pts);
    n = qn;
    segment = static_cast<int16_t>(direction == 1 ? 0 : n - 2);
    point = exit;
    left = rest;
  }
}

namespace {

// Commits the position `a` reached along the road as the match, with the road's
// attributes when its record was read (`info`), and keeps it as the locked
// position the next step carries on from.
void commit_advance(TmqLocMatcher* m, TmqLocState* s, const TmqLocAdvance& a, const TmqLocLinkInfo* info,
                    int16_t route_flag, int32_t heading) {
  TmqLocMatchCommit c;
  c.link = a.link;
  c.node = info != nullptr ? info->endNode : -1;
  c.segment = a.segment;
  c.projection_kind = 3;
  c.direction = a.direction;
  c.route_flag = route_flag;
  c.match_kind = route_flag == 1 ? kMatchKindRoute : kMatchKindOffRoute;
  c.heading = heading;
  c.x = c.x2 = a.point.x;
  c.y = c.y2 = a.point.y;
  c.cell = a.cell;
  if (info != nullptr) {
    c.road_class = static_cast<int16_t>(tmq_loc_LinkClass(*info));
    c.link_kind = static_cast<int16_t>(tmq_loc_LinkForm(*info));
    c.oneway = static_cast<int16_t>(tmq_loc_LinkTravel(*info));
  }
  c.link_word = a.link;
  tmq_loc_CommitMatch(s, c);
  m->locked_point = a.point;
  m->locked_cell = a.cell;
  m->locked_link = a.link;
  m->locked_dir = a.direction;
  m->locked_segment = a.segment;
  m->locked_heading = heading;
}

}  // namespace

int tmq_loc_CarryForward(TmqLocMatcher* m, TmqLocState* s) {
  if (m->locked_cell <= 0 || m->locked_link <= 0) return -1;
  // Distance of this fix in ground metres, from the receiver's speed.
  const double speed = s->last_fix.speed / 3600.0 * kMetresPerSecondPerKnot;
  if (speed <= 0.5 || speed > 100) return -1;
  // Along the planned route when the locked road is one of its links, else along
  // the road while it leaves one way on.
  TmqLocAdvance a;
  int16_t route_flag = 1;
  if (tmq_loc_AdvanceOnRoute(m, s, m->locked_cell, m->locked_link, m->locked_dir, m->locked_segment, m->locked_point,
                             speed, &a) != 0) {
    route_flag = -1;
    if (tmq_loc_AdvanceOnRoad(s, m->locked_cell, m->locked_link, m->locked_dir, m->locked_segment, m->locked_point,
                              speed, &a) != 0)
      return -1;
  }
  if (!m->untrusted_heading && tmq_loc_AngleDiffAbs(static_cast<int16_t>(a.heading % 360),
                                                    static_cast<int16_t>(m->heading % 360)) > s->match_angle_limit / 2)
    return -1;
  TmqLocLinkInfo info;
  const int readable = tmq_loc_ReadLinkShape(a.cell, a.link, &info, 0, nullptr, nullptr) == 0;
  commit_advance(m, s, a, readable ? &info : nullptr, route_flag, a.heading);
  return 0;
}

int tmq_loc_CarryAlongLocked(TmqLocMatcher* m, TmqLocState* s, double metres, double heading, double turn) {
  if (m->locked_cell < 1 || m->locked_link < 1) return -1;
  TmqLocAdvance a;
  if (tmq_loc_AdvanceOnRoad(s, m->locked_cell, m->locked_link, m->locked_dir, m->locked_segment, m->locked_point,
                            metres, &a) != 0)
    return 1;
  if (a.point.x == m->locked_point.x && a.point.y == m->locked_point.y && std::fabs(turn) < 2.0) return 1;
  const auto acc = static_cast<int16_t>(static_cast<int32_t>(heading) % 360);
  if (tmq_loc_AngleDiffAbs(static_cast<int16_t>(a.heading % 360), acc) > 29) return -1;
  int32_t h = a.heading;
  if (std::abs(h - s->heading) <= s->heading_change_limit) h = s->heading;
  TmqLocLinkInfo info;
  if (tmq_loc_ReadLinkShape(a.cell, a.link, &info, 0, nullptr, nullptr) != 0) return 1;
  int16_t flag = -1, pos = -1;
  tmq_loc_CheckCandidateOnRoute(m, a.cell, a.link, a.direction, &flag, &pos);
  commit_advance(m, s, a, &info, flag, h);
  return 0;
}
