// Map matching over drawn road networks: the link reader and link fetch over the
// road cells, and the per-fix matcher driven along paths through a grid, a Y
// junction, a roundabout, a one-way pair, an elevated road over its frontage road
// and a dead end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "dal/road_network/near_roads.h"
#include "loc/engine/loc_resets.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/loc_step.h"
#include "loc/engine/match_commit.h"
#include "loc/match/match.h"
#include "loc/match/road_follow.h"
#include "loc/module/loc_input.h"
#include "match_drive.h"

#ifdef NAVI_HAVE_MAPC
#include "drawn_paths.h"
#include "road_data_util.h"
#include "route_stand_in.h"

namespace {

using road_data::DrawnEngine;

using drawn_paths::PathThrough;

// ---- link reader and fetch ----

struct Crossing : ::testing::Test {
  // Main Street crosses the level-2 cell border at 113.25 degrees between b and f.
  DrawnEngine net{drawn::DrawnMap(R"(
           d
           |
     a-----b-----f----g
           |
           h
  )",
                                  R"(
    | nodes | name         | oneway |
    | ab    | Main Street  |        |
    | bf    | Main Street  |        |
    | fg    | Main Street  |        |
    | dbh   | Cross Street |        |
  )")
                      .at_origin(113.2493, 23.05)};
};

TEST_F(Crossing, NameCopyStopsAtTheStoredLength) {
  ASSERT_NE(net.engine, nullptr);
  const DrawnEngine::Link ab = net.link('a', 'b');
  TmqLocLinkInfo info;
  std::memset(&info, 0xAB, sizeof info);
  ASSERT_EQ(tmq_loc_ReadLinkShape(ab.cell, static_cast<int16_t>(ab.link), &info, 1, nullptr, nullptr), 0);
  const int len = tmq_loc_LinkNameLength(info);
  ASSERT_GT(len, 0);
  ASSERT_LE(len, kLocNameBytes);
  const std::u16string want = u"Main Street";
  ASSERT_GE(len, static_cast<int>(want.size() * 2));
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(info.name[2 * i] | (info.name[2 * i + 1] << 8), want[i]) << i;
  // Nothing past the stored name: not the next road's text, not the old bytes.
  for (int i = len; i < kLocNameBytes; ++i) EXPECT_EQ(info.name[i], 0) << i;
  EXPECT_EQ(info.nameTail[0], 0);
}

TEST_F(Crossing, ReaderGivesEndsTravelAndShape) {
  ASSERT_NE(net.engine, nullptr);
  const DrawnEngine::Link bd = net.link('b', 'd');
  TmqMapPoint pts[kLocShapeMax];
  int32_t n = kLocShapeMax;
  TmqLocLinkInfo info;
  ASSERT_EQ(tmq_loc_ReadLinkShape(bd.cell, static_cast<int16_t>(bd.link), &info, 0, pts, &n), 0);
  ASSERT_GE(n, 2);
  EXPECT_EQ(info.pointCount, n);
  EXPECT_EQ(info.start.x, pts[0].x);
  EXPECT_EQ(info.end.y, pts[n - 1].y);
  EXPECT_EQ(tmq_loc_LinkTravel(info), kLocTravelBoth);
  // Out of range: -1 and no points.
  n = kLocShapeMax;
  EXPECT_EQ(tmq_loc_ReadLinkShape(bd.cell, 0, &info, 0, pts, &n), -1);
  EXPECT_EQ(n, 0);
  n = kLocShapeMax;
  EXPECT_EQ(tmq_loc_ReadLinkShape(bd.cell, 999, &info, 0, pts, &n), -1);
  EXPECT_EQ(n, 0);
}

TEST_F(Crossing, NearbyFetchCarriesTravelAndDropsRepeats) {
  ASSERT_NE(net.engine, nullptr);
  const mapc::MapPoint b = net.set.at('b');
  TmqLinkRef refs[100];
  int32_t n = 0;
  double ux, uy;
  tmq_loc_UnitsPerMetre(b.x, b.y, &ux, &uy);
  EXPECT_EQ(tmq_loc_FetchNearbyLinks(b.x, b.y, static_cast<int32_t>(ux * 30), 100, &n, refs), 1);
  EXPECT_GE(n, 4);  // ab, b-border, bd, bh
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(tmq_loc_RefTravel(refs[i]), 0);
    for (int32_t j = 0; j < i; ++j) EXPECT_FALSE(tmq_loc_SameLink(refs[i], refs[j]));
  }
}

// The road trails keep the roads reachable from the matched one: a road that
// connects to nothing on the trail drops out, and with empty trails and no match
// nothing is fetched.
TEST(RoadTrails, CarryTheRoadsReachedFromTheMatchedOne) {
  DrawnEngine net{drawn::DrawnMap(R"(
     a-----b-----c
           |
           d

     e-----------f
  )",
                                  R"(
    | nodes | name         |
    | abc   | Main Street  |
    | bd    | Side Street  |
    | ef    | Lower Street |
  )")
                      .at_origin(114.19, 22.38)};
  ASSERT_NE(net.engine, nullptr);
  auto s = std::make_unique<TmqLocState>();
  auto m = std::make_unique<TmqLocMatcher>();
  tmq_loc_Init(s.get());
  tmq_loc_MatcherInit(m.get());
  const DrawnEngine::Link ab = net.link('a', 'b'), bc = net.link('b', 'c'), bd = net.link('b', 'd'),
                          ef = net.link('e', 'f');
  auto move_to = [&](char node, int16_t radius) {
    const mapc::MapPoint p = net.set.at(node);
    tmq_loc_UpdateLatScale(s.get(), p.x, p.y);
    s->cur_x = p.x;
    s->cur_y = p.y;
    m->fused = {p.x, p.y};
    s->search_radius = radius;
  };
  // The same carry without the lookup memo: the trails must not differ.
  auto plain = std::make_unique<TmqLocTrail>();
  plain->count = 0;
  auto update = [&]() {
    const int32_t got = tmq_loc_UpdateTrails(m.get(), s.get());
    const bool have = s->match_cell > 0 && s->match_link > 0;
    if (plain->count > 0 || have) {
      const TmqLocMatchedLink matched{have ? s->match_cell : 0, have ? s->match_link : int16_t{0},
                                      static_cast<int16_t>(s->match_dir == 1 ? 1 : 0), s->match_oneway};
      tmq_loc_CarryTrail(plain.get(), matched, m->trail_candidates, m->trail_candidate_count);
    }
    EXPECT_EQ(plain->count, m->recent_trail.count);
    for (int32_t i = 0; i < std::min(plain->count, m->recent_trail.count); ++i)
      EXPECT_TRUE(plain->refs[i].code == m->recent_trail.refs[i].code &&
                  plain->refs[i].cell_id == m->recent_trail.refs[i].cell_id)
          << i;
    return got;
  };
  auto on_trail = [&](const DrawnEngine::Link& l) {
    return tmq_loc_FindInTrail(m->recent_trail, l.cell, static_cast<int16_t>(l.link)) >= 0;
  };
  // Matched on a-b, by b: the roads at b continue the trail, Lower Street 80 m
  // south does not.
  s->match_cell = ab.cell;
  s->match_link = static_cast<int16_t>(ab.link);
  s->match_dir = 1;
  move_to('b', 100);
  EXPECT_EQ(update(), 3);
  EXPECT_EQ(update(), 3);  // the next fix at b: the lookups from the memo
  EXPECT_TRUE(on_trail(ab) && on_trail(bc) && on_trail(bd));
  EXPECT_FALSE(on_trail(ef));
  bool fetched_ef = false;
  for (int32_t i = 0; i < m->trail_candidate_count; ++i)
    fetched_ef |= m->trail_candidates[i].cell_id == ef.cell &&
                  static_cast<int16_t>(m->trail_candidates[i].code & 0xFFFF) == ef.link;
  EXPECT_TRUE(fetched_ef);
  EXPECT_EQ(m->match_trail.count, 3);
  // No match now, by c: b-c stays (it was on the trail).
  s->match_cell = 0;
  s->match_link = 0;
  move_to('c', 20);
  EXPECT_EQ(update(), 1);
  EXPECT_EQ(update(), 1);  // again at c, from the memo
  EXPECT_TRUE(on_trail(bc));
  // At e only Lower Street is near: it continues nothing, the trail empties.
  move_to('e', 20);
  EXPECT_EQ(update(), 0);
  // Empty trails and no match: nothing fetched.
  const int32_t before = m->trail_candidate_count;
  m->match_trail.count = 0;
  move_to('b', 100);
  EXPECT_EQ(tmq_loc_UpdateTrails(m.get(), s.get()), 0);
  EXPECT_EQ(m->trail_candidate_count, before);
}

// One road across the level-2 cell border at 113.25 degrees: a single link on each
// side, so both halves have link index 1.
TEST(BorderRoad, BorderNodeKeepsNeighbourLinkWithTheSameIndex) {
  DrawnEngine net{drawn::DrawnMap(R"(
     a-----------b
  )",
                                  R"(
    | nodes | name        |
    | ab    | Long Street |
  )")
                      .at_origin(113.2493, 23.05)};
  ASSERT_NE(net.engine, nullptr);
  // The two halves of Main Street at the cell border: one link each side.
  const int32_t west = net.road_cell('a'), east = net.road_cell('b');
  ASSERT_NE(west, east);
  const DrawnEngine::Link bw = net.link('a', '*', west), fe = net.link('*', 'b', east);
  ASSERT_NE(bw.link, 0);
  ASSERT_NE(fe.link, 0);
  TmqLinkRef refs[20];
  int32_t count = 20;
  int16_t self_end = 0;
  ASSERT_EQ(tmq_loc_GetLinkEndConnections(static_cast<int16_t>(bw.link), west, -1, refs, &count, &self_end), 0);
  bool neighbour = false, self = false;
  for (int32_t i = 0; i < count; ++i) {
    neighbour |= refs[i].cell_id == east && (refs[i].code & 0xFFFF) == static_cast<uint32_t>(fe.link);
    self |= refs[i].cell_id == west && (refs[i].code & 0xFFFF) == static_cast<uint32_t>(bw.link);
  }
  // The fixture puts both halves at the same index, the case a skip by index alone loses.
  EXPECT_EQ(fe.link, bw.link);
  EXPECT_TRUE(neighbour) << "the east half is lost at the border (index " << fe.link << ", west " << bw.link << ")";
  EXPECT_FALSE(self);
  // And it is a successor both ways across the border.
  EXPECT_EQ(tmq_loc_LinkRelation(west, static_cast<int16_t>(bw.link), east, static_cast<int16_t>(fe.link), nullptr), 1);
}

// ---- link-end tests and relations on a Y with one-way arms ----

struct YJunction : ::testing::Test {
  DrawnEngine net{drawn::DrawnMap(R"(
    a---------------b---------------c
                     \
                      \
                       \
                        d-----------e
  )",
                                  R"(
    | nodes | name   | oneway |
    | ab    | Stem   |        |
    | bc    | North  | yes    |
    | bd    | South  | -1     |
    | de    | South  |        |
  )")};
};

// The attribute reader reads the word on its own: it must be the word the shape
// reader gives, one-way codes and name lengths included.
TEST_F(YJunction, AttributeWordIsTheShapeReadersWord) {
  ASSERT_NE(net.engine, nullptr);
  const mapc::MapPoint b = net.set.at('b');
  TmqLinkRef refs[100];
  int32_t n = 0;
  double ux, uy;
  tmq_loc_UnitsPerMetre(b.x, b.y, &ux, &uy);
  ASSERT_EQ(tmq_dal_find_links_in_box(b.x, b.y, static_cast<int32_t>(ux * 300), 100, &n, refs), 0);
  ASSERT_GE(n, 4);
  bool one_way = false;
  for (int32_t i = 0; i < n; ++i) {
    const auto link = static_cast<int16_t>(refs[i].code & 0xFFFF);
    TmqLocLinkInfo info;
    ASSERT_EQ(tmq_loc_ReadLinkShape(refs[i].cell_id, link, &info, 0, nullptr, nullptr), 0);
    uint32_t attr = 0;
    ASSERT_EQ(tmq_loc_ReadLinkAttr(refs[i].cell_id, link, &attr), 0);
    EXPECT_EQ(attr, info.attr) << "link " << link;
    one_way |= ((attr >> 4) & 3) != 0;
  }
  EXPECT_TRUE(one_way);
  uint32_t attr = 7;
  EXPECT_EQ(tmq_loc_ReadLinkAttr(refs[0].cell_id, 0, &attr), -1);
  EXPECT_EQ(tmq_loc_ReadLinkAttr(refs[0].cell_id, 999, &attr), -1);
  EXPECT_EQ(attr, 7u);
}

TEST_F(YJunction, RelationsForksAndExitsFollowTheOneWays) {
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b'), bc = net.link('b', 'c'), bd = net.link('b', 'd');
  const auto l = [](const DrawnEngine::Link& k) { return static_cast<int16_t>(k.link); };
  struct Case {
    const char* what;
    DrawnEngine::Link a, b;
    int want;
  };
  const Case cases[] = {
      {"stem into the north arm", ab, bc, 1},
      {"north arm back into the stem", bc, ab, 2},
      {"stem and the south arm (one way towards b)", ab, bd, 2},
      {"north and south arms", bc, bd, 2},
      {"same link", ab, ab, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tmq_loc_LinkRelation(c.a.cell, l(c.a), c.b.cell, l(c.b), nullptr), c.want) << c.what;
  const int32_t cell = ab.cell;
  TmqLocLinkInfo info;
  ASSERT_EQ(tmq_loc_ReadLinkShape(ab.cell, l(ab), &info, 0, nullptr, nullptr), 0);
  const mapc::MapPoint b = net.set.at('b');
  const int16_t node_b = std::abs(info.end.x - b.x) < std::abs(info.start.x - b.x) ? info.endNode : info.startNode;
  // Arriving at b on the stem, only the north arm leads on: no fork.
  EXPECT_EQ(tmq_loc_HasForkAhead(cell, l(ab), node_b), 0);
  // Leaving b along the stem, the south arm brings traffic in, the north arm leads
  // away: an exit behind.
  EXPECT_EQ(tmq_loc_HasExitBehind(cell, l(ab), node_b), 1);
  // Successors of the stem at b: the north arm only.
  TmqLinkRef refs[20];
  int32_t count = 20;
  ASSERT_EQ(tmq_loc_GetLinkEndConnections(l(ab), cell, 1, refs, &count, nullptr), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(refs[0].code & 0xFFFF, static_cast<uint32_t>(bc.link));
  EXPECT_EQ(tmq_loc_RefTravel(refs[0]), 1);
}

// ---- recovery, route preference, passed marks, carrying ----

// Fixes along a drawn path at 10 m a second, noise free, into one matcher.
struct Steering {
  match_drive::Matching m;
  int32_t second = 36000;
  TmqGpsFix Fix(TmqMapPoint p, int16_t compass) {
    TmqGpsFix g{};
    g.x = p.x;
    g.y = p.y;
    g.speed = static_cast<int32_t>(std::lround(10 * 3600 / 0.5144444));
    g.course = compass;
    g.satellites = 8;
    g.flags = 1;
    g.utcTime = (second / 3600) * 10000 + (second / 60 % 60) * 100 + second % 60;
    ++second;
    return g;
  }
  // Drives from a to b (map points) in steps of 10 m; the states met.
  std::vector<int32_t> Drive(TmqMapPoint a, TmqMapPoint b, int16_t compass) {
    std::vector<int32_t> states;
    const double len = match_drive::GroundMetres(a, b);
    for (double d = 0; d <= len; d += 10) {
      const double t = d / len;
      m.fix(Fix({static_cast<int32_t>(a.x + t * (b.x - a.x)), static_cast<int32_t>(a.y + t * (b.y - a.y))}, compass));
      if (states.empty() || states.back() != m.state->matching_state) states.push_back(m.state->matching_state);
    }
    return states;
  }
};

TmqMapPoint P(const mapc::MapPoint& p) { return {p.x, p.y}; }

// Whether the road the matcher holds locked (not only published) is `l`.
bool LockedOn(const Steering& st, const DrawnEngine::Link& l) {
  const TmqLinkRef locked = st.m.matcher->candidates[kLocCandidateMax];
  return static_cast<int16_t>(locked.code & 0xFFFF) == l.link && locked.cell_id == l.cell;
}

// Lost from the locked road: a road that does not continue it takes over only
// when its heading fits clearly better than the continuing road's, for three
// fixes in a row when it fits less than 15 degrees better.
TEST(MatchRecovery, LostStateSwitchesBranchOnlyOnAClearlyBetterHeading) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a---------b---------c

      x-------------y
  )")};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b'), bc = net.link('b', 'c'), xy = net.link('x', 'y');
  struct Case {
    const char* what;
    int16_t continuing_diff;  // heading difference of the record on b-c; the branch x-y has 6
    int16_t continuing_route;
    int16_t branch_lock;
    std::vector<int> want;  // the answers of consecutive fixes
  };
  const Case cases[] = {
      {"14 degrees better: three fixes", 20, -1, 0, {-1, -1, 1, -1}},
      {"16 degrees better: at once", 22, -1, 0, {1, 1}},
      {"10 degrees better: never", 16, -1, 0, {-1, -1, -1, -1}},
      {"continuing on the route: 14 is not enough", 20, 1, 0, {-1, -1, -1}},
      {"branch lock: 11 better at once", 17, 1, 1, {1}},
  };
  for (const Case& c : cases) {
    auto s = std::make_unique<TmqLocState>();
    auto m = std::make_unique<TmqLocMatcher>();
    tmq_loc_Init(s.get());
    tmq_loc_MatcherInit(m.get());
    s->matching_state = kMatchLost;
    s->branch_lock = c.branch_lock;
    m->locked_cell = ab.cell;
    m->locked_link = static_cast<int16_t>(ab.link);
    m->candidates[0] = {static_cast<uint32_t>(bc.link), bc.cell};
    m->candidates[1] = {static_cast<uint32_t>(xy.link), xy.cell};
    m->candidate_count = 2;
    m->record_count = 2;
    m->records[0] = {};
    m->records[0].candidate = 0;
    m->records[0].heading_diff = c.continuing_diff;
    m->records[0].route_flag = c.continuing_route;
    m->records[1] = {};
    m->records[1].candidate = 1;
    m->records[1].heading_diff = 6;
    m->records[1].route_flag = -1;
    for (size_t k = 0; k < c.want.size(); ++k)
      EXPECT_EQ(tmq_loc_CheckBranchSwitch(m.get(), s.get(), 1), c.want[k]) << c.what << ", fix " << k;
    // The continuing road itself is never a switch.
    EXPECT_EQ(tmq_loc_CheckBranchSwitch(m.get(), s.get(), 0), -1) << c.what;
  }
}

