// Road scoring for the GPS credibility test.
#include "loc/match/credit_roads.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/match/candidate_eval.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/match_context.h"
#include "loc/match/route_check.h"
#include "loc/match/shape_projection.h"
#include "loc/track/step_history.h"

namespace {

// Roads near a position are scored by distance and heading, and the best one is reported together
// with its projected point. Both scoring entry points fill the matcher's candidate list, rebuild
// the segment table around the position and run one shared scoring pass; one takes its candidates
// from a fresh fetch, the other from the followed roads. They overwrite the matcher's candidates
// and segments, so results kept from an earlier match no longer index them. The remaining
// functions record the outcome as locked position, locked road or followed road.
constexpr int16_t kHeadingLimit = 60;      // degrees, while scoring
constexpr double kMaxMetres = 30.0;        // a road farther from the fix does not count
constexpr double kRouteNearMetres = 20.0;  // the route road may be this much farther
constexpr int16_t kRouteAlignDegrees = 15;

struct Scored {
  bool valid = false;
  double score = 0;
  int16_t diff = 0;
  TmqLocRoadScore road{};
};

}  // namespace

namespace {

// Scores the segment table around r for a vehicle heading: segments whose heading
// passes the test and whose projection lies within the gate (metres) count.
struct Pass {
  double gate;
  bool heading_inclusive;  // a difference equal to the limit still counts
};

// Three winners are kept apart in one pass: the best road overall, the best on the route, and the
// best point on the matched road or one connected to it.
struct Outcome {
  Scored best, on_route;
  bool have_connected = false;
  double connected_score = 0;
  TmqMapPoint connected{0, 0};
};

void ScoreSegments(TmqLocMatcher* m, TmqLocState* s, TmqMapPoint r, int32_t heading, const Pass& pass, Outcome* o) {
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  tmq_loc_SetMatchWeights(m, s);
  for (int32_t i = 0; i < m->segment_count; ++i) {
    const TmqLocSegmentEntry& seg = m->segments[i];
    const TmqLocCandidateShape& sh = m->shapes[seg.candidate];
    if (sh.offset < 0) continue;
    const TmqLinkRef& link_ref = m->candidates[seg.candidate];
    const auto link = static_cast<int16_t>(link_ref.code & 0xFFFF);
    const int one_way = static_cast<int>((sh.attr >> 4) & 3);
    if (one_way == kLocTravelClosed) continue;
    int16_t diff = 0;
    // The test runs one degree wider than the limit so that the next check alone settles the
    // boundary: at a limit of 60, a difference of 60 counts in the inclusive pass and is dropped
    // in the other.
    const int dir = tmq_loc_TestHeading(m, heading, seg.heading, one_way, s->match_angle_limit + 1, &diff);
    if (dir < 0) continue;
    const bool aligned = pass.heading_inclusive ? diff <= s->match_angle_limit : diff < s->match_angle_limit;
    const TmqMapPoint* pts = m->pool + sh.offset;
    TmqLocProjection p;
    if (!tmq_loc_ProjectOnShape(r, pts, seg.first, seg.last, ux, uy, &p)) continue;
    const int32_t k = p.segment;
    if (!(p.metres <= pass.gate && aligned && k >= 0 && k < sh.count)) continue;
    int16_t flag = -1, pos = -1;
    tmq_loc_CheckCandidateOnRoute(m, link_ref.cell_id, link, static_cast<int16_t>(dir), &flag, &pos);
    // The 10 added to the distance keeps the term finite on the road itself and flattens it close
    // by: from 0 m to 10 m it falls from a tenth to a twentieth of the weight. At 60 degrees off,
    // half the heading weight remains.
    const double score = m->distance_weight / (p.metres + 10) + m->heading_weight * std::cos(diff * kLocRadPerDeg);
    // The shape segment around k in the travel direction.
    int32_t a = k, b = k + 1;
    // A projection on the last point has no segment after it, so the one before is used: with 5
    // points and k = 4, a = 3 and b = 4. A single-point shape gives a = -1 and is skipped.
    if (b >= sh.count) a = k - 1, b = k;
    if (a < 0) continue;
    const TmqMapPoint from = dir == 1 ? pts[a] : pts[b], to = dir == 1 ? pts[b] : pts[a];
    Scored c;
    c.valid = true;
    c.score = score;
    c.diff = diff;
    c.road.cell = link_ref.cell_id;
    c.road.link = link;
    c.road.distance = p.metres;
    c.road.kind = p.kind;
    c.road.point = p.point;
    c.road.direction = static_cast<int16_t>(dir);
    c.road.segment = static_cast<int16_t>(k);
    c.road.heading = dir == 1
                         ? static_cast<int32_t>(tmq_loc_VectorAngle(to.x - from.x, to.y - from.y) * kLocDegPerRad) % 360
                         : (seg.heading + 180) % 360;
    c.road.bearing = tmq_loc_ProjectedDirection(from.x, from.y, to.x, to.y);
    // The strict comparison lets the earlier segment win a tie.
    if (!o->best.valid || score > o->best.score) o->best = c;
    if (flag == 1 && (!o->on_route.valid || score > o->on_route.score)) o->on_route = c;
    const bool own = link_ref.cell_id == s->match_cell && link == s->match_link;
    if ((own || tmq_loc_SeamLinksConnected(s, link, link_ref.cell_id, s->match_link, s->match_cell) != 0) &&
        (!o->have_connected || score > o->connected_score)) {
      o->have_connected = true;
      o->connected_score = score;
      o->connected = p.point;
    }
  }
}

// Reads the candidate links and builds their segments around r.
void BuildAround(TmqLocMatcher* m, TmqLocState* s, TmqMapPoint r, int32_t half) {
  // The segment builder takes its centre from the matcher's fused position, so r stands in for it
  // during the call and the real position is put back afterwards.
  const TmqMapPoint fused = m->fused;
  m->fused = r;
  tmq_loc_BuildSegments(m, s, half, half);
  m->fused = fused;
}

int32_t HalfSide(const TmqLocState* s) {
  // Metres become map units by the mean of both axis scales: 10 and 8 units per metre with a
  // radius of 50 give 450.
  return static_cast<int32_t>((s->units_per_metre_x + s->units_per_metre_y) / 2 * s->search_radius);
}

}  // namespace

