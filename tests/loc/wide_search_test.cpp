// The searches matching falls back on when the normal search finds no fitting
// road: the nearest road for a standing vehicle, the wide search along the route
// and among all links near, and the test that tells whether the wide search is
// worth running.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "loc/engine/loc_state.h"
#include "loc/engine/match_commit.h"
#include "loc/match/match.h"
#include "match_drive.h"

#ifdef NAVI_HAVE_MAPC
#include "road_data_util.h"
#include "route_stand_in.h"

namespace {

using road_data::DrawnEngine;

TmqMapPoint P(const mapc::MapPoint& p) { return {p.x, p.y}; }

// A matching state at point p: scale, fix time and the fused position set as the
// per-fix step would.
struct Search {
  match_drive::Matching m;
  TmqLocState* s = m.state.get();
  TmqLocMatcher* k = m.matcher.get();
  explicit Search(TmqMapPoint at) {
    tmq_loc_UpdateLatScale(s, at.x, at.y);
    s->fix_time = 120000000;
  }
  // The point `north` metres north and `east` metres east of p.
  TmqMapPoint Off(TmqMapPoint p, double north, double east = 0) const {
    return {p.x + static_cast<int32_t>(std::lround(east * s->units_per_metre_x)),
            p.y + static_cast<int32_t>(std::lround(north * s->units_per_metre_y))};
  }
  void At(TmqMapPoint p, int32_t heading, bool standing) {
    k->fused = p;
    k->heading = heading;
    k->untrusted_heading = standing ? 1 : 0;
    s->last_valid_x = p.x;
    s->last_valid_y = p.y;
  }
};

// A standing vehicle past the end of a dead-end road fits no piece of it (a foot
// beyond a road's end counts only where the road goes on), and the search
// publishes the nearest road within the distance limit: a match off the route on
// the nearest piece at the fused heading.
TEST(NearestRoad, StandingVehicleGetsTheNearestRoad) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------------------------------------b
  )")};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b');
  const TmqMapPoint b = P(net.set.at('b'));
  struct Case {
    const char* what;
    double past;  // metres east of the road's end
    bool standing;
    int32_t state;
    bool published;
  } cases[] = {
      {"standing 20 m past the end", 20, true, kMatchStart, true},
      {"standing 20 m past the end, lost", 20, true, kMatchLost, true},
      {"moving 20 m past the end", 20, false, kMatchStart, false},
      {"standing beyond the distance limit", 70, true, kMatchStart, false},
  };
  for (const Case& c : cases) {
    Search q(b);
    q.s->matching_state = c.state;
    q.k->prev_state = kMatchLocked;
    q.At(q.Off(b, 0, c.past), 90, c.standing);
    tmq_loc_SearchStep(q.k, q.s);
    EXPECT_EQ(q.k->seam_committed == 1, c.published) << c.what;
    if (!c.published) continue;
    EXPECT_EQ(q.s->match_link, ab.link) << c.what;
    EXPECT_EQ(q.s->match_cell, ab.cell) << c.what;
    EXPECT_EQ(q.s->match_kind, kMatchKindOffRoute) << c.what;
    EXPECT_EQ(q.s->match_seg_value, 3) << c.what;
    EXPECT_EQ(q.s->heading, 90) << c.what;
    EXPECT_NEAR(q.s->cur_x, b.x, 2) << c.what;
    EXPECT_NEAR(q.s->cur_y, b.y, 2) << c.what;
    EXPECT_EQ(q.k->untrusted_heading, 0) << c.what;
    if (c.state == kMatchLost) {
      EXPECT_EQ(q.s->matching_state, kMatchUnlocked) << c.what;
    }
  }
}