// With the turn-round junction mode: a vehicle that turns round on a two-way road
// near its end starts the crossing at the end it was heading to, and is matched
// back along the road; without it the road is simply tracked the other way.
TEST(MatchRecovery, TurnRoundOnATwoWayRoadStartsTheCrossingAtItsEnd) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------------------------b----------c
                                  |
                                  |
                                  d
  )")};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b');
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b'));
  // 40 m short of b.
  const double len = match_drive::GroundMetres(a, b);
  const double t = (len - 40) / len;
  const TmqMapPoint turn{static_cast<int32_t>(a.x + t * (b.x - a.x)), static_cast<int32_t>(a.y + t * (b.y - a.y))};
  // And back to 100 m from a (well short of that end).
  const double u = 100 / len;
  const TmqMapPoint back_to{static_cast<int32_t>(a.x + u * (b.x - a.x)), static_cast<int32_t>(a.y + u * (b.y - a.y))};
  for (const bool on : {false, true}) {
    Steering st;
    if (on) st.m.matcher->junction_mode = kLocJunctionTurnRound;
    st.Drive(a, turn, 90);
    ASSERT_TRUE(LockedOn(st, ab)) << on;
    const std::vector<int32_t> back = st.Drive(turn, back_to, 270);
    std::string seen;
    for (int32_t k : back) seen += std::to_string(k) + " ";
    const bool crossing = std::find(back.begin(), back.end(), kMatchAtEnd) != back.end();
    EXPECT_EQ(crossing, on) << seen;
    EXPECT_TRUE(LockedOn(st, ab)) << on;
    EXPECT_EQ(st.m.state->match_dir, net.link('b', 'a').direction == 0 ? 1 : 0) << on;
  }
}

// At a fork whose ways on part at a shallow angle the rivals stay in view: the
// other way on joins the join trail through the road arrived by, a road beside
// that continues no road driven stays a rival all the same, and with the
// turn-round junction mode the next end test empties the join trail.
TEST(MatchRecovery, ForkRivalsJoinTheJoinTrail) {
  drawn::Options options;
  options.metres_y = 2;
  DrawnEngine net{drawn::DrawnMap(R"(
    a--------------b----------------------------c
                    \
                     d---------------------------e
    f--------------------------------------------g
  )",
                                  "", options)};
  ASSERT_NE(net.engine, nullptr);
  const auto bc = net.link('b', 'c'), bd = net.link('b', 'd'), fg = net.link('f', 'g');
  const TmqMapPoint a = P(net.set.at('a')), c = P(net.set.at('c'));
  const auto is = [](const TmqLinkRef& r, const DrawnEngine::Link& l) {
    return r.cell_id == l.cell && static_cast<int16_t>(r.code & 0xFFFF) == l.link;
  };
  for (const bool turn_round : {false, true}) {
    Steering st;
    if (turn_round) st.m.matcher->junction_mode |= kLocJunctionTurnRound;
    const TmqLocMatcher* m = st.m.matcher.get();
    const double len = match_drive::GroundMetres(a, c);
    bool joined = false, beside_kept = false, emptied = false;
    for (double d = 0; d <= len * 0.9; d += 10) {
      const int32_t before = st.m.state->matching_state;
      st.m.fix(st.Fix({static_cast<int32_t>(a.x + d / len * (c.x - a.x)), a.y}, 90));
      if (m->history == 0 || m->history_count < 2) continue;
      if (before == kMatchAtEnd)
        joined |= tmq_loc_FindInTrail(m->join_trail, bd.cell, static_cast<int16_t>(bd.link)) >= 0 &&
                  tmq_loc_FindInTrail(m->join_trail, fg.cell, static_cast<int16_t>(fg.link)) < 0;
      else
        emptied |= m->join_trail.count == 0;
      for (int32_t k = 0; k < m->history_count; ++k) beside_kept |= is(m->history_links[k], fg);
    }
    EXPECT_TRUE(joined) << turn_round;
    EXPECT_TRUE(beside_kept) << turn_round;
    EXPECT_EQ(emptied, turn_round);
    EXPECT_TRUE(LockedOn(st, bc)) << turn_round;
  }
}

TEST(MatchRecovery, UnlockedAndLostStatesLockAgain) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------------------------------------b
  )")};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b');
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b'));
  const TmqMapPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const TmqMapPoint far_off{mid.x, mid.y + 3600000 / 111};  // about a kilometre north, no road near
  {
    Steering st;
    EXPECT_EQ(st.Drive(a, mid, 90), (std::vector<int32_t>{kMatchStart, kMatchLocked}));
    // Off every road: the locked road is left, the state unlocked.
    for (int i = 0; i < 3; ++i) st.m.fix(st.Fix(far_off, 90));
    EXPECT_EQ(st.m.state->matching_state, kMatchUnlocked);
    // Back on the road: locked again after the confirmation fixes (stopping short
    // of the dead end, where the crossing would start).
    const TmqMapPoint short_of_b{b.x - (b.x - mid.x) / 4, b.y};
    const auto states = st.Drive(mid, short_of_b, 90);
    EXPECT_EQ(states.back(), kMatchLocked);
    EXPECT_EQ(st.m.state->match_link, ab.link);
  }
  struct LostCase {
    const char* what;
    bool on_road;
    int32_t want;
  };
  for (const LostCase& c : {LostCase{"lost, on the road: locked again", true, kMatchLocked},
                            LostCase{"lost, no road near: unlocked", false, kMatchUnlocked}}) {
    Steering st;
    st.Drive(a, mid, 90);
    ASSERT_EQ(st.m.state->matching_state, kMatchLocked);
    st.m.state->matching_state = kMatchLost;
    for (int i = 0; i < 4; ++i) st.m.fix(st.Fix(c.on_road ? mid : far_off, 90));
    EXPECT_EQ(st.m.state->matching_state, c.want) << c.what;
  }
}

// The anchor flag is up while matching holds a crossing with more than one way on
// (the dead-reckoning mode query answers 1 then) and is cleared once a way on is
// locked; a bend where only one road goes on never raises it. A crossing is noted
// once as a recent crossing, from which the paths driven since are grown.
TEST(MatchFlags, AnchorFlagAtCrossingsOnly) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------b-----------c
                |
                |
                |
                e
    f-----------g
                |
                |
                |
                h
  )")};
  ASSERT_NE(net.engine, nullptr);
  struct Case {
    const char* what;
    char from, at, to;
    int16_t compass_in, compass_out;
    bool anchor_seen;
  } cases[] = {
      {"crossing with two ways on", 'a', 'b', 'e', 90, 180, true},
      {"bend", 'f', 'g', 'h', 90, 180, false},
  };
  for (const Case& c : cases) {
    Steering st;
    bool seen = false, dr_mode = false;
    const TmqMapPoint from = P(net.set.at(c.from)), at = P(net.set.at(c.at)), end = P(net.set.at(c.to));
    const TmqMapPoint to{at.x + (end.x - at.x) * 6 / 10, at.y + (end.y - at.y) * 6 / 10};  // short of the dead end
    for (const auto& leg : {std::make_tuple(from, at, c.compass_in), std::make_tuple(at, to, c.compass_out)}) {
      const TmqMapPoint a = std::get<0>(leg), b = std::get<1>(leg);
      const double len = match_drive::GroundMetres(a, b);
      for (double d = 0; d <= len; d += 5) {
        const double k = d / len;
        st.m.fix(st.Fix({static_cast<int32_t>(a.x + k * (b.x - a.x)), static_cast<int32_t>(a.y + k * (b.y - a.y))},
                        std::get<2>(leg)));
        seen |= st.m.state->anchor_flag != 0;
        dr_mode |= tmq_loc_IsGpsDrMode(st.m.state.get()) == 1;
      }
    }
    EXPECT_EQ(seen, c.anchor_seen) << c.what;
    EXPECT_EQ(dr_mode, c.anchor_seen) << c.what;
    EXPECT_EQ(st.m.state->matching_state, kMatchLocked) << c.what;
    EXPECT_EQ(st.m.state->anchor_flag, 0) << c.what;
    EXPECT_EQ(st.m.state->road_hold_flag, st.m.matcher->history) << c.what;
    // The crossing is noted once among the recent crossings, and the paths driven
    // from it reach the road taken.
    TmqLocChainsAhead& ch = st.m.matcher->chains;
    ASSERT_EQ(ch.snapshot_count, c.anchor_seen ? 1 : 0) << c.what;
    if (!c.anchor_seen) continue;
    EXPECT_NEAR(ch.snapshots[0].point.x, at.x, 3);
    EXPECT_NEAR(ch.snapshots[0].point.y, at.y, 3);
    ch.position = to;
    ASSERT_GT(tmq_loc_BuildSnapshotChains(&ch), 0);
    const auto taken = net.link(c.at, c.to);
    bool reached = false;
    for (int32_t k = 0; k < ch.snapshot.count; ++k)
      reached |= tmq_loc_BlockHasLink(taken.cell, static_cast<int16_t>(taken.link), &ch.snapshot.blocks[k]) == 1;
    EXPECT_TRUE(reached);
  }
}

// With dead reckoning, a crossing with several ways on holds the junction list
// beyond its node (the turn rules weigh the ways on by it) and the node as the
// crossing the turn since it is measured from; with GPS alone no list is built.
TEST(MatchFlags, CrossingWithDeadReckoningHoldsTheJunctionList) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------b-----------c
                |
                |
                e
  )")};
  ASSERT_NE(net.engine, nullptr);
  const auto bc = net.link('b', 'c'), be = net.link('b', 'e');
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b'));
  for (const bool sensors : {true, false}) {
    Steering st;
    bool listed = false;
    const double len = match_drive::GroundMetres(a, b);
    for (double d = 0; d <= len; d += 5) {
      const double k = d / len;
      TmqGpsFix f = st.Fix({static_cast<int32_t>(a.x + k * (b.x - a.x)), a.y}, 90);
      if (sensors) f.flags |= 6;  // gyro and odometer samples
      st.m.fix(f);
      if (st.m.state->matching_state != kMatchAtEnd) continue;
      EXPECT_NEAR(st.m.state->crossing_x, b.x, 3);  // the node as compiled
      EXPECT_NEAR(st.m.state->crossing_y, b.y, 3);
      const TmqLocChainsAhead& c = st.m.matcher->chains;
      const bool both = tmq_loc_FindJunctionItem(&c, static_cast<int16_t>(bc.link), bc.cell) >= 0 &&
                        tmq_loc_FindJunctionItem(&c, static_cast<int16_t>(be.link), be.cell) >= 0;
      listed |= both;
    }
    EXPECT_EQ(listed, sensors) << (sensors ? "with dead reckoning" : "GPS alone");
  }
}

// A road parts into the two levels of a split road, 12 m apart (attribute 3 the
// upper, 4 the lower), and the fixes run between them. With dead reckoning the
// crossing at b prepares the side mode from the chains beyond it, and the side
// hint of the fixes locks the level it names; with GPS alone no junction list is
// built, no side mode is set and the hint changes nothing.
TEST(MatchCrossing, SideHintLocksTheLevelItNames) {
  drawn::Options options;
  options.metres_x = 10;
  options.metres_y = 6;
  const drawn::DrawnMap map(R"(
    a-----------b-------------------c
                 \
                  e-----------------d
  )",
                            R"(
    | nodes | name        | attr |
    | ab    | Main Road   |      |
    | bc    | Upper Level | 3    |
    | bed   | Lower Level | 4    |
  )",
                            options);
  DrawnEngine net{map};
  ASSERT_NE(net.engine, nullptr);
  const auto bc = net.link('b', 'c'), ed = net.link('b', 'd');
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b')), c = P(net.set.at('c')), d = P(net.set.at('d'));
  struct Case {
    bool sensors;
    int32_t hint;
  };
  std::vector<TmqLinkRef> gps_alone;
  for (const Case k : {Case{true, 1}, Case{true, 2}, Case{false, 1}, Case{false, 2}}) {
    Steering st;
    st.m.state->side_hint = k.hint;
    int16_t side_mode = 0;
    const auto drive = [&](TmqMapPoint from, TmqMapPoint to) {
      const double len = match_drive::GroundMetres(from, to);
      for (double x = 0; x <= len; x += 5) {
        const double t = x / len;
        TmqGpsFix f = st.Fix(
            {static_cast<int32_t>(from.x + t * (to.x - from.x)), static_cast<int32_t>(from.y + t * (to.y - from.y))},
            90);
        if (k.sensors) f.flags |= 6;  // gyro and odometer samples
        st.m.fix(f);
        side_mode = std::max(side_mode, st.m.matcher->side_mode);
      }
    };
    drive(a, b);
    // On between the two levels, as far as their ends.
    drive(b, {(c.x + d.x) / 2, (c.y + d.y) / 2});
    const std::string what = std::string(k.sensors ? "with dead reckoning" : "GPS alone") + ", hint " +
                             std::to_string(k.hint);
    if (k.sensors) {
      EXPECT_EQ(side_mode, 1) << what;
      EXPECT_TRUE(LockedOn(st, k.hint == 1 ? bc : ed)) << what;
    } else {
      EXPECT_EQ(side_mode, 0) << what;
      gps_alone.push_back(st.m.matcher->candidates[kLocCandidateMax]);
    }
  }
  ASSERT_EQ(gps_alone.size(), 2u);
  EXPECT_TRUE(tmq_loc_SameLink(gps_alone[0], gps_alone[1])) << "the hint chose a level without dead reckoning";
}