int tmq_loc_MatcherScoreRoads(TmqLocMatcher* m, TmqLocState* s, const TmqLocRefFix* ref, TmqLocRoadScore* out) {
  const int32_t half = HalfSide(s);
  int32_t n = 0;
  if (tmq_loc_FetchNearbyLinks(ref->x, ref->y, half, kLocCandidateMax, &n, m->candidates) == 0 || n <= 0) return -1;
  m->candidate_count = n;
  m->ahead_count = 0;
  const TmqMapPoint r{ref->x, ref->y};
  BuildAround(m, s, r, half);
  const int16_t saved_limit = s->match_angle_limit;
  // The scoring pass reads its limit from the shared state, so the caller's value is restored
  // before any return.
  s->match_angle_limit = kHeadingLimit;
  Outcome o;
  ScoreSegments(m, s, r, ref->heading, {kMaxMetres, false}, &o);
  s->match_angle_limit = saved_limit;
  if (!o.best.valid) return -1;
  Scored best = o.best;
  const Scored& on_route = o.on_route;
  // The route road may replace a better-scored one: best at 5 m, route road at 22 m and 12 degrees
  // off gives a gap of 17 m, so the route road wins; at 28 m the gap is 23 m and the best stays.
  if (on_route.valid && (on_route.road.cell != best.road.cell || on_route.road.link != best.road.link) &&
      std::fabs(on_route.road.distance - best.road.distance) <= kRouteNearMetres && on_route.diff <= kRouteAlignDegrees)
    best = on_route;
  *out = best.road;
  out->has_connected = o.have_connected ? 1 : 0;
  out->connected_point = o.connected;
  return 0;
}

int tmq_loc_MatcherScoreFollowed(TmqLocMatcher* m, TmqLocState* s, TmqMapPoint at, int32_t heading, int32_t* candidates,
                                 TmqLocRoadScore* out) {
  *candidates = 0;
  if (m->followed_count <= 0) return -1;
  // Without a matched road there is nothing to exclude, and all followed roads compete.
  const bool drop_matched = s->match_cell > 0 && s->match_link > 0;
  int32_t n = 0;
  for (int32_t i = 0; i < m->followed_count && i < kLocCandidateMax; ++i) {
    const TmqLinkRef& ref = m->followed[i];
    const auto link = static_cast<int16_t>(ref.code & 0xFFFF);
    if (drop_matched && ((ref.cell_id == s->match_cell && link == s->match_link) ||
                         tmq_loc_SeamLinksConnected(s, link, ref.cell_id, s->match_link, s->match_cell) != 0))
      continue;
    // Kept roads are packed to the front; the loop bound keeps them below slot kLocCandidateMax,
    // which holds the locked road.
    m->candidates[n++] = ref;
  }
  m->candidate_count = n;
  m->ahead_count = 0;
  *candidates = n;
  BuildAround(m, s, at, HalfSide(s));
  const int16_t saved_limit = s->match_angle_limit;
  s->match_angle_limit = kHeadingLimit;
  Outcome o;
  ScoreSegments(m, s, at, heading, {static_cast<double>(s->accept_distance_factor), true}, &o);
  s->match_angle_limit = saved_limit;
  if (!o.best.valid) return -1;
  *out = o.best.road;
  return 0;
}

void tmq_loc_MatcherSaveLockedPos(TmqLocMatcher* m, const TmqLocRoadScore& road, int32_t heading) {
  tmq_loc_KeepLockedPos(m, road.point, road.cell, road.link, road.direction, road.segment, heading);
}

void tmq_loc_MatcherFollowOnly(TmqLocMatcher* m, int32_t cell, int16_t link) {
  TmqLinkRef ref{static_cast<uint16_t>(link), cell};
  // An entry already followed is copied before slot 0 is overwritten, so the code bits above the
  // link number survive.
  for (int32_t i = 0; i < m->followed_count; ++i)
    if (tmq_loc_SameLink(m->followed[i], ref)) ref = m->followed[i];
  m->followed[0] = ref;
  m->followed_count = 1;
}

void tmq_loc_MatcherSetLockedRoad(TmqLocMatcher* m, TmqLocState* s, int32_t cell, int16_t link) {
  (void)s;
  TmqLinkRef locked{static_cast<uint16_t>(link), cell};
  // The candidate's reference carries the link's level as well.
  for (int32_t i = 0; i < m->candidate_count; ++i)
    if (tmq_loc_SameLink(m->candidates[i], locked)) locked.code = m->candidates[i].code & 0x1FFFFFFFu;
  // The locked road sits one past the normal candidates, where refilling the list does not
  // overwrite it.
  m->candidates[kLocCandidateMax] = locked;
  m->locked_cell = cell;
  m->locked_link = link;
}

int tmq_loc_MatcherRoadFollowed(const TmqLocMatcher* m, int32_t cell, int16_t link) {
  for (int32_t i = 0; i < m->followed_count; ++i)
    if (m->followed[i].cell_id == cell && static_cast<int16_t>(m->followed[i].code & 0xFFFF) == link) return 1;
  return 0;
}
