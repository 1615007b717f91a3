// The road-matching driver and the seam answers.
#include "loc/match/match_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/routes.h"
#include "dal/data_path.h"
#include "loc/dr/calibration_types.h"
#include "loc/dr/dr_pose.h"
#include "loc/engine/loc_resets.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_commit.h"
#include "loc/engine/match_thresholds.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/match/candidate_choice.h"
#include "loc/match/candidate_eval.h"
#include "loc/match/carry_forward.h"
#include "loc/match/crossing_choice.h"
#include "loc/match/link_end_tests.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/route_check.h"
#include "loc/match/seam_answers.h"
#include "loc/match/shape_projection.h"
#include "loc/track/step_history.h"
#include "util/geodesy.h"

namespace {

constexpr double kTrustedSpeed = 1.5;  // metres per second: below it the course is not a heading
constexpr double kMetresPerSecondPerKnot = 0.5144444;
constexpr double kEndDistance = 5.0;      // metres before a road's end at which the crossing starts
constexpr double kNearExitMetres = 30.0;  // the crossing starts when the road's exit is this near
constexpr double kLostLimit = 15.0;       // metres driven at a crossing without a record before unlocking
constexpr double kTurnRoundExtraMetres = 20.0;  // beyond the chain length: a turn round on a road near its end
constexpr double kLockBeyondAnchor = 25.0;
constexpr int32_t kGapSeconds = 10;           // a longer gap between fixes restarts matching
constexpr double kPublishBeyondAnchor = 8.0;  // metres a way on must lead from the node to be published
constexpr double kShortOfWayOnMetres = 8.0;   // a fix farther short of a way on's start is no evidence for it
// While tracking, a record on the locked road this far behind the last locked
// position (more than the noise of two fixes at 8 m explains) is out of reach.
constexpr double kBehindMetres = 20.0;
constexpr double kRoadAheadMetres = 40.0;
constexpr int32_t kSnapMetres = 15;          // a search without a trusted heading this near the match starts from it
constexpr double kHistoryGrowMetres = 60.0;  // a rival's ways on join this near its end
constexpr double kHistoryMetres = 600.0;     // history mode ends this far from its crossing
constexpr int kHistoryQuietFixes = 5;        // or after this many fixes without a rival
constexpr int kHistorySwitchFixes = 3;       // fixes a rival must lead before it takes over
// The evidence of one fix for a rival road against the locked one: the difference
// of the squared distances and of the squared heading differences of their
// records, each over twice the square of its spread. A rival takes over only once
// the evidence summed since a rival began to lead reaches the switch level (odds
// of about 12 to 1, some six fixes on the line of a road 6 m beside): a few fixes
// a little nearer do not make a road beside the locked one the road driven.
constexpr double kEvidenceMetres = 6.0;
constexpr double kEvidenceDegrees = 3.0;
constexpr double kEvidenceHeadingCap = 30.0;
constexpr double kEvidenceSwitch = 2.5;
constexpr double kEvidenceMiss = 1.0;  // evidence a rival without a record loses
// The ways on of a crossing are weighed by the same spreads: per fix a way on gains
// this level less its record's misfit (a record this bad counts as none).
constexpr double kWayOnFitLevel = 10.0;
// The distance driven since a crossing's node against the way from the node to a
// way on's record: the gap counts as a misfit over the same spread as a distance
// (it is the gap between the fix and where the vehicle would be on that way on),
// at most this many metres of it.
constexpr double kAlongCapMetres = 20.0;
// A way on's heading difference counts up to this many degrees: the first pieces of
// the roads leaving a fork and a real receiver's course differ by several degrees,
// so a few degrees more do not make the road farther from the fixes the way taken.
constexpr double kWayOnHeadingCap = 6.0;
// Ways on whose summed fits lie within this of the leader's count as about even.
constexpr double kWayOnLeadLevel = 0.5;
constexpr int16_t kExitFixes = 4;           // fixes the estimate of a road's exit averages
constexpr double kHistoryTieRate = 0.01;    // rate lead of the locked road that counts against a rival
constexpr int16_t kWideRouteHeading = 120;  // degrees: the wide search along the route
constexpr int16_t kWideRouteMetres = 500;
constexpr int16_t kWideNearHeading = 90;  // degrees: the wide search among all links
constexpr int16_t kWideNearMetres = 200;
constexpr int16_t kWideEnvOneMetres = 1000;  // both wide searches on roads of attribute 1
constexpr int16_t kNearestProjectionKind = 3;
// The dead-reckoning turn check at a node: a turn of more than this many degrees
// over the last metres driven, towards a side a way on turns off to sharply.
constexpr double kDrTurnDegrees = 15.0;
constexpr double kDrTurnMetres = 20.0;
constexpr int32_t kDrTurnWayOnDegrees = 30;
constexpr int32_t kLinkKindSeven = 7;
constexpr uint32_t kAttrKindSevenNear = 0xC0;  // a road with these bits may lie along kind-7 links
constexpr int32_t kRunModeGuidance = 1;
constexpr int32_t kPosModeGpsOnly = 1;
constexpr int32_t kPosModeGyroOdometer = 4;  // the two sensor modes with dead reckoning
constexpr int32_t kPosModeFullSensors = 5;
constexpr int16_t kTrackHeading = 30;        // degrees: tracking and crossing with GPS alone
constexpr int16_t kSearchHeading = 60;       // degrees: the search with GPS alone
constexpr int16_t kCrossingFarHeading = 20;  // degrees: a crossing on attribute-1 roads past its margin
constexpr double kCrossingMarginMetres = 45.0;

struct Committed {
  bool done = false;
};

double Unit(const TmqLocState* s) { return (s->units_per_metre_x + s->units_per_metre_y) / 2; }

TmqMapPoint ShapePoint(const TmqLocMatcher* m, int candidate, int index) {
  const TmqLocCandidateShape& sh = m->shapes[candidate];
  return m->pool[sh.offset + index];
}

void Fetch(TmqLocMatcher* m, const TmqLocState* s, int32_t radius_metres) {
  const auto r = static_cast<int32_t>(Unit(s) * radius_metres);
  int32_t n = 0;
  tmq_loc_FetchNearbyLinks(m->fused.x, m->fused.y, r, kLocCandidateMax, &n, m->candidates);
  m->candidate_count = n;
  m->ahead_count = 0;
}

void Build(TmqLocMatcher* m, const TmqLocState* s, int32_t radius_metres) {
  tmq_loc_BuildSegments(m, s, static_cast<int32_t>(s->units_per_metre_x * radius_metres),
                        static_cast<int32_t>(s->units_per_metre_y * radius_metres));
}

// The commit of a candidate record as the matched position.
TmqLocMatchCommit RecordCommit(const TmqLocMatcher* m, const TmqLocState* s, const TmqLocCandidateRecord& rec) {
  const TmqLinkRef& ref = m->candidates[rec.candidate];
  const TmqLocCandidateShape& sh = m->shapes[rec.candidate];
  const TmqMapPoint a = ShapePoint(m, rec.candidate, rec.shape_segment);
  const TmqMapPoint b = ShapePoint(m, rec.candidate, rec.shape_segment + 1);
  int32_t heading = tmq_loc_GroundHeading(rec.direction == 1 ? a : b, rec.direction == 1 ? b : a, s->units_per_metre_x,
                                          s->units_per_metre_y);
  if (heading < 0) heading = m->heading;
  TmqLocMatchCommit c;
  c.link = static_cast<int16_t>(ref.code & 0xFFFF);
  c.node = sh.end_node;
  c.segment = rec.shape_segment;
  c.projection_kind = rec.kind;
  c.direction = rec.direction;
  c.route_flag = rec.route_flag;
  c.match_kind = rec.route_flag == 1 ? kMatchKindRoute : kMatchKindOffRoute;
  c.heading = heading;
  c.heading_diff = rec.heading_diff;
  c.x = rec.point.x;
  c.y = rec.point.y;
  c.x2 = rec.raw.x;
  c.y2 = rec.raw.y;
  c.cell = ref.cell_id;
  c.road_class = static_cast<int16_t>((sh.attr >> 12) & 0xF);
  c.link_kind = static_cast<int16_t>(sh.attr & 0xF);
  c.oneway = static_cast<int16_t>((sh.attr >> 4) & 3);
  c.link_word = static_cast<int32_t>(ref.code);
  return c;
}

void CommitRecord(TmqLocMatcher* m, TmqLocState* s, const TmqLocCandidateRecord& rec, const TmqLocMatchCommit& c) {
  tmq_loc_CommitMatch(s, c);
  tmq_loc_KeepLockedPos(m, rec.point, c.cell, c.link, rec.direction, rec.shape_segment, c.heading);
  m->locked_time = s->fix_time;
  m->seam_committed = 1;
}

void WriteChosen(TmqLocMatcher* m, TmqLocState* s, int r) {
  CommitRecord(m, s, m->records[r], RecordCommit(m, s, m->records[r]));
}

// Drops the candidates whose link reads with a kind other than 7.
void KeepKindSeven(TmqLocMatcher* m) {
  int32_t out = 0;
  for (int32_t i = 0; i < m->candidate_count; ++i) {
    uint32_t attr = 0;
    const TmqLinkRef& ref = m->candidates[i];
    const bool readable = tmq_loc_ReadLinkAttr(ref.cell_id, static_cast<int16_t>(ref.code & 0xFFFF), &attr) == 0;
    if (!readable || (attr & 0xF) == kLinkKindSeven) m->candidates[out++] = ref;
  }
  m->candidate_count = out;
}

// The candidate filter of every search: in road environment 4 only kind-7 links.
void Filter(TmqLocMatcher* m) {
  if (m->road_env == kLocEnvKindSeven && tmq_hc_GetCatalogMode() == 0) KeepKindSeven(m);
}

void Lock(TmqLocMatcher* m, int r) {
  const TmqLinkRef before = m->candidates[kLocCandidateMax];
  m->candidates[kLocCandidateMax] = m->candidates[m->records[r].candidate];
  m->candidates[kLocCandidateMax].code &= 0x1FFFFFFFu;
  // Where a new road's exit lies on the distance count is not known yet.
  if (!tmq_loc_SameLink(before, m->candidates[kLocCandidateMax])) m->exit_weight = 0;
}

bool HaveLocked(const TmqLocMatcher* m) { return m->candidates[kLocCandidateMax].cell_id > 0; }

void PublishUnmatched(TmqLocMatcher* m, TmqLocState* s) {
  (void)m;
  (void)s;  // the engine publishes the fused position when no match was committed
}

// Ends history mode.
void EndHistory(TmqLocMatcher* m) {
  m->history = 0;
  m->history_count = 0;
  tmq_loc_ClearJoinTrail(m);
  m->history_quiet = 0;
  m->branch_counter = 0;
  m->evidence_count = 0;
}

// Grows the history set by the ways on of rival roads whose far end comes near.
void GrowHistory(TmqLocMatcher* m, const TmqLocState* s) {
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  for (int32_t i = 0; i < m->record_count; ++i) {
    const TmqLocCandidateRecord& rec = m->records[i];
    if (rec.candidate == 0) continue;
    const TmqLocCandidateShape& sh = m->shapes[rec.candidate];
    const TmqMapPoint end = m->pool[sh.offset + (rec.direction == 1 ? sh.count - 1 : 0)];
    if (tmq_loc_MetresBetween(rec.point, end, ux, uy) > kHistoryGrowMetres) continue;
    const TmqLinkRef& ref = m->candidates[rec.candidate];
    TmqLinkRef next[20];
    int32_t count = 20;
    if (tmq_loc_GetLinkEndConnections(static_cast<int16_t>(ref.code & 0xFFFF), ref.cell_id, 1, next, &count, nullptr) !=
        0)
      continue;
    for (int32_t k = 0; k < count && m->history_count < kLocCandidateMax; ++k) {
      bool known = tmq_loc_SameLink(next[k], m->candidates[kLocCandidateMax]);
      for (int32_t j = 0; j < m->history_count && !known; ++j) known = tmq_loc_SameLink(m->history_links[j], next[k]);
      if (!known) m->history_links[m->history_count++] = next[k];
    }
  }
}

// The evidence of one fix for record o against record own: positive when o lies
// nearer and fits the heading better.
double RivalEvidence(const TmqLocCandidateRecord& own, const TmqLocCandidateRecord& o) {
  const auto heading = [](const TmqLocCandidateRecord& r) {
    return std::min<double>(std::abs(r.heading_diff), kEvidenceHeadingCap);
  };
  const double d = (own.distance * own.distance - o.distance * o.distance) / (2 * kEvidenceMetres * kEvidenceMetres);
  const double h = (heading(own) * heading(own) - heading(o) * heading(o)) / (2 * kEvidenceDegrees * kEvidenceDegrees);
  return d + h;
}

// Adds this fix's evidence of every rival road against the locked road's record
// own; answers the rival record with the most evidence gathered (-1 none) and its sum.
int GatherEvidence(TmqLocMatcher* m, int own, double* sum) {
  bool seen[kLocCandidateMax] = {};
  int lead = -1;
  double lead_sum = 0;
  for (int32_t i = 0; i < m->record_count; ++i) {
    const TmqLocCandidateRecord& o = m->records[i];
    if (o.candidate == 0 || o.beyond != 0) continue;
    // The rival's best record of this fix.
    bool better = false;
    for (int32_t j = 0; j < m->record_count && !better; ++j)
      better = j != i && m->records[j].candidate == o.candidate && m->records[j].beyond == 0 &&
               (m->records[j].rate > o.rate || (m->records[j].rate == o.rate && j < i));
    if (better) continue;
    const TmqLinkRef& ref = m->candidates[o.candidate];
    int32_t k = 0;
    while (k < m->evidence_count && !tmq_loc_SameLink(m->evidence_links[k], ref)) ++k;
    if (k == m->evidence_count) {
      if (k == kLocCandidateMax) continue;
      // A road met from a rival (a slip road and the road it joins) takes over its evidence.
      double start = 0;
      for (int32_t j = 0; j < m->evidence_count; ++j) {
        const TmqLinkRef& e = m->evidence_links[j];
        if (tmq_loc_LinkRelation(ref.cell_id, static_cast<int16_t>(ref.code & 0xFFFF), e.cell_id,
                                 static_cast<int16_t>(e.code & 0xFFFF), nullptr) != 0)
          start = std::max(start, m->evidence[j]);
      }
      m->evidence_links[m->evidence_count] = ref;
      m->evidence[m->evidence_count++] = start;
    }
    seen[k] = true;
    m->evidence[k] = std::max(0.0, m->evidence[k] + RivalEvidence(m->records[own], o));
    if (m->evidence[k] > lead_sum) {
      lead = i;
      lead_sum = m->evidence[k];
    }
  }
  for (int32_t k = 0; k < m->evidence_count; ++k)
    if (!seen[k]) m->evidence[k] = std::max(0.0, m->evidence[k] - kEvidenceMiss);
  *sum = lead_sum;
  return lead;
}

// The evidence gathered for rival road `ref` against the locked one, 0 none.
double RivalEvidenceSum(const TmqLocMatcher* m, const TmqLinkRef& ref) {
  for (int32_t k = 0; k < m->evidence_count; ++k)
    if (tmq_loc_SameLink(m->evidence_links[k], ref)) return m->evidence[k];
  return 0;
}

// Whether the locked road is a short link (one of the road-ahead length) whose exit
// in its travel direction lies within the near-exit distance of the fused position.
bool NearShortLockedExit(const TmqLocMatcher* m, const TmqLocState* s) {
  const TmqLocCandidateShape& sh = m->shapes[0];
  if (sh.offset < 0 || sh.count < 2) return false;
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  if (tmq_loc_PolylineMetres(m->pool + sh.offset, sh.count, ux, uy) > kRoadAheadMetres) return false;
  const TmqMapPoint exit = m->pool[sh.offset + (m->locked_dir == 1 ? sh.count - 1 : 0)];
  return tmq_loc_MetresBetween(m->fused, exit, ux, uy) < kNearExitMetres;
}

// The projection of the fused position on the locked road (candidate 0), without
// heading test, travelling in the locked direction; false when it lies beyond the
// accept distance or the road has no piece in the segment table.
bool NearestOnLocked(const TmqLocMatcher* m, const TmqLocState* s, TmqLocCandidateRecord* out) {
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  bool found = false;
  for (int32_t i = 0; i < m->segment_count; ++i) {
    const TmqLocSegmentEntry& seg = m->segments[i];
    const TmqLocCandidateShape& sh = m->shapes[seg.candidate];
    if (seg.candidate != 0 || sh.offset < 0) continue;
    TmqLocProjection p;
    if (!tmq_loc_ProjectOnShape(m->fused, m->pool + sh.offset, seg.first, seg.last, ux, uy, &p)) continue;
    if (p.metres > s->accept_distance_factor || (found && p.metres >= out->distance)) continue;
    *out = {};
    out->segment = static_cast<int16_t>(i);
    out->candidate = 0;
    out->point = out->raw = p.point;
    out->shape_segment = p.segment;
    out->kind = p.kind;
    out->distance = p.metres;
    out->direction = m->locked_dir;
    out->heading_diff = kEvidenceHeadingCap;
    out->route_flag = -1;
    out->route_pos = -1;
    found = true;
  }
  return found;
}

// In history mode: the locked road's best record unless a rival road has been
// better for three fixes in a row while the evidence gathered for the leading
// rival is strong enough; the rival then takes over the lock.
int HistoryChoice(TmqLocMatcher* m, TmqLocState* s, int r) {
  int own = -1;
  bool rival = false;
  for (int32_t i = 0; i < m->record_count; ++i) {
    if (m->records[i].candidate == 0) {
      if (own < 0 || m->records[i].rate > m->records[own].rate) own = i;
    } else {
      rival = true;
    }
  }
  GrowHistory(m, s);
  m->history_quiet = rival ? 0 : static_cast<int16_t>(m->history_quiet + 1);
  // Without a record on a short locked link near its exit the vehicle has passed its
  // end: the roads it leads on to are chosen at the crossing there, not a rival
  // beside it that merely has a record (unless the fixes gave evidence for it).
  if (own < 0 && NearShortLockedExit(m, s) &&
      RivalEvidenceSum(m, m->candidates[m->records[r].candidate]) < kEvidenceSwitch)
    return -1;
  const double from_anchor =
      tmq_loc_MetresBetween(m->fused, m->history_anchor, s->units_per_metre_x, s->units_per_metre_y);
  if (m->records[r].candidate != 0) {
    const TmqLinkRef& ref = m->candidates[m->records[r].candidate];
    // Rivals that meet (a slip road and the road it joins) lead together.
    const bool same_lead =
        tmq_loc_SameLink(ref, m->branch_ref) ||
        tmq_loc_LinkRelation(ref.cell_id, static_cast<int16_t>(ref.code & 0xFFFF), m->branch_ref.cell_id,
                             static_cast<int16_t>(m->branch_ref.code & 0xFFFF), nullptr) != 0;
    if (m->branch_counter > 0 && same_lead) {
      m->branch_counter = static_cast<int16_t>(m->branch_counter + 1);
    } else {
      m->branch_ref = ref;
      m->branch_counter = 1;
    }
    // The confirmation a search gives a new road: the rival has led for the
    // required match count of fixes.
    const bool confirmed = m->branch_counter >= s->required_match_count;
    // A locked road on the route is not given up for a rival off it.
    const bool route_kept = own >= 0 && m->records[own].route_flag != -1 && m->records[r].route_flag == -1;
    double evidence = 0;
    const bool evidenced = own >= 0 && GatherEvidence(m, own, &evidence) >= 0 && evidence >= kEvidenceSwitch;
    // The locked road without a record (its heading no longer fits) is held while
    // the fix lies nearer it than the rival's record, and until the rival has led
    // for the required match count of fixes (the confirmation a search gives a new
    // road): a vehicle crossing over to a road beside, over ground the map does not
    // hold, is on neither road until it is nearer the new one, and one noisy fix
    // nearer the road beside does not put it there.
    if (own < 0) {
      TmqLocCandidateRecord held;
      if (m->record_count < kLocCandidateMax && NearestOnLocked(m, s, &held) &&
          (held.distance < m->records[r].distance || !confirmed)) {
        m->records[m->record_count] = held;
        return m->record_count++;
      }
    }
    if (own < 0 || (!route_kept && m->branch_counter >= kHistorySwitchFixes && evidenced &&
                    m->records[r].rate > m->records[own].rate)) {
      // The rival takes over; the old road becomes a rival itself.
      if (m->history_count < kLocCandidateMax) m->history_links[m->history_count++] = m->candidates[0];
      Lock(m, r);
      m->branch_counter = 0;
      m->evidence_count = 0;
      return r;
    }
    r = own;
  } else {
    // A fix where the locked road leads a rival only by a hair neither confirms
    // nor refutes the rival.
    double best_rival = -1;
    for (int32_t i = 0; i < m->record_count; ++i) {
      const TmqLocCandidateRecord& o = m->records[i];
      if (o.candidate != 0 && o.beyond == 0 && tmq_loc_SameLink(m->candidates[o.candidate], m->branch_ref))
        best_rival = std::max(best_rival, o.rate);
    }
    if (m->records[r].rate - best_rival > kHistoryTieRate) m->branch_counter = 0;
    double evidence = 0;
    GatherEvidence(m, r, &evidence);
  }
  if (m->history_quiet >= kHistoryQuietFixes || from_anchor > kHistoryMetres) EndHistory(m);
  return r;
}

// Metres along the shape of candidate c from its first point to `p` on piece `seg`.
double AlongShape(const TmqLocMatcher* m, const TmqLocState* s, int c, int seg, TmqMapPoint p) {
  const TmqLocCandidateShape& sh = m->shapes[c];
  const TmqMapPoint* pts = m->pool + sh.offset;
  double d = 0;
  for (int i = 0; i < seg && i + 1 < sh.count; ++i)
    d += tmq_loc_MetresBetween(pts[i], pts[i + 1], s->units_per_metre_x, s->units_per_metre_y);
  return d + tmq_loc_MetresBetween(pts[seg], p, s->units_per_metre_x, s->units_per_metre_y);
}

// While tracking with the last locked position near the road's exit: the locked
// road's records lying well behind that position in its travel direction are out
// of reach (a piece of a bending road that happens to fit the heading after the
// vehicle left the road's end). Answers whether a usable record is left.
bool DropRecordsBehind(TmqLocMatcher* m, const TmqLocState* s) {
  const TmqLocCandidateShape& sh = m->shapes[0];
  const TmqLinkRef& own = m->candidates[0];
  if (sh.offset < 0 || own.cell_id != m->locked_cell || static_cast<int16_t>(own.code & 0xFFFF) != m->locked_link ||
      m->locked_segment < 0 || m->locked_segment + 1 >= sh.count)
    return true;
  const double locked = AlongShape(m, s, 0, m->locked_segment, m->locked_point);
  // Only where the distance driven since the last locked position (with the
  // behind distance for the noise) reaches the road's exit can the vehicle have left
  // the road: along its middle a record behind that position is its noise.
  const double length = AlongShape(m, s, 0, sh.count - 2, m->pool[sh.offset + sh.count - 1]);
  const double seconds = tmq_loc_HhmmssDiff(m->locked_time / 1000, s->fix_time / 1000);
  const double driven = s->last_fix.speed / 3600.0 * kMetresPerSecondPerKnot * std::max(0.0, seconds);
  if ((m->locked_dir == 1 ? length - locked : locked) > driven + kBehindMetres) return true;
  bool any = false;
  for (int32_t i = 0; i < m->record_count; ++i) {
    TmqLocCandidateRecord& rec = m->records[i];
    if (rec.candidate == 0 && rec.direction == m->locked_dir && rec.beyond == 0) {
      const double at = AlongShape(m, s, 0, rec.shape_segment, rec.point);
      if ((rec.direction == 1 ? locked - at : at - locked) > kBehindMetres) rec.beyond = 1;
    }
    any |= rec.beyond == 0;
  }
  return any;
}

// Notes where the locked road's exit lies on the distance count, from record r on
// the locked road: the count now plus the road left to its exit. The fixes' notes
// are averaged (the newest few weigh most), so a way on past the exit can be
// weighed by the distance driven since the node.
void NoteExit(TmqLocMatcher* m, const TmqLocState* s, int r) {
  const TmqLocCandidateRecord& rec = m->records[r];
  const TmqLocCandidateShape& sh = m->shapes[rec.candidate];
  // A foot beyond either end of the road says only that the vehicle is past it.
  const bool off_end =
      (rec.kind == 2 && rec.shape_segment >= sh.count - 2) || (rec.kind == 1 && rec.shape_segment == 0);
  if (rec.candidate != 0 || rec.beyond != 0 || off_end || m->untrusted_heading || sh.offset < 0 || sh.count < 2 ||
      !tmq_loc_SameLink(m->candidates[0], m->candidates[kLocCandidateMax]))
    return;
  const double along = AlongShape(m, s, 0, rec.shape_segment, rec.point);
  const double length = AlongShape(m, s, 0, sh.count - 2, m->pool[sh.offset + sh.count - 1]);
  const double at = m->odometer + (rec.direction == 1 ? length - along : along);
  if (m->exit_weight == 0 || m->exit_dir != rec.direction) {
    m->exit_odometer = at;
    m->exit_weight = 1;
    m->exit_dir = rec.direction;
    return;
  }
  m->exit_weight = static_cast<int16_t>(std::min<int>(m->exit_weight + 1, kExitFixes));
  m->exit_odometer += (at - m->exit_odometer) / m->exit_weight;
}

// Records the road end in the travel direction of record r as the node anchor.
void SetAnchorAtEnd(TmqLocMatcher* m, int candidate, int direction) {
  const TmqLocCandidateShape& sh = m->shapes[candidate];
  const TmqLinkRef& ref = m->candidates[candidate];
  m->anchor.valid = 1;
  m->way_on_count = 0;
  m->anchor.cell = ref.cell_id;
  m->anchor.link = static_cast<int16_t>(ref.code & 0xFFFF);
  m->anchor.node = direction == 1 ? sh.end_node : sh.start_node;
  m->anchor.point = ShapePoint(m, candidate, direction == 1 ? sh.count - 1 : 0);
  // The node's place on the distance count, where the end anchored is the locked
  // road's exit the estimate is of.
  m->anchor_odometer = m->exit_odometer;
  m->anchor_odometer_valid = static_cast<int16_t>(m->exit_weight > 0 && direction == m->exit_dir &&
                                                  tmq_loc_SameLink(ref, m->candidates[kLocCandidateMax]));
}

// With the entry-behind junction mode: when the road of record `rec` was entered
// from a link on the match trail at its node behind, where another way meets, that
// node becomes the anchor and the entry link the locked road, so that the crossing
// is weighed from there. Never at the node last anchored.
bool EntryBehind(TmqLocMatcher* m, const TmqLocCandidateRecord& rec) {
  if ((m->junction_mode & kLocJunctionEntryBehind) == 0) return false;
  const TmqLinkRef& ref = m->candidates[rec.candidate];
  int16_t node = 0;
  TmqMapPoint point{};
  TmqLinkRef entry{};
  if (tmq_loc_FindEntryLinkBehind(ref.cell_id, static_cast<int16_t>(ref.code & 0xFFFF), rec.direction, m->match_trail,
                                  m->anchor.point, &node, &point, &entry) != 1)
    return false;
  m->anchor.valid = 1;
  m->way_on_count = 0;
  m->anchor.cell = entry.cell_id;
  m->anchor.link = static_cast<int16_t>(entry.code & 0xFFFF);
  m->anchor.node = node;
  m->anchor.point = point;
  m->anchor_odometer_valid = 0;
  m->candidates[kLocCandidateMax] = TmqLinkRef{entry.code & 0xFFFF, entry.cell_id};
  m->locked_cell = entry.cell_id;
  m->locked_link = static_cast<int16_t>(entry.code & 0xFFFF);
  m->locked_dir = static_cast<int16_t>((entry.code >> 16) & 7);
  return true;
}

// A two-way locked road now travelled the other way than at the last fix (the
// vehicle turned round on it): the crossing starts at the end it was heading to,
// else at the other end, while that end lies within the chain length and 20 m.
bool TurnedRound(TmqLocMatcher* m, const TmqLocState* s, const TmqLocCandidateRecord& rec) {
  if ((m->junction_mode & kLocJunctionTurnRound) == 0) return false;
  const TmqLocCandidateShape& sh = m->shapes[rec.candidate];
  if (((sh.attr >> 4) & 3) != kLocTravelBoth || rec.direction == m->locked_dir ||
      !tmq_loc_SameLink(m->candidates[rec.candidate], m->candidates[kLocCandidateMax]))
    return false;
  const double limit = m->chains.chain_length + kTurnRoundExtraMetres;
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  if (m->locked_dir == 1 &&
      tmq_loc_MetresBetween(m->fused, ShapePoint(m, rec.candidate, sh.count - 1), ux, uy) <= limit) {
    SetAnchorAtEnd(m, rec.candidate, 1);
    return true;
  }
  if (tmq_loc_MetresBetween(m->fused, ShapePoint(m, rec.candidate, 0), ux, uy) <= limit) {
    SetAnchorAtEnd(m, rec.candidate, 0);
    return true;
  }
  return false;
}

// 1 when record r has reached the end of its road in its travel direction.
int AtLinkEnd(TmqLocMatcher* m, const TmqLocState* s, int r) {
  const TmqLocCandidateRecord& rec = m->records[r];
  const TmqLocCandidateShape& sh = m->shapes[rec.candidate];
  const bool forward = rec.direction == 1;
  const int last_seg = sh.count - 2;
  const bool past = (forward && rec.kind == 2 && rec.shape_segment == last_seg) ||
                    (!forward && rec.kind == 1 && rec.shape_segment == 0);
  double remaining = 0;
  const TmqMapPoint* pts = m->pool + sh.offset;
  if (forward) {
    remaining =
        tmq_loc_MetresBetween(rec.point, pts[rec.shape_segment + 1], s->units_per_metre_x, s->units_per_metre_y);
    for (int i = rec.shape_segment + 1; i < sh.count - 1; ++i)
      remaining += tmq_loc_MetresBetween(pts[i], pts[i + 1], s->units_per_metre_x, s->units_per_metre_y);
  } else {
    remaining = tmq_loc_MetresBetween(rec.point, pts[rec.shape_segment], s->units_per_metre_x, s->units_per_metre_y);
    for (int i = rec.shape_segment; i > 0; --i)
      remaining += tmq_loc_MetresBetween(pts[i], pts[i - 1], s->units_per_metre_x, s->units_per_metre_y);
  }
  // The crossing also starts when the road's exit lies near the record's point: a
  // foot past an inner piece of a bending road sits on a corner short of the end.
  const TmqMapPoint exit = pts[forward ? sh.count - 1 : 0];
  const bool near_exit =
      tmq_loc_MetresBetween(rec.point, exit, s->units_per_metre_x, s->units_per_metre_y) < kNearExitMetres;
  int reached = 1;
  if (!past && remaining > kEndDistance && !near_exit)
    reached = TurnedRound(m, s, rec) || EntryBehind(m, rec) ? 1 : 0;
  else
    SetAnchorAtEnd(m, rec.candidate, rec.direction);
  // Turn-round mode weighs every end test afresh: the roads joined before are dropped.
  if ((m->junction_mode & kLocJunctionTurnRound) != 0) tmq_loc_ClearJoinTrail(m);
  return reached;
}

// The roads ahead of the node: ways on from the links met at the node, while the
// road driven from the node stays within the road-ahead length (short connectors,
// split junctions and U-turn slips lead to roads that do not touch the node).
void AddRoadAhead(TmqLocMatcher* m, const TmqLocState* s) {
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  struct Open {
    TmqLinkRef ref;
    double reach;  // metres from the node to the link's start in the walk
  };
  Open open[kLocCandidateMax];
  int16_t open_index[kLocCandidateMax];  // the candidate each open link is
  int32_t head = 0, tail = 0;
  for (int32_t i = 0; i < m->candidate_count; ++i) m->reached_from[i] = -1;
  for (int32_t i = 0; i < m->candidate_count && tail < kLocCandidateMax; ++i)
    if (!tmq_loc_SameLink(m->candidates[i], m->candidates[kLocCandidateMax])) {
      open_index[tail] = static_cast<int16_t>(i);
      open[tail++] = {m->candidates[i], 0.0};
    }
  while (head < tail && m->candidate_count < kLocCandidateMax) {
    const int16_t from = open_index[head];
    const Open o = open[head++];
    const auto link = static_cast<int16_t>(o.ref.code & 0xFFFF);
    TmqMapPoint pts[kLocShapeMax];
    int32_t n = kLocShapeMax;
    TmqLocLinkInfo info;
    if (tmq_loc_ReadLinkShape(o.ref.cell_id, link, &info, 0, pts, &n) != 0 || n < 2) continue;
    const double reach = o.reach + tmq_loc_PolylineMetres(pts, n, ux, uy);
    if (reach > kRoadAheadMetres) continue;
    TmqLinkRef next[20];
    int32_t count = 20;
    if (tmq_loc_GetLinkEndConnections(link, o.ref.cell_id, 1, next, &count, nullptr) != 0) continue;
    for (int32_t i = 0; i < count && m->candidate_count < kLocCandidateMax; ++i) {
      bool known = false;
      for (int32_t k = 0; k < m->candidate_count && !known; ++k) known = tmq_loc_SameLink(m->candidates[k], next[i]);
      known |= tmq_loc_SameLink(m->candidates[kLocCandidateMax], next[i]);
      if (known) continue;
      m->reached_from[m->candidate_count] = from;
      if (tail < kLocCandidateMax) {
        open_index[tail] = static_cast<int16_t>(m->candidate_count);
        open[tail++] = {next[i], reach};
      }
      m->candidates[m->candidate_count++] = next[i];
    }
  }
}

// 1 when record r lies more than the short-of distance before the start of its
// road in its travel direction: the vehicle has not reached that road yet (a road
// running straight on from the one driven gets such records before the node).
int RecordShortOfRoad(const TmqLocMatcher* m, int r) {
  const TmqLocCandidateRecord& rec = m->records[r];
  const int32_t last_piece = m->shapes[rec.candidate].count - 2;
  const bool before = (rec.direction == 1 && rec.kind == 1 && rec.shape_segment == 0) ||
                      (rec.direction == 0 && rec.kind == 2 && rec.shape_segment >= last_piece);
  return before && rec.distance > kShortOfWayOnMetres ? 1 : 0;
}

// Whether record r lies past the end of its road in its travel direction: the
// vehicle has left that road there.
bool RecordPastRoad(const TmqLocMatcher* m, int r) {
  const TmqLocCandidateRecord& rec = m->records[r];
  const int32_t last_piece = m->shapes[rec.candidate].count - 2;
  return (rec.direction == 1 && rec.kind == 2 && rec.shape_segment >= last_piece) ||
         (rec.direction == 0 && rec.kind == 1 && rec.shape_segment == 0);
}

// How well a record fits this fix: the fit level less its squared distance and
// heading difference, each over twice the square of its spread, never below 0.
double WayOnFit(const TmqLocCandidateRecord& r) {
  const double h = std::min<double>(std::abs(r.heading_diff), kWayOnHeadingCap);
  return std::max(0.0, kWayOnFitLevel - r.distance * r.distance / (2 * kEvidenceMetres * kEvidenceMetres) -
                           h * h / (2 * kEvidenceDegrees * kEvidenceDegrees));
}

// Whether a way on without a record this fix starts within the short-of distance of
// the fused position: the vehicle may not have turned into it yet.
bool NearWayOnWithoutRecord(const TmqLocMatcher* m, const TmqLocState* s) {
  for (int32_t c = 0; c < m->ahead_count; ++c) {
    if (tmq_loc_SameLink(m->candidates[c], m->candidates[kLocCandidateMax])) continue;
    bool has = false;
    for (int32_t i = 0; i < m->record_count && !has; ++i)
      has = m->records[i].candidate == c && m->records[i].beyond == 0;
    if (has) continue;
    const TmqLocCandidateShape& sh = m->shapes[c];
    if (sh.offset < 0 || sh.count < 2) continue;
    const int one_way = static_cast<int>((sh.attr >> 4) & 3);
    const TmqMapPoint first = m->pool[sh.offset], last = m->pool[sh.offset + sh.count - 1];
    const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
    if (one_way != kLocTravelBackward && tmq_loc_MetresBetween(m->fused, first, ux, uy) < kShortOfWayOnMetres)
      return true;
    if (one_way != kLocTravelForward && tmq_loc_MetresBetween(m->fused, last, ux, uy) < kShortOfWayOnMetres)
      return true;
  }
  return false;
}

// Whether way on `link` lies on the road driven from the node to way on `end`.
bool OnWayTo(const TmqLocMatcher* m, int link, int end) {
  for (int c = end; c >= 0; c = m->reached_from[c])
    if (c == link) return true;
  return false;
}

// Metres of the road driven from the node to record i's point: the ways on before
// its road in the walk from the node and its road up to the point.
double FromNode(const TmqLocMatcher* m, const TmqLocState* s, int i) {
  const TmqLocCandidateRecord& rec = m->records[i];
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  const TmqLocCandidateShape& sh = m->shapes[rec.candidate];
  const double along = AlongShape(m, s, rec.candidate, rec.shape_segment, rec.point);
  double d = rec.direction == 1 ? along : tmq_loc_PolylineMetres(m->pool + sh.offset, sh.count, ux, uy) - along;
  for (int c = m->reached_from[rec.candidate]; c >= 0; c = m->reached_from[c]) {
    const TmqLocCandidateShape& before = m->shapes[c];
    if (before.offset >= 0) d += tmq_loc_PolylineMetres(m->pool + before.offset, before.count, ux, uy);
  }
  return d;
}

// Record i's fit of this fix as a way on: its fit, less the misfit of the distance
// driven since the node (when the node's place on the distance count is known)
// against the road from the node to the record.
double WayOnRecordFit(const TmqLocMatcher* m, const TmqLocState* s, int i) {
  const double fit = WayOnFit(m->records[i]);
  if (!m->anchor_odometer_valid || fit <= 0) return fit;
  const double gap = std::min(std::abs(FromNode(m, s, i) - (m->odometer - m->anchor_odometer)), kAlongCapMetres);
  return std::max(0.0, fit - gap * gap / (2 * kEvidenceMetres * kEvidenceMetres));
}

// Adds this fix's evidence to every way on: the best fit of the records on the
// road driven from the node to it (a way on reached through short links gains the
// fixes on them too, so a way on and the short link before it are one choice, not
// rivals). A way on without such a record this fix gets nothing, nor a record the
// fix lies well short of. A fix near the start of a way on without a record adds
// nothing at all: the vehicle may be about to turn into it.
void AddWayOnEvidence(TmqLocMatcher* m, const TmqLocState* s) {
  if (NearWayOnWithoutRecord(m, s)) return;
  // Per way on the best fit of its records, and of those not past its end (only
  // these count for the ways on beyond it: a fix past the end of a short link that
  // has no record on the way on after it is no evidence the vehicle took that one).
  double fit[kLocCandidateMax], fit_on[kLocCandidateMax], near[kLocCandidateMax], near_on[kLocCandidateMax];
  for (int32_t c = 0; c < m->ahead_count; ++c) fit[c] = fit_on[c] = near[c] = near_on[c] = -1;
  for (int32_t i = 0; i < m->record_count; ++i) {
    const TmqLocCandidateRecord& rec = m->records[i];
    if (rec.candidate >= m->ahead_count || rec.beyond != 0 || RecordShortOfRoad(m, i) != 0) continue;
    const double f = WayOnRecordFit(m, s, i);
    const double n =
        std::max(0.0, kWayOnFitLevel - rec.distance * rec.distance / (2 * kEvidenceMetres * kEvidenceMetres));
    fit[rec.candidate] = std::max(fit[rec.candidate], f);
    near[rec.candidate] = std::max(near[rec.candidate], n);
    if (!RecordPastRoad(m, i)) {
      fit_on[rec.candidate] = std::max(fit_on[rec.candidate], f);
      near_on[rec.candidate] = std::max(near_on[rec.candidate], n);
    }
  }
  for (int32_t c = 0; c < m->ahead_count; ++c) {
    const TmqLinkRef& ref = m->candidates[c];
    if (tmq_loc_SameLink(ref, m->candidates[kLocCandidateMax])) continue;
    double best = fit[c], best_near = near[c];
    for (int k = m->reached_from[c]; k >= 0; k = m->reached_from[k]) {
      best = std::max(best, fit_on[k]);
      best_near = std::max(best_near, near_on[k]);
    }
    if (best < 0) continue;
    int32_t k = 0;
    while (k < m->way_on_count && !tmq_loc_SameLink(m->way_on[k].ref, ref)) ++k;
    if (k == m->way_on_count) {
      if (k == kLocWayOnMax) continue;
      m->way_on[m->way_on_count++] = {ref, 0.0, 0.0};
    }
    m->way_on[k].fit_sum += best;
    m->way_on[k].near_sum += best_near;
  }
}

// The summed fit of way on c, -1 when it has none.
double WayOnSum(const TmqLocMatcher* m, int c) {
  for (int32_t k = 0; k < m->way_on_count; ++k)
    if (tmq_loc_SameLink(m->way_on[k].ref, m->candidates[c])) return m->way_on[k].fit_sum;
  return -1;
}

// The record to publish and lock at the crossing: the way on with the highest
// summed fit, and of the records of this fix on the road driven from the node to
// it, the best rated; r when no way on has a record.
int BestWayOnRecord(const TmqLocMatcher* m, int r) {
  int best = -1;
  double best_sum = -1;
  for (int32_t c = 0; c < m->ahead_count; ++c) {
    const double sum = WayOnSum(m, c);
    if (sum <= 0 || sum < best_sum) continue;
    for (int32_t i = 0; i < m->record_count; ++i) {
      const TmqLocCandidateRecord& rec = m->records[i];
      if (rec.candidate >= m->ahead_count || rec.beyond != 0 || !OnWayTo(m, rec.candidate, c)) continue;
      if (best < 0 || sum > best_sum || (sum == best_sum && rec.rate > m->records[best].rate)) {
        best = i;
        best_sum = sum;
      }
    }
  }
  return best < 0 ? r : best;
}

// The index among the ways on of the candidate with link `ref`, -1 none.
int WayOnCandidate(const TmqLocMatcher* m, const TmqLinkRef& ref) {
  for (int32_t c = 0; c < m->ahead_count; ++c)
    if (tmq_loc_SameLink(m->candidates[c], ref)) return c;
  return -1;
}

// The best record of this fix on the road from the node to way on c, -1 none.
int WayOnRecord(const TmqLocMatcher* m, int c) {
  int best = -1;
  for (int32_t i = 0; i < m->record_count; ++i) {
    const TmqLocCandidateRecord& rec = m->records[i];
    if (rec.candidate >= m->ahead_count || rec.beyond != 0 || !OnWayTo(m, rec.candidate, c)) continue;
    if (best < 0 || rec.rate > m->records[best].rate) best = i;
  }
  return best;
}

// The most evidence of the ways on reached through candidate `on` (a way on or a
// short link before ways on), -1 none.
double SumThrough(const TmqLocMatcher* m, int on) {
  double sum = -1;
  for (int32_t k = 0; k < m->way_on_count; ++k) {
    const int c = WayOnCandidate(m, m->way_on[k].ref);
    if (c >= 0 && OnWayTo(m, on, c)) sum = std::max(sum, m->way_on[k].fit_sum);
  }
  return sum;
}

// The record to show at the crossing, from w, the best record of the way on with
// the most evidence: while other ways on have about as much (a fork whose roads
// both fit the course, the fixes on both), the one of them whose fixes lay nearest
// it, so that the road shown does not turn with each fix's course.
int ShownWayOnRecord(const TmqLocMatcher* m, int w) {
  if (w < 0 || m->records[w].candidate >= m->ahead_count) return w;
  const int on = m->records[w].candidate;  // the record's road, a way on or a short link before one
  const double lead_sum = SumThrough(m, on);
  if (lead_sum < 0) return w;
  int nearest = -1, nearest_c = -1;
  for (int32_t k = 0; k < m->way_on_count; ++k) {
    const TmqLocWayOnEvidence& e = m->way_on[k];
    const int c = WayOnCandidate(m, e.ref);
    if (c < 0 || lead_sum - e.fit_sum >= kWayOnLeadLevel) continue;
    if (nearest < 0 || e.near_sum > m->way_on[nearest].near_sum) nearest = k, nearest_c = c;
  }
  if (nearest < 0 || OnWayTo(m, on, nearest_c)) return w;
  const int r = WayOnRecord(m, nearest_c);
  return r < 0 ? w : r;
}

// The way on (or short link before ways on) that the current match lies on, -1
// none (the match is still on the road arrived by, or elsewhere).
int ShownWayOn(const TmqLocMatcher* m, const TmqLocState* s) {
  for (int32_t c = 0; c < m->ahead_count; ++c) {
    const TmqLinkRef& ref = m->candidates[c];
    if (ref.cell_id == s->match_cell && static_cast<int16_t>(ref.code & 0xFFFF) == s->match_link &&
        !tmq_loc_SameLink(ref, m->candidates[kLocCandidateMax]))
      return c;
  }
  return -1;
}

// The record to show at the crossing, from pick, the record the fixes favour: once a
// way on is shown, another is shown only when its evidence leads the shown one's
// (the two are no longer about even); until then the way on shown carries the
// position, so a fork's roads do not take turns with the noise of the fixes.
int KeptWayOnRecord(const TmqLocMatcher* m, const TmqLocState* s, int pick) {
  if (pick < 0 || m->records[pick].candidate >= m->ahead_count) return pick;
  const int shown = ShownWayOn(m, s);
  const int on = m->records[pick].candidate;
  if (shown < 0 || OnWayTo(m, on, shown) || OnWayTo(m, shown, on)) return pick;
  if (SumThrough(m, on) - SumThrough(m, shown) >= kWayOnLeadLevel) return pick;
  const int keep = WayOnRecord(m, shown);
  return keep < 0 ? pick : keep;
}

// A lock made by the search while another road rates close to the chosen one (a
// slip road leaving a main road at a shallow angle, a road beside): the rivals stay
// in view in history mode until one of them fits better for a few fixes or they
// fall away.
void HoldRivalsAtLock(TmqLocMatcher* m, int r) {
  const TmqLocCandidateRecord& won = m->records[r];
  const TmqLinkRef& won_ref = m->candidates[won.candidate];
  EndHistory(m);
  for (int32_t i = 0; i < m->record_count; ++i) {
    const TmqLocCandidateRecord& o = m->records[i];
    const TmqLinkRef& ref = m->candidates[o.candidate];
    if (o.beyond != 0 || tmq_loc_SameLink(ref, won_ref) || won.rate - o.rate >= m->rate_margin) continue;
    if (tmq_loc_RecordBehindRoad(m, i) == 1) continue;
    bool known = false;
    for (int32_t k = 0; k < m->history_count && !known; ++k) known = tmq_loc_SameLink(m->history_links[k], ref);
    if (!known && m->history_count < kLocCandidateMax) m->history_links[m->history_count++] = ref;
  }
  if (m->history_count == 0) return;
  m->history = 1;
  m->history_anchor = won.point;
}

// The chains and the junction list beyond the node anchor (rebuilt only when the
// anchor changes).
void BuildJunctionList(TmqLocMatcher* m, const TmqLocState* s) {
  TmqLocChainsAhead& c = m->chains;
  c.junction_rec = {m->anchor.node, m->anchor.point, m->anchor.cell, m->anchor.link};
  c.current_cell = m->candidates[kLocCandidateMax].cell_id;
  c.current_link = static_cast<int16_t>(m->candidates[kLocCandidateMax].code & 0xFFFF);
  c.reference = m->candidates[kLocCandidateMax];
  c.units_x = s->units_per_metre_x;
  c.units_y = s->units_per_metre_y;
  c.position = m->fused;
  if (tmq_loc_AnalyseChainsAhead(&c) != 0) c.item_count = 0;
  // Entering or leaving a road of a split road's levels at this node: the side
  // hint may choose the way on.
  if (c.jstate.state != 0 && c.jstate.point.x == c.junction_rec.point.x && c.jstate.point.y == c.junction_rec.point.y)
    m->side_mode = c.jstate.state;
}

// Notes the crossing held among the recent crossings (once for each node anchor),
// where the paths driven since grow from.
void NoteCrossing(TmqLocMatcher* m, const TmqLocState* s) {
  TmqLocChainsAhead& c = m->chains;
  if (c.snapshot_count > 0) {
    const TmqLocJunctionSnapshot& last = c.snapshots[c.snapshot_count - 1];
    if (last.node == m->anchor.node && last.cell == m->anchor.cell && last.point.x == m->anchor.point.x &&
        last.point.y == m->anchor.point.y)
      return;
  }
  c.junction_rec = {m->anchor.node, m->anchor.point, m->anchor.cell, m->anchor.link};
  c.current_link = m->anchor.link;
  c.history = &s->gps_track;
  tmq_loc_PushJunctionSnapshot(&c);
}

void BuildDrivenPaths(TmqLocMatcher* m, const TmqLocState* s) {
  TmqLocChainsAhead& c = m->chains;
  c.position = m->fused;
  c.history = &s->gps_track;
  c.units_x = s->units_per_metre_x;
  c.units_y = s->units_per_metre_y;
  tmq_loc_BuildSnapshotChains(&c);
}

// The best-rated record on the locked road, -1 none.
int BestOnLocked(const TmqLocMatcher* m) {
  int own = -1;
  for (int32_t i = 0; i < m->record_count; ++i)
    if (tmq_loc_SameLink(m->candidates[m->records[i].candidate], m->candidates[kLocCandidateMax]) &&
        (own < 0 || m->records[i].rate > m->records[own].rate))
      own = i;
  return own;
}

void Unlock(TmqLocMatcher* m, TmqLocState* s) {
  EndHistory(m);
  s->road_hold_flag = 0;
  s->matching_state = kMatchUnlocked;
  m->lock.counter = 0;
  m->lock.distance = 0;
  m->anchor.valid = 0;
  m->exit_weight = 0;
}

}  // namespace