// A road that bends just before its end node: past the node, where the vehicle
// turns again, the fix lies beyond the corner of the piece before the bend, which
// fits the course where the bent piece does not. The matcher still reaches the road's end there and
// takes the way on once the vehicle is on it.
TEST(MatchCrossing, RoadBendingBeforeItsEndHandsOverAtTheNode) {
  drawn::Options options;
  options.metres_x = 8;
  options.metres_y = 8;
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----k
          |
          b---------c
          |
          |
          d
  )",
                                  R"(
    | nodes | name       |
    | akb   | Bend Road  |
    | bc    | Main Road  |
    | bd    | Side Road  |
  )",
                                  options)};
  ASSERT_NE(net.engine, nullptr);
  const auto bc = net.link('b', 'c');
  const TmqMapPoint a = P(net.set.at('a')), k = P(net.set.at('k')), b = P(net.set.at('b')), c = P(net.set.at('c'));
  Steering st;
  st.Drive(a, k, 90);
  st.Drive(k, b, 180);
  ASSERT_EQ(st.m.state->match_link, net.link('a', 'b').link);
  // Along Main Road in 5 m steps: 15 m past b and on, the way on is matched.
  const double len = match_drive::GroundMetres(b, c);
  for (double d = 5; d < len - 10; d += 5) {
    const double t = d / len;
    st.m.fix(st.Fix({static_cast<int32_t>(b.x + t * (c.x - b.x)), static_cast<int32_t>(b.y + t * (c.y - b.y))}, 90));
    if (d >= 15) {
      EXPECT_EQ(st.m.state->match_link, bc.link) << d << " m past the node";
    }
  }
}

// Two ways on that part at a small angle and run on side by side 6 m apart: the
// way on locked past the node is the one the fixes since the node kept to, not the
// one a single stray fix at the lock lies nearer to.
TEST(MatchCrossing, WayOnLockedIsTheOneTheFixesSinceTheNodeKeptTo) {
  drawn::Options options;
  options.metres_y = 3;
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----b---------c
           \
            d-------e
  )",
                                  R"(
    | nodes | name       |
    | ab    | Main Road  |
    | bc    | Main Road  |
    | bde   | Side Road  |
  )",
                                  options)};
  ASSERT_NE(net.engine, nullptr);
  const auto bc = net.link('b', 'c');
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b')), c = P(net.set.at('c'));
  const double south = (b.y - P(net.set.at('d')).y) / 6.0;  // map units a metre north-south
  Steering st;
  st.Drive(a, b, 90);
  const double len = match_drive::GroundMetres(b, c);
  for (double d = 10; d <= 50; d += 10) {
    const double t = d / len;
    TmqMapPoint p{static_cast<int32_t>(b.x + t * (c.x - b.x)), b.y};
    if (d == 30) p.y -= static_cast<int32_t>(5 * south);  // one fix 5 m towards Side Road
    st.m.fix(st.Fix(p, 90));
    if (d != 30) {
      EXPECT_EQ(st.m.state->match_link, bc.link) << d << " m past the node";
    }
  }
  EXPECT_EQ(st.m.state->matching_state, kMatchLocked);
}

// Two one-way ways on 6 m apart, the vehicle on the main road: the way on locked,
// and before the lock the way on shown, is the one the fixes since the node fit
// best on the whole, though the side road rates better on some of them.
TEST(MatchCrossing, WayOnChosenIsTheOneTheFixesSinceTheNodeFitBest) {
  struct Fix {
    double past, towards_side;  // metres past the node, metres towards the side road
  };
  struct Case {
    const char* name;
    std::vector<Fix> fixes;
    bool shown_each_fix;
  };
  const Case cases[] = {
      {"two fixes on the side road, one 6 m beyond the main road", {{10, 6}, {20, 6}, {30, -6}}, false},
      {"one fix 2 m from the side road between fixes on the main road", {{11, 0}, {20, 4}, {30, 0}}, true},
  };
  drawn::Options options;
  options.metres_x = 3;
  options.metres_y = 3;
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------------b----------------c
                       \
                        d--------------e
  )",
                                  R"(
    | nodes | name      | oneway |
    | ab    | Main Road | yes    |
    | bc    | Main Road | yes    |
    | bde   | Side Road | yes    |
  )",
                                  options)};
  ASSERT_NE(net.engine, nullptr);
  const auto bc = net.link('b', 'c');
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b')), c = P(net.set.at('c'));
  const double south = (b.y - P(net.set.at('d')).y) / 6.0;  // map units a metre north-south
  const double east = (c.x - b.x) / match_drive::GroundMetres(b, c);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Steering st;
    st.Drive(a, b, 90);
    for (const Fix& f : k.fixes) {
      st.m.fix(
          st.Fix({static_cast<int32_t>(b.x + f.past * east), static_cast<int32_t>(b.y - f.towards_side * south)}, 90));
      if (k.shown_each_fix) {
        EXPECT_EQ(st.m.state->match_link, bc.link) << f.past << " m past the node";
      }
    }
    EXPECT_EQ(st.m.state->matching_state, kMatchLocked);
    EXPECT_TRUE(LockedOn(st, bc));
  }
}

// A one-way loop leaves a node straight on from the short road arriving and comes
// back beside the short way across: the fixes on the short road and at the node,
// which fit the loop's first leg, are no evidence that the vehicle took the loop
// once it turned across.
TEST(MatchCrossing, FixesShortOfAWayOnAreNoEvidenceForIt) {
  // The crossing held is at the short road's start. The last fix before the turn:
  // on the short road 15 m short of the node, or 2 m past the node on the loop's
  // first leg, where the way across, its heading not yet turned to, has no record.
  struct Case {
    const char* name;
    int short_road_rows;  // rows of 5 m from the node back to b
    bool at_node;
  };
  for (const Case& k : {Case{"fix short of the node", 5, false}, Case{"fix at the node", 4, true}}) {
    SCOPED_TRACE(k.name);
    std::string sketch =
        "    e-----------f\n    |           |\n    |           |\n    |           |\n"
        "    c-----------d--------g\n";
    for (int row = 1; row < 20; ++row) sketch += row == k.short_road_rows ? "    b\n" : "    |\n";
    sketch += "    a\n";
    drawn::Options options;
    options.metres_x = 3;
    options.metres_y = 5;
    DrawnEngine net{drawn::DrawnMap(sketch, R"(
      | nodes | name      | oneway |
      | ab    | Up Road   | yes    |
      | bc    | Up Road   | yes    |
      | cd    | Across    | yes    |
      | cefd  | Loop Lane | yes    |
      | dg    | Out Road  | yes    |
    )",
                                    options)};
    ASSERT_NE(net.engine, nullptr);
    const auto cd = net.link('c', 'd');
    const TmqMapPoint a = P(net.set.at('a')), c = P(net.set.at('c')), d = P(net.set.at('d'));
    const double north = (c.y - a.y) / match_drive::GroundMetres(a, c);  // map units a metre
    const double east = (d.x - c.x) / match_drive::GroundMetres(c, d);
    Steering st;
    for (double m = 87; m >= 15; m -= 12) st.m.fix(st.Fix({c.x, static_cast<int32_t>(c.y - m * north)}, 0));
    ASSERT_EQ(st.m.state->matching_state, kMatchAtEnd);
    if (k.at_node) st.m.fix(st.Fix({c.x, static_cast<int32_t>(c.y + 2 * north)}, 0));
    // Across, each fix 3 m towards the loop's far side (the first one may still
    // show the road the fix at the node was published on).
    for (double m = 10; m <= 30; m += 10) {
      st.m.fix(st.Fix({static_cast<int32_t>(c.x + m * east), static_cast<int32_t>(c.y + 3 * north)}, 90));
      if (m > 10 || !k.at_node) {
        EXPECT_EQ(st.m.state->match_link, cd.link) << m << " m past the node";
      }
    }
    // The road locked at the crossing, whose far end the last fix has reached.
    EXPECT_TRUE(LockedOn(st, cd));
  }
}

// A one-way loop leaves a node straight on from the road arriving and runs back
// 15 m beside the way across to the same far node. Fixes half way between the
// two fit both by distance and heading; what tells them apart is the distance
// driven since the node, which lies 15 m further along the loop (its first leg)
// than along the way across. The fix 5 m past the node is lost.
TEST(MatchCrossing, DistanceDrivenSinceTheNodeTellsTheLoopFromTheWayAcross) {
  struct Case {
    const char* name;
    bool loop;                 // the vehicle drives round the loop, else across
    std::vector<double> past;  // metres driven since the node at each fix
  };
  const Case cases[] = {
      {"across, fixes 8 m towards the loop's far side", false, {15, 25, 35}},
      {"round the loop, fixes 8 m towards the way across", true, {17, 27, 37, 47}},
  };
  drawn::Options options;
  options.metres_x = 3;
  options.metres_y = 5;
  std::string sketch =
      "    e----------------f\n    |                |\n    |                |\n"
      "    c----------------d--------g\n";
  for (int row = 0; row < 19; ++row) sketch += "    |\n";
  sketch += "    a\n";
  DrawnEngine net{drawn::DrawnMap(sketch, R"(
    | nodes | name      | oneway |
    | ac    | Up Road   | yes    |
    | cd    | Across    | yes    |
    | cefd  | Loop Lane | yes    |
    | dg    | Out Road  | yes    |
  )",
                                  options)};
  ASSERT_NE(net.engine, nullptr);
  const TmqMapPoint a = P(net.set.at('a')), c = P(net.set.at('c')), d = P(net.set.at('d')), e = P(net.set.at('e'));
  const double north = (c.y - a.y) / match_drive::GroundMetres(a, c);  // map units a metre
  const double east = (d.x - c.x) / match_drive::GroundMetres(c, d);
  const double leg = match_drive::GroundMetres(c, e);  // the loop's first leg
  ASSERT_NEAR(leg, 15, 0.5);
  // Of the two links from c to d, the way across is the straight one.
  const auto first = net.link('c', 'd'), up = net.link('a', 'c');
  TmqMapPoint pts[kLocShapeMax];
  const bool first_straight =
      tmq_loc_ReadShapePoints(first.cell, static_cast<int16_t>(first.link), pts, kLocShapeMax) == 2;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Steering st;
    for (double m = 95; m >= 5; m -= 10) st.m.fix(st.Fix({c.x, static_cast<int32_t>(c.y - m * north)}, 0));
    ++st.second;  // the fix 5 m past the node is lost
    for (double past : k.past) {
      // Across: 8 m north of the way across. Round the loop: on its far side,
      // 8 m south of it (7 m north of the way across).
      const double along = k.loop ? past - leg : past;
      const double up = k.loop ? leg - 8 : 8;
      st.m.fix(st.Fix({static_cast<int32_t>(c.x + along * east), static_cast<int32_t>(c.y + up * north)}, 90));
    }
    // The road locked at the crossing (the way across's far end is near by then).
    const TmqLinkRef locked = st.m.matcher->candidates[kLocCandidateMax];
    ASSERT_FALSE(LockedOn(st, up));
    const bool on_first = static_cast<int16_t>(locked.code & 0xFFFF) == first.link && locked.cell_id == first.cell;
    const bool on_across = on_first == first_straight;
    EXPECT_EQ(on_across, !k.loop);
    EXPECT_EQ(st.m.state->match_link, static_cast<int16_t>(locked.code & 0xFFFF));
  }
}

// A short link straight on from the road arriving, and at its end a road straight
// on and a road turning off: past the short link the vehicle is on the road
// straight on, whose evidence takes in the fixes on the short link before it.
TEST(MatchCrossing, RoadBeyondAShortLinkWeighsTheFixesOnIt) {
  drawn::Options options;
  options.metres_x = 4;
  options.metres_y = 6;
  DrawnEngine net{drawn::DrawnMap(R"(
    a-------------b----c-------------d
                        \
                         e-----------f
  )",
                                  R"(
    | nodes | name       | oneway |
    | ab    | Main Road  | yes    |
    | bc    | Short Link | yes    |
    | cd    | Main Road  | yes    |
    | cef   | Side Road  | yes    |
  )",
                                  options)};
  ASSERT_NE(net.engine, nullptr);
  const auto cd = net.link('c', 'd');
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b')), d = P(net.set.at('d'));
  const double east = (d.x - b.x) / match_drive::GroundMetres(b, d);  // map units a metre
  Steering st;
  st.Drive(a, b, 90);
  // The short link is 20 m long: its only fix lies 9 m past b, short of half its
  // length; the crossing locks 25 m past b.
  for (double m : {9.0, 21.0, 28.0, 38.0}) {
    st.m.fix(st.Fix({static_cast<int32_t>(b.x + m * east), b.y}, 90));
    if (m > 25) {
      EXPECT_EQ(st.m.state->match_link, cd.link) << m << " m past b";
    }
  }
  EXPECT_TRUE(LockedOn(st, cd));
}

// A one-way ring: the top road, a short link on from its end, and the ring road
// back round to the top road's start. The ring road is met through the short link
// (whose only fix lies too near the node to be shown), so it lies ahead of the top
// road, although its far end leads into the top road.
TEST(MatchCrossing, RoadRoundALoopIsAheadOfTheRoadLeft) {
  drawn::Options options;
  options.metres_x = 5;
  options.metres_y = 10;
  DrawnEngine net{drawn::DrawnMap(R"(
    p-----------x-y
    |             |
    |             |
    |             |
    r-------------q
  )",
                                  R"(
    | nodes | name      | oneway |
    | px    | Top Road  | yes    |
    | xy    | Short Cut | yes    |
    | yqrp  | Ring Road | yes    |
  )",
                                  options)};
  ASSERT_NE(net.engine, nullptr);
  const auto ring = net.link('y', 'p');
  ASSERT_NE(ring.link, 0);
  const TmqMapPoint p = P(net.set.at('p')), x = P(net.set.at('x')), y = P(net.set.at('y')), q = P(net.set.at('q')),
                    r = P(net.set.at('r'));
  const double east = (y.x - x.x) / match_drive::GroundMetres(x, y);  // map units a metre
  const double north = (y.y - q.y) / match_drive::GroundMetres(y, q);
  Steering st;
  st.Drive({p.x + (x.x - p.x) / 12, p.y}, x, 90);
  st.m.fix(st.Fix({static_cast<int32_t>(x.x + 5 * east), x.y}, 90));
  for (double m = 5; m <= 25; m += 10) st.m.fix(st.Fix({y.x, static_cast<int32_t>(y.y - m * north)}, 180));
  EXPECT_EQ(st.m.state->match_link, ring.link) << "down the ring road";
  st.Drive(q, r, 270);
  EXPECT_EQ(st.m.state->match_link, ring.link) << "along the ring road";
  EXPECT_TRUE(LockedOn(st, ring));
}

// A road that bends from east-north-east to north: after a gap in the fixes the
// vehicle is on the road east at its end, and the bend's first piece, far behind the
// last locked position, fits the heading; the road driven is the one east.
TEST(MatchTrack, PieceFarBehindTheLockedPositionIsOutOfReach) {
  drawn::Options options;
  options.metres_x = 5;
  options.metres_y = 2.5;
  DrawnEngine net{drawn::DrawnMap(R"(
          d----------e
          |
          |
          |
          |
          |
          |
          |
          |
          |
          |
          |
          |
          |
          |
          |
          |
          |
          |
          |
          |
          |
          b
         /
        a
        |
        |
        |
        |
        |
        |
        |
        |
        |
        |
        |
        |
        |
        |
        |
        q
  )",
                                  R"(
    | nodes | name       | oneway |
    | qa    | South Road | yes    |
    | abd   | Bend Road  | yes    |
    | de    | East Road  | yes    |
  )",
                                  options)};
  ASSERT_NE(net.engine, nullptr);
  const auto de = net.link('d', 'e');
  const TmqMapPoint q = P(net.set.at('q')), a = P(net.set.at('a')), b = P(net.set.at('b')), d = P(net.set.at('d')),
                    e = P(net.set.at('e'));
  const double north = (d.y - b.y) / match_drive::GroundMetres(b, d);  // map units a metre
  const double east = (e.x - d.x) / match_drive::GroundMetres(d, e);
  Steering st;
  st.Drive(q, a, 0);
  st.m.fix(st.Fix({(a.x + b.x) / 2, (a.y + b.y) / 2}, 63));
  for (double m = 10; m <= 22; m += 6) st.m.fix(st.Fix({b.x, static_cast<int32_t>(b.y + m * north)}, 0));
  ASSERT_EQ(st.m.state->matching_state, kMatchLocked);
  st.second += 3;  // no fix for three seconds
  for (double m = 10; m <= 20; m += 10) st.m.fix(st.Fix({static_cast<int32_t>(d.x + m * east), d.y}, 90));
  EXPECT_EQ(st.m.state->match_link, de.link);
  EXPECT_EQ(st.m.state->match_cell, de.cell);
}

