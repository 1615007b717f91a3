// Re-planning in the running route-planning module over drawn road networks:
// which of the planner's re-plan modes a re-plan from position runs, the rest
// of the held leg kept when the vehicle can rejoin it, and the road network's
// route service telling two passes over one link apart by the vehicle's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "rp_module_fixture.h"

#ifdef NAVI_HAVE_MAPC
#include "dal/road_network.h"
#include "road_data_util.h"
#include "rp/module/network_route.h"
#include "support/drawn_map.h"
#endif

namespace {

#ifdef NAVI_HAVE_MAPC
using road_data::DrawnEngine;
using rp_module_test::ModuleState;
using Links = std::vector<std::pair<uint32_t, int16_t>>;

TmqMapPoint at(const DrawnEngine& d, char c) { return {d.set.at(c).x, d.set.at(c).y}; }

int one_district(int32_t, int32_t, TmqPointDistrict* out) {
  *out = TmqPointDistrict{};
  out->code = out->listCode = 440100;
  out->hasData = 1;
  return 1;
}

uint32_t g_clock = 100000;
uint32_t test_clock() { return g_clock; }

Links route_links(const TmqRouteStore& st) {
  Links out;
  for (int32_t i = 0; i < st.linksUsed; ++i) out.push_back({st.links[i].cellId, st.links[i].linkIndex});
  return out;
}

bool has_link(const Links& links, const DrawnEngine::Link& l) {
  return std::count(links.begin(), links.end(), std::pair<uint32_t, int16_t>(l.cell, l.link)) > 0;
}

// The position of the first route link that reaches the point (within a
// metre or so: the data stores its nodes in cell units), or -1.
int32_t reaching(const TmqRouteStore& st, TmqMapPoint p) {
  for (int32_t i = 0; i < st.linksUsed; ++i)
    if (std::abs(st.links[i].nodeX - p.x) < 64 && std::abs(st.links[i].nodeY - p.y) < 64) return i;
  return -1;
}

// A long road a-d with a loop c-e-f-d beside its far end, and a side road to
// the vehicle at v near its start: 5 km a column and a row, so that only the
// start of the road lies within the re-plan distance of v (its links are cut
// on cell borders, so the test follows the route by the nodes it reaches).
const char* kLongRoad = R"(
      v
      |
      a----b-----------------c----------d
                             |          |
                             e----------f
)";

// The held route takes the loop (the first link of its road c-d was avoided);
// then c-d opens again (and, in one case, the planner has forgotten the
// route's request, as after the route was taken back from the parameters
// file). A re-plan from position that rejoins the held leg
// near the vehicle keeps the rest of it, loop and all; the full re-plan (after
// a road switch, or as the fourth in a row) plans to the destination afresh
// and drives c-d.
TEST(RpModuleReplan, RejoinKeepsTheRestOfTheHeldLegAndTheFullReplanPlansAfresh) {
  drawn::Options big;
  big.metres_x = 5000, big.metres_y = 5000;
  DrawnEngine d(drawn::DrawnMap(kLongRoad, std::vector<std::pair<std::string, drawn::Road>>{}, big));
  ASSERT_TRUE(d.engine);
  ModuleState module;
  TmqHcRpState& s = module.state;
  s.districtAt = one_district;
  s.clock = test_clock;
  const TmqMapPoint c_at = at(d, 'c'), e_at = at(d, 'e'), v_at = at(d, 'v');
  const struct {
    const char* what;
    int32_t switched, count_before;
    int32_t mode;
    bool loop_kept;
    bool planner_forgot;  // the held route came back without the planner (the parameters file)
  } cases[] = {
      {"rejoin", 0, 0, kReplanRejoin, true, false},
      {"rejoin, the planner's copy gone", 0, 0, kReplanRejoin, true, true},
      {"fourth in a row", 0, 3, kReplanFull, false, false},
      {"road switched", 1, 0, kReplanFull, false, false},
  };
  for (const auto& c : cases) {
    s.matchedPos = {0, 0};
    const TmqMapPoint a = at(d, 'a'), dest = at(d, 'd');
    ASSERT_EQ(tmq_hc_rp_SetStart(&a, u"A"), 0);
    ASSERT_EQ(tmq_hc_rp_SetDestination(&dest, u"D"), 0);
    s.request.avoidCount = 0;
    ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0) << c.what;
    ASSERT_LT(reaching(s.store, e_at), 0) << c.what << ": the plain route drives c-d";
    const int32_t at_c = reaching(s.store, c_at);
    ASSERT_GE(at_c, 0) << c.what;
    ASSERT_LT(at_c + 1, s.store.linksUsed) << c.what;
    const TmqRouteLink cd = s.store.links[at_c + 1];
    ASSERT_EQ(tmq_hc_rp_AvoidRouteLink(0, static_cast<int32_t>(cd.cellId), cd.linkIndex), 0) << c.what;
    const Links held = route_links(s.store);
    ASSERT_GE(reaching(s.store, e_at), 0) << c.what << ": the held route takes the loop";
    // The road opens again; the vehicle stands at v, off the route.
    s.request.avoidCount = 0;
    s.matchedPos = v_at;
    s.replanCount = c.count_before;
    g_clock += 10000;
    const int32_t r = tmq_rp_ReplanDistance(tmq_rp_MemoryClass(&s.planner));
    int32_t rejoin = -1;
    ASSERT_EQ(tmq_rp_FindRejoinLink(&s.store, 0, v_at.x, v_at.y, r, &rejoin), 0) << c.what;
    ASSERT_LT(rejoin, reaching(s.store, c_at)) << c.what << ": the loop lies beyond the re-plan distance";
    const Links kept(held.begin() + rejoin + 1, held.end());
    if (c.planner_forgot) s.planner.copy = TmqRpRequest{};

    ASSERT_EQ(tmq_hc_rp_ReplanWithSwitch(c.switched), 0) << c.what;
    EXPECT_EQ(s.lastReplanMode, c.mode) << c.what;
    const Links now = route_links(s.store);
    ASSERT_FALSE(now.empty()) << c.what;
    EXPECT_EQ(s.store.segments[0].startX, v_at.x) << c.what << ": from the vehicle";
    EXPECT_EQ(s.store.segments[0].startY, v_at.y) << c.what;
    EXPECT_EQ(s.request.startX, v_at.x) << c.what;
    EXPECT_EQ(reaching(s.store, e_at) >= 0, c.loop_kept) << c.what;
    if (c.loop_kept) {
      ASSERT_GE(now.size(), kept.size()) << c.what;
      EXPECT_TRUE(std::equal(kept.begin(), kept.end(), now.end() - kept.size())) << c.what;
    }
    EXPECT_EQ(s.store.segments[0].endX, dest.x) << c.what;
  }
}

