// Seam answers of the map matcher.
#include "loc/match/seam_answers.h"

#include <cmath>

#include "loc/engine/loc_resets.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_thresholds.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/geometry/shape_tests.h"
#include "loc/match/carry_forward.h"
#include "loc/match/credit_roads.h"
#include "loc/match/link_end_tests.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/match_context.h"
#include "loc/match/match_driver.h"
#include "loc/match/road_follow.h"
#include "loc/match/route_check.h"
#include "loc/match/turn_shape_match.h"

namespace {

// Connects the positioning engine's seam to the matcher through small callbacks that
// tmq_loc_MatcherFillSeam installs. The opaque ctx passed to them is the matcher, which holds the
// lock, anchor, candidates and records that several answers read. Many callbacks only forward to
// matcher functions; the others work out their answer from link shapes and attributes, taking the
// matched link from the engine state or the locked link from the matcher. Failed map reads become
// plain answers such as 0 or -1, so callers need no map error codes.
TmqLocMatcher* Self(void* ctx) { return static_cast<TmqLocMatcher*>(ctx); }

int RoadQualifies(void*, const TmqLocState* s) {
  return tmq_loc_MatchedLinkQualifies(s->match_cell, s->match_link, s->units_per_metre_x, s->units_per_metre_y);
}

// Gives the heading of the matched shape segment as it is driven. Both outputs receive the same
// value, and on -1 neither is written.
int LocalDirection(void*, const TmqLocState* s, double* bearing, double* direction) {
  TmqMapPoint pts[kLocShapeMax];
  const int32_t n = tmq_loc_ReadShapePoints(s->match_cell, s->match_link, pts, kLocShapeMax);
  const int e = s->match_segment;
  // A shape of n points has segments 0 to n - 2, so this check keeps pts[e + 1] inside the points
  // read.
  if (n < 2 || e < 0 || e > n - 2) return -1;
  // Direction 1 runs along the points, any other value against them: segment 2 then goes from
  // pts[3] to pts[2].
  const TmqMapPoint a = s->match_dir == 1 ? pts[e] : pts[e + 1], b = s->match_dir == 1 ? pts[e + 1] : pts[e];
  const int32_t h = tmq_loc_GroundHeading(a, b, s->units_per_metre_x, s->units_per_metre_y);
  if (h < 0) return -1;
  *bearing = h;
  *direction = h;
  return 0;
}

int ReadShape(void*, int32_t cell, int16_t link, TmqMapPoint* points, int max) {
  const int32_t n = tmq_loc_ReadShapePoints(cell, link, points, max);
  // An empty shape is reported as a failure, so a caller sees either a positive count or -1.
  return n > 0 ? n : -1;
}

// Tells by which ends two links meet, comparing end points for exact equality. The same link
// twice, or a link that can't be read, gives 0, as does a pair that doesn't meet.
int Connected(void* ctx, int16_t link_a, int32_t cell_a, int16_t link_b, int32_t cell_b) {
  if (cell_a == cell_b && link_a == link_b) return 0;
  TmqLocLinkInfo a, b;
  if (tmq_loc_ReadLinkShape(cell_a, link_a, &a, 0, nullptr, nullptr) != 0 ||
      tmq_loc_ReadLinkShape(cell_b, link_b, &b, 0, nullptr, nullptr) != 0)
    return 0;
  // Meeting code: 1 start-start, 2 start-end, 3 end-start, 4 end-end (the first
  // link's end first). Two links that meet at both ends meet, for the road being
  // left, where the vehicle leaves it.
  const TmqLocMatcher* m = Self(ctx);
  // The end of link b at which a meeting is wanted: 0 its start, 1 its end, -1 no preference. A
  // locked road driven along its points is left at its end.
  int prefer_b = -1;
  if (m != nullptr && m->locked_cell == cell_b && m->locked_link == link_b) prefer_b = m->locked_dir == 1 ? 1 : 0;
  // At a crossing a way on ahead of the node is met where the road arrived by is
  // left, or, through the short links between, nowhere: on a loop its far end may
  // touch that road's start, but the vehicle does not pass there. Between two ways
  // on the match moves across, not along: they do not meet where the vehicle drives.
  bool ahead = false;
  if (m != nullptr && m->anchor.valid) {
    const auto way_on = [m](int32_t cell, int16_t link) {
      // Going through uint16_t keeps a negative link number from spreading its sign into the upper
      // bits of the code.
      const TmqLinkRef ref{static_cast<uint32_t>(static_cast<uint16_t>(link)), cell};
      // Only the first ahead_count candidates are ways on, and a link equal to the one in slot
      // kLocCandidateMax is excluded even if it is among them.
      for (int32_t c = 0; c < m->ahead_count; ++c)
        if (tmq_loc_SameLink(m->candidates[c], ref) && !tmq_loc_SameLink(ref, m->candidates[kLocCandidateMax]))
          return true;
      return false;
    };
    ahead = way_on(cell_a, link_a);
    // With link b the anchor's road, the anchor point decides which end counts, replacing any
    // preference taken from the lock. Ahead then stays set, which rules out a meeting at the other
    // end.
    if (ahead && m->anchor.cell == cell_b && m->anchor.link == link_b)
      prefer_b = m->anchor.point.x == b.end.x && m->anchor.point.y == b.end.y ? 1 : 0;
    else if (ahead && way_on(cell_b, link_b))
      return 0;
    else
      ahead = false;
  }
  int code = 0;
  for (int ea = 0; ea < 2; ++ea) {
    for (int eb = 0; eb < 2; ++eb) {
      const TmqMapPoint pa = ea ? a.end : a.start, pb = eb ? b.end : b.start;
      if (pa.x != pb.x || pa.y != pb.y) continue;
      // Link a's end counts 2 and link b's end counts 1: a's start on b's end gives 1 + 1 + 0 = 2.
      const int c = 1 + eb + 2 * ea;
      // A preferred meeting wins even after another was found. If the links meet start to start
      // and end to end with prefer_b 1, code first becomes 1, then 4 is returned.
      if (eb == prefer_b) return c;
      // Without a preferred meeting the first one found is the answer, except for a way on ahead,
      // which gets 0.
      if (code == 0 && !ahead) code = c;
    }
  }
  return code;
}

void MarkPassed(void* ctx, int32_t cell, int16_t link, int16_t direction) {
  tmq_loc_MarkRoutePassed(Self(ctx), cell, link, direction);
}

int Match(void* ctx, TmqLocState* s, const TmqGpsFix* fix) { return tmq_loc_MatchFix(Self(ctx), s, fix); }

// Copies candidates in list order into two parallel arrays and returns how many were written,
// which is less than the matcher holds when max is smaller.
int Candidates(void* ctx, int32_t* cells, int16_t* links, int max) {
  const TmqLocMatcher* m = Self(ctx);
  int n = 0;
  for (int32_t i = 0; i < m->candidate_count && n < max; ++i, ++n) {
    cells[n] = m->candidates[i].cell_id;
    links[n] = static_cast<int16_t>(m->candidates[i].code & 0xFFFF);
  }
  return n;
}

int Nearby(void* ctx, TmqLocState* s, TmqLocNearbyRoads* answer, int refetch) {
  return tmq_loc_MatcherNearbyRoads(Self(ctx), s, answer, refetch);
}

int LockNearby(void* ctx, TmqLocState* s, int index, TmqMapPoint* point, int32_t* cell, int16_t* link) {
  return tmq_loc_MatcherLockNearby(Self(ctx), s, index, point, cell, link);
}

void ClearLock(void* ctx, TmqLocState* s) { tmq_loc_MatcherClearLock(Self(ctx), s); }

void FollowCheck(void* ctx, TmqLocState* s, const TmqGpsFix* fix) { tmq_loc_RoadFollowCheck(Self(ctx), s, fix); }
int FollowAdvance(void* ctx, TmqLocState* s) { return tmq_loc_RoadFollowAdvance(Self(ctx), s); }

int LinkAttr(void*, int32_t cell, int16_t link, uint32_t* attr) {
  return tmq_loc_ReadLinkAttr(cell, link, attr) == 0 ? 0 : -1;
}

// A road of link kind 7 near the matched position: not at speed; the matched link
// itself; else, for a link with attribute bit 6 or 7, any kind-7 link within 300 m.
int NearKindSeven(void*, const TmqLocState* s) {
  constexpr int32_t kFastMph = 60000;
  constexpr int32_t kNearMetres = 300;
  // Tested first, so that at speed no map data is read.
  if (s->speed_mph >= kFastMph) return 0;
  uint32_t attr = 0;
  if (tmq_loc_ReadLinkAttr(s->match_cell, s->match_link, &attr) != 0) return 0;
  if ((attr & 0xF) == 7) return 1;
  // Bits 6 and 7 gate the search around the position; a link with neither set is answered from its
  // own kind alone.
  if ((attr & 0xC0) == 0) return 0;
  TmqLinkRef refs[kLocCandidateMax];
  int32_t n = 0;
  // The mean scale turns the distance into map units: 8 and 10 units per metre give 9 * 300 =
  // 2700.
  const auto r = static_cast<int32_t>((s->units_per_metre_x + s->units_per_metre_y) / 2 * kNearMetres);
  // The search is centred on the last valid position, not the current one. The count starts at 0,
  // so a fetch that finds nothing leads to the answer 0.
  tmq_loc_FetchNearbyLinks(s->last_valid_x, s->last_valid_y, r, kLocCandidateMax, &n, refs);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t a = 0;
    if (tmq_loc_ReadLinkAttr(refs[i].cell_id, static_cast<int16_t>(refs[i].code & 0xFFFF), &a) == 0 && (a & 0xF) == 7)
      return 1;
  }
  return 0;
}

