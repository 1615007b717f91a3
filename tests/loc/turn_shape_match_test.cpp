// Turn shape matching over a drawn grid: a drifted dead-reckoned track of a right
// turn is laid onto the road it turned into, tracks too short or too straight are
// left alone, the candidate choice and its limits, and the road history.
#include "loc/match/turn_shape_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "loc/engine/loc_state.h"
#include "loc/engine/match_commit.h"
#include "loc/match/link_reader.h"
#include "match_drive.h"

#ifdef NAVI_HAVE_MAPC
#include "drawn_paths.h"
#include "road_data_util.h"
#include "route_stand_in.h"

namespace {

using road_data::DrawnEngine;

// One column 10 m, one row 20 m: d-e is 120 m long, e-h 80 m.
using drawn_paths::kGrid;

TmqMapPoint P(const mapc::MapPoint& p) { return {p.x, p.y}; }

struct TurnOnGrid : ::testing::Test {
  DrawnEngine net{drawn::DrawnMap(kGrid)};
  match_drive::Matching m;
  TmqLocState* s = m.state.get();
  double ux = 0, uy = 0;

  void SetUp() override {
    ASSERT_NE(net.engine, nullptr);
    const TmqMapPoint e = P(net.set.at('e'));
    tmq_loc_UpdateLatScale(s, e.x, e.y);
    ux = s->units_per_metre_x;
    uy = s->units_per_metre_y;
    s->accept_distance_factor = 30;
    s->match_angle_limit = 45;
    s->matching_state = kMatchUnlocked;
  }

  // Points every 10 m along the polyline through the nodes, shifted by (east, north)
  // metres, as the reference track of the step history (step 1 the oldest); the
  // dead-reckoned pose at its last point with the heading of its last leg.
  void Track(const std::vector<TmqMapPoint>& nodes, double east, double north, double keep_metres = 1e9) {
    std::vector<TmqMapPoint> pts;
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
      const double len = match_drive::GroundMetres(nodes[i], nodes[i + 1]);
      for (double d = 0; d < len - 1e-6; d += 10) {
        const double t = d / len;
        pts.push_back({static_cast<int32_t>(std::lround(nodes[i].x + t * (nodes[i + 1].x - nodes[i].x))),
                       static_cast<int32_t>(std::lround(nodes[i].y + t * (nodes[i + 1].y - nodes[i].y)))});
      }
    }
    pts.push_back(nodes.back());
    // Only the newest keep_metres of it.
    const size_t keep = std::min(pts.size(), static_cast<size_t>(keep_metres / 10) + 1);
    pts.erase(pts.begin(), pts.end() - static_cast<std::ptrdiff_t>(keep));
    const auto dx = static_cast<int32_t>(east * ux), dy = static_cast<int32_t>(north * uy);
    s->steps.stepCount = static_cast<int32_t>(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
      s->steps.entries[i + 1].refX = pts[i].x + dx;
      s->steps.entries[i + 1].refY = pts[i].y + dy;
    }
    TmqLocPose& dr = s->step_snapshot.dr.poses[kPoseDr];
    const TmqMapPoint a = nodes[nodes.size() - 2], b = nodes.back();
    tmq_loc_PoseSeed(&dr, b.x + dx, b.y + dy, tmq_loc_VectorAngle(b.x - a.x, b.y - a.y) * kLocDegPerRad);
  }
};

TEST_F(TurnOnGrid, DriftedRightTurnLandsOnTheRoadTurnedInto) {
  const auto eh = net.link('e', 'h');
  const TmqMapPoint d = P(net.set.at('d')), e = P(net.set.at('e')), h = P(net.set.at('h'));
  struct Drift {
    double east, north;
  };
  for (const Drift& drift : {Drift{0, 0}, Drift{12, 8}, Drift{-10, 6}}) {
    SCOPED_TRACE(testing::Message() << "drift " << drift.east << " m east, " << drift.north << " m north");
    s->matching_state = kMatchUnlocked;
    s->match_cell = -1;
    s->match_link = -1;
    Track({d, e, h}, drift.east, drift.north);
    int shift = -1;
    ASSERT_EQ(tmq_loc_TurnShapeMatch(m.matcher.get(), s, 0, &shift), 0);
    EXPECT_EQ(shift, 0);
    EXPECT_EQ(s->matching_state, kMatchLocked);
    EXPECT_EQ(s->match_cell, eh.cell);
    EXPECT_EQ(s->match_link, eh.link);
    // Back on the road near where the turn's track really ends, and the pose with it.
    EXPECT_LT(match_drive::GroundMetres({s->cur_x, s->cur_y}, h), 10.0);
    EXPECT_LT(std::abs(s->cur_x - e.x), static_cast<int32_t>(ux));  // on the north-south road
    const TmqLocPose& dr = s->step_snapshot.dr.poses[kPoseDr];
    EXPECT_EQ(static_cast<int32_t>(dr.x), s->cur_x);
    EXPECT_EQ(static_cast<int32_t>(dr.y), s->cur_y);
    EXPECT_EQ(s->kf.outX, s->cur_x);
    EXPECT_GE(s->turnCandidateCount, 1);
  }
}