// Each fix tracked on the locked road counts, and the count reaches the
// positioning state, whose output asks for a re-route after three of them off
// the route.
TEST(MatchTrack, FixesTrackedOnTheLockedRoadAreCountedForTheOutput) {
  DrawnEngine net{drawn::DrawnMap(R"(
      a----------------------------------------b
  )")};
  ASSERT_NE(net.engine, nullptr);
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b'));
  Steering st;
  st.Drive(a, {(a.x + b.x) / 2, a.y}, 90);
  ASSERT_EQ(st.m.state->matching_state, kMatchLocked);
  const int32_t before = st.m.state->tracked_fix_count;
  EXPECT_GE(before, 3);
  EXPECT_EQ(before, st.m.matcher->tracked_fixes);
  st.m.fix(st.Fix({a.x + (b.x - a.x) * 6 / 10, a.y}, 90));
  ASSERT_EQ(st.m.state->matching_state, kMatchLocked);
  EXPECT_EQ(st.m.state->tracked_fix_count, before + 1);
}

// Along the middle of a long road one fix lies 35 m ahead of the vehicle: the
// next fix, 25 m behind the position locked then, is still on the road.
TEST(MatchTrack, FixBehindANoisyOneAlongTheRoadKeepsTheLock) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a------------------------------b
  )",
                                  R"(
    | nodes | name      | oneway |
    | ab    | Long Road | yes    |
  )")};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b');
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b'));
  const double east = (b.x - a.x) / match_drive::GroundMetres(a, b);  // map units a metre
  Steering st;
  st.Drive(a, {static_cast<int32_t>(a.x + 100 * east), a.y}, 90);
  ASSERT_EQ(st.m.state->matching_state, kMatchLocked);
  for (double m : {145.0, 120.0, 130.0}) {
    st.m.fix(st.Fix({static_cast<int32_t>(a.x + m * east), a.y}, 90));
    EXPECT_EQ(st.m.state->matching_state, kMatchLocked) << m << " m along";
    EXPECT_EQ(st.m.state->match_link, ab.link) << m << " m along";
  }
}

// A one-way main road and a one-way slip road leaving it at a shallow angle to run
// 6 m beside it.
drawn::DrawnMap SlipRoadBesideMainRoad() {
  drawn::Options options;
  options.metres_y = 3;
  return drawn::DrawnMap(R"(
    a------------------------------b
     \
      c-----------------------------d
  )",
                         R"(
    | nodes | name       | oneway |
    | ab    | Main Road  | yes    |
    | acd   | Slip Road  | yes    |
  )",
                         options);
}

// A lock made at a fork where a slip road leaves the main road at a shallow angle:
// the road beside stays in view, so that a lock on the wrong one is put right once
// the fixes keep to the other road, and a lock on the right one stays.
TEST(MatchRecovery, LockBesideARoadCloseInRateIsPutRight) {
  DrawnEngine net{SlipRoadBesideMainRoad()};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b'), cd = net.link('a', 'd');
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b')), c = P(net.set.at('c')), d = P(net.set.at('d'));
  struct Case {
    const char* what;
    bool start_on_slip;  // the first fixes lie on the slip road's line
    bool drive_slip;     // then the drive keeps to the slip road
    int16_t want;
  };
  const Case cases[] = {
      {"locked on the slip road, driving the main road: put right", true, false, static_cast<int16_t>(ab.link)},
      {"locked on the main road, driving it: stays", false, false, static_cast<int16_t>(ab.link)},
      {"locked on the slip road, driving it: stays", true, true, static_cast<int16_t>(cd.link)},
  };
  for (const Case& k : cases) {
    Steering st;
    const TmqMapPoint from = k.start_on_slip ? c : a, to = k.start_on_slip ? d : b;
    // Three fixes from the fork to lock, then along the road driven.
    const TmqMapPoint lock_end{from.x + (to.x - from.x) / 10, from.y + (to.y - from.y) / 10};
    st.Drive(from, lock_end, 90);
    ASSERT_EQ(st.m.state->matching_state, kMatchLocked) << k.what;
    const TmqMapPoint end_road = k.drive_slip ? d : b, start_road = k.drive_slip ? c : a;
    const TmqMapPoint go_from{start_road.x + (end_road.x - start_road.x) / 8, start_road.y};
    const TmqMapPoint go_to{start_road.x + (end_road.x - start_road.x) * 3 / 4, start_road.y};
    st.Drive(go_from, go_to, 90);
    EXPECT_EQ(st.m.state->matching_state, kMatchLocked) << k.what;
    EXPECT_EQ(st.m.state->match_link, k.want) << k.what;
  }
}

// In history mode a road beside the locked one takes over only on evidence: six
// fixes a hair nearer to it leave the lock alone, six on its line move it.
TEST(MatchRecovery, RoadBesideTakesOverOnlyOnEvidence) {
  DrawnEngine net{SlipRoadBesideMainRoad()};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b'), cd = net.link('a', 'd');
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b')), c = P(net.set.at('c'));
  struct Case {
    const char* what;
    double aside;  // metres towards the slip road (6 m beside the main road) of the three fixes
    int16_t want;
  };
  const Case cases[] = {
      {"six fixes 3.5 m aside: a hair nearer the slip road", 3.5, static_cast<int16_t>(ab.link)},
      {"six fixes on the slip road's line", 6.0, static_cast<int16_t>(cd.link)},
  };
  for (const Case& k : cases) {
    Steering st;
    st.Drive(a, {a.x + (b.x - a.x) / 10, a.y}, 90);
    ASSERT_EQ(st.m.state->matching_state, kMatchLocked) << k.what;
    ASSERT_NE(st.m.matcher->history, 0) << k.what;
    const auto at = [&](double share, double aside) {
      return TmqMapPoint{static_cast<int32_t>(a.x + share * (b.x - a.x)),
                         static_cast<int32_t>(a.y + aside / 6.0 * (c.y - a.y))};
    };
    for (int i = 0; i < 6; ++i) st.m.fix(st.Fix(at(0.15 + 0.03 * i, 0), 90));
    ASSERT_EQ(st.m.state->match_link, static_cast<int16_t>(ab.link)) << k.what;
    for (int i = 0; i < 6; ++i) st.m.fix(st.Fix(at(0.33 + 0.03 * i, k.aside), 90));
    EXPECT_EQ(st.m.state->match_link, k.want) << k.what;
  }
}

// Standing (no trusted heading), a search within 15 m of the matched position
// starts from that position and its heading.
TEST(MatchRecovery, StandingSearchStartsFromTheMatchedPosition) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-------------------------------------b
  )")};
  ASSERT_NE(net.engine, nullptr);
  const mapc::MapPoint a = net.set.at('a'), b = net.set.at('b');
  const TmqMapPoint mid{(a.x + b.x) / 2, a.y};
  struct Case {
    const char* what;
    double aside;  // metres of the fused position from the matched one
    bool trusted;
    int want;
  } cases[] = {
      {"12 m away, no trusted heading", 12, false, 1},
      {"20 m away", 20, false, 0},
      {"12 m away, a trusted heading", 12, true, 0},
  };
  for (const Case& k : cases) {
    Steering st;
    st.Drive(P(a), mid, 90);
    TmqLocMatcher* m = st.m.matcher.get();
    m->untrusted_heading = k.trusted ? 0 : 1;
    m->fused = {st.m.state->cur_x,
                st.m.state->cur_y - static_cast<int32_t>(std::lround(k.aside * st.m.state->units_per_metre_y))};
    m->heading = 270;
    EXPECT_EQ(tmq_loc_SnapToMatched(m, st.m.state.get()), k.want) << k.what;
    if (k.want == 1) {
      EXPECT_EQ(m->fused.x, st.m.state->cur_x) << k.what;
      EXPECT_EQ(m->fused.y, st.m.state->cur_y) << k.what;
      EXPECT_EQ(m->heading, st.m.state->heading % 360) << k.what;
    }
  }
}

TEST(MatchRoute, RouteRoadPreferredBetweenTwoEquallyNearRoads) {
  // Two parallel two-way roads 8 m apart; the fixes run midway between them.
  DrawnEngine net{drawn::DrawnMap(R"(
    a-------------------------------------b
    c-------------------------------------d
  )",
                                  "", drawn::Options{.metres_y = 8})};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b'), cd = net.link('c', 'd');
  const mapc::MapPoint a = net.set.at('a'), b = net.set.at('b'), c = net.set.at('c'), d = net.set.at('d');
  const TmqMapPoint from{a.x, (a.y + c.y) / 2}, to{b.x, (b.y + d.y) / 2};
  for (const auto& on : {ab, cd}) {
    RouteStandIn route{on};
    Steering st;
    st.Drive(from, to, 90);
    EXPECT_EQ(st.m.state->match_link, on.link);
    EXPECT_EQ(st.m.state->match_kind, kMatchKindRoute);
  }
}

// Main Street cut into three links by two side streets.
const char kMainStreet[] = R"(
    a-----------b-----------c-----------d
                |           |
                e           f
  )";

TEST(MatchRoute, LinksBeforeTheMatchedOneArePassed) {
  DrawnEngine net{drawn::DrawnMap(kMainStreet)};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b'), bc = net.link('b', 'c'), cd = net.link('c', 'd');
  RouteStandIn route{ab, bc, cd};
  Steering st;
  st.Drive(P(net.set.at('a')), P(net.set.at('d')), 90);
  ASSERT_EQ(st.m.state->match_link, cd.link);
  EXPECT_EQ(st.m.matcher->route_passed, 2);
  int16_t flag = 0, pos = 0;
  // A passed link is off the route; plain membership still finds it.
  tmq_loc_CheckCandidateOnRoute(st.m.matcher.get(), ab.cell, static_cast<int16_t>(ab.link), 1, &flag, &pos);
  EXPECT_EQ(flag, -1);
  tmq_loc_FindOnRoute(st.m.matcher.get(), ab.cell, static_cast<int16_t>(ab.link), 1, &flag, &pos);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(pos, 0);
  tmq_loc_CheckCandidateOnRoute(st.m.matcher.get(), cd.cell, static_cast<int16_t>(cd.link), 1, &flag, &pos);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(pos, 2);
  // Against the route's direction the link is on the list but off the route.
  tmq_loc_CheckCandidateOnRoute(st.m.matcher.get(), cd.cell, static_cast<int16_t>(cd.link), 0, &flag, &pos);
  EXPECT_EQ(flag, 0);
}

// A route starting part way along its first link: a candidate more than 20 m
// before the start is off the route, nearer or past it on the route, whichever way
// the route runs along the link.
TEST(MatchRoute, StartTestAtTheRoutesFirstLink) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a----------------------------------------b
  )")};
  ASSERT_NE(net.engine, nullptr);
  const mapc::MapPoint a = net.set.at('a'), b = net.set.at('b');
  const double len = match_drive::GroundMetres(P(a), P(b));
  const auto at = [&](double metres) {
    const double t = metres / len;
    return TmqMapPoint{static_cast<int32_t>(a.x + t * (b.x - a.x)), static_cast<int32_t>(a.y + t * (b.y - a.y))};
  };
  struct Case {
    const char* what;
    char from, to;  // the route's direction along the road
    double start;   // metres from a where the route starts
    double point;   // metres from a of the candidate's point
    int16_t flag, want;
  } cases[] = {
      {"15 m before the start", 'a', 'b', 100, 85, 1, 1},
      {"25 m before the start", 'a', 'b', 100, 75, 1, -1},
      {"past the start", 'a', 'b', 100, 250, 1, 1},
      {"25 m before the start, the link's other direction", 'a', 'b', 100, 75, 0, -1},
      {"westbound, 15 m before the start", 'b', 'a', 300, 315, 1, 1},
      {"westbound, 25 m before the start", 'b', 'a', 300, 325, 1, -1},
      {"westbound, past the start", 'b', 'a', 300, 200, 1, 1},
      {"not on the route stays off it", 'a', 'b', 100, 75, -1, -1},
  };
  const auto ab = net.link('a', 'b');
  TmqMapPoint shape[kLocShapeMax];
  const int32_t n = tmq_loc_ReadShapePoints(ab.cell, static_cast<int16_t>(ab.link), shape, kLocShapeMax);
  ASSERT_EQ(n, 2);
  for (const Case& c : cases) {
    RouteStandIn route{net.link(c.from, c.to)};
    route.Cut({{0, 1}}, at(c.start), 0);
    match_drive::Matching m;
    tmq_loc_UpdateLatScale(m.state.get(), a.x, a.y);
    const TmqLocState* s = m.state.get();
    EXPECT_EQ(tmq_loc_RouteEndTests(m.matcher.get(), c.flag, 0, shape, n, 0, at(c.point), s->units_per_metre_x,
                                    s->units_per_metre_y),
              c.want)
        << c.what;
  }
  // Driving onto the route from behind its start: off the route until 20 m before it.
  RouteStandIn route{ab};
  route.Cut({{0, 1}}, at(200), 0);
  Steering st;
  st.Drive(at(0), at(150), 90);
  EXPECT_EQ(st.m.state->match_kind, kMatchKindOffRoute);
  st.Drive(at(190), at(300), 90);
  EXPECT_EQ(st.m.state->match_kind, kMatchKindRoute);
}

// At the route's end a candidate on the last route link counts as on the route
// only up to 20 m past the end point; on a route of one link the nearer end decides
// which test applies.
TEST(MatchRoute, EndTestAtTheRoutesLastLink) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-------------------b-------------------c
  )")};
  ASSERT_NE(net.engine, nullptr);
  const mapc::MapPoint a = net.set.at('a'), c = net.set.at('c');
  const double len = match_drive::GroundMetres(P(a), P(c));
  const auto at = [&](double metres) {
    const double t = metres / len;
    return TmqMapPoint{static_cast<int32_t>(a.x + t * (c.x - a.x)), static_cast<int32_t>(a.y + t * (c.y - a.y))};
  };
  struct Case {
    const char* what;
    const char* nodes;  // the route's nodes in driving order
    double start, end;  // metres from a of the route's start and end
    double point;       // metres from a of the candidate's point
    int16_t want;
  } cases[] = {
      {"eastbound, before the end", "abc", 50, 300, 250, 1},
      {"eastbound, 15 m past the end", "abc", 50, 300, 315, 1},
      {"eastbound, 25 m past the end", "abc", 50, 300, 325, -1},
      {"westbound, 15 m past the end", "cba", 350, 100, 85, 1},
      {"westbound, 25 m past the end", "cba", 350, 100, 75, -1},
      {"one link, 15 m past the end", "ab", 50, 150, 165, 1},
      {"one link, 25 m past the end", "ab", 50, 150, 175, -1},
      {"one link, 15 m before the start", "ab", 50, 150, 35, 1},
      {"one link, 25 m before the start", "ab", 50, 150, 25, -1},
  };
  for (const Case& k : cases) {
    const std::string nodes = k.nodes;
    std::vector<DrawnEngine::Link> links;
    for (size_t i = 0; i + 1 < nodes.size(); ++i) links.push_back(net.link(nodes[i], nodes[i + 1]));
    RouteStandIn route{};
    route.entries.clear();
    for (const auto& l : links)
      route.entries.push_back({0, static_cast<uint32_t>(l.link) | (static_cast<uint32_t>(l.direction) << 16), l.cell});
    route.Cut({{0, static_cast<int32_t>(links.size())}}, at(k.start), 0, at(k.end), 0);
    // The candidate lies on the route's first link or its last one, whichever holds the point.
    const bool on_first = links.size() == 1 || (k.point < 200) == (nodes[0] == 'a');
    const auto& l = on_first ? links.front() : links.back();
    TmqMapPoint shape[kLocShapeMax];
    const int32_t n = tmq_loc_ReadShapePoints(l.cell, static_cast<int16_t>(l.link), shape, kLocShapeMax);
    ASSERT_EQ(n, 2) << k.what;
    match_drive::Matching m;
    tmq_loc_UpdateLatScale(m.state.get(), a.x, a.y);
    const TmqLocState* s = m.state.get();
    const auto pos = static_cast<int16_t>(on_first ? 0 : links.size() - 1);
    EXPECT_EQ(tmq_loc_RouteEndTests(m.matcher.get(), 1, pos, shape, n, 0, at(k.point), s->units_per_metre_x,
                                    s->units_per_metre_y),
              k.want)
        << k.what;
  }
}

