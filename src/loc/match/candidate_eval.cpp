// Candidate evaluation and the match score weights.
#include "loc/match/candidate_eval.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "loc/engine/loc_state.h"
#include "loc/engine/match_thresholds.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/match/chains_ahead.h"
#include "loc/match/crossing_choice.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/match_context.h"
#include "loc/match/route_check.h"
#include "loc/match/shape_projection.h"
#include "loc/track/step_analysis.h"

namespace {

constexpr int32_t kPieceTolerance = 5;  // degrees
constexpr double kAheadDropMetres = 15.0;
constexpr double kUnlockedOffMetres = 10.0;
constexpr double kTrailBonus = 0.8;      // lost or unlocked: a road on the paths driven or the recent trail
constexpr double kTrailBonusBoth = 1.0;  // unlocked: the same road on the match trail too
constexpr double kGateFloorMetres = 60.0;
constexpr double kTurnOffsetMetres = 5.0;    // the crossing's turn rules need a larger sideways offset
constexpr int32_t kTurnHeadingDegrees = 15;  // an agreeing turn off the route counts below this heading difference
constexpr double kRefineLimitMetres = 60.0;  // a projection nearer than this on its piece needs no refinement

int32_t AngleAbs(int32_t a, int32_t b) {
  return tmq_loc_AngleDiffAbs(static_cast<int16_t>(((a % 360) + 360) % 360),
                              static_cast<int16_t>(((b % 360) + 360) % 360));
}

bool BoxMeets(const TmqMapPoint* p, int32_t first, int32_t last, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t mx0 = p[first].x, mx1 = mx0, my0 = p[first].y, my1 = my0;
  for (int32_t i = first + 1; i <= last; ++i) {
    mx0 = std::min(mx0, p[i].x), mx1 = std::max(mx1, p[i].x);
    my0 = std::min(my0, p[i].y), my1 = std::max(my1, p[i].y);
  }
  return mx0 <= x1 && mx1 >= x0 && my0 <= y1 && my1 >= y0;
}

int ConnectedAt(int32_t cell, int16_t node) {
  TmqLinkRef refs[kLocCandidateMax];
  int32_t n = 0;
  tmq_loc_FetchConnectedLinks(cell, node, kLocCandidateMax, &n, refs);
  return n;
}

// The junction item of a link met in one travel direction only, -1 none.
int DirectedItem(const TmqLocChainsAhead& c, int32_t cell, int16_t link) {
  for (int32_t i = 0; i < c.item_count; ++i) {
    const TmqLinkRef& ref = c.items[i].ref;
    if (ref.cell_id == cell && static_cast<int16_t>(ref.code & 0xFFFF) == link &&
        ((ref.code >> 16) & 7) != kLocItemBoth)
      return i;
  }
  return -1;
}

}  // namespace

void tmq_loc_SetMatchWeights(TmqLocMatcher* m, const TmqLocState* s) {
  m->third_weight = 1.0;
  m->heading_weight = m->untrusted_heading ? 0.0 : 1.0;
  m->distance_weight = 2.0;
  // While the rivals of an ambiguous crossing stay in view, heading decides.
  if (s->road_hold_flag != 0) {
    m->heading_weight *= 3;
    return;
  }
  switch (s->matching_state) {
    case kMatchAtEnd:
      // The crossing step always holds its node anchor, also where only one road
      // goes on: heading decides there too (the several-ways-on anchor flag alone
      // loses fixes on the noisy drives).
      if (m->anchor.valid)
        m->heading_weight *= 3;
      else
        m->distance_weight *= 3;
      break;
    case kMatchLost:
      m->heading_weight *= 4;
      m->distance_weight = 0.5;
      break;
    case kMatchStart:
    case kMatchLocked:
    case kMatchUnlocked:
      m->distance_weight *= 3;
      break;
    default:
      break;
  }
}