int tmq_loc_CheckDrTurnAtNode(TmqLocMatcher* m, TmqLocState* s, int r) {
  (void)r;
  if (s->pos_mode == kPosModeGpsOnly || (s->flags & kLocFlagSensorsUsable) == 0 || !m->anchor.valid) return -1;
  // The sides that ways on of the junction list turn off to sharply.
  bool left = false, right = false;
  for (int32_t i = 0; i < m->chains.item_count; ++i) {
    const TmqLocJunctionItem& it = m->chains.items[i];
    if (std::abs(it.angle) <= kDrTurnWayOnDegrees) continue;
    left |= it.branchSide == 1;
    right |= it.branchSide == 2;
  }
  // The gyro's turn over the last 20 m driven (the step passing 20 m included).
  const TmqLocStepHistory& h = s->steps;
  double turn = 0, metres = 0;
  for (int32_t i = std::min<int32_t>(h.stepCount - 1, kStepHistoryMax); i >= 1 && metres <= kDrTurnMetres; --i) {
    turn += h.entries[i].gyroTurn;
    metres += tmq_loc_PulseDistance(h.entries[i].pulses, s->cal.odo_metres_per_pulse);
  }
  if (std::fabs(turn) > kDrTurnDegrees && ((left && turn > 0) || (right && turn < 0))) {
    // The vehicle turned off at the node onto a way on the map lacks a record for:
    // the dead-reckoned position is shown while it is still by the node.
    const TmqLocPose& free_pose = s->step_snapshot.dr.poses[kPoseFree];
    const auto x = static_cast<int32_t>(free_pose.x), y = static_cast<int32_t>(free_pose.y);
    if (tmq_geo_MapDistance(x, y, m->anchor.point.x, m->anchor.point.y) <= m->node_distance) {
      tmq_loc_CommitUnmatched(s, x, y, static_cast<int32_t>(free_pose.heading));
      m->seam_committed = 1;
      return 0;
    }
  }
  return -1;
}