// As matching starts, the links of leading segments of kind 1 are passed.
TEST(MatchRoute, LeadingSegmentsOfKindOneArePassedAtTheStart) {
  DrawnEngine net{drawn::DrawnMap(kMainStreet)};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b'), bc = net.link('b', 'c'), cd = net.link('c', 'd');
  struct Case {
    uint32_t first_kind, second_kind;
    int32_t passed;
  } cases[] = {{1, 0, 1}, {1, 1, 3}, {0, 1, 0}};
  for (const Case& c : cases) {
    RouteStandIn route{ab, bc, cd};
    route.Cut({{c.first_kind, 1}, {c.second_kind, 2}}, P(net.set.at('a')), 0);
    match_drive::Matching m;
    tmq_loc_MarkRouteStartPassed(m.matcher.get());
    EXPECT_EQ(m.matcher->route_passed, c.passed) << c.first_kind << c.second_kind;
  }
  // Through the per-fix step: the first fix in the start state marks them.
  RouteStandIn route{ab, bc, cd};
  route.Cut({{1, 2}, {0, 1}}, P(net.set.at('a')), 0);
  Steering st;
  st.m.fix(st.Fix(P(net.set.at('d')), 90));
  EXPECT_GE(st.m.matcher->route_passed, 2);
  int16_t flag = 0, pos = 0;
  tmq_loc_CheckCandidateOnRoute(st.m.matcher.get(), ab.cell, static_cast<int16_t>(ab.link), 1, &flag, &pos);
  EXPECT_EQ(flag, -1);
}

TEST(MatchCarry, CarriesGroundMetresAlongBothAxes) {
  // An east-west road and a north-south road, each carried 12 m on.
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------------------b
    |
    |
    |
    |
    |
    c
  )")};
  ASSERT_NE(net.engine, nullptr);
  for (const auto& [from, to, compass] : {std::tuple{'a', 'b', int16_t{90}}, std::tuple{'a', 'c', int16_t{180}}}) {
    const auto l = net.link(from, to);
    Steering st;
    const TmqMapPoint start = P(net.set.at(from)), end = P(net.set.at(to));
    const TmqMapPoint q{start.x + (end.x - start.x) / 4, start.y + (end.y - start.y) / 4};
    st.Drive(start, q, compass);
    ASSERT_EQ(st.m.state->match_link, l.link);
    TmqLocMatcher* m = st.m.matcher.get();
    const TmqMapPoint before = m->locked_point;
    st.m.state->last_fix.speed = static_cast<int32_t>(std::lround(12 * 3600 / 0.5144444));
    ASSERT_EQ(tmq_loc_CarryForward(m, st.m.state.get()), 0);
    EXPECT_NEAR(match_drive::GroundMetres(before, m->locked_point), 12.0, 0.15) << from << to;
    EXPECT_EQ(st.m.state->match_link, l.link);
  }
}

// A fix too far from every road while a road was matched: the road is held and
// the position carried along it is what the step publishes (not the fused
// position with no road).
TEST(MatchCarry, HeldRoadIsPublishedWhileNoRecordFits) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------------------------------------------b
  )")};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b');
  Steering st;
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b'));
  const TmqMapPoint half{(a.x + b.x) / 2, (a.y + b.y) / 2};
  st.Drive(a, half, 90);
  ASSERT_EQ(st.m.state->matching_state, kMatchLocked);
  ASSERT_EQ(st.m.state->match_link, ab.link);
  double ux, uy;
  tmq_loc_UnitsPerMetre(half.x, half.y, &ux, &uy);
  const TmqMapPoint before = st.m.matcher->locked_point;
  const TmqMapPoint off{half.x + static_cast<int32_t>(10 * ux), half.y + static_cast<int32_t>(70 * uy)};
  EXPECT_EQ(st.m.fix(st.Fix(off, 90)), 1);
  EXPECT_EQ(st.m.state->match_link, ab.link);
  EXPECT_NEAR(match_drive::GroundMetres(before, st.m.matcher->locked_point), 10.0, 0.5);
}

// Searching after the lock was lost: while the fixes on the new road are counted
// the last locked position is carried along its road; a slow vehicle's candidate
// is published at once.
TEST(MatchCarry, CountedSearchCarriesTheLockedRoad) {
  DrawnEngine net{drawn::DrawnMap(R"(
    c-----------------------------------------------d



    a-----------------------------------------------b
  )")};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b'), cd = net.link('c', 'd');
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b')), c = P(net.set.at('c'));
  const double apart = match_drive::GroundMetres(a, c);
  ASSERT_GT(apart, 65);
  ASSERT_LT(apart, 150);
  for (const bool slow : {false, true}) {
    Steering st;
    const TmqMapPoint half{(a.x + b.x) / 2, (a.y + b.y) / 2};
    st.Drive(a, half, 90);
    ASSERT_EQ(st.m.state->matching_state, kMatchLocked);
    // The next fix lies on c-d, too far from a-b for a record there.
    TmqGpsFix g = st.Fix({half.x + (c.x - a.x) + (b.x - a.x) / 40, half.y + (c.y - a.y)}, 90);
    if (slow) g.speed = 0;
    EXPECT_EQ(st.m.fix(g), 1) << slow;
    EXPECT_NE(st.m.state->matching_state, kMatchLocked) << slow;
    EXPECT_EQ(st.m.state->match_link, slow ? cd.link : ab.link) << slow;
  }
}

// Past a fork the position follows the planned route; without one it stops at
// the fork, unless the other way may not be entered from it.
TEST(MatchCarry, ThroughAForkAlongTheRouteOrTheOnlyWayOn) {
  const char kFork[] = R"(
    a---------------b---------------c
                     \
                      \
                       \
                        d-----------e
  )";
  struct Case {
    const char* what;
    bool route;               // a route a-b-d
    bool one_way;             // b-d may be driven only towards b
    char want_from, want_to;  // the road the position ends on
  } cases[] = {
      {"no route: stops at the fork", false, false, 'a', 'b'},
      {"route: on along its branch", true, false, 'b', 'd'},
      {"no route, the branch one-way towards the fork: on straight", false, true, 'b', 'c'},
  };
  for (const Case& c : cases) {
    DrawnEngine net{drawn::DrawnMap(kFork, c.one_way ? "| nodes | oneway |\n| db    | yes    |\n" : "",
                                    drawn::Options{.metres_y = 5})};
    ASSERT_NE(net.engine, nullptr);
    std::unique_ptr<RouteStandIn> route;
    if (c.route) route = std::make_unique<RouteStandIn>(std::initializer_list{net.link('a', 'b'), net.link('b', 'd')});
    const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b'));
    Steering st;
    st.Drive(a, {b.x - (b.x - a.x) / 10, b.y}, 90);  // to about 20 m before b
    ASSERT_EQ(st.m.state->match_link, net.link('a', 'b').link) << c.what;
    const double to_fork = match_drive::GroundMetres(st.m.matcher->locked_point, b);
    st.m.state->last_fix.speed = static_cast<int32_t>(std::lround(30 * 3600 / 0.5144444));
    st.m.state->match_angle_limit = 60;  // the search step's tolerance, which the carry runs under
    ASSERT_EQ(tmq_loc_CarryForward(st.m.matcher.get(), st.m.state.get()), 0) << c.what;
    const auto want = net.link(c.want_from, c.want_to);
    EXPECT_EQ(st.m.state->match_link, want.link) << c.what;
    EXPECT_EQ(st.m.state->match_kind, c.route ? kMatchKindRoute : kMatchKindOffRoute) << c.what;
    if (c.want_to == 'b') {
      EXPECT_NEAR(match_drive::GroundMetres(st.m.matcher->locked_point, b), 0, 0.5) << c.what;
    } else {
      EXPECT_NEAR(match_drive::GroundMetres(st.m.matcher->locked_point, b), 30 - to_fork, 1.0) << c.what;
    }
  }
}

// Along the planned route the carried position never passes the route's end; from
// a road beside the route, entered from it, the carry goes on along the route.
TEST(MatchCarry, StopsAtTheRouteEndAndJoinsTheRouteBehind) {
  {
    DrawnEngine net{drawn::DrawnMap(R"(
      a-----------b-----------c
    )")};
    ASSERT_NE(net.engine, nullptr);
    const auto ab = net.link('a', 'b'), bc = net.link('b', 'c');
    RouteStandIn route{ab, bc};
    const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b')), c = P(net.set.at('c'));
    // The route ends half way along b-c.
    const TmqMapPoint end{(b.x + c.x) / 2, (b.y + c.y) / 2};
    TmqMapPoint pts[kLocShapeMax];
    const int32_t n = tmq_loc_ReadShapePoints(bc.cell, static_cast<int16_t>(bc.link), pts, kLocShapeMax);
    ASSERT_GE(n, 2);
    double ux, uy;
    tmq_loc_UnitsPerMetre(end.x, end.y, &ux, &uy);
    TmqLocProjection foot;
    ASSERT_EQ(tmq_loc_ProjectOnShape(end, pts, 0, n - 1, ux, uy, &foot), 1);
    route.Cut({{0, 2}}, a, 0, foot.point, foot.segment);
    Steering st;
    st.Drive(a, {b.x + (end.x - b.x) * 2 / 3, b.y}, 90);  // to about 20 m before the end
    ASSERT_EQ(st.m.state->match_link, bc.link);
    ASSERT_EQ(st.m.state->match_kind, kMatchKindRoute);
    TmqLocMatcher* m = st.m.matcher.get();
    ASSERT_GT(match_drive::GroundMetres(m->locked_point, foot.point), 10.0);
    ASSERT_LT(match_drive::GroundMetres(m->locked_point, foot.point), 40.0);
    st.m.state->last_fix.speed = static_cast<int32_t>(std::lround(40 * 3600 / 0.5144444));
    st.m.state->match_angle_limit = 60;
    for (int carry = 0; carry < 2; ++carry) {
      ASSERT_EQ(tmq_loc_CarryForward(m, st.m.state.get()), 0) << carry;
      EXPECT_EQ(st.m.state->match_link, bc.link) << carry;
      EXPECT_NEAR(match_drive::GroundMetres(m->locked_point, foot.point), 0, 0.5) << carry;
    }
  }
  {
    // d-e runs 10 m beside the route's link b-c; the vehicle turned onto it at b.
    DrawnEngine net{drawn::DrawnMap(R"(
      a-------b-----------------c
               \
                d---------------e
    )",
                                    "", drawn::Options{.metres_x = 5, .metres_y = 5})};
    ASSERT_NE(net.engine, nullptr);
    const auto ab = net.link('a', 'b'), bc = net.link('b', 'c'), de = net.link('d', 'e');
    const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b')), d = P(net.set.at('d'));
    const TmqMapPoint past_d{d.x + (P(net.set.at('e')).x - d.x) / 8, d.y};  // 10 m past d
    for (const double off_route : {0.0, 600.0}) {
      RouteStandIn route{ab, bc};
      Steering st;
      st.Drive(a, b, 90);
      st.Drive(b, d, 135);
      st.Drive(d, past_d, 90);
      ASSERT_EQ(st.m.state->match_link, de.link) << off_route;
      TmqLocMatcher* m = st.m.matcher.get();
      const TmqMapPoint before = m->locked_point;
      st.m.state->kind_distance = off_route;
      st.m.state->last_fix.speed = static_cast<int32_t>(std::lround(12 * 3600 / 0.5144444));
      st.m.state->match_angle_limit = 60;
      ASSERT_EQ(tmq_loc_CarryForward(m, st.m.state.get()), 0) << off_route;
      if (off_route == 0) {
        // On along the route, from the route link the road was entered from: past b,
        // at most the carried 12 m beyond the point beside the last position.
        EXPECT_EQ(st.m.state->match_link, bc.link);
        EXPECT_EQ(st.m.state->match_kind, kMatchKindRoute);
        EXPECT_GT(m->locked_point.x, b.x);
        EXPECT_LE(match_drive::GroundMetres(b, m->locked_point),
                  match_drive::GroundMetres(b, {before.x, b.y}) + 12.0 + 0.5);
      } else {
        // Driven far off the route, the carry stays on the road driven.
        EXPECT_EQ(st.m.state->match_link, de.link);
        EXPECT_NEAR(match_drive::GroundMetres(m->locked_point, before), 12.0, 0.5);
      }
      EXPECT_GT(m->locked_point.x, before.x) << off_route;
    }
  }
}

// Without a GPS fix the wheel pulses carry the matched position along the locked
// road by three quarters of the distance driven, group by group of samples; a
// standing vehicle, a flagged group, a dead-reckoned heading across the road or
// uncalibrated sensors move nothing.
TEST(MatchCarry, SensorOnlyStepFollowsThePulses) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-------------------------------------------------b
  )")};
  ASSERT_NE(net.engine, nullptr);
  struct Case {
    const char* what;
    int32_t pulses;      // per sample, ten samples
    int16_t flags;       // of every sample
    double heading_off;  // dead-reckoned heading minus the road's, degrees
    bool calibrated;
    int want;
    double moved;  // metres
  } cases[] = {
      {"driving on", 10, 0, 0, true, 0, 15.0},    {"standing still", 0, 0, 0, true, -1, 0},
      {"flagged samples", 10, 4, 0, true, -1, 0}, {"heading across the road", 10, 0, 90, true, -1, 0},
      {"uncalibrated", 10, 0, 0, false, -1, 0},
  };
  for (const Case& c : cases) {
    Steering st;
    const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b'));
    st.Drive(a, {a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3}, 90);
    TmqLocState* s = st.m.state.get();
    ASSERT_EQ(s->matching_state, kMatchLocked) << c.what;
    TmqLocInputState input{};
    ASSERT_EQ(tmq_hc_loc_InputInit(&input, true), 0);
    tmq_loc_SetQueue(s, &input.sensorQueue, 1);
    if (c.calibrated) {
      s->odo_cal_started = 1;
      s->odo_stats[0] = 5000;
      s->gyro_cal_started = 1;
      s->gyro_quality = 1;
    }
    s->cal.odo_metres_per_pulse = 0.2;
    s->cal.gyro_zero = 0;
    s->cal.gyro_scale = 1;
    s->dr_heading = st.m.matcher->locked_heading + c.heading_off;
    for (int i = 0; i < 10; ++i) {
      TmqSensorSample sample{};
      sample.pulses = c.pulses;
      sample.flags = c.flags;
      sample.intervalMs = 100;
      TmqLocInput in{};
      in.kind = kLocInputSensor;
      std::memcpy(in.payload, &sample, sizeof sample);
      tmq_hc_loc_PushInput(&input, &in, nullptr);
    }
    const TmqMapPoint before = st.m.matcher->locked_point;
    EXPECT_EQ(tmq_loc_SensorOnlyStep(s), c.want) << c.what;
    EXPECT_NEAR(match_drive::GroundMetres(before, st.m.matcher->locked_point), c.moved, 0.2) << c.what;
    if (c.want == 0) {
      EXPECT_EQ(s->match_x, st.m.matcher->locked_point.x) << c.what;
    }
    tmq_loc_SetQueue(s, nullptr, 1);
    tmq_hc_loc_InputRelease(&input);
  }
}

// ---- road path expansion ----

struct Expansion : ::testing::Test {
  DrawnEngine net{drawn::DrawnMap(R"(
            c
            |
            |
    a-------b-------d-------------------------f
            |
            |
            e
  )",
                                  R"(
    | nodes | oneway |
    | be    | -1     |
  )")};
  std::vector<TmqLocChainBlock> blocks = std::vector<TmqLocChainBlock>(50);
  std::vector<TmqMapPoint> store = std::vector<TmqMapPoint>(kLocPointStoreMax);
  double ux = 0, uy = 0;