int ScoreRoads(void* ctx, TmqLocState* s, const TmqLocRefFix* ref, TmqLocRoadScore* out) {
  return tmq_loc_MatcherScoreRoads(Self(ctx), s, ref, out);
}

int TurnShapeMatch(void* ctx, TmqLocState* s, int32_t first, int* shift_again) {
  return tmq_loc_TurnShapeMatch(Self(ctx), s, first, shift_again);
}

int PushRoadHistory(void*, TmqLocState* s) { return tmq_loc_PushRoadHistory(s); }

int CarryAlong(void* ctx, TmqLocState* s, double metres, double heading, double turn) {
  return tmq_loc_CarryAlongLocked(Self(ctx), s, metres, heading, turn);
}

void SetLockedRoad(void* ctx, TmqLocState* s, int32_t cell, int16_t link) {
  tmq_loc_MatcherSetLockedRoad(Self(ctx), s, cell, link);
}

int RoadFollowed(void* ctx, const TmqLocState*, int32_t cell, int16_t link) {
  return tmq_loc_MatcherRoadFollowed(Self(ctx), cell, link);
}

// Answers 1 when the node ahead in the driving direction is within 50 m and more than one link is
// fetched there, so the end of a road with no other link gives 0.
int NearRoadEnd(void*, const TmqLocState* s) {
  constexpr double kNearMetres = 50;
  TmqLocLinkInfo info;
  TmqMapPoint pts[kLocShapeMax];
  // Goes in as the room in pts and comes back as the number of points read, so it has to be set
  // before the call.
  int32_t n = kLocShapeMax;
  if (s->match_cell <= 0 || s->match_link <= 0 ||
      tmq_loc_ReadLinkShape(s->match_cell, s->match_link, &info, 0, pts, &n) != 0 || n < 2)
    return 0;
  const bool along = s->match_dir == 1;
  const TmqMapPoint node_point = along ? pts[n - 1] : pts[0];
  const TmqMapPoint at{s->cur_x, s->cur_y};
  // This is the straight distance to the node, not the length along the road, and exactly 50 m
  // still counts as near.
  if (tmq_loc_MetresBetween(at, node_point, s->units_per_metre_x, s->units_per_metre_y) > kNearMetres) return 0;
  TmqLinkRef refs[20];
  int32_t k = 0;
  tmq_loc_FetchConnectedLinks(s->match_cell, along ? info.endNode : info.startNode, 20, &k, refs);
  return k > 1 ? 1 : 0;
}

