// Turn shape matching and the road history.
#include "loc/match/turn_shape_match.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "loc/dr/track_shape_fit.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_output.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_commit.h"
#include "loc/engine/match_thresholds.h"
#include "loc/geometry/branch_turns.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/match/credit_roads.h"
#include "loc/match/link_end_tests.h"
#include "loc/match/link_reader.h"
#include "loc/match/match_context.h"
#include "loc/match/path_expansion.h"
#include "loc/match/path_sets.h"
#include "loc/match/route_check.h"
#include "loc/match/shape_projection.h"
#include "loc/track/step_history.h"
#include "util/geodesy.h"

namespace {

// Lays the recent dead-reckoned track over nearby road shapes and moves the matched position onto
// the best fit. The search rebuilds the track from the step history, grows road paths through its
// box, joins each path into one polyline, scores it and stores the good ones as candidates in the
// state. The selection step then picks one, commits it as the match and reseeds the dead-reckoning
// pose. That commit feeds the road history, which a later search reads to favour roads already
// driven when scores are close.
constexpr double kTrackMaxMetres = 180;
constexpr double kTrackMinMetres = 60;
constexpr int32_t kTrackMaxPoints = 512;
// The two limits are tested differently: a track passes at exactly 15 degrees of summed turning, a
// road must exceed 20.
constexpr int32_t kMinTrackTurn = 15;
constexpr int32_t kMinRoadTurn = 20;
constexpr int32_t kBoxMarginMetres = 30;
constexpr int32_t kRoadMax = 50;
// Lower scores are better. A candidate needs less than 15, and two scores at most 5 apart count as
// a tie that route, history and offset may decide.
constexpr double kScoreLimit = 15.0;
constexpr double kScoreBand = 5.0;
constexpr int32_t kSteepTurn = 30;
constexpr int32_t kShiftAgainMetres = 49;

// Direction of a step in whole degrees 0..359 (map units, counter-clockwise from
// east), as the track fit measures it.
int32_t Direction(TmqMapPoint a, TmqMapPoint b) {
  return static_cast<int32_t>(tmq_loc_VectorAngle(b.x - a.x, b.y - a.y) * kLocDegPerRad) % 360;
}

// Signed and absolute sums of the direction changes along a polyline.
void TurnSums(const TmqMapPoint* p, int32_t n, int32_t* signed_sum, int32_t* abs_sum) {
  *signed_sum = *abs_sum = 0;
  // -1 means no direction yet, so the first real segment adds no turn. Directions 0, 30 and 10
  // change by 30 and then 20 the other way: the absolute sum is 50, the signed sum only 10 in
  // size.
  int32_t prev = -1;
  for (int32_t i = 0; i + 1 < n; ++i) {
    // A repeated point has no direction; prev is kept, so the turn is measured across the
    // standstill.
    if (tmq_geo_SamePoint(p[i], p[i + 1])) continue;
    const int32_t d = Direction(p[i], p[i + 1]);
    if (prev >= 0) {
      const int32_t t = tmq_loc_AngleDiff(static_cast<int16_t>(d), static_cast<int16_t>(prev));
      *signed_sum += t;
      *abs_sum += std::abs(t);
    }
    prev = d;
  }
}

// A road near the track: its parts' shapes joined in driving order. For every joined
// segment the part that holds it and its segment index in the part's own order.
struct JoinedRoad {
  // Segment k runs from point k to k + 1, so the two seg arrays hold count - 1 valid entries.
  TmqMapPoint points[kLocShapeMax];
  int16_t seg_part[kLocShapeMax];
  int16_t seg_local[kLocShapeMax];
  int32_t count;
};

void JoinParts(const TmqLocChainBlock& b, JoinedRoad* r) {
  r->count = 0;
  for (int16_t e = 0; e < b.count; ++e) {
    const TmqLocChainEntry& part = b.entries[e];
    const int32_t c = part.pointCount;
    // Skipped parts still use up their index e, so seg_part stays a direct index into the block's
    // entries.
    if (part.points == nullptr || c < 2) continue;
    for (int32_t j = 0; j < c && r->count < kLocShapeMax; ++j) {
      const TmqMapPoint p = part.reversed ? part.points[c - 1 - j] : part.points[j];
      // Neighbouring parts can share an end point; dropping the repeat avoids a zero-length
      // segment at the joint.
      if (r->count > 0 && j == 0 && tmq_geo_SamePoint(r->points[r->count - 1], p)) continue;
      if (r->count > 0) {
        // The segment ending at p belongs to this part unless p is its first point.
        const int32_t k = r->count - 1;
        r->seg_part[k] = e;
        // If the parts do not touch, the gap becomes a segment of its own and is credited to the
        // new part's first segment.
        const int32_t jj = j == 0 ? 0 : j - 1;  // the part's own segment in joined order
        // For a reversed part of 4 points the joined segments 0, 1, 2 are its own segments 2, 1,
        // 0.
        r->seg_local[k] = static_cast<int16_t>(part.reversed ? c - 2 - jj : jj);
      }
      r->points[r->count++] = p;
    }
  }
}

// The first run of at least two consecutive points inside the box; false when none.
bool ClipToBox(const TmqMapPoint* p, int32_t n, const TmqLocBox& box, int32_t* from, int32_t* to) {
  auto inside = [&box](TmqMapPoint q) {
    return q.x >= box.xmin && q.x <= box.xmax && q.y >= box.ymin && q.y <= box.ymax;
  };
  for (int32_t i = 0; i < n; ++i) {
    if (!inside(p[i])) continue;
    int32_t j = i;
    while (j + 1 < n && inside(p[j + 1])) ++j;
    // A single point inside gives no segment to fit, so the scan goes on behind it.
    if (j > i) {
      *from = i;
      *to = j;
      return true;
    }
    i = j;
  }
  return false;
}

// The parts met by the points from..to, in order and without repeats.
int32_t PartKey(const JoinedRoad& r, const TmqLocChainBlock& b, int32_t from, int32_t to, int32_t* cells,
                int16_t* links) {
  int32_t n = 0;
  // Points from..to bound the segments from..to - 1: 2..5 reads segments 2, 3 and 4.
  for (int32_t k = from; k < to && k < r.count - 1; ++k) {
    const TmqLocChainEntry& e = b.entries[r.seg_part[k]];
    // Only neighbours are compared, so a road that leaves a part and returns to it keeps both
    // visits: A A B A gives A B A.
    if (n > 0 && cells[n - 1] == e.cellId && links[n - 1] == e.linkIndex) continue;
    if (n == kLocSeenRoadMax) break;
    cells[n] = e.cellId;
    links[n] = e.linkIndex;
    ++n;
  }
  return n;
}

// Work buffers of one search (the search is never re-entered).
struct Workspace {
  TmqLocChainBlock blocks[kRoadMax];
  TmqMapPoint store[kLocPointStoreMax];
  JoinedRoad road;
  TmqMapPoint track[kTrackMaxPoints];
  TmqLocSeenRoads seen;
};
// Static storage keeps these large arrays off the stack, and each thread gets its own set.
thread_local Workspace g_work;

}  // namespace