int32_t tmq_loc_BuildSegments(TmqLocMatcher* m, const TmqLocState* s, int32_t half_x, int32_t half_y) {
  m->segment_count = 0;
  m->pool_used = 0;
  const int32_t x0 = m->fused.x - half_x, x1 = m->fused.x + half_x;
  const int32_t y0 = m->fused.y - half_y, y1 = m->fused.y + half_y;
  for (int32_t c = 0; c < m->candidate_count; ++c) {
    TmqLocCandidateShape& sh = m->shapes[c];
    sh.offset = -1;
    sh.count = 0;
    const int32_t room = std::min<int32_t>(kLocShapeMax, kLocShapePool - m->pool_used);
    if (room < 2) break;
    TmqLocLinkInfo info;
    int32_t n = room;
    const TmqLinkRef& ref = m->candidates[c];
    if (tmq_loc_ReadLinkShape(ref.cell_id, static_cast<int16_t>(ref.code & 0xFFFF), &info, 0, m->pool + m->pool_used,
                              &n) != 0 ||
        n < 2)
      continue;
    sh.offset = m->pool_used;
    sh.count = n;
    sh.start_node = info.startNode;
    sh.end_node = info.endNode;
    sh.attr = info.attr;
    m->pool_used += n;
    TmqLocStraightPiece pieces[kLocShapeMax];
    const int32_t k = tmq_loc_BuildStraightPieces(m->pool + sh.offset, n, kPieceTolerance, s->units_per_metre_x,
                                                  s->units_per_metre_y, pieces, kLocShapeMax);
    for (int32_t i = 0; i < k && m->segment_count < kLocSegmentMax; ++i) {
      if (!BoxMeets(m->pool + sh.offset, pieces[i].first, pieces[i].last, x0, y0, x1, y1)) continue;
      m->segments[m->segment_count++] = {pieces[i].heading, static_cast<int16_t>(c), pieces[i].first, pieces[i].last};
    }
  }
  return m->segment_count;
}

int tmq_loc_TestHeading(const TmqLocMatcher* m, int32_t vehicle, int32_t segment, int one_way, int32_t tolerance,
                        int16_t* diff) {
  int32_t along = AngleAbs(segment, vehicle), against = AngleAbs(segment + 180, vehicle);
  *diff = 0;
  if (m->untrusted_heading) {
    // A slow vehicle's course does not test a road, but on a two-way road it still
    // tells which way along the road the vehicle goes (the half it points into).
    if (one_way == 1 || one_way == 2) return one_way == 1 ? 1 : 0;
    if (one_way != 0 || m->record_count >= kLocCandidateMax) return -1;
    return along <= against ? 1 : 0;
  }
  switch (one_way) {
    case 1:
      if (along < tolerance) return *diff = static_cast<int16_t>(along), 1;
      return -1;
    case 2:
      if (against < tolerance) return *diff = static_cast<int16_t>(against), 0;
      return -1;
    case 0:
      if (m->record_count >= kLocCandidateMax) return -1;
      if (along <= against) {
        if (along < tolerance) return *diff = static_cast<int16_t>(along), 1;
      } else if (against < tolerance) {
        return *diff = static_cast<int16_t>(against), 0;
      }
      return -1;
    default:
      return -1;
  }
}

int tmq_loc_TestHeadingDir(int32_t vehicle, int32_t segment, int one_way, int wanted, int32_t tolerance,
                           int16_t* diff) {
  const int32_t along = AngleAbs(segment, vehicle), against = AngleAbs(segment + 180, vehicle);
  *diff = 0;
  if (one_way < 0 || one_way > 2) return -1;
  if (wanted == 1 && one_way != 2 && along < tolerance) return *diff = static_cast<int16_t>(along), 1;
  if (wanted == 0 && one_way != 1 && against < tolerance) return *diff = static_cast<int16_t>(against), 0;
  return -1;
}

double tmq_loc_MatchRate(const TmqLocMatcher* m, double distance, int32_t heading_diff) {
  const double h = std::min<int32_t>(std::abs(heading_diff), 89) * kLocRadPerDeg;
  return m->distance_weight / (distance + 10.0) + m->heading_weight * std::cos(h);
}