int LastLockRecord(void* ctx, const TmqLocState*, int16_t* heading_diff, double* distance) {
  const TmqLocMatcher* m = Self(ctx);
  // The chosen index is checked against the record count as well, and both outputs stay untouched
  // when there is no such record.
  if (m->chosen < 0 || m->chosen >= m->record_count) return -1;
  *heading_diff = m->records[m->chosen].heading_diff;
  *distance = m->records[m->chosen].distance;
  return 0;
}

int ScoreFollowed(void* ctx, TmqLocState* s, TmqMapPoint at, int32_t heading, int32_t* count, TmqLocRoadScore* out) {
  return tmq_loc_MatcherScoreFollowed(Self(ctx), s, at, heading, count, out);
}

int FollowedCount(void* ctx) { return Self(ctx)->followed_count; }

// The road is dereferenced here, so the caller must pass a real score, not null.
void SaveLockedPos(void* ctx, const TmqLocRoadScore* road, int32_t heading) {
  tmq_loc_MatcherSaveLockedPos(Self(ctx), *road, heading);
}

void FollowOnly(void* ctx, int32_t cell, int16_t link) { tmq_loc_MatcherFollowOnly(Self(ctx), cell, link); }

// Roads branching at the two nodes of the last locked link: the turn from the locked
// road's travel direction into the branch, the distance from the locked point to
// the node, and whether the branch could serve as a road (no dead end, no
// roundabout or short ramp).
int SideRoads(void* ctx, const TmqLocState* s, TmqLocSideRoad* out, int max) {
  const TmqLocMatcher* m = Self(ctx);
  TmqLocLinkInfo info;
  TmqMapPoint pts[kLocShapeMax];
  int32_t n = kLocShapeMax;
  if (m->locked_cell <= 0 || m->locked_link <= 0 ||
      tmq_loc_ReadLinkShape(m->locked_cell, m->locked_link, &info, 0, pts, &n) != 0 || n < 2)
    return 0;
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  // Heading of the last shape segment in driving order: the final one for direction 1, otherwise
  // the first one reversed. The same heading serves both nodes, including the one behind the
  // vehicle.
  const int32_t travel = m->locked_dir == 1 ? tmq_loc_GroundHeading(pts[n - 2], pts[n - 1], ux, uy)
                                            : tmq_loc_GroundHeading(pts[1], pts[0], ux, uy);
  int count = 0;
  // The start node is handled first and both share the room in out: with max 4 and three branches
  // at the start, one place is left for the end node.
  for (const bool at_end : {false, true}) {
    const TmqMapPoint node_point = at_end ? pts[n - 1] : pts[0];
    TmqLinkRef refs[20];
    int32_t k = 0;
    tmq_loc_FetchConnectedLinks(m->locked_cell, at_end ? info.endNode : info.startNode, 20, &k, refs);
    for (int32_t i = 0; i < k && count < max; ++i) {
      const auto link = static_cast<int16_t>(refs[i].code & 0xFFFF);
      // The locked link also touches its own nodes and must not be listed as a branch of itself.
      if (refs[i].cell_id == m->locked_cell && link == m->locked_link) continue;
      TmqMapPoint q[kLocShapeMax];
      const int32_t qn = tmq_loc_ReadShapePoints(refs[i].cell_id, link, q, kLocShapeMax);
      if (qn < 2) continue;
      // Finds which end of the branch lies on the node, so that its heading is taken leading away
      // from it. A branch with both ends there is read from its first point.
      const bool from_first = q[0].x == node_point.x && q[0].y == node_point.y;
      const int32_t away =
          from_first ? tmq_loc_GroundHeading(q[0], q[1], ux, uy) : tmq_loc_GroundHeading(q[qn - 1], q[qn - 2], ux, uy);
      // A negative heading means no direction could be found. The branch is dropped before a slot
      // is taken, so each counted slot is filled.
      if (away < 0 || travel < 0) continue;
      TmqLocSideRoad& r = out[count++];
      r.turn = tmq_loc_AngleDiff(static_cast<int16_t>(away), static_cast<int16_t>(travel));
      // Measured straight from the locked point and cut to whole metres, so the branches of one
      // node share the same distance.
      r.distance = static_cast<int32_t>(tmq_loc_MetresBetween(m->locked_point, node_point, ux, uy));
      r.flag = static_cast<int16_t>(tmq_loc_MatchedLinkQualifies(refs[i].cell_id, link, ux, uy));
    }
  }
  return count;
}