TEST_F(TurnOnGrid, ShortOrStraightTracksAreLeftAlone) {
  const TmqMapPoint d = P(net.set.at('d')), e = P(net.set.at('e')), f = P(net.set.at('f')), h = P(net.set.at('h'));
  struct Case {
    const char* what;
    std::vector<TmqMapPoint> nodes;
    double keep;
    int first;
    int want;
  };
  const Case cases[] = {
      {"50 m of a turn: too short", {d, e, h}, 50, 0, -1},
      {"straight along d-e-f: no turn", {d, e, f}, 1e9, 0, 0},
      {"first step beyond the history", {d, e, h}, 1e9, 1000, -1},
      {"negative first step", {d, e, h}, 1e9, -1, -1},
  };
  for (const Case& c : cases) {
    s->match_link = -1;
    Track(c.nodes, 5, 5, c.keep);
    int shift = 0;
    EXPECT_EQ(tmq_loc_TurnShapeMatch(m.matcher.get(), s, c.first, &shift), c.want) << c.what;
    EXPECT_EQ(s->match_link, -1) << c.what;
  }
}

TEST_F(TurnOnGrid, CandidateChoiceAndLimits) {
  const auto eh = net.link('e', 'h');
  const TmqMapPoint e = P(net.set.at('e')), h = P(net.set.at('h'));
  const TmqMapPoint mid{e.x, (e.y + h.y) / 2};
  // Candidates straight onto the north-south road e-h, driven south.
  TmqMapPoint pts[kLocShapeMax];
  const int32_t n = tmq_loc_ReadShapePoints(eh.cell, static_cast<int16_t>(eh.link), pts, kLocShapeMax);
  ASSERT_GE(n, 2);
  const auto road_dir = static_cast<int16_t>(
      static_cast<int32_t>(tmq_loc_VectorAngle(pts[n - 1].x - pts[0].x, pts[n - 1].y - pts[0].y) * kLocDegPerRad) %
      360);
  const int16_t forward = eh.direction == 0 ? 1 : 0;  // e to h along the digitised order
  auto fit = [&](double score, int16_t known, int32_t offset, TmqMapPoint at) {
    TmqLocTurnFit f{};
    f.cell = eh.cell;
    f.link = static_cast<int16_t>(eh.link);
    f.point = at;
    f.road_dir = road_dir;
    f.forward = forward;
    f.known_parts = known;
    f.offset_metres = offset;
    f.score = score;
    f.track_turn = f.shape_turn = -90;
    return f;
  };
  const TmqMapPoint near{mid.x, mid.y + static_cast<int32_t>(5 * uy)};
  TmqLocPose& dr = s->step_snapshot.dr.poses[kPoseDr];

  // The 31st candidate of a search is dropped.
  s->turnCandidateCount = 0;
  for (int i = 0; i < 31; ++i) tmq_loc_AddTurnCandidate(m.matcher.get(), s, fit(3.0, 0, 0, mid));
  EXPECT_EQ(s->turnCandidateCount, kLocTurnCandidateMax);

  struct Case {
    const char* what;
    std::vector<TmqLocTurnFit> fits;
    double pose_north;  // metres north of mid
    double pose_heading;
    int want;
    TmqMapPoint want_at;
  };
  const double south = 270;
  const Case cases[] = {
      {"no candidates", {}, 0, south, -1, {}},
      {"a score of 15 or more does not count", {fit(15.0, 0, 0, mid)}, 0, south, -1, {}},
      {"scores 5 apart: the lower wins", {fit(9.0, 3, 0, near), fit(3.0, 0, 0, mid)}, 0, south, 0, mid},
      {"within 5: more known parts win", {fit(3.0, 0, 0, mid), fit(7.5, 2, 0, near)}, 0, south, 0, near},
      {"within 5, as many known: the smaller offset", {fit(3.0, 1, 20, mid), fit(7.5, 1, 4, near)}, 0, south, 0, near},
      {"beyond acceptance plus class bonus from the pose", {fit(3.0, 0, 0, mid)}, 70, south, -1, {}},
      {"against the pose's heading", {fit(3.0, 0, 0, mid)}, 0, 90, 0, mid},
  };
  for (const Case& c : cases) {
    s->turnCandidateCount = 0;
    s->match_link = -1;
    s->turnAdjustFlag = 0;
    for (const TmqLocTurnFit& f : c.fits) tmq_loc_AddTurnCandidate(m.matcher.get(), s, f);
    tmq_loc_PoseSeed(&dr, mid.x, mid.y + c.pose_north * uy, c.pose_heading);
    int shift = 0;
    EXPECT_EQ(tmq_loc_DRTurningAdjustPosition(m.matcher.get(), s, &shift), c.want) << c.what;
    if (c.want == 0) {
      EXPECT_EQ(s->match_link, eh.link) << c.what;
      EXPECT_EQ(s->cur_x, c.want_at.x) << c.what;
      EXPECT_EQ(s->cur_y, c.want_at.y) << c.what;
    }
  }
  // Against the pose's heading it is taken only because road and track turned alike.
  EXPECT_EQ(s->turnAdjustFlag, 1);
  s->turnCandidateCount = 0;
  TmqLocTurnFit unlike = fit(3.0, 0, 0, mid);
  unlike.shape_turn = 90;
  tmq_loc_AddTurnCandidate(m.matcher.get(), s, unlike);
  tmq_loc_PoseSeed(&dr, mid.x, mid.y, 90);
  int shift = 0;
  EXPECT_EQ(tmq_loc_DRTurningAdjustPosition(m.matcher.get(), s, &shift), -1);
  // A far drift asks for the track to be shifted once more.
  s->turnCandidateCount = 0;
  tmq_loc_AddTurnCandidate(m.matcher.get(), s, fit(3.0, 0, 50, mid));
  tmq_loc_PoseSeed(&dr, mid.x, mid.y, south);
  EXPECT_EQ(tmq_loc_DRTurningAdjustPosition(m.matcher.get(), s, &shift), 0);
  EXPECT_EQ(shift, 1);
}