double tmq_loc_StateRate(const TmqLocMatcher* m, const TmqLocState* s, const TmqLinkRef& ref, double distance,
                         int32_t heading_diff, int16_t route_flag, bool beyond) {
  const double r = tmq_loc_MatchRate(m, distance, heading_diff);
  switch (s->matching_state) {
    case kMatchLocked: {
      // The locked road counts double, except while rival roads are held in view.
      const TmqLinkRef& locked = m->candidates[kLocCandidateMax];
      const bool is_locked = ref.cell_id == locked.cell_id && (ref.code & 0xFFFF) == (locked.code & 0xFFFF);
      return s->road_hold_flag == 0 && is_locked ? 2 * r : r;
    }
    case kMatchLost:
    case kMatchStart:
      return r;
    case kMatchAtEnd: {
      // With dead reckoning at a crossing with several ways on, the route's way on
      // gets a bonus unless the vehicle is already past its piece.
      const bool sensors = (s->flags & kLocFlagSensorsUsable) != 0;
      if (s->anchor_flag == 0 || (s->pos_mode != 4 && s->pos_mode != 5)) return r;
      if (tmq_loc_RoadEnvironment(s, s->match_cell, s->match_link) == kLocEnvKindTen) return r;
      return route_flag == 1 && sensors && !beyond ? r + 0.5 : r;
    }
    default:
      return route_flag == 1 ? 1.1 * r : r;
  }
}

double tmq_loc_CrossingTurnBonus(const TmqLocJunctionItem& item, double turn, double lateral, int32_t heading_diff,
                                 int16_t route_flag, bool locked_off_piece) {
  if (!(lateral > kTurnOffsetMetres)) return 0;
  // Whole degrees of the turn, a fraction above one half rounding up.
  const double whole = std::floor(std::fabs(turn));
  const int32_t t = static_cast<int32_t>(whole) + (std::fabs(turn) - whole > 0.5 ? 1 : 0);
  const bool off_route = route_flag == -1;
  const bool short_span = item.branchOffset <= kTurnOffsetMetres;
  double b = 0;
  // Turn sides: 1 to the left (counter-clockwise), 2 to the right.
  const bool agrees = (item.side == 1 && turn > 0) || (item.side == 2 && turn < 0);
  if (!(heading_diff > kTurnHeadingDegrees && off_route) && agrees && !(off_route && short_span))
    b += t >= 15 ? 1.5 : t >= 10 ? 1.0 : t >= 5 ? 0.5 : 0.0;
  if (t < 5) {
    if (item.side == 0) {
      if (!locked_off_piece) b += 0.5;
    } else if (!off_route) {
      const int32_t first = std::abs(item.angle), second = std::abs(item.branchTurn);
      if (short_span)
        b += 0.5;
      else if (first >= 15 && second >= 15)
        b -= 1.5;
      else if (first >= 10 && second >= 10)
        b -= 1.0;
    }
  } else if (!short_span) {
    const bool opposite =
        (item.branchSide == 1 && item.side == 1 && turn < 0) || (item.branchSide == 2 && item.side == 2 && turn > 0);
    const int32_t second = std::abs(item.branchTurn);
    if (opposite) b -= second >= 15 ? 1.5 : second >= 10 ? 1.0 : 0.0;
  }
  return b;
}

int tmq_loc_RefineProjection(const TmqLocState* s, double limit, const TmqMapPoint* points, int32_t first, int32_t last,
                             TmqMapPoint fix, TmqLocProjection* p) {
  if (s->pos_mode == 1) return 0;  // GPS alone: the fused position is the fix
  if (p->kind == 3 && p->metres < limit) return 0;
  TmqLocProjection q;
  if (!tmq_loc_ProjectOnShape(fix, points, first, last, s->units_per_metre_x, s->units_per_metre_y, &q)) return 0;
  if (q.kind == 3 && q.metres < p->metres && q.metres < limit) *p = q;
  return 0;
}

