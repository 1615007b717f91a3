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
constexpr int32_t kJoinBoxUnits = 600;  // map units round the locked position the route join searches
constexpr int kJoinExpansions = 5;
constexpr int32_t kJoinQueue = 64;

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

namespace {

// Ground metres along the shape from the foot (segment, point) to `to` on shape
// segment to_segment, in the travel direction; negative when `to` lies behind.
double MetresAlong(const TmqLocState* s, const TmqMapPoint* pts, bool forward, int32_t segment, TmqMapPoint point,
                   int32_t to_segment, TmqMapPoint to) {
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  if (to_segment == segment) {
    const TmqMapPoint origin = forward ? pts[segment] : pts[segment + 1];
    return tmq_loc_MetresBetween(origin, to, ux, uy) - tmq_loc_MetresBetween(origin, point, ux, uy);
  }
  if (forward != (to_segment > segment)) return -1;
  double d = tmq_loc_MetresBetween(point, forward ? pts[segment + 1] : pts[segment], ux, uy);
  for (int32_t i = forward ? segment + 1 : segment; forward ? i < to_segment : i > to_segment + 1;
       i += forward ? 1 : -1)
    d += tmq_loc_MetresBetween(pts[i], pts[forward ? i + 1 : i - 1], ux, uy);
  d += tmq_loc_MetresBetween(forward ? pts[to_segment] : pts[to_segment + 1], to, ux, uy);
  return d;
}

// Route flag 1 for the link in one of its directions: that direction, else -1.
int16_t RouteDirection(TmqLocMatcher* m, int32_t cell, int16_t link) {
  for (int16_t d : {int16_t{1}, int16_t{0}}) {
    int16_t flag = -1, pos = -1;
    tmq_loc_CheckCandidateOnRoute(m, cell, link, d, &flag, &pos);
    if (flag == 1) return d;
  }
  return -1;
}

}  // namespace

int tmq_loc_JoinRoute(TmqLocMatcher* m, const TmqLocState* s, int32_t cell, int16_t link, int16_t direction,
                      TmqLocAdvance* out) {
  TmqMapPoint pts[kLocShapeMax];
  TmqLocLinkInfo info;
  int32_t n = kLocShapeMax;
  if (tmq_loc_ReadLinkShape(cell, link, &info, 0, pts, &n) != 0 || n < 1 ||
      tmq_loc_LinkTravel(info) == kLocTravelClosed)
    return 0;
  const TmqMapPoint from = m->locked_point;
  struct Open {
    TmqMapPoint exit;
    int16_t node;
    int32_t cell;
  };
  // The search starts at the end by which the vehicle entered the link: the route
  // lies behind it.
  Open queue[kJoinQueue];
  int32_t head = 0, tail = 0;
  queue[tail++] = {direction == 1 ? pts[0] : pts[n - 1], direction == 1 ? info.startNode : info.endNode, cell};
  const auto inside = [&](TmqMapPoint p) {
    return std::abs(p.x - from.x) <= kJoinBoxUnits && std::abs(p.y - from.y) <= kJoinBoxUnits;
  };
  for (int expanded = 0; head < tail && expanded <= kJoinExpansions; ++expanded) {
    const Open o = queue[head++];
    if (expanded > 0 && !inside(o.exit)) continue;
    TmqLinkRef next[20];
    int32_t count = 0;
    tmq_loc_FetchConnectedLinks(o.cell, o.node, 20, &count, next);
    for (int32_t i = 0; i < count; ++i) {
      const auto l = static_cast<int16_t>(next[i].code & 0xFFFF);
      if (next[i].cell_id == cell && l == link) continue;
      TmqMapPoint q[kLocShapeMax];
      TmqLocLinkInfo qi;
      int32_t qn = kLocShapeMax;
      if (tmq_loc_ReadLinkShape(next[i].cell_id, l, &qi, 0, q, &qn) != 0 || qn < 2) continue;
      const int travel = tmq_loc_LinkTravel(qi);
      if (travel == kLocTravelClosed) continue;
      const bool from_first = q[0].x == o.exit.x && q[0].y == o.exit.y;
      const bool from_last = q[qn - 1].x == o.exit.x && q[qn - 1].y == o.exit.y;
      if (!from_first && !from_last) continue;
      const int16_t on_route = RouteDirection(m, next[i].cell_id, l);
      if (on_route >= 0) {
        TmqLocProjection p;
        if (!tmq_loc_ProjectOnShape(from, q, 0, qn - 1, s->units_per_metre_x, s->units_per_metre_y, &p)) return -1;
        if (std::hypot(static_cast<double>(p.point.x) - from.x, static_cast<double>(p.point.y) - from.y) >
            kJoinBoxUnits)
          return -1;
        *out = {p.point, next[i].cell_id, l, on_route, p.segment, 0};
        return 1;
      }
      // Queued with its far end, unless it may not be driven from there to here.
      if (tail == kJoinQueue) continue;
      if (from_first && travel != kLocTravelForward)
        queue[tail++] = {q[qn - 1], qi.endNode, next[i].cell_id};
      else if (from_last && travel != kLocTravelBackward)
        queue[tail++] = {q[0], qi.startNode, next[i].cell_id};
    }
  }
  return -1;
}

int tmq_loc_AdvanceOnRoute(TmqLocMatcher* m, const TmqLocState* s, int32_t cell, int16_t link, int16_t direction,
                           int16_t segment, TmqMapPoint point, double metres, TmqLocAdvance* out) {
  int16_t flag = -1, pos = -1;
  tmq_loc_CheckCandidateOnRoute(m, cell, link, direction, &flag, &pos);
  if (flag != 1) {
    // Off the route but close to it: the route link the road was entered from.
    if (s->kind_distance >= kJoinBoxUnits) return -1;
    TmqLocAdvance join;
    if (tmq_loc_JoinRoute(m, s, cell, link, direction, &join) != 1) return -1;
    cell = join.cell;
    link = join.link;
    direction = join.direction;
    segment = join.segment;
    point = join.point;
    tmq_loc_CheckCandidateOnRoute(m, cell, link, direction, &flag, &pos);
    if (flag != 1) return -1;
  }
  TmqMapPoint pts[kLocShapeMax];
  int32_t n = tmq_loc_ReadShapePoints(cell, link, pts, kLocShapeMax);
  if (n < 2) return -1;
  TmqMapPoint end{};
  int32_t end_segment = 0;
  const int32_t last = tmq_loc_RouteEnd(m, &end, &end_segment);
  double left = metres;
  for (int walked = 0;; ++walked) {
    const bool forward = direction == 1;
    // On the route's last link the position stops at the route's end.
    if (pos == last && end_segment >= 0 && end_segment + 1 < n) {
      const double to_end = MetresAlong(s, pts, forward, segment, point, end_segment, end);
      if (to_end <= left) {
        WalkLink(s, pts, n, cell, link, direction, static_cast<int16_t>(end_segment), end, 0, out);
        if (to_end < 0) out->point = point, out->segment = segment;
        return 0;
      }
    }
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
  tmq_loc_KeepLockedPos(m, a.point, a.cell, a.link, a.direction, a.segment, heading);
  // The step publishes this match instead of the fused position.
  m->seam_committed = 1;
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