// Tells whether the straight line from a to b crosses a link whose class bonus is above 8. Only
// links fetched around the middle of the line are tested, so half must be large enough to reach
// those near its ends.
int MainRoadCrossed(void*, const TmqLocState*, TmqMapPoint a, TmqMapPoint b, int32_t half) {
  TmqLinkRef refs[kLocCandidateMax];
  int32_t n = 0;
  // The sum is taken in 64 bits: two coordinates of 1500000000 add up to 3000000000, which is more
  // than int32_t holds.
  const TmqMapPoint mid{static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x) / 2),
                        static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y) / 2)};
  tmq_loc_FetchNearbyLinks(mid.x, mid.y, half, kLocCandidateMax, &n, refs);
  const TmqSegment seg{a.x, a.y, b.x, b.y};
  for (int32_t i = 0; i < n; ++i) {
    const auto link = static_cast<int16_t>(refs[i].code & 0xFFFF);
    TmqLocLinkInfo info;
    TmqMapPoint pts[kLocShapeMax];
    int32_t k = kLocShapeMax;
    if (tmq_loc_ReadLinkShape(refs[i].cell_id, link, &info, 0, pts, &k) != 0 || k < 2) continue;
    if (tmq_loc_SegmentCrossesPolyline(seg, pts, k) != 1) continue;
    // The class is read from attribute bits 12 to 15. The first crossing link that qualifies
    // settles the answer.
    if (tmq_loc_ClassDistanceBonus(static_cast<int32_t>((info.attr >> 12) & 0xF)) > 8) return 1;
  }
  return 0;
}