int tmq_loc_FindRoadHistory(const TmqLocState* s, int32_t cell, int16_t link) {
  // Runs from the oldest entry and ignores the driving direction, so a link driven either way is
  // found.
  for (int i = 0; i < s->roadHistoryCount && i < kLocRoadHistoryMax; ++i)
    if (s->roadHistory[i].cell == cell && s->roadHistory[i].link == link) return i;
  return -1;
}

int tmq_loc_PushRoadHistory(TmqLocState* s) {
  // Without a matched road there is nothing to record.
  if (s->match_cell <= 0 || s->match_link < 0) return 0;
  // The cheap test first: this runs after every fix and the road rarely changes.
  const int n = std::clamp<int>(s->roadHistoryCount, 0, kLocRoadHistoryMax);
  const TmqLocRoadHistoryEntry* newest = n > 0 ? &s->roadHistory[n - 1] : nullptr;
  if (newest != nullptr && newest->cell == s->match_cell && newest->link == s->match_link &&
      newest->dir == s->match_dir)
    return 0;
  if (tmq_loc_MatchedLinkQualifies(s->match_cell, s->match_link, s->units_per_metre_x, s->units_per_metre_y) != 1)
    return 0;
  TmqMapPoint pts[kLocShapeMax];
  int32_t count = kLocShapeMax;
  TmqLocLinkInfo info;
  if (tmq_loc_ReadLinkShape(s->match_cell, s->match_link, &info, 0, pts, &count) != 0 || count < 1) return 0;
  const int code = tmq_loc_LinkTravel(info);
  if (code == kLocTravelClosed) return 0;
  // The same link gets here only with a changed direction. The travel code is known only once the
  // link is read, so this cannot be part of the earlier test.
  if (newest != nullptr && newest->cell == s->match_cell && newest->link == s->match_link && code == kLocTravelBoth)
    return 0;
  int at = n;
  if (n == kLocRoadHistoryMax) {
    // Moves the entries down by one, which overwrites the oldest; a forward copy is valid here
    // because the target starts before the source.
    std::copy(s->roadHistory + 1, s->roadHistory + kLocRoadHistoryMax, s->roadHistory);
    at = kLocRoadHistoryMax - 1;
  }
  TmqLocRoadHistoryEntry& e = s->roadHistory[at];
  e.cell = s->match_cell;
  e.link = s->match_link;
  e.dir = static_cast<int8_t>(s->match_dir);
  e.onewayCode = static_cast<uint8_t>(code);
  e.nodeA = info.startNode;
  e.nodeB = info.endNode;
  e.firstX = pts[0].x;
  e.firstY = pts[0].y;
  e.lastX = pts[count - 1].x;
  e.lastY = pts[count - 1].y;
  e.posX = s->cur_x;
  e.posY = s->cur_y;
  e.heading = static_cast<int16_t>(s->heading);
  e.linkKind = s->match_link_kind;
  // Covers both cases: 4 entries become 5, while a full history stays at its maximum.
  s->roadHistoryCount = static_cast<int16_t>(at + 1);
  return 1;
}