  TmqLocBox Around(char node, double metres) {
    const mapc::MapPoint p = net.set.at(node);
    tmq_loc_UnitsPerMetre(p.x, p.y, &ux, &uy);
    const auto hx = static_cast<int32_t>(ux * metres), hy = static_cast<int32_t>(uy * metres);
    return {p.x - hx, p.x + hx, p.y - hy, p.y + hy};
  }
  // Grows from a-b onwards at b; the blocks' links as drawn-node pairs.
  int Grow(const TmqLocBox& box, int32_t limit, int32_t capacity, int32_t* filled) {
    const auto ab = net.link('a', 'b');
    TmqLocLinkInfo info;
    EXPECT_EQ(tmq_loc_ReadLinkShape(ab.cell, static_cast<int16_t>(ab.link), &info, 0, nullptr, nullptr), 0);
    const mapc::MapPoint b = net.set.at('b');
    const int16_t node_b = std::abs(info.end.x - b.x) < std::abs(info.start.x - b.x) ? info.endNode : info.startNode;
    int32_t count = capacity;
    const int rc = tmq_loc_ExpandRoadPaths(ab.cell, static_cast<int16_t>(ab.link), node_b, box, limit, blocks.data(),
                                           &count, store.data(), filled, ux, uy);
    EXPECT_EQ(rc, 0);
    return count;
  }
  int Link(char x, char y) { return net.link(x, y).link; }
};

TEST_F(Expansion, ForksIntoBlocksAndKeepsOneWays) {
  ASSERT_NE(net.engine, nullptr);
  int32_t filled = 0;
  const int n = Grow(Around('b', 400), -1, 50, &filled);
  // b has three other links; b-e is one way towards b, so two ways on: c and d.
  ASSERT_EQ(n, 2);
  std::vector<int> seconds;
  for (int i = 0; i < n; ++i) {
    ASSERT_GE(blocks[i].count, 2);
    EXPECT_EQ(blocks[i].entries[0].linkIndex, Link('a', 'b'));
    EXPECT_EQ(blocks[i].entries[0].value, 0);
    seconds.push_back(blocks[i].entries[1].linkIndex);
  }
  EXPECT_NE(std::find(seconds.begin(), seconds.end(), Link('b', 'c')), seconds.end());
  EXPECT_NE(std::find(seconds.begin(), seconds.end(), Link('b', 'd')), seconds.end());
  EXPECT_EQ(std::find(seconds.begin(), seconds.end(), Link('b', 'e')), seconds.end());
  // The block through d goes on to f.
  for (int i = 0; i < n; ++i)
    if (blocks[i].entries[1].linkIndex == Link('b', 'd')) {
      ASSERT_EQ(blocks[i].count, 3);
      EXPECT_EQ(blocks[i].entries[2].linkIndex, Link('d', 'f'));
    }
  EXPECT_GT(filled, 0);
}

TEST_F(Expansion, BoxDistanceCapacityAndStoreLimits) {
  ASSERT_NE(net.engine, nullptr);
  struct Case {
    const char* what;
    double box_metres;
    int32_t limit, capacity, prefill;
    int want_blocks;
    int df_points;  // points of d-f in its block; -1 when d-f is not in it
  };
  const Case cases[] = {
      // d-f leaves a 100 m box: added with its shape cut at the border, not grown.
      {"box", 100, -1, 50, 0, 2, 2},
      // a-b, b-d are 80 + 80 m: with a limit of 50 m the path through d stops at d.
      {"distance limit", 400, 50, 50, 0, 2, -1},
      {"capacity 1", 400, -1, 1, 0, 1, -1},
      // Four points of room: a-b and the first way on take them, later links get
      // none and, without a shape, are not grown.
      {"store nearly full", 400, -1, 50, kLocPointStoreMax - 4, 2, -1},
  };
  for (const Case& c : cases) {
    int32_t filled = c.prefill;
    const int n = Grow(Around('b', c.box_metres), c.limit, c.capacity, &filled);
    EXPECT_EQ(n, c.want_blocks) << c.what;
    EXPECT_LE(filled, kLocPointStoreMax) << c.what;
    if (c.prefill > 0) {
      EXPECT_EQ(filled, kLocPointStoreMax) << c.what;
      EXPECT_EQ(blocks[1].entries[1].pointCount, 0) << c.what;
    }
    int df = -1;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < blocks[i].count; ++k)
        if (blocks[i].entries[k].linkIndex == Link('d', 'f')) df = blocks[i].entries[k].pointCount;
    EXPECT_EQ(df, c.df_points) << c.what;
  }
  // The cut shape ends on the box border.
  int32_t filled = 0;
  const TmqLocBox box = Around('b', 100);
  const int n = Grow(box, -1, 50, &filled);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < blocks[i].count; ++k)
      if (blocks[i].entries[k].linkIndex == Link('d', 'f')) {
        const TmqLocChainEntry& e = blocks[i].entries[k];
        const TmqMapPoint far = e.reversed ? e.points[0] : e.points[e.pointCount - 1];
        EXPECT_NEAR(far.x, box.xmax, 2);
      }
}

TEST_F(Expansion, PathSetsStartAtTheVehicleWithoutATrack) {
  ASSERT_NE(net.engine, nullptr);
  const TmqLocBox box = Around('b', 400);
  const mapc::MapPoint a = net.set.at('a'), b = net.set.at('b');
  // 5 m west of b on a-b, heading east, no track yet.
  TmqLocTrackInput in{nullptr, 0, {b.x - static_cast<int32_t>(ux * 5), b.y}, 0, ux, uy};
  const TmqMapPoint centre{(box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2};
  const int32_t hw = (box.xmax - box.xmin) / 2, hh = (box.ymax - box.ymin) / 2;
  EXPECT_EQ(tmq_loc_PathAnchor(in, centre, hw, hh).x, in.pose.x);
  int32_t count = 50, filled = 0;
  ASSERT_EQ(tmq_loc_ExpandFromNearbyRoads(in, centre, hw, hh, -1, blocks.data(), &count, store.data(), &filled), 0);
  // a-b starts; b-d, met by a-b's blocks, starts none of its own: two blocks.
  ASSERT_EQ(count, 2);
  for (int i = 0; i < count; ++i) EXPECT_EQ(blocks[i].entries[0].linkIndex, Link('a', 'b'));
  // Heading north-east no road runs with the vehicle: nothing.
  in.heading = 45;
  count = 50;
  EXPECT_EQ(tmq_loc_ExpandFromNearbyRoads(in, centre, hw, hh, -1, blocks.data(), &count, store.data(), &filled), -1);
  // With a track: the anchor is the first point more than 180 m behind.
  std::vector<TmqMapPoint> track;
  const mapc::MapPoint f = net.set.at('f');
  for (int32_t x = a.x; x <= f.x; x += static_cast<int32_t>(ux * 10)) track.push_back({x, a.y});
  in.history = track.data();
  in.history_count = static_cast<int32_t>(track.size());
  const TmqMapPoint anchor = tmq_loc_PathAnchor(in, centre, hw * 4, hh);
  EXPECT_NEAR(tmq_loc_MetresBetween(anchor, track.back(), ux, uy), 190.0, 1.0);
  // A box that the track leaves: the first point outside it.
  const TmqMapPoint out = tmq_loc_PathAnchor(in, {f.x, f.y}, static_cast<int32_t>(ux * 50), hh);
  EXPECT_GT(tmq_loc_MetresBetween(out, {f.x, f.y}, ux, uy), 50.0);
  EXPECT_LT(tmq_loc_MetresBetween(out, {f.x, f.y}, ux, uy), 61.0);
}

TEST(PathSets, StartRecordOrder) {
  auto rec = [](int16_t route, double d) {
    TmqLocStartRecord r{};
    r.route_index = route;
    r.distance = d;
    return r;
  };
  struct Case {
    TmqLocStartRecord a, b;
    int want;
  };
  const Case cases[] = {
      {rec(2, 9), rec(5, 1), -1},  // both on the route: route order
      {rec(5, 1), rec(2, 9), 1},
      {rec(-1, 3), rec(2, 9), -1},  // one off the route: the nearer
      {rec(-1, 3), rec(-1, 3), 0},  // equal: neither first
  };
  for (const Case& c : cases) EXPECT_EQ(tmq_loc_CompareStartRecords(c.a, c.b), c.want);
}

// The turn profile of the roads ahead of a matched road: left round two corners
// (90 and 127 degrees, class 3, its sharpest turn at c), straight on (class 0) and
// right (class 2, its turn at b, 6.5 m ahead).
TEST(PathSets, TurnProfileOfTheRoadsAhead) {
  DrawnEngine net{drawn::DrawnMap(R"(
          c
         /|
        d |
          |
      a---b---e
          |
          f
  )",
                                  "", drawn::Options{.metres_x = 4, .metres_y = 3})};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b');
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b'));
  double ux, uy;
  tmq_loc_UnitsPerMetre(b.x, b.y, &ux, &uy);
  const TmqMapPoint position{b.x - static_cast<int32_t>(6.5 * ux), b.y};
  ASSERT_GT(position.x, a.x);
  auto paths = std::make_unique<std::array<TmqLocChainBlock, 50>>();
  auto store = std::make_unique<std::array<TmqMapPoint, kLocPointStoreMax>>();
  int32_t path_count = 50, point_count = 0;
  TmqLocTurnProfile profile{};
  const auto travel = static_cast<int16_t>(ab.direction == 0 ? 1 : 0);
  ASSERT_EQ(tmq_loc_BuildTurnProfile(ab.cell, static_cast<int16_t>(ab.link), travel, position, ux, uy, nullptr, 0,
                                     paths->data(), &path_count, store->data(), &point_count, &profile),
            0);
  ASSERT_EQ(profile.count, 3);
  ASSERT_EQ(path_count, 3);
  int seen[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < profile.count; ++i) {
    const TmqLocTurnProfileEntry& e = profile.entries[i];
    ASSERT_GE(e.turn_class, 0);
    ASSERT_LE(e.turn_class, 3);
    ++seen[e.turn_class];
    switch (e.turn_class) {
      case 3:
        EXPECT_NEAR(e.total_turn, 217, 2);
        EXPECT_NEAR(e.distance, std::hypot(6.5, 12.0), 1);
        break;
      case 2:
        EXPECT_NEAR(e.total_turn, -90, 2);
        EXPECT_NEAR(e.distance, 6, 1);
        break;
      case 0:
        EXPECT_NEAR(e.total_turn, 0, 2);
        break;
      default:
        ADD_FAILURE() << "a path turning left by less than 180 degrees";
    }
  }
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[2], 1);
  EXPECT_EQ(seen[3], 1);
  // In lock mode 1 the junction chains given are the paths.
  int32_t again = 50, points_again = 0;
  TmqLocTurnProfile copied{};
  auto copy = std::make_unique<std::array<TmqLocChainBlock, 50>>();
  ASSERT_EQ(tmq_loc_BuildTurnProfile(ab.cell, static_cast<int16_t>(ab.link), travel, position, ux, uy, paths->data(), 1,
                                     copy->data(), &again, store->data(), &points_again, &copied),
            0);
  EXPECT_EQ(again, 1);
  ASSERT_EQ(copied.count, 1);
  EXPECT_EQ(copied.entries[0].total_turn, profile.entries[0].total_turn);
}

// The path through the matched route link: the route link before it, the link and
// its one way on; where the road forks after it, the path stops at the link. Off
// the route there is no path, and without a route link before it none either.
TEST(PathSets, MatchedRoadPathAlongTheRoute) {
  for (const bool fork : {false, true}) {
    DrawnEngine net{fork ? drawn::DrawnMap(R"(
      a-------b-------c-------d
                       \
                        e
    )")
                         : drawn::DrawnMap(R"(
      a-------b-------c-------d
    )")};
    ASSERT_NE(net.engine, nullptr);
    const auto ab = net.link('a', 'b'), bc = net.link('b', 'c'), cd = net.link('c', 'd');
    RouteStandIn route{ab, bc, cd};
    double ux, uy;
    const TmqMapPoint b = P(net.set.at('b')), c = P(net.set.at('c'));
    tmq_loc_UnitsPerMetre(b.x, b.y, &ux, &uy);
    auto store = std::make_unique<std::array<TmqMapPoint, kLocPointStoreMax>>();
    TmqLocChainBlock block{};
    int32_t points = 0, count = -1;
    ASSERT_EQ(tmq_loc_BuildMatchedRoadPath(bc.cell, static_cast<int16_t>(bc.link), ux, uy, &block, store->data(),
                                           &points, &count),
              1)
        << fork;
    EXPECT_EQ(count, 1);
    ASSERT_EQ(block.count, fork ? 2 : 3) << fork;
    EXPECT_EQ(block.entries[0].linkIndex, ab.link);
    EXPECT_EQ(block.entries[1].linkIndex, bc.link);
    if (!fork) {
      EXPECT_EQ(block.entries[2].linkIndex, cd.link);
    }
    // The matched link's far end in travel order is c (node positions lie within a
    // step of the drawn ones).
    const TmqLocChainEntry& m = block.entries[1];
    const TmqMapPoint far = m.reversed ? m.points[0] : m.points[m.pointCount - 1];
    EXPECT_NEAR(far.x, c.x, 2);
    EXPECT_NEAR(far.y, c.y, 2);
    EXPECT_GT(points, 0);
    // The route's first link has no route link before it.
    EXPECT_EQ(tmq_loc_BuildMatchedRoadPath(ab.cell, static_cast<int16_t>(ab.link), ux, uy, &block, store->data(),
                                           &points, &count),
              -1);
    if (fork) {
      const auto ce = net.link('c', 'e');
      EXPECT_EQ(tmq_loc_BuildMatchedRoadPath(ce.cell, static_cast<int16_t>(ce.link), ux, uy, &block, store->data(),
                                             &points, &count),
                0);
      EXPECT_EQ(count, 0);
    }
  }
}

// ---- road trails ----

TEST(RoadTrails, CarriedFromTheMatchedLinkOverConnectedCandidates) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------b-----------c-----------d
                |
                e                       g-----h
  )")};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b'), bc = net.link('b', 'c'), cd = net.link('c', 'd'), be = net.link('b', 'e');
  const auto gh = net.link('g', 'h');
  auto ref = [](const DrawnEngine::Link& l) { return TmqLinkRef{static_cast<uint32_t>(l.link), l.cell}; };
  TmqLocTrail trail{};
  // Nothing matched, nothing held: nothing carried.
  const TmqLinkRef first[] = {ref(ab), ref(bc)};
  EXPECT_EQ(tmq_loc_CarryTrail(&trail, TmqLocMatchedLink{0, 0, 0, 0}, first, 2), 0);
  // Seeded with a-b driven towards b: b-c and b-e continue it, g-h does not.
  const TmqLocMatchedLink matched{ab.cell, static_cast<int16_t>(ab.link), static_cast<int16_t>(ab.direction == 0), 0};
  const TmqLinkRef second[] = {ref(ab), ref(bc), ref(be), ref(gh)};
  ASSERT_EQ(tmq_loc_CarryTrail(&trail, matched, second, 4), 3);
  EXPECT_EQ(tmq_loc_FindInTrail(trail, gh.cell, static_cast<int16_t>(gh.link)), -1);
  // b-e, a dead end, can be entered only at b: along its digitised direction when
  // it starts there. b-c can be entered at both its nodes: undetermined.
  const int32_t at_be = tmq_loc_FindInTrail(trail, be.cell, static_cast<int16_t>(be.link));
  ASSERT_GE(at_be, 0);
  EXPECT_EQ(static_cast<int>((trail.refs[at_be].code >> 16) & 7), be.direction == 0 ? 1 : 0);
  EXPECT_EQ(tmq_loc_FindInTrailDir(trail, be.cell, static_cast<int16_t>(be.link), be.direction == 0 ? 1 : 0), at_be);
  EXPECT_EQ(tmq_loc_FindInTrailDir(trail, be.cell, static_cast<int16_t>(be.link), 2), -1);
  const int32_t at_bc = tmq_loc_FindInTrail(trail, bc.cell, static_cast<int16_t>(bc.link));
  ASSERT_GE(at_bc, 0);
  EXPECT_EQ(static_cast<int>((trail.refs[at_bc].code >> 16) & 7), 2);
  // Next fix: only b-c and c-d around; c-d continues b-c, the rest drops out.
  const TmqLinkRef third[] = {ref(bc), ref(cd)};
  ASSERT_EQ(tmq_loc_CarryTrail(&trail, matched, third, 2), 2);
  EXPECT_EQ(tmq_loc_FindInTrail(trail, ab.cell, static_cast<int16_t>(ab.link)), -1);
  EXPECT_GE(tmq_loc_FindInTrail(trail, cd.cell, static_cast<int16_t>(cd.link)), 0);
  // Joining: g-h links to nothing; b-e is entered from b-c, which the joined trail
  // holds, and is linked on behind it.
  TmqLocTrail join{};
  EXPECT_EQ(tmq_loc_JoinTrail(&join, ref(gh)), -1);
  EXPECT_EQ(tmq_loc_MergeTrail(&join, trail), 2);
  EXPECT_EQ(tmq_loc_MergeTrail(&join, trail), 2);  // repeats removed
  EXPECT_EQ(tmq_loc_JoinTrail(&join, ref(bc)), 0);
  EXPECT_EQ(tmq_loc_JoinTrail(&join, ref(be)), 2);
  EXPECT_EQ(tmq_loc_JoinTrail(&join, ref(gh)), -1);
}