void tmq_loc_MatcherInit(TmqLocMatcher* m) {
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  tmq_loc_ChainsAheadInit(&m->chains);
  m->rate_threshold = 1.0;
  m->rate_margin = 0.5;
  m->node_distance = 45;
  m->acceptance_distance = 45;
  m->chosen = -1;
  m->no_match_guard_time = -1;
  m->lock.guard_time = -1;
  m->crossing.guard_time = -1;
  m->last_fix_time = -1;
  m->candidates[kLocCandidateMax] = {0, 0};
  m->road_env = kLocEnvNone;
  m->choice_rules = kLocRuleLockedRoad;
  m->junction_mode = kLocJunctionDrivenPaths;
  tmq_loc_MatcherFillSeam(m);
}

void tmq_loc_InstallMatcher(TmqLocState* s, TmqLocMatcher* m) { s->seam = m != nullptr ? &m->seam : nullptr; }

int tmq_loc_SnapToMatched(TmqLocMatcher* m, const TmqLocState* s) {
  if (!m->untrusted_heading || (s->cur_x == 0 && s->cur_y == 0)) return 0;
  const auto metres = static_cast<int32_t>(tmq_geo_MapDistance(m->fused.x, m->fused.y, s->cur_x, s->cur_y));
  if (metres > kSnapMetres) return 0;
  m->fused = {s->cur_x, s->cur_y};
  m->heading = ((s->heading % 360) + 360) % 360;
  return 1;
}