// Within 5 of each other, the candidate on the route wins over a better fit off it.
TEST_F(TurnOnGrid, RouteCandidateWinsWithinTheScoreBand) {
  const auto de = net.link('d', 'e'), eh = net.link('e', 'h');
  const RouteStandIn route{de};
  const TmqMapPoint e = P(net.set.at('e'));
  const TmqMapPoint south_of_e{e.x, e.y - static_cast<int32_t>(5 * uy)},
      west_of_e{e.x - static_cast<int32_t>(5 * ux), e.y};
  auto fit = [&](const DrawnEngine::Link& l, TmqMapPoint at, double score) {
    TmqMapPoint pts[kLocShapeMax];
    const int32_t n = tmq_loc_ReadShapePoints(l.cell, static_cast<int16_t>(l.link), pts, kLocShapeMax);
    TmqLocTurnFit f{};
    f.cell = l.cell;
    f.link = static_cast<int16_t>(l.link);
    f.point = at;
    f.road_dir = static_cast<int16_t>(
        static_cast<int32_t>(tmq_loc_VectorAngle(pts[n - 1].x - pts[0].x, pts[n - 1].y - pts[0].y) * kLocDegPerRad) %
        360);
    f.forward = l.direction == 0 ? 1 : 0;
    f.score = score;
    f.track_turn = f.shape_turn = -90;
    return f;
  };
  s->turnCandidateCount = 0;
  tmq_loc_AddTurnCandidate(m.matcher.get(), s, fit(eh, south_of_e, 3.0));
  tmq_loc_AddTurnCandidate(m.matcher.get(), s, fit(de, west_of_e, 7.5));
  ASSERT_EQ(s->turnCandidateCount, 2);
  EXPECT_EQ(s->turnCandidates[0].routeElement, -1);
  EXPECT_EQ(s->turnCandidates[1].routeElement, 0);
  tmq_loc_PoseSeed(&s->step_snapshot.dr.poses[kPoseDr], e.x, e.y, 0);
  int shift = 0;
  ASSERT_EQ(tmq_loc_DRTurningAdjustPosition(m.matcher.get(), s, &shift), 0);
  EXPECT_EQ(s->match_link, de.link);
  EXPECT_EQ(s->match_kind, kMatchKindRoute);
}

