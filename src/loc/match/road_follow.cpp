// Road following without GPS.
#include "loc/match/road_follow.h"

#include <algorithm>
#include <cmath>

#include "dal/road_network.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_commit.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/match/link_reader.h"
#include "loc/match/match_context.h"
#include "loc/match/route_check.h"
#include "loc/match/shape_projection.h"
#include "loc/track/track_ring.h"

namespace {

// Bridges weak GPS by moving the position along the guided route's links, once a start has found
// the matched link on the route with a tunnel on it or close ahead. The check judges a fix, keeps
// the good and weak counts and the speed in the shared state, and from these starts or stops
// following. A start stores the route entry in the follow fields; an advance walks them one second
// of travel on and commits the result as the matched road. The route list is fetched again at each
// access, so a stored index is checked against the present length.
constexpr int16_t kGoodFixesToStop = 5;
constexpr int16_t kFixesAfterTunnel = 6;
constexpr int32_t kStartSpeed = 18;        // metres per second when no speed is known
constexpr int32_t kAfterTunnelSpeed = 20;  // metres per second at most after the tunnel
constexpr double kMovingMph = 5.0;
// Takes a speed in 1/3600 knot to km/h: 72000 (20 knots) gives 37.04 km/h, which kKmhToMps and the
// cut to a whole number turn into 10 m/s.
constexpr double kKnots3600ToKmh = 0.0005144444444444444;
constexpr double kKmhToMps = 0.2777777777777778;

struct RouteLink {
  int32_t cell;
  int16_t link;
  int16_t dir;  // 1 along the digitised direction, 0 against
};

int32_t RouteList(const TmqDalRouteShapeEntry** list) {
  const TmqDalRouteService* svc = tmq_dal_route_service();
  *list = nullptr;
  if (svc == nullptr || svc->get_shape_buffer == nullptr) return 0;
  const int32_t n = svc->get_shape_buffer(svc->self, list);
  return (n > 0 && *list != nullptr) ? n : 0;
}

// False for an index outside the route, which is how the walks below notice the route's end; out
// is then left as it was.
bool RouteAt(int32_t i, RouteLink* out) {
  const TmqDalRouteShapeEntry* list;
  const int32_t n = RouteList(&list);
  if (i < 0 || i >= n) return false;
  out->cell = list[i].cell_id;
  out->link = static_cast<int16_t>(list[i].link_word & 0xFFFF);
  // Bits 16-18 of the route entry: 0 the link is driven along its digitisation.
  out->dir = ((list[i].link_word >> 16) & 7) == 0 ? 1 : 0;
  return true;
}

bool IsTunnel(uint32_t attr) { return ((attr >> 8) & 0xF) == 1; }

struct Shape {
  TmqLocLinkInfo info;
  TmqMapPoint pts[kLocShapeMax];
  int32_t n = 0;
  // Only shapes of two or more points pass, so after a successful read n - 2 is a valid segment
  // index and the clamps to 0..n - 2 hold.
  bool Read(const RouteLink& l) {
    n = kLocShapeMax;
    return tmq_loc_ReadLinkShape(l.cell, l.link, &info, 0, pts, &n) == 0 && n >= 2;
  }
  TmqMapPoint Entry(int16_t dir) const { return dir == 1 ? pts[0] : pts[n - 1]; }
  TmqMapPoint Exit(int16_t dir) const { return dir == 1 ? pts[n - 1] : pts[0]; }
};

// The point `metres` from a towards b (ground metres on each axis).
TmqMapPoint Toward(TmqMapPoint a, TmqMapPoint b, double metres, double ux, double uy) {
  const double len = tmq_loc_MetresBetween(a, b, ux, uy);
  if (len <= 0) return a;
  // Capped at 1 so that the result never overshoots b. With b 40 m and 80 units away on x, 10 m
  // give t = 0.25 and a step of 20 units.
  const double t = std::min(metres / len, 1.0);
  return {static_cast<int32_t>(std::lround(a.x + t * (static_cast<double>(b.x) - a.x))),
          static_cast<int32_t>(std::lround(a.y + t * (static_cast<double>(b.y) - a.y)))};
}

// Takes the link from the follow fields, not from shape, so Follow must have run for the same link
// before.
void SetPosition(TmqLocMatcher* m, TmqLocState* s, const Shape& shape, int32_t x, int32_t y, int16_t dir,
                 int16_t heading, int16_t index) {
  // The slot behind the candidates holds the locked road. Only the link number is stored, so its
  // direction-of-travel code reads 0 and tmq_loc_PruneJoinTrail leaves the join trail alone.
  m->candidates[kLocCandidateMax] = {static_cast<uint32_t>(static_cast<uint16_t>(s->follow_link_id)), s->follow_cell};
  tmq_loc_AccumulateKindDistance(s, kMatchKindRoute, x, y);
  s->match_cell = s->follow_cell;
  s->match_link = s->follow_link_id;
  s->match_part = s->follow_part;
  s->match_seg_value = 3;
  s->match_dir = dir;
  s->match_segment = index;
  s->link_ok = 1;
  s->match_kind = kMatchKindRoute;
  s->heading = heading;
  s->match_fresh = 0;
  s->cur_x = s->match_x = x;
  s->cur_y = s->match_y = y;
  s->route_hold = 0;
  s->road_class = static_cast<int16_t>(tmq_loc_LinkClass(shape.info));
  tmq_loc_KeepLockedPos(m, {x, y}, s->follow_cell, s->follow_link_id, dir, index, heading);
}

// Leaves follow_index untouched: a start and an advance each set the segment themselves.
void Follow(TmqLocState* s, int32_t index, const RouteLink& l, const Shape& shape) {
  s->follow_route_index = index;
  s->follow_cell = l.cell;
  s->follow_link_id = l.link;
  s->follow_part = shape.info.endNode;
  s->follow_dir = l.dir;
}

}  // namespace