namespace {

// The wide search and the states that follow it: locked when it found a road.
void RelockWide(TmqLocMatcher* m, TmqLocState* s) {
  m->no_match_count = 0;
  m->relocked = 1;
  if (tmq_loc_WideSearch(m, s) == 0) s->matching_state = kMatchLocked;
}

// Publishes the nearest road without heading test as an off-route match at the
// fused heading.
void PublishNearest(TmqLocMatcher* m, TmqLocState* s, const TmqLocCandidateRecord& rec) {
  TmqLocMatchCommit c = RecordCommit(m, s, rec);
  c.projection_kind = kNearestProjectionKind;
  c.match_kind = kMatchKindOffRoute;
  c.heading = m->heading;
  CommitRecord(m, s, rec, c);
}

}  // namespace

int tmq_loc_CanRelock(TmqLocMatcher* m, const TmqLocState* s) {
  if (s->match_kind == kMatchKindNone || tmq_hc_GetCatalogMode() != 0 || s->pos_mode != 1 || s->sensor_sub_mode == 1 ||
      s->run_mode_byte == kRunModeGuidance)
    return 0;
  if (s->route_segments != 1 && s->match_kind != kMatchKindOffRoute) return 0;
  int32_t limit = kWideRouteMetres;
  if (m->road_env == kLocEnvAttributeOne)
    limit = kWideEnvOneMetres;
  else if (s->match_kind == kMatchKindOffRoute && tmq_loc_RouteEntryCount(m) == 0)
    limit = kWideNearMetres;
  return tmq_geo_MapDistance(m->fused.x, m->fused.y, s->cur_x, s->cur_y) <= limit ? 1 : 0;
}