// The join trail holds the roads the matcher keeps in view: the match trail merged
// in, and a road joined on demand where a road on it leads there. At a crossing
// the one-way locked road's predecessors are pruned from it first.
TEST(RoadTrails, JoinCandidateMergesTheMatchTrailAndPrunesAtACrossing) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------b-----------c-----------d
                |
                e                       g-----h
  )",
                                  R"(
    | nodes | oneway |
    | bc    | yes    |
  )")};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b'), bc = net.link('b', 'c'), cd = net.link('c', 'd'), be = net.link('b', 'e');
  const auto gh = net.link('g', 'h');
  auto ref = [](const DrawnEngine::Link& l) {
    TmqLinkRef r{static_cast<uint32_t>(l.link), l.cell};
    TmqLocLinkInfo info;
    if (tmq_loc_ReadLinkShape(l.cell, static_cast<int16_t>(l.link), &info, 0, nullptr, nullptr) == 0)
      tmq_loc_SetRefTravel(&r, tmq_loc_LinkTravel(info));
    return r;
  };
  auto s = std::make_unique<TmqLocState>();
  auto m = std::make_unique<TmqLocMatcher>();
  tmq_loc_Init(s.get());
  tmq_loc_MatcherInit(m.get());
  auto in_join = [&](const DrawnEngine::Link& l) {
    return tmq_loc_FindInTrail(m->join_trail, l.cell, static_cast<int16_t>(l.link)) >= 0;
  };
  // The match trail: a-b driven towards b, b-c continuing it.
  const TmqLocMatchedLink matched{ab.cell, static_cast<int16_t>(ab.link), static_cast<int16_t>(ab.direction == 0), 0};
  const TmqLinkRef around[] = {ref(ab), ref(bc)};
  ASSERT_EQ(tmq_loc_CarryTrail(&m->match_trail, matched, around, 2), 2);
  const TmqLinkRef candidates[] = {ref(be), ref(gh), ref(cd)};
  std::copy(std::begin(candidates), std::end(candidates), m->candidates);
  m->candidate_count = 3;
  s->matching_state = kMatchLocked;
  EXPECT_EQ(tmq_loc_JoinCandidate(m.get(), s.get(), -1), -1);
  EXPECT_EQ(tmq_loc_JoinCandidate(m.get(), s.get(), 3), -1);
  // g-h continues no road driven; b-e is entered from a-b.
  EXPECT_EQ(tmq_loc_JoinCandidate(m.get(), s.get(), 1), -1);
  EXPECT_EQ(tmq_loc_JoinCandidate(m.get(), s.get(), 0), 2);
  EXPECT_TRUE(in_join(ab) && in_join(bc) && in_join(be));
  EXPECT_EQ(tmq_loc_FindInJoinTrail(m.get(), 0), 2);
  EXPECT_EQ(tmq_loc_FindInJoinTrail(m.get(), 1), -1);
  // At the crossing ahead of one-way b-c, locked: the roads into b are behind the
  // vehicle and leave the trail; c-d joins through b-c.
  m->candidates[kLocCandidateMax] = ref(bc);
  s->matching_state = kMatchAtEnd;
  EXPECT_GE(tmq_loc_JoinCandidate(m.get(), s.get(), 2), 0);
  EXPECT_FALSE(in_join(ab));
  EXPECT_FALSE(in_join(be));
  EXPECT_TRUE(in_join(bc) && in_join(cd));
  // Locked on two-way a-b nothing is pruned.
  tmq_loc_ClearJoinTrail(m.get());
  m->candidates[kLocCandidateMax] = ref(ab);
  EXPECT_EQ(tmq_loc_JoinCandidate(m.get(), s.get(), 0), 2);
  EXPECT_EQ(tmq_loc_PruneJoinTrail(m.get()), 3);
}

TEST(RoadTrails, BranchStackKeepsTheNewest49) {
  auto stack = std::make_unique<TmqLocBranchStack>();
  stack->count = 0;
  TmqLocBranchRecord r{};
  EXPECT_EQ(tmq_loc_PushBranch(stack.get(), nullptr), 0);
  for (int i = 0; i < 50; ++i) {
    r.bytes[0] = static_cast<uint8_t>(i);
    tmq_loc_PushBranch(stack.get(), &r);
  }
  EXPECT_EQ(stack->count, 49);
  EXPECT_EQ(tmq_loc_PopBranch(stack.get(), &r), 48);
  EXPECT_EQ(r.bytes[0], 49);
  EXPECT_EQ(stack->records[0].bytes[0], 1);  // the oldest gone
  stack->count = 0;
  EXPECT_EQ(tmq_loc_PopBranch(stack.get(), &r), -1);
}

// ---- the whole per-fix step ----

// Fixes through the input queue and the per-fix step, with the matcher installed on
// the engine's seam: the published output names the road driven.
TEST(PerFixStep, PublishesTheMatchedRoad) {
  DrawnEngine net{drawn::DrawnMap(drawn_paths::kGrid)};
  ASSERT_NE(net.engine, nullptr);
  const auto path = PathThrough(net, "abehi");
  TmqLocInputState input;
  ASSERT_EQ(tmq_hc_loc_InputInit(&input, true), 0);
  auto state = std::make_unique<TmqLocState>();
  auto matcher = std::make_unique<TmqLocMatcher>();
  tmq_loc_Init(state.get());
  tmq_loc_SetQueue(state.get(), &input.gpsQueue, 0);
  tmq_loc_SetQueue(state.get(), &input.sensorQueue, 1);
  TmqLocInfo info{};
  info.x = info.fused_x = path[0].p.x;
  info.y = info.fused_y = path[0].p.y;
  info.gyro_scale = 1.0;
  tmq_loc_SetStartPosition(state.get(), &info);
  tmq_loc_MatcherInit(matcher.get());
  tmq_loc_InstallMatcher(state.get(), matcher.get());
  // The drive, one fix a second at 10 m/s.
  match_drive::Options o;
  o.speed = 10;
  int published = 0, right = 0, second = 36000;
  double along = 0;
  size_t seg = 1;
  std::vector<double> at(path.size(), 0.0);
  for (size_t i = 1; i < path.size(); ++i) at[i] = at[i - 1] + match_drive::GroundMetres(path[i - 1].p, path[i].p);
  for (; along <= at.back(); along += o.speed, ++second) {
    while (seg + 1 < path.size() && at[seg] < along) ++seg;
    const auto& a = path[seg - 1];
    const auto& b = path[seg];
    const double t = (along - at[seg - 1]) / (at[seg] - at[seg - 1]);
    TmqGpsFix g{};
    g.x = static_cast<int32_t>(std::lround(a.p.x + t * (b.p.x - a.p.x)));
    g.y = static_cast<int32_t>(std::lround(a.p.y + t * (b.p.y - a.p.y)));
    g.speed = static_cast<int32_t>(std::lround(o.speed * 3600 / 0.5144444));
    const double east = (b.p.x - a.p.x) * std::cos(23.05 * match_drive::kPi / 180), north = b.p.y - a.p.y;
    g.course =
        static_cast<int16_t>(std::lround(std::fmod(450 - std::atan2(north, east) * 180 / match_drive::kPi, 360)));
    g.satellites = 8;
    g.flags = 1;
    g.utcTime = (second / 3600) * 10000 + (second / 60 % 60) * 100 + second % 60;
    TmqLocInput in{};
    in.kind = kLocInputGps;
    in.satellites = g.satellites;
    in.valid = 1;
    std::memcpy(in.payload, &g, sizeof g);
    tmq_hc_loc_PushInput(&input, &in, nullptr);
    TmqGpsFix taken{};
    TmqLocOutput out{};
    tmq_loc_Step(state.get(), &taken, &out);
    if (state->matching_state != kMatchLocked && published == 0) continue;
    // Near a turn either road is right.
    const bool near_turn = std::abs(along - at[seg - 1]) < 12 || std::abs(at[seg] - along) < 12;
    ++published;
    if ((out.linkId == b.link && out.cellId == b.cell) || near_turn) ++right;
  }
  tmq_hc_loc_InputRelease(&input);
  ASSERT_GT(published, 20);
  EXPECT_GE(right, published - 1);
}

TEST(AttributeQueries, EndsFormsFiltersAndRouteSpots) {
  DrawnEngine net{drawn::DrawnMap(kMainStreet)};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b'), bc = net.link('b', 'c'), cd = net.link('c', 'd');
  const auto l = [](const DrawnEngine::Link& k) { return static_cast<int16_t>(k.link); };
  // a is a dead end; b-c has junctions at both ends.
  EXPECT_EQ(tmq_loc_HasSingleWayEnd(ab.cell, l(ab)), 1);
  EXPECT_EQ(tmq_loc_HasSingleWayEnd(bc.cell, l(bc)), 0);
  EXPECT_EQ(tmq_loc_HasSingleWayEnd(bc.cell, 999), 1);  // unreadable
  EXPECT_EQ(tmq_loc_LinkFormClass(0, l(ab)), -1);
  EXPECT_EQ(tmq_loc_LinkFormClass(ab.cell, 0), -1);
  EXPECT_EQ(tmq_loc_LinkFormClass(ab.cell, 999), -1);
  EXPECT_EQ(tmq_loc_LinkFormClass(ab.cell, l(ab)), -1);  // an ordinary street
  // Filters: no link of class 1 here; no link of form 7, but an unreadable one stays.
  TmqLinkRef list[] = {
      {static_cast<uint32_t>(ab.link), ab.cell}, {999, ab.cell}, {static_cast<uint32_t>(bc.link), bc.cell}};
  int32_t count = 3;
  EXPECT_EQ(tmq_loc_DropClassOneLinks(list, &count), 3);
  EXPECT_EQ(tmq_loc_KeepFormSevenLinks(list, &count), 1);
  EXPECT_EQ(list[0].code, 999u);
  int32_t none = 0;
  EXPECT_EQ(tmq_loc_DropClassOneLinks(nullptr, &none), 0);
  // Route spots.
  RouteStandIn route{ab, bc, cd};
  TmqLocRouteSpot spot{}, next{};
  ASSERT_EQ(tmq_loc_FindRouteLinkEntry(l(bc), bc.cell, 1, &spot), 0);
  EXPECT_EQ(spot.index, 1);
  EXPECT_EQ(spot.last, 0);
  ASSERT_EQ(tmq_loc_NextRouteLinkEntry(spot, &next), 0);
  EXPECT_EQ(next.link, l(cd));
  EXPECT_EQ(next.last, 1);
  EXPECT_EQ(next.direction, 1);
  EXPECT_EQ(tmq_loc_NextRouteLinkEntry(next, &spot), -1);
  EXPECT_EQ(spot.link, -1);
  EXPECT_EQ(tmq_loc_FindRouteLinkEntry(l(bc), bc.cell, 0, &spot), -1);  // the route runs the other way
}

TEST(AttributeQueries, MatchedSegmentHeading) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------------------b
  )")};
  ASSERT_NE(net.engine, nullptr);
  Steering st;
  const TmqMapPoint a = P(net.set.at('a')), b = P(net.set.at('b'));
  st.Drive(b, {(a.x + b.x) / 2, a.y}, 270);
  ASSERT_GT(st.m.state->match_link, 0);
  double length = 0, heading = 0;
  EXPECT_EQ(tmq_loc_MatchedSegmentHeading(st.m.state.get(), &length, &heading), 0);
  EXPECT_NEAR(heading, 180, 1);  // driven westwards
  EXPECT_NEAR(length, 240, 3);
  st.m.state->match_link = -1;
  st.m.state->heading = 77;
  tmq_loc_MatchedSegmentHeading(st.m.state.get(), &length, &heading);
  EXPECT_EQ(length, -1.0);
  EXPECT_EQ(heading, 77.0);
}

TEST(LinkEnds, NearJunctionAndUnbranchedLength) {
  DrawnEngine net{drawn::DrawnMap(R"(
    e---------------c
    |               |
    a---------------b
    |               |
    f---------------d
  )")};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b');
  match_drive::Matching mm;
  TmqLocState* s = mm.state.get();
  const mapc::MapPoint b = net.set.at('b');
  tmq_loc_UpdateLatScale(s, b.x, b.y);
  s->match_cell = ab.cell;
  s->match_link = static_cast<int16_t>(ab.link);
  s->match_dir = static_cast<int16_t>(ab.direction == 0 ? 1 : 0);  // towards b
  s->match_y = b.y;
  struct Case {
    double metres_before_b;
    int want;
  };
  for (const Case& c : {Case{49, 1}, Case{51, 0}}) {
    s->match_x = b.x - static_cast<int32_t>(s->units_per_metre_x * c.metres_before_b);
    TmqMapPoint ahead, behind;
    int16_t node = 0;
    EXPECT_EQ(tmq_loc_NearJunction(s, &ahead, &behind, &node), c.want) << c.metres_before_b;
    EXPECT_NEAR(ahead.x, b.x, 2);
  }
}

TEST(LinkEnds, UnbranchedLengthStopsAtForksLimitsAndEnds) {
  // Four roads end to end (20, 20, 20 and 10 m after a-b), so b, c and d join two links each.
  DrawnEngine net{drawn::DrawnMap(R"(
    a---b---c---d---e-g
  )",
                                  R"(
    | nodes | name |
    | ab    | A    |
    | bc    | B    |
    | cd    | C    |
    | de    | D    |
    | eg    | E    |
  )",
                                  drawn::Options{.metres_x = 5})};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b');
  TmqLocLinkInfo info;
  ASSERT_EQ(tmq_loc_ReadLinkShape(ab.cell, static_cast<int16_t>(ab.link), &info, 0, nullptr, nullptr), 0);
  const int16_t node_b = ab.direction == 0 ? info.endNode : info.startNode;
  double ux, uy;
  tmq_loc_UnitsPerMetre(info.start.x, info.start.y, &ux, &uy);
  struct Case {
    int32_t limit;
    int32_t want;
  };
  // Each link counts in whole metres (truncated), so the sums may fall a metre short per link.
  for (const Case& c : {Case{45, 40}, Case{65, 60}, Case{200, 70}, Case{10, 0}})
    EXPECT_NEAR(tmq_loc_UnbranchedLength(ab.cell, static_cast<int16_t>(ab.link), node_b, c.limit, ux, uy), c.want - 2,
                2)
        << c.limit;
}

// ---- drives over drawn networks ----

struct DriveCase {
  const char* name;
  const char* drawing;
  const char* table;
  const char* path;
  std::vector<int32_t> states;  // states met in order, from the start
  double min_rate;
  double sigma;
  drawn::Options options{};
};

void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

class Drives : public ::testing::TestWithParam<DriveCase> {};

TEST_P(Drives, MatchesTheRoadDriven) {
  const DriveCase& c = GetParam();
  DrawnEngine net{drawn::DrawnMap(c.drawing, c.table, c.options)};
  ASSERT_NE(net.engine, nullptr);
  const auto path = PathThrough(net, c.path);
  match_drive::Options o;
  o.sigma = c.sigma;
  o.speed = 10;
  const match_drive::Result r = match_drive::Drive(path, o);
  ASSERT_GE(r.first_lock, 0);
  EXPECT_LE(r.first_lock, 5) << "lock-in";
  EXPECT_GE(r.rate(), c.min_rate);
  if (!c.states.empty()) {
    const auto got = r.states();
    std::string s;
    for (int32_t v : got) s += std::to_string(v) + " ";
    ASSERT_GE(got.size(), c.states.size()) << s;
    EXPECT_TRUE(std::equal(c.states.begin(), c.states.end(), got.begin())) << s;
  }
  std::string log;
  for (const auto& f : r.fixes)
    log += std::to_string(f.state) + ":" + std::to_string(f.link) + "/" + std::to_string(f.truth_link) +
           (f.correct ? " " : "! ");
  SCOPED_TRACE(log);
  if (::testing::Test::HasFailure()) ADD_FAILURE() << log;
}