int tmq_loc_RouteTunnelAhead(TmqLocMatcher*, const TmqLocState* s, int32_t index, double metres) {
  const TmqMapPoint cur{s->cur_x, s->cur_y};
  RouteLink l;
  Shape shape;
  for (int32_t i = index; RouteAt(i, &l); ++i) {
    if (!shape.Read(l)) return -1;
    // Measured to the entry point even for the link at index, whose entry may lie behind the
    // vehicle. The first entry out of reach ends the search, tunnel or not.
    if (tmq_loc_MetresBetween(cur, shape.Entry(l.dir), s->units_per_metre_x, s->units_per_metre_y) > metres) return -1;
    if (IsTunnel(shape.info.attr)) return 0;
  }
  return -1;
}

int tmq_loc_RoadFollowStart(TmqLocMatcher* m, TmqLocState* s) {
  const TmqDalRouteShapeEntry* list;
  const int32_t n = RouteList(&list);
  if (n == 0 || s->run_mode_byte == 1 || s->run_mode_byte == 2) return -1;
  int32_t index = -1;
  RouteLink l;
  // The loop stops at the first match, so l still holds that route entry afterwards. The direction
  // must agree too: a link driven against the route does not count.
  for (int32_t i = 0; i < n && index < 0; ++i)
    if (RouteAt(i, &l) && l.cell == s->match_cell && l.link == s->match_link && l.dir == s->match_dir) index = i;
  if (index < 0) return -1;
  Shape shape;
  if (!shape.Read(l)) return -1;
  // A matched link that is itself a tunnel needs no look-ahead; its entry may already be farther
  // back than follow_distance.
  if (!IsTunnel(shape.info.attr) && tmq_loc_RouteTunnelAhead(m, s, index, s->follow_distance) != 0) return -1;
  s->road_follow_active = 1;
  Follow(s, index, l, shape);
  s->follow_index = static_cast<int16_t>(std::clamp<int32_t>(s->match_segment, 0, shape.n - 2));
  s->after_tunnel_count = 0;
  // A speed of 0 read from the fix is kept, so a standing vehicle is not moved on at the default
  // speed.
  if (s->follow_speed <= 0 && !s->speed_from_fix) s->follow_speed = kStartSpeed;
  return 0;
}

void tmq_loc_RoadFollowCheck(TmqLocMatcher* m, TmqLocState* s, const TmqGpsFix* fix) {
  TmqLocFixStatus st = {};
  tmq_loc_GetFixStatus(s, &st);
  if (st.source == 1) return;  // a dead-reckoned position
  const bool good = fix->satellites > 3 && s->gps_ready != 0 && st.source != 2;
  if (good) {
    s->road_follow_ended = 0;
    // Good fixes count only while following. A weak fix during following changes neither count, so
    // the good ones need not be consecutive.
    s->good_fix_count = s->road_follow_active ? static_cast<int16_t>(s->good_fix_count + 1) : 0;
  } else if (!s->road_follow_active) {
    double a = 0;
    const bool known = tmq_loc_TrackAvgSpeed(&s->gps_track, s->fix_time, &a);
    if ((known && a >= kMovingMph) || s->road_follow_ended == 1) {
      s->weak_fix_count = static_cast<int16_t>(s->weak_fix_count + 1);
      s->good_fix_count = 0;
      // Once road_follow_ended is set the speed is no longer taken from the track, and the last
      // one stays until a good fix clears the flag.
      if (s->road_follow_ended == 0) s->follow_speed = static_cast<int32_t>(a / 3600.0);
    }
  }
  if (s->speed_from_fix) {
    s->follow_avg_speed = fix->speed * kKnots3600ToKmh;
    s->follow_speed = static_cast<int32_t>(s->follow_avg_speed * kKmhToMps);
  }
  // With a limit of 5 it is the sixth good fix that stops the following.
  if (s->good_fix_count > kGoodFixesToStop && s->road_follow_active) {
    tmq_loc_RoadFollowStop(s);
    s->weak_fix_count = 0;
    return;
  }
  if (s->weak_fix_count >= 1) {
    s->weak_fix_count = 0;
    if (!s->road_follow_active) {
      if (!s->gps_only_mode || tmq_loc_RoadFollowStart(m, s) != 0) tmq_loc_RoadFollowStop(s);
    }
  }
}