namespace {

int WideSearchRun(TmqLocMatcher* m, TmqLocState* s) {
  const bool env_one = m->road_env == kLocEnvAttributeOne;
  s->match_angle_limit = kWideRouteHeading;
  s->accept_distance_factor = env_one ? kWideEnvOneMetres : kWideRouteMetres;
  int32_t n = 0;
  if (tmq_loc_FetchRouteLinksNear(m, m->fused.x, m->fused.y, static_cast<int32_t>(Unit(s) * s->accept_distance_factor),
                                  kLocCandidateMax, &n, m->candidates) != 0)
    return 1;
  m->candidate_count = n;
  Filter(m);
  bool any = false;
  if (m->candidate_count > 0) {
    Build(m, s, kWideRouteMetres);
    any = tmq_loc_EvaluateCandidates(m, s) == 1;
  }
  if (!any) {
    s->match_angle_limit = kWideNearHeading;
    s->accept_distance_factor = env_one ? kWideEnvOneMetres : kWideNearMetres;
    Fetch(m, s, s->accept_distance_factor);
    Filter(m);
    if (m->candidate_count > 0) {
      Build(m, s, kWideNearMetres);
      any = tmq_loc_EvaluateCandidates(m, s) == 1;
    }
  }
  if (!any) {
    PublishUnmatched(m, s);
    m->untrusted_heading = 0;
    m->relocked = 0;
    if (s->matching_state == kMatchLost) s->matching_state = kMatchUnlocked;
    return 1;
  }
  // The search re-locks at once: the choice of a locked road, without the
  // confirmation fixes of a fresh start.
  const int32_t state = s->matching_state;
  s->matching_state = kMatchLocked;
  const int r = tmq_loc_ChooseCandidate(m, s);
  s->matching_state = state;
  if (r < 0) return 1;
  WriteChosen(m, s, r);
  Lock(m, r);
  m->untrusted_heading = 0;
  return 0;
}

}  // namespace