void tmq_loc_AddTurnCandidate(TmqLocMatcher* m, TmqLocState* s, const TmqLocTurnFit& fit) {
  if (s->turnCandidateCount < 0 || s->turnCandidateCount >= kLocTurnCandidateMax) return;
  TmqMapPoint pts[kLocShapeMax];
  int32_t count = kLocShapeMax;
  if (tmq_loc_ReadLinkShape(fit.cell, fit.link, nullptr, 0, pts, &count) != 0 || count < 1) return;
  TmqLocTurnCandidate& c = s->turnCandidates[s->turnCandidateCount];
  // The slot may still hold a candidate of an earlier search, since a new search resets only the
  // count.
  c = TmqLocTurnCandidate{};
  c.cell = fit.cell;
  c.link = fit.link;
  c.x = fit.point.x;
  c.y = fit.point.y;
  c.offsetMetres = fit.offset_metres;
  c.score = fit.score;
  c.roadDir = fit.road_dir;
  c.forward = fit.forward;
  c.knownParts = fit.known_parts;
  c.trackTurn = fit.track_turn;
  c.shapeTurn = fit.shape_turn;
  TmqLocProjection p;
  // Only the segment and the kind are taken from the projection; the stored position remains the
  // fit's point.
  if (tmq_loc_ProjectOnShape(fit.point, pts, 0, count - 1, s->units_per_metre_x, s->units_per_metre_y, &p)) {
    c.segment = p.segment;
    c.projKind = p.kind;
  } else {
    c.segment = fit.segment;
  }
  // Without a matcher the flag stays -1, and the candidate counts as off the route.
  int16_t flag = -1, pos = -1;
  if (m != nullptr) tmq_loc_CheckCandidateOnRoute(m, fit.cell, fit.link, fit.forward, &flag, &pos);
  c.routeElement = flag == 1 ? pos : -1;
  // Raised last, so an early return never leaves a half-filled candidate counted.
  s->turnCandidateCount += 1;
}

int tmq_loc_SeenRoad(TmqLocSeenRoads* seen, const int32_t* cells, const int16_t* links, int32_t count) {
  for (int32_t r = 0; r < seen->count; ++r) {
    int32_t at = 0;
    // The key's pairs must appear in order, but others may lie between them: stored A B C D covers
    // the key B D, not D B. Testing at < count stops reads past the key's end.
    for (int32_t i = 0; i < seen->parts[r] && at < count; ++i)
      if (seen->cells[r][i] == cells[at] && seen->links[r][i] == links[at]) ++at;
    if (at == count) return 1;
  }
  // Once the table is full, a new road still returns 0 and is fitted, but later repeats of it are
  // not recognised.
  if (seen->count < kLocSeenRoadMax) {
    const int32_t r = seen->count++;
    const int32_t n = std::min<int32_t>(count, kLocSeenRoadMax);
    seen->parts[r] = n;
    std::copy(cells, cells + n, seen->cells[r]);
    std::copy(links, links + n, seen->links[r]);
  }
  return 0;
}