int tmq_loc_RoadFollowAdvance(TmqLocMatcher* m, TmqLocState* s) {
  const TmqDalRouteShapeEntry* list;
  const int32_t route_n = RouteList(&list);
  if (route_n == 0) return -1;
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  double d = s->follow_speed;  // metres of one second
  RouteLink l;
  Shape shape;
  if (!RouteAt(s->follow_route_index, &l) || !shape.Read(l)) return -1;
  const bool last_link = s->follow_route_index == route_n - 1;
  TmqMapPoint cur{s->cur_x, s->cur_y};
  // The route's end point: where the last link is left in its travel direction.
  RouteLink last;
  Shape last_shape;
  const bool have_end = RouteAt(route_n - 1, &last) && last_shape.Read(last);
  // Without a readable last link, end is only a placeholder; have_end guards its uses.
  const TmqMapPoint end = have_end ? last_shape.Exit(last.dir) : cur;
  if (last_link && have_end && tmq_loc_MetresBetween(cur, end, ux, uy) < d) {
    TmqLocProjection p;
    int16_t heading = 0;
    if (tmq_loc_ProjectOnShape(end, shape.pts, 0, shape.n - 1, ux, uy, &p) &&
        tmq_loc_ShapeSegmentHeading(shape.pts, shape.n, l.dir, p.segment, &heading) == 0) {
      // The end point is committed although -1 follows, so the position has changed when the
      // caller learns that following is over.
      SetPosition(m, s, shape, end.x, end.y, l.dir, heading, p.segment);
    }
    return -1;
  }
  if (IsTunnel(shape.info.attr)) {
    // Refilled on each second that begins in a tunnel. Outside, 6 counts down to 1 over five
    // moves, and the sixth call reaches 0 and gives up. A count of 0 before the tunnel sets no
    // limit.
    s->after_tunnel_count = kFixesAfterTunnel;
  } else if (s->after_tunnel_count != 0) {
    if (--s->after_tunnel_count == 0) return -1;
    d = s->speed_from_fix ? s->follow_speed : std::min(s->follow_speed, kAfterTunnelSpeed);
  }
  int32_t idx = std::clamp<int32_t>(s->follow_index, 0, shape.n - 2);
  int16_t dir = l.dir;
  // Spends d vertex by vertex: with 20 m to go and 12 m to the next vertex, 8 m remain for what
  // follows. Segment idx joins points idx and idx + 1, so travel against the digitisation heads
  // for point idx.
  for (;;) {
    const int32_t next = dir == 1 ? idx + 1 : idx;
    const double to_next = tmq_loc_MetresBetween(cur, shape.pts[next], ux, uy);
    if (d < to_next) break;
    d -= to_next;
    cur = shape.pts[next];
    const bool link_end = dir == 1 ? next >= shape.n - 1 : next <= 0;
    if (!link_end) {
      idx = dir == 1 ? next : next - 1;
      continue;
    }
    // On to the next route link.
    RouteLink nl;
    // Here cur is already the last vertex; Toward then finds no length left and returns it,
    // whatever remains of d.
    if (!RouteAt(s->follow_route_index + 1, &nl)) break;  // the route ends here
    Shape next_shape;
    if (!next_shape.Read(nl)) return -1;
    shape = next_shape;
    Follow(s, s->follow_route_index + 1, nl, shape);
    dir = nl.dir;
    // Jumps to the entry point of the new link; a gap between the two shapes costs none of the
    // remaining distance.
    cur = shape.Entry(dir);
    idx = dir == 1 ? 0 : shape.n - 2;
  }
  const int32_t next = dir == 1 ? idx + 1 : idx;
  TmqMapPoint pos = Toward(cur, shape.pts[next], d, ux, uy);
  if (s->follow_route_index == route_n - 1 && have_end) {
    TmqLocProjection p;
    if (tmq_loc_ProjectOnShape(end, shape.pts, 0, shape.n - 1, ux, uy, &p) && p.segment == idx &&
        tmq_loc_MetresBetween(pos, shape.pts[next], ux, uy) < tmq_loc_MetresBetween(end, shape.pts[next], ux, uy)) {
      pos = end;  // past the route's end
    }
  }
  int16_t heading = 0;
  if (tmq_loc_ShapeSegmentHeading(shape.pts, shape.n, dir, idx, &heading) != 0) return -1;
  // The next call resumes from this segment and from cur_x and cur_y, so both must belong to the
  // same link.
  s->follow_index = static_cast<int16_t>(idx);
  SetPosition(m, s, shape, pos.x, pos.y, dir, heading, static_cast<int16_t>(idx));
  return 0;
}