int tmq_loc_WideSearch(TmqLocMatcher* m, TmqLocState* s) {
  const int16_t heading = s->match_angle_limit, distance = s->accept_distance_factor;
  const int result = WideSearchRun(m, s);
  s->match_angle_limit = heading;
  s->accept_distance_factor = distance;
  return result;
}

int tmq_loc_KindSevenSearch(TmqLocMatcher* m, TmqLocState* s) {
  if (m->road_env != kLocEnvKindSeven) return 1;
  uint32_t attr = 0;
  if (tmq_loc_ReadLinkAttr(s->match_cell, s->match_link, &attr) == 0 &&
      ((attr & 0xF) == kLinkKindSeven || (attr & kAttrKindSevenNear) == 0))
    return 1;
  const int32_t state = s->matching_state;
  s->matching_state = kMatchLocked;
  Fetch(m, s, s->search_radius);
  KeepKindSeven(m);
  if (m->candidate_count > 0) {
    Build(m, s, s->search_radius);
    if (tmq_loc_EvaluateCandidates(m, s) == 1) {
      const int r = tmq_loc_ChooseCandidate(m, s);
      if (r >= 0) {
        WriteChosen(m, s, r);
        Lock(m, r);
        m->untrusted_heading = 0;
        return 0;
      }
    }
  }
  s->matching_state = state;
  return 1;
}

int tmq_loc_SearchStep(TmqLocMatcher* m, TmqLocState* s) {
  tmq_loc_SnapToMatched(m, s);
  if (s->pos_mode == kPosModeGpsOnly && m->road_env != kLocEnvAttributeOne) s->match_angle_limit = kSearchHeading;
  Fetch(m, s, s->search_radius);
  Filter(m);
  const bool have_candidates = m->candidate_count > 0;
  bool any = false;
  if (have_candidates) {
    if (s->matching_state == kMatchUnlocked) {
      m->anchor.valid = 0;
      s->anchor_flag = 0;
      m->side_mode = 0;
      m->side_sum[0] = m->side_sum[1] = 0;
      // The paths driven from the oldest recent crossing still near the vehicle.
      if ((m->junction_mode & kLocJunctionDrivenPaths) != 0) BuildDrivenPaths(m, s);
    } else if (s->matching_state == kMatchLost) {
      m->chains.snapshot.count = 0;
    }
    Build(m, s, s->search_radius);
    any = tmq_loc_EvaluateCandidates(m, s) == 1;
  }
  if (!any) {
    if (m->no_match_guard_time != s->fix_time) {
      m->no_match_guard_time = s->fix_time;
      m->no_match_count = static_cast<int16_t>(m->no_match_count + 1);
    }
    // Standing or creeping beside roads none of which fits the heading: the
    // nearest one is published.
    TmqLocCandidateRecord nearest;
    if (have_candidates && m->untrusted_heading && tmq_loc_NearestRoadFallback(m, s, &nearest) == 1) {
      PublishNearest(m, s, nearest);
      m->untrusted_heading = 0;
      if (s->matching_state == kMatchLost) s->matching_state = kMatchUnlocked;
      return 0;
    }
    // A matched road is held (carried along) for a few fixes.
    if (m->no_match_count < s->required_match_count && !m->untrusted_heading && s->match_link > 0 &&
        s->match_cell > 0 && tmq_loc_CarryForward(m, s) == 0)
      return 1;
    if (tmq_loc_CanRelock(m, s) == 1) {
      RelockWide(m, s);
      return have_candidates ? 0 : 1;
    }
    PublishUnmatched(m, s);
    m->relocked = 0;
    if (s->matching_state == kMatchLost) s->matching_state = kMatchUnlocked;
    return 1;
  }
  m->no_match_count = 0;
  const int r = tmq_loc_ChooseCandidate(m, s);
  if (r < 0) {
    if (s->matching_state == kMatchLost) {
      s->matching_state = m->prev_state == kMatchLost ? kMatchUnlocked : m->prev_state;
    }
    return 1;
  }
  WriteChosen(m, s, r);
  Lock(m, r);
  if (m->lock.counter >= s->required_match_count && m->lock.distance >= s->required_lock_distance) {
    HoldRivalsAtLock(m, r);
    m->lock.counter = 0;
    m->lock.distance = 0;
    m->tracked_fixes = 0;
    s->matching_state = kMatchLocked;
    m->quick_lock = 0;
    m->relocked = 0;
  }
  return 0;
}