int tmq_loc_EvaluateCandidates(TmqLocMatcher* m, TmqLocState* s) {
  m->record_count = 0;
  if (m->segment_count <= 0) return 0;
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  const int32_t base_tolerance = s->match_angle_limit;
  const double limit = s->accept_distance_factor;
  int filed = 0;
  // At a crossing with dead reckoning the turn measured since the node weighs the
  // ways on of the junction list.
  double turn = 0, lateral = 0;
  const bool turn_rules = s->matching_state == kMatchAtEnd && s->anchor_flag != 0 &&
                          (s->pos_mode == 4 || s->pos_mode == 5) && m->chains.item_count > 0 &&
                          tmq_loc_RoadEnvironment(s, s->match_cell, s->match_link) != kLocEnvKindTen &&
                          tmq_loc_TurnEvidence(s, &turn, &lateral) == 0;
  for (int32_t i = 0; i < m->segment_count; ++i) {
    const TmqLocSegmentEntry& seg = m->segments[i];
    const TmqLocCandidateShape& sh = m->shapes[seg.candidate];
    if (sh.offset < 0) continue;
    const TmqLinkRef& ref = m->candidates[seg.candidate];
    const auto link = static_cast<int16_t>(ref.code & 0xFFFF);
    const TmqMapPoint* pts = m->pool + sh.offset;
    int32_t tolerance = base_tolerance;
    int16_t on_list = -1, list_pos = -1;
    tmq_loc_FindOnRoute(m, ref.cell_id, link, 0, &on_list, &list_pos);
    if (list_pos >= 0) tolerance = std::max<int32_t>(tolerance, 60);
    const int one_way = static_cast<int>((sh.attr >> 4) & 3);
    if (one_way == kLocTravelClosed) continue;
    int16_t diff = 0;
    int dir = -1;
    if (s->matching_state == kMatchAtEnd && m->anchor.valid) {
      // Direction away from the node anchor (towards it on the locked road).
      const TmqMapPoint a = m->anchor.point;
      const bool first_here = pts[0].x == a.x && pts[0].y == a.y;
      const bool last_here = pts[sh.count - 1].x == a.x && pts[sh.count - 1].y == a.y;
      const bool locked = ref.cell_id == m->anchor.cell && link == m->anchor.link;
      int wanted = -1;
      if (locked)
        wanted = first_here ? 0 : last_here ? 1 : -1;
      else
        wanted = first_here ? 1 : last_here ? 0 : -1;
      if (wanted < 0) {
        dir = tmq_loc_TestHeading(m, m->heading, seg.heading, one_way, tolerance, &diff);
      } else {
        dir = tmq_loc_TestHeadingDir(m->heading, seg.heading, one_way, wanted, tolerance, &diff);
        if (dir < 0 && m->fix_heading >= 0)
          dir = tmq_loc_TestHeadingDir(m->fix_heading, seg.heading, one_way, wanted, tolerance, &diff);
      }
    } else {
      dir = tmq_loc_TestHeading(m, m->heading, seg.heading, one_way, tolerance, &diff);
      if (dir < 0 && m->fix_heading >= 0)
        dir = tmq_loc_TestHeading(m, m->fix_heading, seg.heading, one_way, tolerance, &diff);
    }
    if (dir < 0) continue;
    // Lost or unlocked: a road on the paths driven since a recent crossing, or on
    // the recent trail, fits better (the more when the match trail holds it too);
    // lost, a road on neither is out.
    double trail_bonus = 0;
    if ((m->junction_mode & kLocJunctionDrivenPaths) != 0 &&
        (s->matching_state == kMatchUnlocked || s->matching_state == kMatchLost)) {
      if (tmq_loc_FindRefInSnapshotChainsOrTrail(&m->chains, m->recent_trail, ref, static_cast<int16_t>(dir)) == -1) {
        if (s->matching_state == kMatchLost) continue;
      } else {
        const bool on_match_trail =
            m->match_trail.count == 0 || tmq_loc_FindInTrail(m->match_trail, ref.cell_id, link) >= 0;
        trail_bonus = s->matching_state == kMatchUnlocked && on_match_trail ? kTrailBonusBoth : kTrailBonus;
      }
    }
    TmqLocProjection p;
    if (!tmq_loc_ProjectOnShape(m->fused, pts, seg.first, seg.last, ux, uy, &p)) continue;
    // With sensors the fused position may have drifted off the road that the fix
    // still lies on: the fix's foot stands in for a poor one.
    const TmqMapPoint raw = p.point;
    tmq_loc_RefineProjection(s, kRefineLimitMetres, pts, seg.first, seg.last, m->fix_point, &p);
    // Distance gate: the limit, never below 60 m.
    const double gate = std::max(limit, kGateFloorMetres);
    if (p.metres > gate) continue;
    const int16_t beyond = p.metres > limit ? 1 : 0;
    int16_t flag = -1, pos = -1;
    tmq_loc_CheckCandidateOnRoute(m, ref.cell_id, link, static_cast<int16_t>(dir), &flag, &pos);
    flag = tmq_loc_RouteEndTests(m, flag, pos, pts, sh.count, p.segment, p.point, ux, uy);
    // A foot past the piece in the travel direction is kept only where the road
    // goes on at that node.
    const bool behind = (dir == 1 && p.kind == 2) || (dir == 0 && p.kind == 1);
    if (behind && ConnectedAt(ref.cell_id, dir == 1 ? sh.end_node : sh.start_node) < 2) continue;
    // Filing rules.
    if (m->record_count >= kLocCandidateMax) continue;
    const bool ahead = (dir == 1 && p.kind == 1) || (dir == 0 && p.kind == 2);
    if (p.kind != 3 && p.metres > kAheadDropMetres && s->matching_state != kMatchLost && ahead) continue;
    if (s->matching_state == kMatchUnlocked && p.kind != 3 && p.metres > kUnlockedOffMetres) continue;
    TmqLocCandidateRecord& r = m->records[m->record_count++];
    r = {};
    r.segment = static_cast<int16_t>(i);
    r.candidate = seg.candidate;
    r.heading_diff = diff;
    r.point = p.point;
    r.raw = raw;
    r.shape_segment = p.segment;
    r.kind = p.kind;
    r.distance = p.metres;
    r.rate = tmq_loc_StateRate(m, s, ref, p.metres, diff, flag, behind) + trail_bonus;
    if (turn_rules && !behind) {
      const int item = DirectedItem(m->chains, ref.cell_id, link);
      const bool locked = tmq_loc_SameLink(ref, m->candidates[kLocCandidateMax]);
      if (item >= 0)
        r.rate += tmq_loc_CrossingTurnBonus(m->chains.items[item], turn, lateral, diff, flag, locked && p.kind != 3);
    }
    r.direction = static_cast<int16_t>(dir);
    r.route_flag = flag;
    r.route_pos = pos;
    r.beyond = beyond;
    filed = 1;
  }
  return filed;
}

int tmq_loc_NearestRoadFallback(const TmqLocMatcher* m, const TmqLocState* s, TmqLocCandidateRecord* out) {
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  int found = 0;
  for (int32_t i = 0; i < m->segment_count; ++i) {
    const TmqLocSegmentEntry& seg = m->segments[i];
    const TmqLocCandidateShape& sh = m->shapes[seg.candidate];
    if (sh.offset < 0 || ((sh.attr >> 4) & 3) == kLocTravelClosed) continue;
    TmqLocProjection p;
    if (!tmq_loc_ProjectOnShape(m->fused, m->pool + sh.offset, seg.first, seg.last, ux, uy, &p)) continue;
    if (p.metres > s->accept_distance_factor || (found && p.metres >= out->distance)) continue;
    *out = {};
    out->segment = static_cast<int16_t>(i);
    out->candidate = seg.candidate;
    out->point = out->raw = p.point;
    out->shape_segment = p.segment;
    out->kind = p.kind;
    out->distance = p.metres;
    out->direction = 1;
    out->route_flag = -1;
    out->route_pos = -1;
    found = 1;
  }
  return found;
}