int tmq_loc_TurnShapeMatch(TmqLocMatcher* m, TmqLocState* s, int32_t first, int* shift_again) {
  const TmqLocStepHistory& h = s->steps;
  if (first < 0 || first >= h.stepCount) return -1;
  Workspace& w = g_work;
  // The track: the newest reference positions back to step first + 1, at most 180 m.
  const int32_t newest = std::min<int32_t>(h.stepCount, kStepHistoryMax);
  int32_t n = 0;
  double length = 0;
  // Inverted limits, so the first point sets all four sides.
  TmqLocBox box{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  // Going from the newest step backwards makes the length limit cut off the oldest part of the
  // track.
  for (int32_t i = newest; i > first && n < kTrackMaxPoints; --i) {
    const TmqMapPoint p{h.entries[i].refX, h.entries[i].refY};
    if (n > 0) {
      const double d = tmq_geo_MapDistance(w.track[n - 1].x, w.track[n - 1].y, p.x, p.y);
      // The step that would pass the limit is left out whole: at 170 m a step of 15 m ends the
      // track at 170.
      if (length + d > kTrackMaxMetres) break;
      length += d;
    }
    w.track[n++] = p;
    box.xmin = std::min(box.xmin, p.x);
    box.xmax = std::max(box.xmax, p.x);
    box.ymin = std::min(box.ymin, p.y);
    box.ymax = std::max(box.ymax, p.y);
  }
  if (n < 2 || length < kTrackMinMetres) return -1;
  // The turn sums and directions below need the points in driving order.
  std::reverse(w.track, w.track + n);
  int32_t track_turn = 0, track_abs = 0;
  TurnSums(w.track, n, &track_turn, &track_abs);
  if (track_abs < kMinTrackTurn) return 0;
  const int32_t track_direction = Direction(w.track[0], w.track[n - 1]);
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  const auto unit = static_cast<int32_t>((ux + uy) / 2);
  // In map units: factors of 10 and 8 give a unit of 9, and with an accept distance factor of 20
  // the margin is 9 * 50 = 450.
  const int32_t margin = unit * (s->accept_distance_factor + kBoxMarginMetres);
  box.xmin -= margin;
  box.xmax += margin;
  box.ymin -= margin;
  box.ymax += margin;
  // The roads: paths grown through the box from the roads at the track's start that
  // run with it.
  int32_t first_seg = 0;
  while (first_seg + 2 < n && tmq_geo_SamePoint(w.track[first_seg], w.track[first_seg + 1])) ++first_seg;
  const TmqLocTrackInput in{
      w.track, n, w.track[n - 1], tmq_loc_GroundHeading(w.track[first_seg], w.track[first_seg + 1], ux, uy), ux, uy};
  // Summed in 64 bits because two 32-bit coordinates may overflow.
  const TmqMapPoint centre{static_cast<int32_t>((static_cast<int64_t>(box.xmin) + box.xmax) / 2),
                           static_cast<int32_t>((static_cast<int64_t>(box.ymin) + box.ymax) / 2)};
  int32_t roads = kRoadMax;
  int32_t stored = 0;
  // A negative heading means the track's start gives no direction to compare roads with, so no
  // path is grown.
  if (in.heading < 0 || tmq_loc_ExpandFromNearbyRoads(in, centre, (box.xmax - box.xmin) / 2, (box.ymax - box.ymin) / 2,
                                                      -1, w.blocks, &roads, w.store, &stored) != 0)
    roads = 0;
  // Cleared even when no road was found; otherwise the final selection would choose among the
  // candidates of an earlier search.
  s->turnCandidateCount = 0;
  w.seen.count = 0;
  const TmqLocFitScale scale{static_cast<int32_t>(ux), static_cast<int32_t>(uy)};
  for (int32_t r = 0; r < roads; ++r) {
    const TmqLocChainBlock& b = w.blocks[r];
    JoinedRoad& road = w.road;
    JoinParts(b, &road);
    int32_t from = 0, to = 0;
    if (road.count < 2 || !ClipToBox(road.points, road.count, box, &from, &to)) continue;
    int32_t cells[kLocSeenRoadMax];
    int16_t links[kLocSeenRoadMax];
    const int32_t parts = PartKey(road, b, from, to, cells, links);
    // Different paths can run through the box over the same parts; this skips the fit for those
    // already covered.
    if (tmq_loc_SeenRoad(&w.seen, cells, links, parts) == 1) continue;
    int32_t road_turn = 0, road_abs = 0;
    TurnSums(road.points + from, to - from + 1, &road_turn, &road_abs);
    if (road_abs <= kMinRoadTurn) continue;
    TmqLocFitResult fit{};
    const double score = tmq_loc_FitTrackToShape(scale, road.points + from, to - from + 1, w.track, n, track_turn,
                                                 track_direction, static_cast<int32_t>(length), &fit);
    // This rejection value must be caught here: as the lowest score it would otherwise win the
    // selection.
    if (score == -1.0) continue;
    TmqLocProjection p;
    // Projects on the whole joined road, not just the clipped run, so the foot may lie outside the
    // box.
    if (!tmq_loc_ProjectOnShape(fit.end, road.points, 0, road.count - 1, ux, uy, &p)) continue;
    const int32_t k = std::clamp<int32_t>(p.segment, 0, road.count - 2);
    // Leads from the joined polyline back to the real link and the segment in its own digitised
    // order.
    const TmqLocChainEntry& part = b.entries[road.seg_part[k]];
    const int16_t seg = road.seg_local[k];
    if (part.points == nullptr || seg < 0 || seg + 1 >= part.pointCount) continue;
    TmqLocTurnFit c{};
    c.cell = part.cellId;
    c.link = part.linkIndex;
    c.point = p.point;
    // Kept in digitised order; forward carries the driving sense, and the selection adds 180
    // degrees when it is 0.
    c.road_dir = static_cast<int16_t>(Direction(part.points[seg], part.points[seg + 1]));
    c.forward = part.reversed ? 0 : 1;
    c.segment = seg;
    // Counts over the entire path, including parts outside the box.
    for (int16_t e = 0; e < b.count; ++e)
      if (tmq_loc_FindRoadHistory(s, b.entries[e].cellId, b.entries[e].linkIndex) >= 0) ++c.known_parts;
    c.offset_metres = fit.offset_metres;
    c.score = score;
    c.track_turn = fit.turn_echo;
    c.shape_turn = fit.shape_turn;
    tmq_loc_AddTurnCandidate(m, s, c);
  }
  return tmq_loc_DRTurningAdjustPosition(m, s, shift_again);
}

int tmq_loc_DRTurningAdjustPosition(TmqLocMatcher* m, TmqLocState* s, int* shift_again) {
  const int count = std::min<int>(s->turnCandidateCount, kLocTurnCandidateMax);
  const TmqLocTurnCandidate* best = nullptr;
  for (int i = 0; i < count; ++i) {
    const TmqLocTurnCandidate& c = s->turnCandidates[i];
    // Written as a negation so that a NaN score is rejected too.
    if (!(c.score < kScoreLimit)) continue;
    if (best == nullptr) {
      best = &c;
      continue;
    }
    bool replace;
    // Scores 12 and 6 are decided by score alone; 8 and 6 go on to the tie rules.
    if (std::fabs(c.score - best->score) > kScoreBand) {
      replace = c.score < best->score;
    } else if (best->routeElement == -1 && c.routeElement != -1) {
      replace = true;
    } else if (best->routeElement == c.routeElement && c.knownParts != best->knownParts) {
      // History, and after it the drift, are compared only between candidates with the same route
      // element.
      replace = c.knownParts > best->knownParts;
    } else if (best->routeElement == c.routeElement && c.offsetMetres != best->offsetMetres) {
      replace = c.offsetMetres < best->offsetMetres;
    } else {
      // Also decides between two different route elements, and when the best is on the route and
      // the new one is not.
      replace = c.score < best->score;
    }
    if (replace) best = &c;
  }
  if (best == nullptr) return -1;
  // Copied, so that the calls below, which take the state, cannot change the choice.
  const TmqLocTurnCandidate c = *best;
  TmqMapPoint pts[kLocShapeMax];
  int32_t n = kLocShapeMax;
  TmqLocLinkInfo info;
  if (tmq_loc_ReadLinkShape(c.cell, c.link, &info, 0, pts, &n) != 0 || n < 2) return -1;
  if (tmq_loc_IsDeadEndLink(c.cell, c.link) == 1) return -1;
  // A reference, because the same pose is reseeded at the end.
  TmqLocPose& dr = s->step_snapshot.dr.poses[kPoseDr];
  const int32_t away =
      static_cast<int32_t>(tmq_geo_MapDistance(static_cast<int32_t>(dr.x), static_cast<int32_t>(dr.y), c.x, c.y));
  if (away > s->accept_distance_factor + tmq_loc_ClassDistanceBonus(tmq_loc_LinkClass(info))) return -1;
  // Turns the digitised direction into the driving direction: 300 driven backwards gives 480 % 360
  // = 120.
  const auto o = static_cast<int16_t>((c.forward == 1 ? c.roadDir : c.roadDir + 180) % 360);
  // The remainder of a negative heading is negative; adding 360 first maps -30 to 330.
  const auto pose_heading = static_cast<int16_t>(((static_cast<int32_t>(dr.heading) % 360) + 360) % 360);
  const auto t = static_cast<int16_t>(std::abs(tmq_loc_AngleDiff(o, pose_heading)));
  // A large heading difference is accepted only when road and track both turned the same way by at
  // least 30 degrees: 45 and 40 pass, 45 and 20 do not.
  if (t > s->match_angle_limit) {
    const bool same_side = (c.shapeTurn > 0) == (c.trackTurn > 0) && c.shapeTurn != 0 && c.trackTurn != 0;
    if (!same_side || std::abs(c.shapeTurn) < kSteepTurn || std::abs(c.trackTurn) < kSteepTurn) return -1;
    s->turnAdjustFlag = 1;
  }
  tmq_loc_LogNull("Time=%d,[tmq_loc_DRTurningAdjustPosition] Rate=%0.1f", s->fix_time / 1000, c.score);
  if (m != nullptr) tmq_loc_MatcherSetLockedRoad(m, s, c.cell, c.link);
  // Saved before the commit, to tell afterwards whether the road changed.
  const int32_t prev_cell = s->match_cell;
  const int16_t prev_link = s->match_link;
  // The committed heading is the road's ground direction at the candidate.
  const int16_t seg = std::clamp<int16_t>(c.segment, 0, static_cast<int16_t>(n - 2));
  const TmqMapPoint a = c.forward == 1 ? pts[seg] : pts[seg + 1], b = c.forward == 1 ? pts[seg + 1] : pts[seg];
  int32_t ground = tmq_loc_GroundHeading(a, b, s->units_per_metre_x, s->units_per_metre_y);
  // No ground heading, so the direction in map units stands in.
  if (ground < 0) ground = o;
  TmqLocMatchCommit commit;
  commit.link = c.link;
  commit.node = info.endNode;
  commit.segment = c.segment;
  commit.projection_kind = c.projKind;
  commit.direction = c.forward;
  commit.route_flag = c.routeElement == -1 ? -1 : 1;
  commit.match_kind = c.routeElement == -1 ? kMatchKindOffRoute : kMatchKindRoute;
  commit.heading = ground;
  commit.heading_diff = t;
  commit.x = commit.x2 = c.x;
  commit.y = commit.y2 = c.y;
  commit.cell = c.cell;
  commit.road_class = static_cast<int16_t>(tmq_loc_LinkClass(info));
  commit.link_kind = static_cast<int16_t>(tmq_loc_LinkForm(info));
  commit.oneway = static_cast<int16_t>(tmq_loc_LinkTravel(info));
  // Going through the unsigned type prevents sign extension: -1 becomes 65535.
  commit.link_word = static_cast<int32_t>(static_cast<uint16_t>(c.link));
  tmq_loc_CommitMatch(s, commit);
  s->matching_state = kMatchLocked;
  if (s->match_cell != prev_cell || s->match_link != prev_link) tmq_loc_GetLocateOutput(s);
  // Must follow the commit, as it records the state's current match.
  tmq_loc_PushRoadHistory(s);
  s->kf.outX = c.x;
  s->kf.outY = c.y;
  s->kf.outHeading = o;
  // Only the position jumps to the road; the pose keeps its own heading.
  tmq_loc_PoseSeed(&dr, c.x, c.y, dr.heading);
  s->steps.marks[kMarkGpsAnchor] = static_cast<int16_t>(std::min<int32_t>(s->steps.stepCount, kStepHistoryMax));
  if (shift_again != nullptr) *shift_again = c.offsetMetres > kShiftAgainMetres ? 1 : 0;
  // Elements 0 and 3 receive the new position; a vector with fewer than six rows is left as it is.
  if (s->kf.partner.x.rows >= 6) {
    s->kf.partner.x.e[0] = c.x;
    s->kf.partner.x.e[3] = c.y;
  }
  return 0;
}