int tmq_loc_TrackStep(TmqLocMatcher* m, TmqLocState* s) {
  if (tmq_loc_KindSevenSearch(m, s) == 0) return 0;
  // With GPS alone a road turning away from the course is left sooner.
  if (s->pos_mode == kPosModeGpsOnly && m->road_env != kLocEnvAttributeOne) s->match_angle_limit = kTrackHeading;
  s->anchor_flag = 0;
  m->candidates[0] = m->candidates[kLocCandidateMax];
  m->candidate_count = HaveLocked(m) ? 1 : 0;
  if (m->candidate_count == 0) {
    Unlock(m, s);
    return 1;
  }
  if (m->history) {
    for (int32_t i = 0; i < m->history_count && m->candidate_count < kLocCandidateMax; ++i)
      if (!tmq_loc_SameLink(m->history_links[i], m->candidates[0]))
        m->candidates[m->candidate_count++] = m->history_links[i];
  }
  Build(m, s, s->search_radius);
  if (tmq_loc_EvaluateCandidates(m, s) == 1 && DropRecordsBehind(m, s)) {
    const int16_t held = m->history;
    int r = tmq_loc_ChooseCandidate(m, s);
    if (r < 0) {
      Unlock(m, s);
      return 0;
    }
    if (m->history) {
      r = HistoryChoice(m, s, r);
    } else if (held && m->records[r].candidate != 0) {
      Lock(m, r);  // history mode ended on a rival road
    }
    if (r >= 0) {
      NoteExit(m, s, r);
      if (AtLinkEnd(m, s, r)) {
        m->tracked_fixes = 0;
        m->lost_distance = 0;
        s->matching_state = kMatchAtEnd;
        return 0;
      }
      m->tracked_fixes += 1;
      WriteChosen(m, s, r);
      tmq_loc_CheckTurnAway(s);
      return 0;
    }
  }
  // No record on the locked road: near one of its ends the crossing starts there.
  const TmqLocCandidateShape& sh = m->shapes[0];
  if (sh.offset < 0) {
    Unlock(m, s);
    return 1;
  }
  const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
  const TmqMapPoint first = ShapePoint(m, 0, 0), last = ShapePoint(m, 0, sh.count - 1);
  const TmqMapPoint matched{s->match_x, s->match_y};
  const double f1 = tmq_loc_MetresBetween(m->fused, first, ux, uy), f2 = tmq_loc_MetresBetween(m->fused, last, ux, uy);
  const double m1 = tmq_loc_MetresBetween(matched, first, ux, uy), m2 = tmq_loc_MetresBetween(matched, last, ux, uy);
  const double t = m->node_distance;
  const int one_way = static_cast<int>((sh.attr >> 4) & 3);
  m->tracked_fixes = 0;
  m->lost_distance = 0;
  if ((f1 < t && f2 < t) || (m1 < t && m2 < t)) {
    SetAnchorAtEnd(m, 0, m->locked_dir == 1 ? 1 : 0);
  } else if (one_way != 1 && (f1 < t || m1 < t)) {
    SetAnchorAtEnd(m, 0, 0);
  } else if (one_way != 2 && (f2 < t || m2 < t)) {
    SetAnchorAtEnd(m, 0, 1);
  } else {
    Unlock(m, s);
    return 0;
  }
  s->matching_state = kMatchAtEnd;
  return 0;
}

int tmq_loc_CrossingStep(TmqLocMatcher* m, TmqLocState* s) {
  if (tmq_loc_KindSevenSearch(m, s) == 0) return 0;
  if (!m->anchor.valid) {
    Unlock(m, s);
    return 1;
  }
  const bool gps_only = s->pos_mode == kPosModeGpsOnly;
  if (gps_only) {
    s->match_angle_limit = kTrackHeading;
    // On attribute-1 roads: narrow once the vehicle is well past the node, wide near it.
    if (m->road_env == kLocEnvAttributeOne)
      s->match_angle_limit = tmq_geo_MapDistance(s->latest_raw_x, s->latest_raw_y, m->anchor.point.x,
                                                 m->anchor.point.y) > kCrossingMarginMetres
                                 ? kCrossingFarHeading
                                 : kSearchHeading;
  }
  int32_t n = 0;
  tmq_loc_FetchConnectedLinks(m->anchor.cell, m->anchor.node, kLocCandidateMax, &n, m->candidates);
  m->candidate_count = n;
  bool has_locked = false;
  for (int32_t i = 0; i < n; ++i) has_locked |= tmq_loc_SameLink(m->candidates[i], m->candidates[kLocCandidateMax]);
  if (!has_locked && m->candidate_count < kLocCandidateMax)
    m->candidates[m->candidate_count++] = m->candidates[kLocCandidateMax];
  // The anchor flag: more than one way on leads away from the node.
  s->crossing_link_count = static_cast<int16_t>(m->candidate_count);
  s->anchor_flag = m->candidate_count - 1 > 1 ? 1 : 0;  // the locked road is among them
  s->crossing_x = m->anchor.point.x;
  s->crossing_y = m->anchor.point.y;
  if (s->anchor_flag != 0) NoteCrossing(m, s);
  if (s->anchor_flag != 0 && (s->pos_mode == kPosModeGyroOdometer || s->pos_mode == kPosModeFullSensors))
    BuildJunctionList(m, s);
  AddRoadAhead(m, s);
  // The ways on are the roads ahead; in history mode the rival roads stay in view
  // behind them (they are scored, never chosen at the node).
  m->ahead_count = m->candidate_count;
  if (m->history) {
    for (int32_t i = 0; i < m->history_count && m->candidate_count < kLocCandidateMax; ++i) {
      bool known = false;
      for (int32_t k = 0; k < m->candidate_count && !known; ++k)
        known = tmq_loc_SameLink(m->candidates[k], m->history_links[i]);
      if (!known) m->candidates[m->candidate_count++] = m->history_links[i];
    }
  }
  // The box spans the fused position and the node, widened by the node distance.
  const TmqMapPoint a = m->anchor.point;
  const auto wx = static_cast<int32_t>(s->units_per_metre_x * m->node_distance);
  const auto wy = static_cast<int32_t>(s->units_per_metre_y * m->node_distance);
  const TmqMapPoint centre = m->fused;
  m->fused = {(centre.x + a.x) / 2, (centre.y + a.y) / 2};
  tmq_loc_BuildSegments(m, s, std::abs(centre.x - a.x) / 2 + wx, std::abs(centre.y - a.y) / 2 + wy);
  m->fused = centre;
  int evaluated = tmq_loc_EvaluateCandidates(m, s);
  if (evaluated != 1 && gps_only) {
    s->match_angle_limit = kSearchHeading;
    evaluated = tmq_loc_EvaluateCandidates(m, s);
  }
  if (evaluated != 1) {
    if (tmq_loc_CheckDrTurnAtNode(m, s, -1) == 0) return 1;
    const double step = s->last_fix.speed / 3600.0 * kMetresPerSecondPerKnot;
    m->lost_distance += static_cast<int32_t>(step);
    if (m->lost_distance >= kLostLimit) Unlock(m, s);
    return 0;
  }
  const int r = tmq_loc_ChooseCandidate(m, s);
  if (r == kLocKeepMatch) {
    // The current match stands for this fix: the locked road's best record, else
    // the last locked position carried along its road.
    const int own = BestOnLocked(m);
    if (own >= 0)
      WriteChosen(m, s, own);
    else
      tmq_loc_CarryForward(m, s);
    return 0;
  }
  if (r < 0) {
    // No way on fits, but a rival road held beside the locked one does, and the
    // fixes before gave evidence for it: the vehicle was on the rival, which takes
    // over the lock.
    int rival = -1;
    for (int32_t i = 0; i < m->record_count; ++i)
      if (m->history && m->records[i].candidate >= m->ahead_count && m->records[i].beyond == 0 &&
          WayOnFit(m->records[i]) >= kWayOnFitLevel / 2 && (rival < 0 || m->records[i].rate > m->records[rival].rate))
        rival = i;
    if (rival < 0) {
      Unlock(m, s);
      return 0;
    }
    WriteChosen(m, s, rival);
    Lock(m, rival);
    m->anchor.valid = 0;
    m->tracked_fixes = 0;
    s->matching_state = kMatchLocked;
    return 0;
  }
  m->lost_distance = 0;
  m->crossing.counter = 0;
  m->crossing.distance = 0;
  if (m->force_lock) {
    // The side hint chose the way on: it is locked at once.
    WriteChosen(m, s, r);
    EndHistory(m);
    Lock(m, r);
    s->steps.marks[kMarkLockedRoad] = static_cast<int16_t>(s->steps.stepCount - 1);
    m->anchor.valid = 0;
    m->tracked_fixes = 0;
    s->matching_state = kMatchLocked;
    return 0;
  }
  const TmqLocCandidateRecord& rec = m->records[r];
  const TmqLinkRef& ref = m->candidates[rec.candidate];
  const bool same = tmq_loc_SameLink(ref, m->candidates[kLocCandidateMax]);
  const double beyond = tmq_loc_MetresBetween(rec.point, a, s->units_per_metre_x, s->units_per_metre_y);
  if (!same && beyond < kPublishBeyondAnchor) {
    // Right at the node the road arrived by stays published until a way on leads
    // away from it: noise there must not flick the match onto a branch.
    const int own = BestOnLocked(m);
    if (own >= 0) {
      WriteChosen(m, s, own);
      return 0;
    }
  }
  if (same) {
    WriteChosen(m, s, r);
    return 0;
  }
  // Past the node the way on published is the one best over the fixes since the
  // node, this one included: a single fix nearer a road beside does not show it.
  AddWayOnEvidence(m, s);
  const int w = BestWayOnRecord(m, r);
  const int shown = KeptWayOnRecord(m, s, ShownWayOnRecord(m, w));
  WriteChosen(m, s, shown);
  // The way on shown is locked once the vehicle is well past the node (or half way
  // along a short way on).
  const TmqLocCandidateShape& sh = m->shapes[rec.candidate];
  const double len = tmq_loc_PolylineMetres(m->pool + sh.offset, sh.count, s->units_per_metre_x, s->units_per_metre_y);
  if (beyond >= std::min(kLockBeyondAnchor, len / 2)) {
    const TmqLocCandidateRecord& won = m->records[shown];
    const TmqLinkRef& won_ref = m->candidates[won.candidate];
    // A rival road close in rate keeps history mode on past the crossing; rivals of
    // an earlier crossing still in view stay rivals, with that crossing's anchor.
    const bool earlier = m->history != 0;
    int16_t rival = 0;
    for (int32_t i = 0; i < m->record_count; ++i) {
      const TmqLocCandidateRecord& o = m->records[i];
      if (tmq_loc_SameLink(m->candidates[o.candidate], won_ref) || won.rate - o.rate >= m->rate_margin) continue;
      // A road left behind at its end is no rival.
      if (tmq_loc_RecordBehindRoad(m, i) == 1) continue;
      rival = 1;
    }
    if (!earlier || !rival) EndHistory(m);
    m->history = rival;
    if (m->history) {
      // The rivals are this crossing's other candidates (an earlier crossing's rivals
      // came in among them). Those that continue a road driven join the join trail;
      // a road beside that continues none stays a rival too, as the fixes may have
      // crossed over to it where the map holds no link.
      m->history_count = 0;
      for (int32_t i = 0; i < m->candidate_count && m->history_count < kLocCandidateMax; ++i)
        if (!tmq_loc_SameLink(m->candidates[i], won_ref)) {
          tmq_loc_JoinCandidate(m, s, i);
          m->history_links[m->history_count++] = m->candidates[i];
        }
      if (!earlier) m->history_anchor = a;
    }
    const int16_t weight = m->exit_weight;
    Lock(m, shown);
    // The estimate of the node carries to the exit of the way on locked.
    if (m->anchor_odometer_valid && tmq_loc_SameLink(m->candidates[kLocCandidateMax], won_ref)) {
      const TmqLocCandidateShape& wsh = m->shapes[won.candidate];
      const double along = AlongShape(m, s, won.candidate, won.shape_segment, won.point);
      const double wlen =
          tmq_loc_PolylineMetres(m->pool + wsh.offset, wsh.count, s->units_per_metre_x, s->units_per_metre_y);
      m->exit_odometer = m->anchor_odometer + FromNode(m, s, shown) + (won.direction == 1 ? wlen - along : along);
      m->exit_dir = won.direction;
      m->exit_weight = std::max<int16_t>(weight, 1);
    }
    s->steps.marks[kMarkLockedRoad] = static_cast<int16_t>(s->steps.stepCount - 1);
    m->anchor.valid = 0;
    m->tracked_fixes = 0;
    s->matching_state = kMatchLocked;
  }
  return 0;
}