// The wide search is tried only on GPS alone, outside guidance, after a match off
// the route (or on a route of one segment), while the fused position is still near
// the matched one.
TEST(WideSearch, WorthTryingOnlyNearTheMatchOnGpsAlone) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------------------------------------b
  )")};
  ASSERT_NE(net.engine, nullptr);
  const TmqMapPoint a = P(net.set.at('a'));
  struct Case {
    const char* what;
    double away;  // metres of the fused position from the matched one
    bool route;
    int32_t segments, match_kind, pos_mode;
    uint8_t run_mode;
    int want;
    int32_t sub_mode = 0;
  } cases[] = {
      {"off the route, no route, 150 m", 150, false, 0, kMatchKindOffRoute, 1, 0, 1},
      {"off the route, no route, 250 m", 250, false, 0, kMatchKindOffRoute, 1, 0, 0},
      {"off a route, 450 m", 450, true, 2, kMatchKindOffRoute, 1, 0, 1},
      {"off a route, 550 m", 550, true, 2, kMatchKindOffRoute, 1, 0, 0},
      {"on a route of one segment, 450 m", 450, true, 1, kMatchKindRoute, 1, 0, 1},
      {"on a route of two segments", 50, true, 2, kMatchKindRoute, 1, 0, 0},
      {"no match", 50, false, 0, kMatchKindNone, 1, 0, 0},
      {"with sensors", 50, false, 0, kMatchKindOffRoute, 4, 0, 0},
      {"guidance runs the position", 50, false, 0, kMatchKindOffRoute, 1, 1, 0},
      {"sensor sub-mode 1", 50, false, 0, kMatchKindOffRoute, 1, 0, 0, 1},
      {"sensor sub-mode 2", 50, false, 0, kMatchKindOffRoute, 1, 0, 1, 2},
  };
  for (const Case& c : cases) {
    std::unique_ptr<RouteStandIn> route;
    if (c.route) route = std::make_unique<RouteStandIn>(std::initializer_list{net.link('a', 'b')});
    Search q(a);
    q.s->cur_x = a.x;
    q.s->cur_y = a.y;
    q.s->match_kind = c.match_kind;
    q.s->route_segments = c.segments;
    q.s->pos_mode = c.pos_mode;
    q.s->run_mode_byte = c.run_mode;
    q.s->sensor_sub_mode = c.sub_mode;
    q.At(q.Off(a, c.away), 0, false);
    EXPECT_EQ(tmq_loc_CanRelock(q.k, q.s), c.want) << c.what;
  }
}

// The wide search: first the route's links with wide tolerances, then every link
// within 200 m; it locks what it finds and restores the tolerances. Lost, it weighs
// the roads as every search of that state does: a road off the paths driven since
// the recent crossings is out, and the road is given up (the search of the unlocked
// state then takes it).
TEST(WideSearch, RouteLinksFirstThenEveryLinkNear) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------------------------------------b



    c-----------------------------------------d
  )",
                                  "", drawn::Options{.metres_y = 100})};
  ASSERT_NE(net.engine, nullptr);
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b'));
  const TmqMapPoint mid{(a.x + b.x) / 2, a.y};
  struct Case {
    const char* what;
    char route_from, route_to;  // 0: no route
    double north;               // metres of the fused position north of a-b
    int32_t heading;            // ground degrees
    int want;
    char lock_from, lock_to;  // the road locked
    int32_t state = kMatchUnlocked;
  } cases[] = {
      {"route road 150 m away", 'a', 'b', 150, 0, 0, 'a', 'b'},
      {"route road beyond 500 m, another road 150 m away", 'c', 'd', 150, 0, 0, 'a', 'b'},
      {"the route road taken though another road is nearer", 'c', 'd', -150, 0, 0, 'c', 'd'},
      {"nothing within reach", 'c', 'd', 300, 0, 1, 0, 0},
      {"no route", 0, 0, 150, 0, 1, 0, 0},
      {"lost, the route road off the paths driven", 'a', 'b', 150, 0, 1, 0, 0, kMatchLost},
      {"lost, no route", 0, 0, 150, 0, 1, 0, 0, kMatchLost},
  };
  for (const Case& c : cases) {
    std::unique_ptr<RouteStandIn> route;
    if (c.route_from != 0)
      route = std::make_unique<RouteStandIn>(std::initializer_list{net.link(c.route_from, c.route_to)});
    Search q(mid);
    q.s->matching_state = c.state;
    const int16_t heading_limit = q.s->match_angle_limit, distance_limit = q.s->accept_distance_factor;
    q.At(q.Off(mid, c.north), c.heading, false);
    EXPECT_EQ(tmq_loc_WideSearch(q.k, q.s), c.want) << c.what;
    EXPECT_EQ(q.s->match_angle_limit, heading_limit) << c.what;
    EXPECT_EQ(q.s->accept_distance_factor, distance_limit) << c.what;
    if (c.want != 0) {
      EXPECT_EQ(q.k->seam_committed, 0) << c.what;
      // Nothing qualified in either search: the road is given up.
      EXPECT_EQ(q.s->matching_state, c.route_from != 0 ? kMatchUnlocked : c.state) << c.what;
      continue;
    }
    const auto want = net.link(c.lock_from, c.lock_to);
    EXPECT_EQ(q.s->match_link, want.link) << c.what;
    EXPECT_EQ(q.s->match_cell, want.cell) << c.what;
    EXPECT_EQ(q.k->candidates[kLocCandidateMax].cell_id, want.cell) << c.what;
    EXPECT_EQ(static_cast<int16_t>(q.k->candidates[kLocCandidateMax].code & 0xFFFF), want.link) << c.what;
  }
}