TEST_F(TurnOnGrid, RoadHistoryKeepsTheLastTenChangedRoads) {
  const auto de = net.link('d', 'e'), eh = net.link('e', 'h'), bc = net.link('b', 'c');
  auto match = [&](const DrawnEngine::Link& l, int16_t dir) {
    s->match_cell = l.cell;
    s->match_link = static_cast<int16_t>(l.link);
    s->match_dir = dir;
    return tmq_loc_PushRoadHistory(s);
  };
  s->roadHistoryCount = 0;
  EXPECT_EQ(match(de, 1), 1);
  EXPECT_EQ(match(de, 1), 0);  // unchanged
  EXPECT_EQ(match(de, 0), 0);  // the same two-way road the other way
  EXPECT_EQ(match(eh, 1), 1);
  EXPECT_EQ(s->roadHistoryCount, 2);
  EXPECT_EQ(tmq_loc_FindRoadHistory(s, eh.cell, static_cast<int16_t>(eh.link)), 1);
  EXPECT_EQ(tmq_loc_FindRoadHistory(s, bc.cell, static_cast<int16_t>(bc.link)), -1);
  const TmqLocRoadHistoryEntry& first = s->roadHistory[0];
  EXPECT_EQ(first.link, de.link);
  EXPECT_EQ(first.onewayCode, 0);
  TmqMapPoint pts[kLocShapeMax];
  const int32_t n = tmq_loc_ReadShapePoints(de.cell, static_cast<int16_t>(de.link), pts, kLocShapeMax);
  ASSERT_GE(n, 2);
  EXPECT_EQ(first.firstX, pts[0].x);
  EXPECT_EQ(first.lastY, pts[n - 1].y);
  EXPECT_EQ(first.dir, 1);
  // Twelve more changes: ten kept, the oldest dropped first.
  for (int i = 0; i < 12; ++i) match(i % 2 == 0 ? bc : eh, 1);
  EXPECT_EQ(s->roadHistoryCount, kLocRoadHistoryMax);
  EXPECT_EQ(tmq_loc_FindRoadHistory(s, de.cell, static_cast<int16_t>(de.link)), -1);
  EXPECT_EQ(s->roadHistory[kLocRoadHistoryMax - 1].link, eh.link);
  // No road: nothing.
  s->match_link = -1;
  EXPECT_EQ(tmq_loc_PushRoadHistory(s), 0);
}

TEST(SeenRoads, ARoadIsFittedOnceAndContainedSequencesCount) {
  TmqLocSeenRoads seen{};
  const int32_t cells[] = {7, 7, 8, 8};
  const int16_t links[] = {1, 2, 3, 4};
  EXPECT_EQ(tmq_loc_SeenRoad(&seen, cells, links, 4), 0);
  EXPECT_EQ(tmq_loc_SeenRoad(&seen, cells, links, 4), 1);
  // Parts 2 and 4 of the stored road, in its order: seen. The other order: new.
  const int32_t sub_cells[] = {7, 8}, back_cells[] = {8, 7};
  const int16_t sub_links[] = {2, 4}, back_links[] = {4, 2};
  EXPECT_EQ(tmq_loc_SeenRoad(&seen, sub_cells, sub_links, 2), 1);
  EXPECT_EQ(tmq_loc_SeenRoad(&seen, back_cells, back_links, 2), 0);
  // The same link index in another cell is another road.
  const int32_t other_cell[] = {9};
  const int16_t one[] = {1};
  EXPECT_EQ(tmq_loc_SeenRoad(&seen, other_cell, one, 1), 0);
  // A full table records no more, and still answers for what it holds.
  for (int16_t i = 0; i < 30; ++i) {
    const int32_t c = 100 + i;
    tmq_loc_SeenRoad(&seen, &c, &i, 1);
  }
  EXPECT_EQ(seen.count, kLocSeenRoadMax);
  EXPECT_EQ(tmq_loc_SeenRoad(&seen, cells, links, 4), 1);
}

}  // namespace

#endif  // NAVI_HAVE_MAPC