int tmq_loc_MatchFix(TmqLocMatcher* m, TmqLocState* s, const TmqGpsFix* fix) {
  // One fix reads the same few cells for every candidate link.
  TmqDalCellScope reads;
  m->seam_committed = 0;
  m->ahead_count = 0;
  m->fused = {s->last_valid_x, s->last_valid_y};
  m->fix_point = {fix->x, fix->y};
  const double speed = fix->speed / 3600.0 * kMetresPerSecondPerKnot;
  m->untrusted_heading = speed < kTrustedSpeed ? 1 : 0;
  // The per-fix step has turned the receiver's course into the mathematical sense.
  m->heading = ((fix->course % 360) + 360) % 360;
  m->fix_heading = -1;
  if (s->matching_state == 0) s->matching_state = kMatchStart;
  // After a long gap without fixes (a tunnel) the vehicle may be anywhere along the
  // roads: matching starts afresh and the first good match locks.
  if (m->last_fix_time >= 0 && s->matching_state != kMatchStart &&
      tmq_loc_HhmmssDiff(m->last_fix_time / 1000, s->fix_time / 1000) > kGapSeconds) {
    Unlock(m, s);
    tmq_loc_ClearTrails(m);
    m->quick_lock = 1;
  }
  if (m->last_fix_time >= 0)
    m->odometer += speed * std::max(0, tmq_loc_HhmmssDiff(m->last_fix_time / 1000, s->fix_time / 1000));
  m->last_fix_time = s->fix_time;
  if (s->matching_state == kMatchLost && m->prev_state == 0) m->prev_state = kMatchLocked;
  m->road_env = static_cast<int16_t>(tmq_loc_RoadEnvironment(s, s->match_cell, s->match_link));
  if (m->road_env == kLocEnvNone && s->seam != nullptr && s->seam->near_kind_seven != nullptr &&
      s->seam->near_kind_seven(s->seam->ctx, s) == 1)
    m->road_env = kLocEnvKindSeven;
  tmq_loc_SetMatchWeights(m, s);
  tmq_loc_UpdateTrails(m, s);
  const int32_t state = s->matching_state;
  if (state == kMatchLocked) {
    tmq_loc_TrackStep(m, s);
    if (s->matching_state == kMatchAtEnd) {
      tmq_loc_SetMatchWeights(m, s);
      tmq_loc_CrossingStep(m, s);
    }
    if (s->matching_state == kMatchLost || s->matching_state == kMatchUnlocked) {
      tmq_loc_SetMatchWeights(m, s);
      if (!m->seam_committed) tmq_loc_SearchStep(m, s);
    }
  } else if (state == kMatchAtEnd) {
    tmq_loc_CrossingStep(m, s);
    if (s->matching_state == kMatchLost || s->matching_state == kMatchUnlocked) {
      tmq_loc_SetMatchWeights(m, s);
      if (!m->seam_committed) tmq_loc_SearchStep(m, s);
    }
  } else {
    if (state == kMatchStart) tmq_loc_MarkRouteStartPassed(m);
    tmq_loc_SearchStep(m, s);
  }
  if (s->matching_state != kMatchLost) m->prev_state = s->matching_state;
  s->road_hold_flag = m->history;
  // The output's re-route test reads how many fixes the locked road was tracked.
  s->tracked_fix_count = m->tracked_fixes;
  m->followed_count = std::min<int32_t>(m->candidate_count, kLocCandidateMax);
  std::memcpy(m->followed, m->candidates, sizeof(TmqLinkRef) * m->followed_count);
  return m->seam_committed;
}

namespace {

// The link's name (stored UTF-16LE bytes) and attribute word; false when unreadable.
bool ReadNameAndAttr(int32_t cell, int16_t link, char16_t* name, int max_chars, uint32_t* attr) {
  TmqLocLinkInfo info;
  int32_t n = 0;
  if (tmq_loc_ReadLinkShape(cell, link, &info, 1, nullptr, &n) != 0) return false;
  std::fill(name, name + max_chars, u'\0');
  for (int i = 0; i < max_chars - 1 && 2 * i + 1 < kLocNameBytes; ++i)
    name[i] = static_cast<char16_t>(info.name[2 * i] | (info.name[2 * i + 1] << 8));
  *attr = info.attr;
  return true;
}

bool LinkKindUnlisted(uint32_t attr) {
  const uint32_t kind = attr & 0xF;
  return kind == 3 || kind == 4 || kind == 5;
}

}  // namespace

int tmq_loc_MatcherNearbyRoads(TmqLocMatcher* m, TmqLocState* s, TmqLocNearbyRoads* answer, int refetch) {
  m->nearby_count = 0;
  if (s->match_kind == kMatchKindNone) return 0;
  TmqDalCellScope reads;
  const TmqMapPoint saved_fused = m->fused;
  m->fused = {s->last_valid_x, s->last_valid_y};
  if (refetch) Fetch(m, s, s->search_radius);
  int count = 0;
  if (m->candidate_count > 0) {
    Build(m, s, s->search_radius);
    tmq_loc_EvaluateCandidates(m, s);
    const double unit = Unit(s);
    for (int32_t i = 0; i < m->record_count; ++i) {
      const TmqLocCandidateRecord& rec = m->records[i];
      if (rec.distance > s->accept_distance_factor) continue;  // the query's own limit, without the gate's floor
      const TmqLinkRef& ref = m->candidates[rec.candidate];
      TmqLocNearbyEntry e = {};
      e.cell = ref.cell_id;
      e.link = static_cast<int16_t>(ref.code & 0xFFFF);
      if (!ReadNameAndAttr(e.cell, e.link, e.name, 20, &e.attr) || LinkKindUnlisted(e.attr)) continue;
      e.distance = rec.distance * unit;
      e.candidate = i;
      e.proj = rec.point;
      e.link_kind = static_cast<int16_t>(e.attr & 0xF);
      count = tmq_loc_FileNearbyRoad(m->nearby, count, e);
    }
  }
  m->fused = saved_fused;
  if (count == 0) return 0;
  TmqLocNearbyEntry current = {};
  current.cell = s->match_cell;
  current.link = s->match_link;
  current.proj = {s->match_x, s->match_y};
  if (ReadNameAndAttr(current.cell, current.link, current.name, 20, &current.attr)) {
    current.link_kind = static_cast<int16_t>(current.attr & 0xF);
  }
  count = tmq_loc_OrderNearbyRoads(m->nearby, count, current);
  m->nearby_count = count;
  m->nearby_fix_time = s->fix_time;
  int written = 0;
  for (int32_t i = 0; i < count && written < kLocNearbyAnswerMax; ++i) {
    const TmqLocNearbyEntry& e = m->nearby[i];
    TmqLocNearbyRoad& r = answer->roads[written];
    uint32_t attr = 0;
    if (!ReadNameAndAttr(e.cell, e.link, r.name, 20, &attr)) continue;
    r.cell = e.cell;
    r.link = e.link;
    r.road_class = static_cast<uint8_t>((attr >> 12) & 0xF);
    r.link_kind = static_cast<uint8_t>(attr & 0xF);
    r.dir_bits = static_cast<uint8_t>((attr >> 4) & 3);
    r.attr2 = static_cast<uint8_t>((attr >> 8) & 0xF);
    r.list_index = static_cast<int16_t>(i);
    ++written;
  }
  return written;
}

int tmq_loc_MatcherLockNearby(TmqLocMatcher* m, TmqLocState* s, int index, TmqMapPoint* point, int32_t* cell,
                              int16_t* link) {
  if (index < 0 || index >= m->nearby_count) return 0;
  const TmqLocNearbyEntry& e = m->nearby[index];
  if (e.candidate < 0 || e.candidate >= m->record_count || m->nearby_fix_time != s->fix_time) return 0;
  const TmqLocCandidateRecord& rec = m->records[e.candidate];
  const TmqLinkRef& ref = m->candidates[rec.candidate];
  if (ref.cell_id != e.cell || static_cast<int16_t>(ref.code & 0xFFFF) != e.link) return 0;
  EndHistory(m);
  m->lock.counter = 0;
  m->lock.distance = 0;
  m->anchor.valid = 0;
  WriteChosen(m, s, e.candidate);
  Lock(m, e.candidate);
  m->chosen = static_cast<int16_t>(e.candidate);
  s->matching_state = kMatchLocked;
  *point = rec.point;
  *cell = e.cell;
  *link = e.link;
  return 1;
}

int tmq_loc_MatcherQuickRelock(TmqLocMatcher* m, TmqLocState* s) {
  if (m->chosen >= 0 || s->gap_hold != 0) return -1;
  if (s->prev_match_kind == 0 || s->match_kind != 0) return -1;
  s->relockTry = 1;
  const int32_t state = s->matching_state;
  s->matching_state = s->prev_matching_state;
  const int r = tmq_loc_ChooseCandidate(m, s);
  if (r >= 0 && r < m->record_count) {
    const int32_t c = m->records[r].candidate;
    if (c >= 0 && c < m->candidate_count) {
      const TmqLinkRef& ref = m->candidates[c];
      if (tmq_loc_IsDeadEndLink(ref.cell_id, static_cast<int16_t>(ref.code & 0xFFFF)) == 0) {
        WriteChosen(m, s, r);
        Lock(m, r);
        s->relockTry = 0;
        return 0;
      }
    }
  }
  s->matching_state = state;
  s->relockTry = 0;
  return -1;
}

void tmq_loc_MatcherClearLock(TmqLocMatcher* m, TmqLocState* s) {
  Unlock(m, s);
  s->matching_state = kMatchStart;
  m->candidates[kLocCandidateMax] = {0, 0};
  m->candidate_count = 0;
  m->segment_count = 0;
  m->record_count = 0;
  m->chosen = -1;
  m->nearby_count = 0;
  tmq_loc_ClearTrails(m);
}