// Link form 7 (written by compiling the drawing with its lower road given that
// form): while the matched road has the form, a search takes form-7 links alone,
// so a fix on the normal road beside it finds only the form-7 road; from the
// normal road the same fix finds both. The form-7 environment holds below 60 km/h.
TEST(KindSevenRoads, SearchesKeepToFormSevenLinksWhileOnOne) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------------------------------------b

    c-----------------------------------------d
  )",
                                  "| nodes | name  |\n| ab    | upper |\n| cd    | lower |\n",
                                  drawn::Options{.metres_y = 4})};
  ASSERT_NE(net.engine, nullptr);
  net.engine.reset();
  for (mapc::Road& r : net.set.map.model.roads)
    if (r.name == u"lower") r.form = 7;
  net.set.dir = road_data::compile_network(net.set.map.model, "loc_form_seven");
  ASSERT_FALSE(net.set.dir.empty());
  net.engine = std::make_unique<engine_test::Engine>(net.set.dir, 8 << 20);
  const auto ab = net.link('a', 'b'), cd = net.link('c', 'd');
  EXPECT_EQ(tmq_loc_LinkFormClass(cd.cell, static_cast<int16_t>(cd.link)), 4);
  EXPECT_EQ(tmq_loc_LinkFormClass(ab.cell, static_cast<int16_t>(ab.link)), -1);
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b'));
  const TmqMapPoint on_upper{(a.x + b.x) / 2, a.y};
  struct Case {
    const char* what;
    road_data::DrawnEngine::Link matched;
    bool both;  // both roads among the search's candidates
  } cases[] = {{"matched on the form-7 road", cd, false}, {"matched on the normal road", ab, true}};
  for (const Case& c : cases) {
    match_drive::Matching m;
    TmqLocState* s = m.state.get();
    s->match_cell = c.matched.cell;
    s->match_link = static_cast<int16_t>(c.matched.link);
    s->matching_state = kMatchUnlocked;
    TmqGpsFix g{};
    g.x = on_upper.x;
    g.y = on_upper.y;
    g.speed = static_cast<int32_t>(std::lround(10 * 3600 / 0.5144444));
    g.course = 90;
    g.satellites = 8;
    g.flags = 1;
    g.utcTime = 100000;
    m.fix(g);
    bool upper = false, lower = false;
    for (int32_t i = 0; i < m.matcher->candidate_count; ++i) {
      const TmqLinkRef& ref = m.matcher->candidates[i];
      upper |= ref.cell_id == ab.cell && static_cast<int>(ref.code & 0xFFFF) == ab.link;
      lower |= ref.cell_id == cd.cell && static_cast<int>(ref.code & 0xFFFF) == cd.link;
    }
    EXPECT_TRUE(lower) << c.what;
    EXPECT_EQ(upper, c.both) << c.what;
  }
  // Near a form-7 road: the matched road itself has the form, below 60 km/h.
  match_drive::Matching m;
  TmqLocState* s = m.state.get();
  s->match_cell = cd.cell;
  s->match_link = static_cast<int16_t>(cd.link);
  s->speed_mph = 59999;
  EXPECT_EQ(s->seam->near_kind_seven(s->seam->ctx, s), 1);
  s->speed_mph = 60000;
  EXPECT_EQ(s->seam->near_kind_seven(s->seam->ctx, s), 0);
  s->speed_mph = 0;
  s->match_link = static_cast<int16_t>(ab.link);
  s->match_cell = ab.cell;
  EXPECT_EQ(s->seam->near_kind_seven(s->seam->ctx, s), 0);
}

}  // namespace

#endif