using drawn_paths::kGrid;

const char kRoundabout[] = R"(
             a
             |
             |
             |
       b-----c-----d
       |           |
  e----f           g----h
       |           |
       i-----j-----k
             |
             |
             |
             l
)";

const char kOneWayPair[] = R"(
  a---------------------------------b
  c---------------------------------d
)";

const char kElevated[] = R"(
  a-------------------------------------------b
   \                                         /
    c---------------------------------------d
)";

const char kDeadEnd[] = R"(
  a---------------b---------------c
                  |
                  |
                  |
                  |
                  d
)";

INSTANTIATE_TEST_SUITE_P(
    DrawnNetworks, Drives,
    ::testing::Values(
        DriveCase{
            "GridTurnsTwice", kGrid, "", "abehi", {kMatchStart, kMatchLocked, kMatchAtEnd, kMatchLocked}, 0.97, 0.0},
        DriveCase{
            "GridWithNoise", kGrid, "", "adefcb", {kMatchStart, kMatchLocked, kMatchAtEnd, kMatchLocked}, 0.9, 4.0},
        DriveCase{"YJunctionBranch",
                  R"(
    a---------------b---------------c
                     \
                      \
                       \
                        d-----------e
  )",
                  "",
                  "abde",
                  {kMatchStart, kMatchLocked, kMatchAtEnd, kMatchLocked},
                  0.95,
                  2.0},
        DriveCase{"Roundabout",
                  kRoundabout,
                  R"(
    | nodes | oneway |
    | cb    | yes    |
    | bf    | yes    |
    | fi    | yes    |
    | ij    | yes    |
    | jk    | yes    |
    | kg    | yes    |
    | gd    | yes    |
    | dc    | yes    |
  )",
                  "acbfijl",
                  {kMatchStart, kMatchLocked, kMatchAtEnd, kMatchLocked},
                  0.9,
                  2.0},
        DriveCase{"OneWayPairEastbound",
                  kOneWayPair,
                  R"(
    | nodes | oneway |
    | ab    | yes    |
    | dc    | yes    |
  )",
                  "ab",
                  {kMatchStart, kMatchLocked},
                  0.99,
                  5.0},
        DriveCase{"OneWayPairWestbound",
                  kOneWayPair,
                  R"(
    | nodes | oneway |
    | ab    | yes    |
    | dc    | yes    |
  )",
                  "dc",
                  {kMatchStart, kMatchLocked},
                  0.99,
                  5.0},
        DriveCase{"ElevatedOverFrontage",
                  kElevated,
                  R"(
    | nodes | class    | name     |
    | ab    | motorway | Flyover  |
    | cd    |          | Frontage |
    | ac    | motorway_link |     |
    | db    | motorway_link |     |
  )",
                  "ab",
                  {kMatchStart, kMatchLocked},
                  0.99,
                  3.0,
                  drawn::Options{.metres_y = 8}},
        DriveCase{"FrontageUnderElevated",
                  kElevated,
                  R"(
    | nodes | class    | name     |
    | ab    | motorway | Flyover  |
    | cd    |          | Frontage |
    | ac    | motorway_link |     |
    | db    | motorway_link |     |
  )",
                  "cd",
                  {kMatchStart, kMatchLocked},
                  0.99,
                  3.0,
                  drawn::Options{.metres_y = 8}},
        DriveCase{"DeadEndAndBack", kDeadEnd, "", "cbdbc", {kMatchStart, kMatchLocked, kMatchAtEnd}, 0.8, 1.0}),
    [](const ::testing::TestParamInfo<DriveCase>& i) { return std::string(i.param.name); });

// ---- nearby roads and the manual road choice ----

TEST(MatchNearby, ListsRoadsNearestFirstAndLocksOntoTheChosenOne) {
  // Three named parallel roads 10 m apart and a far one; the vehicle drives on the
  // middle road. The unnamed stub of kind "service" is a road of its own.
  DrawnEngine net{drawn::DrawnMap(R"(
    a-------------------------------------b
    c-------------------------------------d
    e-------------------------------------f



    g-------------------------------------h
  )",
                                  R"(
    | nodes | name        |
    | ab    | North Road  |
    | cd    | Middle Road |
    | ef    | South Road  |
    | gh    | Far Road    |
  )",
                                  drawn::Options{.metres_y = 10})};
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b'), cd = net.link('c', 'd'), ef = net.link('e', 'f'), gh = net.link('g', 'h');
  Steering st;
  st.Drive(P(net.set.at('c')), P(net.set.at('d')), 90);
  TmqLocState* s = st.m.state.get();
  ASSERT_EQ(s->match_link, cd.link);

  // Without a match nothing is listed and the limits stay.
  {
    match_drive::Matching fresh;
    TmqLocNearbyRoads none;
    const int16_t accept = fresh.state->accept_distance_factor, angle = fresh.state->match_angle_limit;
    EXPECT_EQ(tmq_loc_GetNearbyRoads(fresh.state.get(), &none, 1, 0, 0), 0);
    EXPECT_EQ(fresh.state->accept_distance_factor, accept);
    EXPECT_EQ(fresh.state->match_angle_limit, angle);
  }

  const int16_t accept = s->accept_distance_factor, angle = s->match_angle_limit;
  TmqLocNearbyRoads answer;
  const int n = tmq_loc_GetNearbyRoads(s, &answer, 1, 0, 0);
  EXPECT_EQ(s->accept_distance_factor, accept);
  EXPECT_EQ(s->match_angle_limit, angle);
  ASSERT_EQ(n, 3);  // the far road lies beyond the 30 m acceptance of the query
  EXPECT_EQ(answer.count, 3);
  EXPECT_EQ(answer.roads[0].link, cd.link);  // the locked road first
  EXPECT_EQ(std::u16string(answer.roads[0].name), u"Middle Road");
  std::vector<int16_t> links;
  for (int i = 0; i < n; ++i) {
    links.push_back(answer.roads[i].link);
    EXPECT_EQ(answer.roads[i].list_index, i);
  }
  EXPECT_NE(std::find(links.begin(), links.end(), ab.link), links.end());
  EXPECT_NE(std::find(links.begin(), links.end(), ef.link), links.end());
  EXPECT_EQ(std::find(links.begin(), links.end(), gh.link), links.end());

  // A wider distance limit reaches the far road.
  EXPECT_EQ(tmq_loc_GetNearbyRoads(s, &answer, 1, 60, 0), 4);

  // The user picks the south road: positioning locks onto it at once.
  tmq_loc_GetNearbyRoads(s, &answer, 1, 0, 0);
  int south = -1;
  for (int i = 0; i < answer.count; ++i)
    if (answer.roads[i].link == ef.link && answer.roads[i].cell == ef.cell) south = i;
  ASSERT_GE(south, 0);
  TmqLocOutput matched = {};
  EXPECT_EQ(tmq_loc_Reset(s, 1, &answer.roads[south], &matched), 1);
  EXPECT_EQ(s->match_link, ef.link);
  EXPECT_EQ(s->matching_state, kMatchLocked);
  EXPECT_EQ(matched.linkId, ef.link);
  EXPECT_EQ(matched.cellId, ef.cell);
  EXPECT_EQ(s->manual_lock, 1);

  // A list older than the last fix no longer locks anything.
  tmq_loc_GetNearbyRoads(s, &answer, 1, 0, 0);
  st.m.fix(st.Fix(P(net.set.at('d')), 90));
  const int16_t now_on = s->match_link;
  for (int i = 0; i < answer.count; ++i) {
    if (answer.roads[i].link == now_on) continue;
    tmq_loc_Reset(s, 1, &answer.roads[i], nullptr);
    EXPECT_EQ(s->match_link, now_on);
  }

  // A road-lock reset drops the lock: matching starts again.
  tmq_loc_ResetRoadLock(s, nullptr, 0);
  EXPECT_EQ(s->matching_state, kMatchStart);
  EXPECT_EQ(st.m.matcher->candidates[kLocCandidateMax].cell_id, 0);
}

TEST(MatchNearby, FilingKeepsOneEntryPerRoad) {
  auto entry = [](double d, int16_t link, int16_t kind, const char16_t* name) {
    TmqLocNearbyEntry e = {};
    e.distance = d;
    e.cell = 1;
    e.link = link;
    e.link_kind = kind;
    for (int i = 0; name[i] != 0; ++i) e.name[i] = name[i];
    return e;
  };
  TmqLocNearbyEntry list[kLocNearbyMax];
  int32_t n = 0;
  // Eight links of three named roads: three entries, each at its nearest link.
  const TmqLocNearbyEntry links[] = {entry(30, 1, 1, u"A"), entry(20, 2, 1, u"A"), entry(50, 3, 1, u"B"),
                                     entry(40, 4, 1, u"B"), entry(45, 5, 1, u"B"), entry(10, 6, 1, u"C"),
                                     entry(15, 7, 1, u"C"), entry(12, 8, 1, u"C")};
  for (const auto& e : links) n = tmq_loc_FileNearbyRoad(list, n, e);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(list[0].distance, 20);
  EXPECT_EQ(list[1].distance, 40);
  EXPECT_EQ(list[2].distance, 10);
  // Two unnamed roads of the same kind count as one; the nearer is kept.
  n = 0;
  n = tmq_loc_FileNearbyRoad(list, n, entry(9, 1, 2, u""));
  n = tmq_loc_FileNearbyRoad(list, n, entry(4, 2, 2, u""));
  ASSERT_EQ(n, 1);
  EXPECT_EQ(list[0].link, 2);
  // Six distinct roads: the farthest stays out.
  n = 0;
  const char16_t* names[] = {u"A", u"B", u"C", u"D", u"E", u"F"};
  const double dist[] = {60, 10, 20, 30, 40, 5};
  for (int i = 0; i < 6; ++i) n = tmq_loc_FileNearbyRoad(list, n, entry(dist[i], static_cast<int16_t>(i), 1, names[i]));
  ASSERT_EQ(n, 5);
  for (int i = 0; i < n; ++i) EXPECT_LT(list[i].distance, 60);
}

// ---- road following without GPS ----

struct RoadFollowing : ::testing::Test {
  // Main Street in three links of 120 m, driven east, and a side street.
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------b-----------c-----------d
                            |
                            e
  )")};
  match_drive::Matching m;
  TmqLocState* s = m.state.get();
  // Positioning locked on the first link at a, as the last good fix left it.
  void OnFirstLink() {
    const auto ab = net.link('a', 'b');
    const mapc::MapPoint a = net.set.at('a');
    tmq_loc_UpdateLatScale(s, a.x, a.y);
    s->cur_x = a.x;
    s->cur_y = a.y;
    s->match_cell = ab.cell;
    s->match_link = static_cast<int16_t>(ab.link);
    s->match_dir = ab.direction == 0 ? 1 : 0;
    s->match_segment = 0;
  }
  // Following as the start leaves it (the tunnel test aside: the compiled drawings
  // carry no tunnel attribute).
  void Following(int32_t speed) {
    OnFirstLink();
    s->road_follow_active = 1;
    s->follow_route_index = 0;
    s->follow_cell = s->match_cell;
    s->follow_link_id = s->match_link;
    s->follow_dir = s->match_dir;
    s->follow_index = 0;
    s->follow_speed = speed;
  }
};

TEST_F(RoadFollowing, NeverStartsWithoutARouteOrATunnel) {
  ASSERT_NE(net.engine, nullptr);
  OnFirstLink();
  s->gps_only_mode = 1;
  EXPECT_EQ(tmq_loc_RoadFollowStart(m.matcher.get(), s), -1);  // no route
  RouteStandIn route{net.link('a', 'b'), net.link('b', 'c'), net.link('c', 'd')};
  EXPECT_EQ(tmq_loc_RoadFollowStart(m.matcher.get(), s), -1);  // no tunnel on the route
  EXPECT_EQ(s->road_follow_active, 0);
  EXPECT_EQ(tmq_loc_RouteTunnelAhead(m.matcher.get(), s, 0, 1000), -1);
  s->run_mode_byte = 1;
  EXPECT_EQ(tmq_loc_RoadFollowStart(m.matcher.get(), s), -1);  // guidance runs the position
}

// One second of travel per fix in ground metres, onto the next route link, and an
// end at the route's end point.
TEST_F(RoadFollowing, AdvancesAlongTheRouteToItsEnd) {
  ASSERT_NE(net.engine, nullptr);
  const auto ab = net.link('a', 'b'), bc = net.link('b', 'c'), cd = net.link('c', 'd');
  RouteStandIn route{ab, bc, cd};
  Following(30);
  const mapc::MapPoint a = net.set.at('a'), d = net.set.at('d');
  ASSERT_EQ(tmq_loc_RoadFollowAdvance(m.matcher.get(), s), 0);
  EXPECT_NEAR(match_drive::GroundMetres({a.x, a.y}, {s->cur_x, s->cur_y}), 30.0, 0.5);
  EXPECT_EQ(s->match_link, ab.link);
  EXPECT_EQ(s->match_kind, kMatchKindRoute);
  EXPECT_EQ(s->match_seg_value, 3);
  EXPECT_EQ(s->heading, 0);  // east
  for (int i = 0; i < 4; ++i) ASSERT_EQ(tmq_loc_RoadFollowAdvance(m.matcher.get(), s), 0);
  EXPECT_NEAR(match_drive::GroundMetres({a.x, a.y}, {s->cur_x, s->cur_y}), 150.0, 1.0);
  EXPECT_EQ(s->match_link, bc.link);
  EXPECT_EQ(m.matcher->candidates[kLocCandidateMax].cell_id, bc.cell);
  int r = 0;
  for (int i = 0; i < 20 && r == 0; ++i) r = tmq_loc_RoadFollowAdvance(m.matcher.get(), s);
  EXPECT_EQ(r, -1);
  EXPECT_NEAR(s->cur_x, d.x, 2);  // the compiled end point of the last link
  EXPECT_NEAR(s->cur_y, d.y, 2);
}

// Beyond the last tunnel link following goes on for five more fixes at no more
// than 20 m/s, and ends at the sixth.
TEST_F(RoadFollowing, AfterTheTunnelFiveMoreFixes) {
  ASSERT_NE(net.engine, nullptr);
  RouteStandIn route{net.link('a', 'b'), net.link('b', 'c'), net.link('c', 'd')};
  Following(30);
  s->after_tunnel_count = 6;
  const TmqMapPoint start{s->cur_x, s->cur_y};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(tmq_loc_RoadFollowAdvance(m.matcher.get(), s), 0) << i;
  EXPECT_NEAR(match_drive::GroundMetres(start, {s->cur_x, s->cur_y}), 100.0, 1.0);
  EXPECT_EQ(tmq_loc_RoadFollowAdvance(m.matcher.get(), s), -1);
}

// A weak fix after moving, in GPS-only mode, tries to start; without a tunnel the
// attempt ends following; a good fix clears the ended mark.
TEST_F(RoadFollowing, WeakAndGoodFixes) {
  ASSERT_NE(net.engine, nullptr);
  RouteStandIn route{net.link('a', 'b'), net.link('b', 'c'), net.link('c', 'd')};
  OnFirstLink();
  s->gps_only_mode = 1;
  s->road_follow_ended = 1;  // an earlier following ended
  TmqGpsFix weak{};
  weak.satellites = 2;
  tmq_loc_RoadFollowCheck(m.matcher.get(), s, &weak);
  EXPECT_EQ(s->road_follow_active, 0);
  EXPECT_EQ(s->weak_fix_count, 0);  // spent on the start attempt
  TmqGpsFix good{};
  good.satellites = 8;
  s->gps_ready = 1;
  tmq_loc_RoadFollowCheck(m.matcher.get(), s, &good);
  EXPECT_EQ(s->road_follow_ended, 0);
  // With the speed taken from the fix: 72 km/h is 20 m/s.
  s->speed_from_fix = 1;
  good.speed = static_cast<int32_t>(72.0 / 0.0005144444444444444 + 0.5);
  tmq_loc_RoadFollowCheck(m.matcher.get(), s, &good);
  EXPECT_EQ(s->follow_speed, 20);
}

}  // namespace
#endif