// A detour from the route ahead: the vehicle matched on the route (match
// class 1) puts the road behind the next junction aside and drives around it.
TEST(RpModuleReplan, DetourAvoidsTheRoadBehindTheNextJunction) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a----b----c
           |    |
           d----e
  )"));
  ASSERT_TRUE(d.engine);
  ModuleState module;
  TmqHcRpState& s = module.state;
  s.districtAt = one_district;
  s.clock = test_clock;
  const TmqMapPoint a = at(d, 'a'), c = at(d, 'c');
  ASSERT_EQ(tmq_hc_rp_SetStart(&a, u"A"), 0);
  ASSERT_EQ(tmq_hc_rp_SetDestination(&c, u"C"), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const DrawnEngine::Link ab = d.link('a', 'b'), bc = d.link('b', 'c');
  ASSERT_TRUE(has_link(route_links(s.store), bc));
  s.matchedPos = a;
  s.matchedCell = ab.cell, s.matchedLink = static_cast<int16_t>(ab.link), s.matchedAgainst = ab.direction == 1;
  s.matchClass = 0;
  EXPECT_EQ(tmq_hc_rp_DetourAhead(), 47) << "not on the route";
  EXPECT_TRUE(has_link(route_links(s.store), bc));
  s.matchClass = 1;
  ASSERT_EQ(tmq_hc_rp_DetourAhead(), 0);
  const Links now = route_links(s.store);
  EXPECT_FALSE(has_link(now, bc));
  EXPECT_TRUE(has_link(now, d.link('d', 'e')));
}

// A route out to a dead end and back drives the link before the dead end
// twice, at the end of its first leg and at the start of its second. Where
// the vehicle stands on it tells the road network which pass it is on; without
// the vehicle's place the first pass is answered.
TmqMapPoint g_vehicle{};
bool g_vehicle_known = false;
int vehicle(TmqMapPoint* out) {
  if (!g_vehicle_known) return -1;
  *out = g_vehicle;
  return 0;
}

TEST(RpModuleReplan, RouteServiceTellsTwoPassesOverALinkApart) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a----b----------c
  )"));
  ASSERT_TRUE(d.engine);
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 2);
  TmqRpPlanner planner;
  ASSERT_EQ(tmq_rp_Init(&planner, &store), 0);
  TmqRpRequest r;
  r.start = at(d, 'a');
  r.points = {at(d, 'c'), at(d, 'a')};
  r.preferenceFlags = kRpFlagPlainLength;
  ASSERT_EQ(tmq_rp_Plan(&planner, &r), 0);
  ASSERT_EQ(store.head.segmentCount, 2);
  const DrawnEngine::Link bc = d.link('b', 'c');
  tmq_hc_rp_OfferRouteToNetwork(&store, vehicle);
  // The vehicle a quarter of the way from b to c.
  const TmqMapPoint b = at(d, 'b'), c = at(d, 'c');
  g_vehicle = {b.x + (c.x - b.x) / 4, b.y + (c.y - b.y) / 4};
  const int32_t along = bc.direction == 0 ? 1 : 0;  // the sense "driven from b to c"
  const struct {
    bool known;
    int32_t direction;
    int16_t segment;
  } cases[] = {
      {true, along, 0},       // out towards the dead end: the first pass
      {true, 1 - along, 1},   // back from it: the second
      {false, 1 - along, 0},  // no place known: the first pass
  };
  for (const auto& k : cases) {
    g_vehicle_known = k.known;
    int16_t segment = -9, position = -9;
    ASSERT_EQ(tmq_dal_find_link_on_route(bc.cell, bc.link, k.direction, &segment, &position), 0);
    EXPECT_EQ(segment, k.segment) << "known " << k.known << " direction " << k.direction;
    EXPECT_GE(position, 0);
  }
  tmq_hc_rp_OfferRouteToNetwork(nullptr);
  g_vehicle_known = false;
}
#endif

}  // namespace