int QuickRelock(void* ctx, TmqLocState* s) { return tmq_loc_MatcherQuickRelock(Self(ctx), s); }

// Looks only at the sign of the chosen index, while LastLockRecord also needs it below the record
// count, so a 1 here does not promise a record.
int CandidateChosen(void* ctx, const TmqLocState*) { return Self(ctx)->chosen >= 0 ? 1 : 0; }

}  // namespace

void tmq_loc_MatcherFillSeam(TmqLocMatcher* m) {
  // The seam keeps the matcher's own address, so the matcher must stay in place while the seam is
  // in use; a copied matcher needs its seam filled again.
  m->seam.ctx = m;
  m->seam.road_qualifies = RoadQualifies;
  m->seam.road_local_direction = LocalDirection;
  m->seam.read_link_shape = ReadShape;
  m->seam.links_connected = Connected;
  m->seam.mark_route_passed = MarkPassed;
  m->seam.match = Match;
  m->seam.candidate_links = Candidates;
  m->seam.nearby_roads = Nearby;
  m->seam.lock_nearby = LockNearby;
  m->seam.clear_lock = ClearLock;
  m->seam.link_attr = LinkAttr;
  m->seam.near_kind_seven = NearKindSeven;
  m->seam.road_follow_check = FollowCheck;
  m->seam.road_follow_advance = FollowAdvance;
  m->seam.quick_relock = QuickRelock;
  m->seam.candidate_chosen = CandidateChosen;
  m->seam.score_roads = ScoreRoads;
  m->seam.set_locked_road = SetLockedRoad;
  m->seam.road_followed = RoadFollowed;
  m->seam.near_road_end = NearRoadEnd;
  m->seam.last_lock_record = LastLockRecord;
  m->seam.score_followed = ScoreFollowed;
  m->seam.followed_count = FollowedCount;
  m->seam.save_locked_pos = SaveLockedPos;
  m->seam.follow_only = FollowOnly;
  m->seam.side_roads = SideRoads;
  m->seam.main_road_crossed = MainRoadCrossed;
  m->seam.turn_shape_match = TurnShapeMatch;
  m->seam.push_road_history = PushRoadHistory;
  m->seam.carry_along = CarryAlong;
}
