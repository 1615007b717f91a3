// The plan request driver, route sets, alternatives, re-planning and route
// snapshots on the compiled Sha Tin extract.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "guide/guide_work.h"
#include "rp_module_fixture.h"

#ifdef NAVI_HAVE_MAPC
#include "../userdata/avoid_file_writer.h"
#include "core/api_tables.h"
#include "core/module_hooks.h"
#include "core/routes/shape_buffer.h"
#include "core/task_api.h"
#include "core_fixture.h"
#include "dal/aux_db/district_db.h"
#include "dal/aux_db/district_queries.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/road_network/link_expansion.h"
#include "dal/road_network/link_layout.h"
#include "dal/road_network/link_records.h"
#include "dal/road_network/near_roads.h"
#include "guide/sim/sim_drive_module.h"
#include "loc/match/link_reader.h"
#include "loc/module/loc_module.h"
#include "loc/module/nearby_choice.h"
#include "loc/module/update_hooks.h"
#include "platform/script.h"
#include "poi/module/poi_module.h"
#include "road_data_util.h"
#include "rp/follow/follow_state.h"
#include "rp/follow/maneuver_lists.h"
#include "rp/module/draw_routes.h"
#include "rp/module/map_drawing.h"
#include "rp/module/previous_route.h"
#include "rp/module/route_notices.h"
#include "rp/module/route_options.h"
#include "rp/module/route_queries.h"
#include "rp/module/route_walks.h"
#include "rp/module/waypoint_marks.h"
#include "rp/plan/leg_ends.h"
#include "rp/record/stored_route.h"
#include "support/drawn_map.h"
#include "support/shared_data.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_module.h"
#include "tile/module/map_slots.h"
#include "tile/render/render.h"
#include "tile/style/style_tables.h"
#include "userdata/avoid/avoided_roads.h"
#include "userdata/avoid/route_exits.h"
#include "userdata/file/ud_file.h"
#include "util/byte_io.h"
#include "util/geodesy.h"

namespace {

using rp_module_test::ModuleState;

// Sha Tin compiled once for all tests of this file, with two points far apart
// on its roads.
// The extract is cut out of a larger network: many one-way roads end at its
// border, so that not every pair of its road points is connected. The tests
// use the two grid points farthest apart that are connected both ways, and a
// third point reachable from the first.
struct ShaTin {
  std::string dir;
  std::vector<TmqMapPoint> candidates;
  bool chosen = false;
  TmqMapPoint a{}, b{}, c{};
  // Two points a third and two thirds along a long straight piece of road
  // (no junction between them), longest pieces first.
  std::vector<std::pair<TmqMapPoint, TmqMapPoint>> along_one_piece;
};

void choose_points(ShaTin* d) {
  if (d->chosen) return;
  d->chosen = true;
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 2);
  TmqRpPlanner planner;
  tmq_rp_Init(&planner, &store);
  auto connected = [&](TmqMapPoint from, TmqMapPoint to) {
    TmqRpRequest r;
    r.start = from;
    r.points = {to};
    r.preferenceFlags = 1;
    // Connected by the points' own roads, not placed on the main car network.
    return tmq_rp_Plan(&planner, &r) == 0 && !planner.carReachUsed;
  };
  std::vector<std::pair<int64_t, std::pair<size_t, size_t>>> pairs;
  for (size_t i = 0; i < d->candidates.size(); ++i)
    for (size_t j = i + 1; j < d->candidates.size(); ++j) {
      const int64_t dx = d->candidates[i].x - d->candidates[j].x, dy = d->candidates[i].y - d->candidates[j].y;
      pairs.push_back({dx * dx + dy * dy, {i, j}});
    }
  std::sort(pairs.rbegin(), pairs.rend());
  for (const auto& [dist, ij] : pairs) {
    const TmqMapPoint a = d->candidates[ij.first], b = d->candidates[ij.second];
    if (!connected(a, b) || !connected(b, a)) continue;
    d->a = a, d->b = b;
    for (const TmqMapPoint& c : d->candidates) {
      const int64_t da = (c.x - a.x) * int64_t{c.x - a.x} + (c.y - a.y) * int64_t{c.y - a.y};
      const int64_t db = (c.x - b.x) * int64_t{c.x - b.x} + (c.y - b.y) * int64_t{c.y - b.y};
      if (da > dist / 16 && db > dist / 16 && connected(a, c) && connected(c, b)) {
        d->c = c;
        break;
      }
    }
    if (d->c.x != 0) return;
  }
}

const ShaTin* sha_tin() {
  static std::unique_ptr<ShaTin> data;
  if (data) return data.get();
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  if (!mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) return nullptr;
  data = std::make_unique<ShaTin>();
  data->dir = road_data::compile_shared_network(model, "rp_module_shatin");
  // Road points of the main classes on a grid over the extract's box.
  data->candidates = road_data::grid_road_points(model, 6, 0.15, 0.14);
  // Pieces longer than about 300 metres (1 map unit is about 3 cm).
  std::vector<std::pair<int64_t, std::pair<TmqMapPoint, TmqMapPoint>>> pieces;
  for (const auto& r : model.roads) {
    if (r.road_class > 4) continue;
    for (size_t k = 0; k + 1 < r.points.size(); ++k) {
      const mapc::MapPoint p = r.points[k], q = r.points[k + 1];
      const int64_t dx = q.x - p.x, dy = q.y - p.y;
      if (dx * dx + dy * dy < int64_t{10000} * 10000) continue;
      const TmqMapPoint third{static_cast<int32_t>(p.x + dx / 3), static_cast<int32_t>(p.y + dy / 3)};
      const TmqMapPoint two_thirds{static_cast<int32_t>(p.x + 2 * dx / 3), static_cast<int32_t>(p.y + 2 * dy / 3)};
      pieces.push_back({dx * dx + dy * dy, {third, two_thirds}});
    }
  }
  std::sort(pieces.begin(), pieces.end(), [](const auto& l, const auto& r) { return l.first > r.first; });
  for (const auto& piece : pieces) data->along_one_piece.push_back(piece.second);
  return data.get();
}

// Every point of Sha Tin lies in a Hong Kong district.
int hong_kong_district(int32_t, int32_t, TmqPointDistrict* out) {
  *out = TmqPointDistrict{};
  out->code = out->listCode = 852006;
  out->hasData = 1;
  return 1;
}

uint32_t g_clock = 100000;
uint32_t test_clock() { return g_clock; }

struct Counter {
  int plans = 0;
  static void progress(void* self, int32_t code) {
    if (code == kRpProgressStarted) ++static_cast<Counter*>(self)->plans;
  }
};

class RpPlan : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) GTEST_SKIP() << "no Sha Tin extract";
    data_ = sha_tin();
    ASSERT_NE(data_, nullptr);
    engine_ = std::make_unique<engine_test::Engine>(data_->dir, 48 << 20);
    choose_points(const_cast<ShaTin*>(data_));
    ASSERT_NE(data_->c.x, 0) << "no connected points in the extract";
    module_ = std::make_unique<ModuleState>();
    TmqHcRpState& s = state();
    s.paramsPath = engine_test::fresh_dir("rp_module_plan") + "/" + kRpParamsFileName;
    s.dataSetName = "SHATIN";
    s.districtAt = hong_kong_district;
    s.clock = test_clock;
    s.planner.progress = Counter::progress;
    s.planner.progressContext = &counter_;
    set_points(data_->a, data_->b);
  }
  TmqHcRpState& state() { return module_->state; }
  void set_points(TmqMapPoint from, TmqMapPoint to) {
    ASSERT_EQ(tmq_hc_rp_SetStart(&from, u"A"), 0);
    ASSERT_EQ(tmq_hc_rp_SetDestination(&to, u"B"), 0);
  }
  std::vector<std::pair<uint32_t, int16_t>> route_links() {
    std::vector<std::pair<uint32_t, int16_t>> out;
    for (int32_t i = 0; i < state().store.linksUsed; ++i)
      out.push_back({state().store.links[i].cellId, state().store.links[i].linkIndex});
    return out;
  }
  const ShaTin* data_ = nullptr;
  std::unique_ptr<engine_test::Engine> engine_;
  std::unique_ptr<ModuleState> module_;
  Counter counter_;
};

// Consecutive links of a route meet: the node a link leaves is where the next
// one starts, so each link's node is one end of the next link.
void expect_connected(const TmqRouteStore& st, const char* what) {
  ASSERT_EQ(st.valid, 1) << what;
  ASSERT_GT(st.linksUsed, 1) << what;
  for (int32_t g = 0; g < st.head.segmentCount; ++g)
    EXPECT_GT(tmq_rp_SegLinkCount(st.segments[g]), 0) << what << " segment " << g;
  for (int32_t i = 0; i + 1 < st.linksUsed; ++i) {
    EXPECT_GT(tmq_rp_LinkLength(st.links[i]), 0) << what << " link " << i;
  }
}

// A legal route, its links read back through the road network: each link is
// entered where the one before it was left (border nodes of neighbour cells
// share their place), and no link is driven against its one-way direction.
// The first link of each leg may be entered part-way, at the leg's start.
void expect_legal(const TmqRouteStore& st, const std::string& what) {
  ASSERT_EQ(st.valid, 1) << what;
  int32_t leg_first = 0, next_leg = 0, leg = 0;
  TmqMapPoint at{};
  for (int32_t k = 0; k < st.linksUsed; ++k) {
    while (leg < st.head.segmentCount && k == next_leg) {
      leg_first = k;
      next_leg = k + tmq_rp_SegLinkCount(st.segments[leg++]);
    }
    const TmqRouteLink& l = st.links[k];
    const int32_t cell = static_cast<int32_t>(l.cellId);
    TmqNodeRec start{}, end{};
    ASSERT_EQ(tmq_dal_get_node_links(cell, l.linkIndex, &start, &end), 0) << what << " link " << k;
    const bool forward = l.nodeX == end.x && l.nodeY == end.y;
    EXPECT_TRUE(forward || (l.nodeX == start.x && l.nodeY == start.y)) << what << " link " << k << " left off its ends";
    const TmqNodeRec& entry = forward ? start : end;
    if (k != leg_first) {
      EXPECT_TRUE(entry.x == at.x && entry.y == at.y) << what << ": link " << k << " does not join link " << k - 1;
    }
    TmqDalCell c;
    TmqRoadCell rc;
    ASSERT_EQ(tmq_dal_get_cell(cell, 4, &c), 0) << what;
    const uint8_t* net = tmq_dal_road_cell(&c, &rc) ? tmq_dal_link_net(&rc, l.linkIndex) : nullptr;
    EXPECT_NE(net, nullptr) << what << " link " << k;
    if (net != nullptr) {
      const uint32_t oneway = net_entry::oneway(net);
      EXPECT_FALSE((oneway == 1 && !forward) || (oneway == 2 && forward))
          << what << ": link " << k << " is driven against its one-way direction";
    }
    tmq_dal_release_cell(&c);
    at = {l.nodeX, l.nodeY};
  }
}

TEST_F(RpPlan, PlansWithEachFlag) {
  struct Case {
    uint32_t flags;
    int32_t expected;
  };
  const Case cases[] = {{0x00, 0}, {0x01, 0}, {0x04, 0}, {0x10, 0}, {0x20, 0}, {0x40, 0}, {0x80, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
    state().matchedPos = data_->c;
    const int32_t r = tmq_hc_rp_Plan(1, c.flags);
    TmqPlanResult result;
    ASSERT_NE(tmq_hc_rp_GetPlanResult(&result), nullptr);
    EXPECT_EQ(r, c.expected) << std::hex << c.flags << std::dec << " run status " << result.runStatus;
    EXPECT_EQ(result.resultCode, c.expected) << std::hex << c.flags;
    expect_connected(state().store, "plan");
    EXPECT_EQ(state().heldPlanType, 1);
    EXPECT_EQ((state().request.option1 & 0x10) != 0, c.flags == 0x10) << std::hex << c.flags;
    EXPECT_EQ((state().flags & kRpfOption20) != 0, c.flags == 0x20) << std::hex << c.flags;
    EXPECT_EQ((state().options & (1u << 29)) != 0, c.flags == 0x40) << std::hex << c.flags;
    const TmqMapPoint from = c.flags == 0x80 ? data_->c : data_->a;
    EXPECT_EQ(state().request.startX, from.x) << std::hex << c.flags;
    // Hong Kong drives on the left: the planner's turn side says so.
    EXPECT_EQ(state().planner.search.cost.turnSide, 1) << std::hex << c.flags;
  }
  // Plan again from the held route: allowed with a route, 1002 without.
  EXPECT_EQ(tmq_hc_rp_Plan(1, 0x02), 0);
  ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
  EXPECT_EQ(tmq_hc_rp_Plan(1, 0x02), kRpmNoHeldRoute);
}

// A plan that succeeds journals the held route's totals (its links' lengths
// and travel times added up in travel order, of the end links the parts
// driven); the route probe answers the held route's length, and nothing once
// it is dropped. A plan refused journals nothing.
TEST_F(RpPlan, APlannedRouteIsJournaledAndTheRouteProbeAnswersItsLength) {
  plat::script_clear_probes();
  tmq_hc_rp_InstallScriptProbes();
  const plat::ScriptProbes probes = plat::script_probes();
  ASSERT_NE(probes.route, nullptr);
  ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
  double length = -1;
  EXPECT_FALSE(probes.route(&length)) << "no route";
  plat::journal_start(nullptr);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const TmqRouteStore& st = state().store;
  // Whole links, but of the first and the last only the parts driven from
  // the start point and up to the destination.
  ASSERT_EQ(st.head.segmentCount, 1);
  ASSERT_GE(st.linksUsed, 2);
  int64_t metres = 0, tenths = 0;
  for (int32_t i = 0; i < st.linksUsed; ++i) {
    const int64_t len = tmq_rp_LinkLength(st.links[i]);
    const int64_t driven = i == 0 ? st.segments[0].firstLinkDriven
                           : i == st.linksUsed - 1 ? st.segments[0].lastLinkDriven
                                                   : len;
    metres += driven;
    tenths += len > 0 ? tmq_rp_LinkTravelTime(st.links[i]) * driven / len : 0;
  }
  ASSERT_GT(metres, 500) << "the far points of the extract";
  std::vector<plat::JournalEvent> events = plat::journal_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "route");
  // The route's start, in degrees, then its legs: one without via points,
  // so no joint between legs.
  char start[64];
  std::snprintf(start, sizeof start, ",\"start_lat\":%.6f,\"start_lon\":%.6f", st.segments[0].startY / 3600000.0,
                st.segments[0].startX / 3600000.0);
  EXPECT_EQ(events[0].fields, "\"length_m\":" + std::to_string(metres) + ",\"time_s\":" + std::to_string(tenths / 10) +
                                  ",\"links\":" + std::to_string(st.linksUsed) + start + ",\"legs\":1,\"joints\":[]" +
                                  ",\"legs_m\":[" + std::to_string(metres) + "]");
  EXPECT_NEAR(st.segments[0].startX, data_->a.x, 1) << "the route starts at its start point";
  ASSERT_TRUE(probes.route(&length));
  EXPECT_EQ(length, static_cast<double>(metres));
  ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
  EXPECT_FALSE(probes.route(&length));
  ASSERT_EQ(tmq_hc_rp_SetDestination(&data_->a, u"A"), 0);
  EXPECT_NE(tmq_hc_rp_Plan(1, 0), 0) << "start and destination are one point";
  EXPECT_EQ(plat::journal_events(1).size(), 0u);
  plat::journal_stop();
  plat::script_clear_probes();
}

// A route between two points of one link is as long as the road between
// them, not as the whole link: a third of a long straight piece of road.
TEST_F(RpPlan, ARouteOnOneLinkIsAsLongAsTheRoadBetweenItsPoints) {
  ASSERT_FALSE(data_->along_one_piece.empty());
  const auto [p, q] = data_->along_one_piece.front();
  set_points(p, q);
  plat::journal_start(nullptr);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const std::vector<plat::JournalEvent> events = plat::journal_events();
  plat::journal_stop();
  ASSERT_EQ(events.size(), 1u);
  const TmqRouteStore& st = state().store;
  ASSERT_EQ(st.linksUsed, 1) << "both points lie on one link";
  const double between = tmq_geo_MapDistance(p.x, p.y, q.x, q.y);
  const std::string& fields = events[0].fields;
  const long length = std::strtol(fields.c_str() + fields.find(':') + 1, nullptr, 10);
  EXPECT_NEAR(static_cast<double>(length), between, between * 0.05 + 2) << fields;
  EXPECT_LT(length, tmq_rp_LinkLength(st.links[0])) << fields;
}

// A route through a via point is journalled with two legs, the point where
// the first ends on its road, which lies near the via point, and the driven
// length of each leg, which add up to the route's.
TEST_F(RpPlan, AJournalledRouteThroughAViaPointNamesWhereItsLegsJoin) {
  ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&data_->c, u"C"), 0);
  plat::journal_start(nullptr);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const std::vector<plat::JournalEvent> events = plat::journal_events();
  plat::journal_stop();
  ASSERT_EQ(events.size(), 1u);
  const TmqRouteSegment& first = state().store.segments[0];
  char joint[80];
  std::snprintf(joint, sizeof joint, ",\"legs\":2,\"joints\":[[%.6f,%.6f]]", first.endOnLinkY / 3600000.0,
                first.endOnLinkX / 3600000.0);
  const std::string& fields = events[0].fields;
  EXPECT_NE(fields.find(joint), std::string::npos) << fields;
  const size_t legs = fields.find("\"legs_m\":[");
  ASSERT_NE(legs, std::string::npos) << fields;
  char* rest = nullptr;
  const long first_leg = std::strtol(fields.c_str() + legs + 10, &rest, 10);
  ASSERT_EQ(*rest, ',') << fields;
  const long second_leg = std::strtol(rest + 1, &rest, 10);
  EXPECT_EQ(std::string(rest), "]") << fields;
  const long length = std::strtol(fields.c_str() + fields.find(':') + 1, nullptr, 10);
  EXPECT_GT(first_leg, 0);
  EXPECT_GT(second_leg, 0);
  EXPECT_EQ(first_leg + second_leg, length) << fields;
  EXPECT_LT(tmq_geo_MapDistance(first.endOnLinkX, first.endOnLinkY, data_->c.x, data_->c.y), 200.0)
      << "the joint is on the via point's road";
}

// The point checks that need road data: two points on one link of Sha Tin
// (a third and two thirds along a long straight piece of road) with the
// extract's far points elsewhere. Each point is farther than the minimum
// distance from the others, so only the same-link tests can refuse.
TEST_F(RpPlan, PointsOnOneLink) {
  const TmqMapPoint a = data_->a, b = data_->b;
  TmqMapPoint p{}, q{};
  for (const auto& [one, two] : data_->along_one_piece) {
    if (tmq_rp_SameLinkNear(one.x, one.y, two.x, two.y) != 1) continue;
    bool apart = true;
    for (const TmqMapPoint& far : {a, b})
      for (const TmqMapPoint& near : {one, two}) apart = apart && tmq_rp_SameLinkNear(near.x, near.y, far.x, far.y) == 0;
    if (!apart) continue;
    p = one, q = two;
    break;
  }
  ASSERT_NE(p.x, 0) << "no long link away from the far points in the extract";
  struct Case {
    const char* what;
    TmqMapPoint start;
    std::vector<TmqMapPoint> waypoints;
    std::vector<TmqMapPoint> avoid;
    TmqMapPoint destination;
    int32_t expected;
    int16_t waypoint_index, earlier_index;
  };
  const Case cases[] = {
      {"points on links of their own", a, {p}, {}, b, 0, -1, -1},
      {"avoid point on the start's link", p, {}, {q}, b, kCheckAvoidOnStartLink, -1, -1},
      {"avoid point on a waypoint's link", a, {p}, {q}, b, kCheckAvoidOnWaypointLink, 0, -1},
      {"avoid point on the second waypoint's link", a, {b, p}, {q}, a, kCheckAvoidOnWaypointLink, 1, -1},
      {"avoid point on the destination's link", a, {}, {q}, p, kCheckAvoidOnDestinationLink, -1, -1},
      {"first waypoint on the start's link", p, {q}, {}, b, kCheckWaypointOnStartLink, 0, -1},
      {"waypoint on an earlier waypoint's link", a, {p, q}, {}, b, kCheckWaypointsSameLink, 1, 0},
      {"waypoint on the link of one two back", a, {p, b, q}, {}, a, kCheckWaypointsSameLink, 2, 0},
      {"last waypoint on the destination's link", a, {p}, {}, q, kCheckWaypointOnDestinationLink, 0, -1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(tmq_hc_rp_ClearPlanPoints(15), 0);
    set_points(c.start, c.destination);
    for (const TmqMapPoint& w : c.waypoints) ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&w, u"w"), 0);
    for (const TmqMapPoint& v : c.avoid) ASSERT_EQ(tmq_hc_rp_AddAvoidPoint(&v, u"v"), 0);
    state().result.waypointIndex = state().result.earlierIndex = state().result.avoidIndex = -1;
    EXPECT_EQ(tmq_hc_rp_CheckPlan(), c.expected) << c.what;
    EXPECT_EQ(state().result.resultCode, c.expected) << c.what;
    if (c.expected == 0) continue;
    if (c.waypoint_index >= 0) {
      EXPECT_EQ(state().result.waypointIndex, c.waypoint_index) << c.what;
    }
    if (c.earlier_index >= 0) {
      EXPECT_EQ(state().result.earlierIndex, c.earlier_index) << c.what;
    }
    if (!c.avoid.empty()) {
      EXPECT_EQ(state().result.avoidIndex, 0) << c.what;
    }
    // A refused request plans nothing.
    EXPECT_EQ(tmq_hc_rp_Plan(1, 0), c.expected) << c.what;
    EXPECT_EQ(counter_.plans, 0) << c.what;
  }
}

TEST_F(RpPlan, TypeChecksAndRouteSets) {
  struct Case {
    uint32_t type, flags;
    int32_t expected;
    uint8_t routes;
  };
  const Case cases[] = {
      {3, 0, kRpmBadArgument, 0},     // not single and not the fixed set
      {1, 0x0A, kRpmBadArgument, 0},  // a set planned again from the held route
      {4, 0x08, kRpmBadArgument, 0},  // no type-set entry answers kind 4
      {1, 0x08, 0, 3},                // kinds 1, 2, 16 of the default table
      {27, 0, 0, 0},                  // the fixed set: its kinds are shown one by one
  };
  for (const Case& c : cases) {
    ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
    EXPECT_EQ(tmq_hc_rp_Plan(c.type, c.flags), c.expected) << c.type << "/" << c.flags;
    EXPECT_EQ(state().result.routeCount, c.routes) << c.type << "/" << c.flags;
    if (c.routes != 0) {
      // The routes live in the scheme records; new plans wait for the choice.
      EXPECT_EQ(state().store.valid, 0);
      EXPECT_EQ(tmq_hc_rp_Plan(1, 0), kRpmSetHeld);
      EXPECT_EQ(tmq_hc_rp_ChooseAlternative(0x0500), 1);
      EXPECT_EQ(tmq_hc_rp_ChooseAlternative(0x0201), 0);
      EXPECT_EQ(state().selectedRoute, 1);
      ASSERT_EQ(tmq_hc_rp_SelectScheme(&state(), 1), 0);
      expect_connected(state().store, "chosen scheme");
    }
  }
  // Without room for scheme records a set is refused.
  ModuleState bare(20, 20, 74, 0);
  const TmqMapPoint a = data_->a, b = data_->b;
  tmq_hc_rp_SetStart(&a, nullptr);
  tmq_hc_rp_SetDestination(&b, nullptr);
  EXPECT_EQ(tmq_hc_rp_Plan(27, 0), kRpmBadArgument);
}

// A truck that finds no route under the truck-check mask in force is
// planned again with each mask listed after it, the last value (-2) as a
// vehicle of kind 4; when none finds one, the vehicle and the mask in force
// are left as they were. Drawn: the road cd is entered only through a turn
// that is forbidden.
TEST(RpTruckFallback, ListedMasksAreTriedInTurn) {
  const drawn::DrawnMap map(R"(
      a------------------------------b
      |
      |
      |
      c------------------------------d
  )",
                            "| nodes |\n| ab |\n| ac |\n| cd |\nno_left_turn a-c-d\n");
  road_data::DrawnEngine d(map);
  ASSERT_NE(d.engine, nullptr);
  ModuleState module;
  TmqHcRpState& s = module.state;
  s.districtAt = hong_kong_district;
  Counter runs;
  s.planner.progress = Counter::progress;
  s.planner.progressContext = &runs;
  auto at = [&](char c) { return TmqMapPoint{d.set.at(c).x, d.set.at(c).y}; };
  TmqRouteVehicleProfile truck;
  truck.kind = 8;
  truck.dims[0] = 40;
  ASSERT_EQ(tmq_hc_rp_SetAltVehicle(&truck), 0);
  struct Case {
    const char* what;
    char to;
    int32_t mask;
    int plans;
    bool planned;
  };
  const Case cases[] = {
      {"a route at once", 'b', 0, 1, true},
      {"no route: the two masks after 0", 'd', 0, 3, false},
      {"no route: after 0x30001 only -2", 'd', 0x30001, 2, false},
      {"no route: a mask not listed tries them all", 'd', 5, 4, false},
      {"no route and -2 in force: nothing after it", 'd', -2, 1, false},
  };
  for (const Case& c : cases) {
    const TmqMapPoint from = at('a'), to = at(c.to);
    ASSERT_EQ(tmq_hc_rp_SetStart(&from, nullptr), 0);
    ASSERT_EQ(tmq_hc_rp_SetDestination(&to, nullptr), 0);
    ASSERT_EQ(tmq_hc_rp_SetTruckCheckMask(c.mask), 0);
    runs.plans = 0;
    EXPECT_EQ(tmq_hc_rp_Plan(1, 0) == 0, c.planned) << c.what;
    EXPECT_EQ(runs.plans, c.plans) << c.what;
    EXPECT_EQ(s.request.vehicle.kind, 8) << c.what;
    EXPECT_EQ(s.planner.vehicle.kind, 8) << c.what;
    EXPECT_EQ(s.truckMask, c.mask) << c.what;
    EXPECT_EQ(s.result.truckMask, c.mask) << c.what;
    tmq_hc_rp_DiscardRoute();
  }
  // A car is never planned again.
  TmqRouteVehicleProfile car;
  ASSERT_EQ(tmq_hc_rp_SetAltVehicle(&car), 0);
  ASSERT_EQ(tmq_hc_rp_SetTruckCheckMask(0), 0);
  runs.plans = 0;
  EXPECT_NE(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(runs.plans, 1);
}

// What route planning asks of route following while it switches, suspends
// and chooses routes, as a recording stand-in for the module.
struct FollowingCalls {
  static inline std::vector<int> cancels;  // the kind of each cancel
  static inline int resets = 0, prompts = 0, traffic = 0;
  static inline TmqMapPoint promptAt{};
  TmqModuleHooks saved = *tmq_hc_Hooks();
  FollowingCalls() {
    clear();
    TmqModuleHooks* h = tmq_hc_Hooks();
    h->routePromptsCancel = [](int kind) { cancels.push_back(kind); };
    h->routeFollowingReset = [] { ++resets; };
    h->routeStartPromptAt = [](int32_t x, int32_t y) { ++prompts, promptAt = {x, y}; };
    h->eventsPresent = [] { return 1; };
    h->eventsTrafficUpdate = [] { ++traffic; };
  }
  static void clear() {
    cancels.clear();
    resets = prompts = traffic = 0;
  }
  ~FollowingCalls() { *tmq_hc_Hooks() = saved; }
};

// The links of held scheme record i, read back from its export buffer.
std::vector<std::pair<uint32_t, int16_t>> scheme_links(const TmqHcRpState& s, int32_t i) {
  TmqRouteStore st;
  tmq_rp_InitRouteStore(&st, s.store.waypointLimit);
  const TmqMultiRouteItem& r = s.schemes[i];
  std::vector<std::pair<uint32_t, int16_t>> out;
  if (tmq_rp_ImportRoute(&st, &r.route, r.buffer.data(), static_cast<int64_t>(r.buffer.size())) != kRpOk) return out;
  for (int32_t k = 0; k < st.linksUsed; ++k) out.push_back({st.links[k].cellId, st.links[k].linkIndex});
  return out;
}

// The fixed set of four kinds is shown kind by kind: slot 23 makes one kind
// the current route (another key leaves none), suspends it with key 0 and
// resumes it with any other key; slot 21 then chooses one and ends the set.
TEST_F(RpPlan, FixedSetKindsAreSwitchedSuspendedAndChosen) {
  FollowingCalls calls;
  ASSERT_EQ(tmq_hc_rp_Plan(27, 0), 0);
  EXPECT_EQ(state().result.routeCount, 0);
  EXPECT_EQ(state().store.valid, 0);
  EXPECT_EQ(tmq_hc_rp_GetShownRouteKey(), 27u);
  EXPECT_EQ(tmq_hc_rp_Plan(1, 0), kRpmSetHeld);
  static constexpr uint32_t kKinds[4] = {1, 2, 16, 8};  // records 0-3
  std::vector<std::vector<std::pair<uint32_t, int16_t>>> held;
  for (int32_t i = 0; i < 4; ++i) {
    held.push_back(scheme_links(state(), i));
    ASSERT_FALSE(held.back().empty()) << i;
  }
  FollowingCalls::clear();
  for (int32_t i : {1, 3, 0}) {
    ASSERT_EQ(tmq_hc_rp_SwitchRouteKind(kKinds[i]), 0) << kKinds[i];
    EXPECT_EQ(state().heldPlanType, kKinds[i]);
    EXPECT_EQ(state().planType, 27);
    EXPECT_EQ(state().store.valid, 1);
    EXPECT_EQ(route_links(), held[i]) << kKinds[i];
  }
  EXPECT_EQ(FollowingCalls::cancels, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(FollowingCalls::resets, 3);
  ASSERT_EQ(tmq_hc_rp_SwitchRouteKind(27), 0);  // the whole set again: no current route
  EXPECT_EQ(state().store.valid, 0);
  ASSERT_EQ(tmq_hc_rp_SwitchRouteKind(2), 0);

  // Suspended twice, resumed once; the kind stays.
  FollowingCalls::clear();
  ASSERT_EQ(tmq_hc_rp_SwitchRouteKind(0), 0);
  EXPECT_NE(state().flags & kRpfSuspended, 0u);
  EXPECT_EQ(tmq_hc_rp_GetRouteStatus(), 0);
  ASSERT_EQ(tmq_hc_rp_SwitchRouteKind(0), 0);
  EXPECT_EQ(tmq_hc_rp_GetRouteStatus(), 0);
  EXPECT_EQ(FollowingCalls::cancels, (std::vector<int>{1, 1}));
  EXPECT_EQ(FollowingCalls::resets, 0);
  ASSERT_EQ(tmq_hc_rp_SwitchRouteKind(8), 0);
  EXPECT_EQ(state().flags & kRpfSuspended, 0u);
  EXPECT_EQ(tmq_hc_rp_GetRouteStatus(), 1);
  EXPECT_EQ(state().heldPlanType, 2);
  EXPECT_EQ(route_links(), held[1]);
  EXPECT_EQ(FollowingCalls::resets, 1);
  EXPECT_EQ(FollowingCalls::traffic, 1);

  // Choosing kind 16 ends the set: the route is current, new plans may run.
  EXPECT_EQ(tmq_hc_rp_RouteHasFlaggedLink(16), tmq_rp_HasFlaggedLinkAhead(&state().store));
  FollowingCalls::clear();
  ASSERT_EQ(tmq_hc_rp_SelectRoute(16), 0);
  EXPECT_EQ(route_links(), held[2]);
  EXPECT_EQ(state().planType, 16);
  EXPECT_EQ(state().heldPlanType, 0);
  EXPECT_EQ(state().request.preferenceFlags, 16u);
  EXPECT_EQ((state().schemes[2].attributes & kSchemeValid), 0u);
  EXPECT_EQ(FollowingCalls::prompts, 1);
  EXPECT_EQ(FollowingCalls::promptAt.x, data_->a.x);
  EXPECT_EQ(FollowingCalls::traffic, 1);
  EXPECT_EQ(tmq_hc_rp_SelectRoute(16), kRpmBadArgument);  // nothing held any more
  EXPECT_EQ(tmq_hc_rp_Plan(1, 0), 0);
}

// Route following hears of each route change: a plan re-arms the route-start
// prompt at the start and brings the traffic along the route up to date; a
// dropped route cancels the queued prompts; a re-plan restarts route
// following unless the module is told to keep it.
TEST_F(RpPlan, RouteFollowingHearsOfRouteChanges) {
  FollowingCalls calls;
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(FollowingCalls::prompts, 1);
  EXPECT_EQ(FollowingCalls::promptAt.x, data_->a.x);
  EXPECT_EQ(FollowingCalls::promptAt.y, data_->a.y);
  EXPECT_GE(FollowingCalls::traffic, 1);
  EXPECT_GE(FollowingCalls::resets, 1);
  FollowingCalls::clear();
  ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
  EXPECT_EQ(FollowingCalls::cancels, std::vector<int>{0});
  EXPECT_EQ(FollowingCalls::traffic, 1);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  state().matchedPos = data_->c;
  FollowingCalls::clear();
  ASSERT_EQ(tmq_hc_rp_ReplanWithSwitch(1), 0);
  EXPECT_EQ(FollowingCalls::resets, 1);
  EXPECT_EQ(FollowingCalls::traffic, 1);
  state().flags |= kRpfKeepFollowing;
  FollowingCalls::clear();
  ASSERT_EQ(tmq_hc_rp_ReplanWithSwitch(1), 0);
  EXPECT_EQ(FollowingCalls::resets, 0);
  EXPECT_EQ(FollowingCalls::traffic, 1);
}

// Slot 21 on alternatives: the chosen one becomes the current route with its
// name and label bits; the key beyond the held routes is refused.
TEST_F(RpPlan, ChosenAlternativeBecomesTheCurrentRoute) {
  FollowingCalls calls;
  state().options |= 1u << 30;
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const int32_t n = state().result.routeCount;
  ASSERT_GE(n, 2);
  EXPECT_EQ(tmq_hc_rp_GetRouteKey(), 1u | 1u << 8);
  uint32_t type = 0, option = 0;
  ASSERT_EQ(tmq_hc_rp_GetHeldRouteKind(n, &type, &option), 0);
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(option, 2u);
  EXPECT_EQ(tmq_hc_rp_GetHeldRouteKind(n + 1, &type, &option), -3);
  EXPECT_EQ(tmq_hc_rp_SelectRoute(1u | static_cast<uint32_t>(n + 1) << 8), kRpmBadArgument);
  const auto second = scheme_links(state(), 1);
  const std::u16string name(state().schemes[1].name);
  const uint32_t bits = state().schemes[1].labelBits;
  ASSERT_EQ(tmq_hc_rp_SelectRoute(1u | 2u << 8), 0);
  EXPECT_EQ(route_links(), second);
  EXPECT_EQ(state().result.routeCount, 0);
  EXPECT_EQ(state().selectedRoute, -1);
  EXPECT_EQ(tmq_hc_rp_GetRouteKey(), 1u);
  char16_t label[20] = {};
  uint32_t label_bits = 99;
  ASSERT_EQ(tmq_hc_rp_GetHeldRouteLabel(-1, label, nullptr, &label_bits), 0);
  EXPECT_EQ(std::u16string(label), name);
  EXPECT_EQ(label_bits, bits);
  // Mode 1 plans the next route without the penalties of the alternatives.
  EXPECT_TRUE(state().request.penalties.empty());
  EXPECT_EQ(FollowingCalls::prompts, 1);
}

// The same request again is answered from the parameters file without
// planning, but only while the file's request and route verify.
TEST_F(RpPlan, SameRequestReusesTheVerifiedRoute) {
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const auto first = route_links();
  ASSERT_EQ(counter_.plans, 1);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(counter_.plans, 1);
  EXPECT_EQ(route_links(), first);

  // A damaged route block in the file: planned afresh, not taken.
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(state().paramsPath, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const uint32_t route_at = rd_u32(bytes.data() + rp_params::kRouteOffset);
  ASSERT_LT(route_at + 40, bytes.size());
  bytes[route_at + 40] ^= 0x01;
  {
    std::ofstream out(state().paramsPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(counter_.plans, 2);
  EXPECT_EQ(route_links(), first);

  // Another request (a waypoint) plans.
  const TmqMapPoint via = data_->c;
  ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&via, u"C"), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(counter_.plans, 3);
  EXPECT_EQ(state().store.head.segmentCount, 2);
}

// A tentative plan that fails brings back the previous points, request and
// route from the parameters file (also one planned from the held route, which
// stays kept); an ordinary failed plan leaves no route.
TEST_F(RpPlan, FailedTentativePlanRestoresThePreviousPlan) {
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const auto before = route_links();
  const TmqMapPoint nowhere = {data_->b.x + 20000000, data_->b.y + 20000000};  // far out at sea
  ASSERT_EQ(tmq_hc_rp_SetDestination(&nowhere, u"Sea"), 0);
  EXPECT_NE(tmq_hc_rp_Plan(1, kPlanTentative), 0);
  EXPECT_EQ(state().destination.x, data_->b.x);
  EXPECT_EQ(std::u16string(state().destination.name), u"B");
  EXPECT_EQ(state().store.valid, 1);
  EXPECT_EQ(route_links(), before);

  // Planned from the held route, which is kept as the previous one: a
  // failure brings the held plan back, points and all, and drops the kept
  // copy (taken with the failed request's points), so that going back
  // cannot pair the held route with the failed destination.
  ASSERT_EQ(tmq_hc_rp_SetDestination(&data_->b, u"B"), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  ASSERT_EQ(tmq_hc_rp_SetDestination(&nowhere, u"Sea"), 0);
  EXPECT_NE(tmq_hc_rp_Plan(1, kPlanTentative | kPlanFromHeld), 0);
  EXPECT_EQ(state().store.valid, 1);
  EXPECT_EQ(route_links(), before);
  EXPECT_EQ(std::u16string(state().destination.name), u"B");
  EXPECT_NE(tmq_hc_rp_RestorePreviousRoute(), 0) << "nothing kept to go back to";
  EXPECT_EQ(route_links(), before);
  EXPECT_EQ(std::u16string(state().destination.name), u"B");

  ASSERT_EQ(tmq_hc_rp_SetDestination(&nowhere, u"Sea"), 0);
  EXPECT_NE(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(state().store.valid, 0);
  EXPECT_EQ(state().destination.x, nowhere.x);
  // Without a held route there is nothing to plan from.
  EXPECT_EQ(tmq_hc_rp_Plan(1, kPlanTentative | kPlanFromHeld), kRpmNoHeldRoute);
}

// A walking plan (type 32) puts the map into walking navigation, which map
// matching and guidance take as their run mode; a driving plan or a failed
// one leaves it, and a simulated drive keeps its own state. A walking route
// restored from the parameters file is walked again.
TEST_F(RpPlan, WalkingPlanSetsTheWalkingNavigationState) {
  tmq_hc_map_Attach(nullptr, nullptr, 0);
  struct Case {
    int before;
    uint32_t type;
    bool reachable;
    int after;
  };
  const Case cases[] = {
      {0, kPlanTypeAlone, true, 1}, {1, 1, true, 0}, {2, 1, true, 2}, {1, kPlanTypeAlone, false, 0},
  };
  const TmqMapPoint nowhere = {data_->b.x + 20000000, data_->b.y + 20000000};  // far out at sea
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.before << " type " << c.type << " reachable " << c.reachable);
    ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
    set_points(data_->a, c.reachable ? data_->b : nowhere);
    tmq_hc_map_SetNaviState(c.before);
    const int32_t r = tmq_hc_rp_Plan(c.type, 0);
    EXPECT_EQ(r == 0, c.reachable) << r;
    EXPECT_EQ(tmq_hc_map_GetNaviState(), c.after);
    EXPECT_EQ(state().navMode == 1, c.after == 1);
  }
  set_points(data_->a, data_->b);
  ASSERT_EQ(tmq_hc_rp_Plan(kPlanTypeAlone, 0), 0);
  ASSERT_EQ(tmq_hc_rp_SaveParams(), 0);
  tmq_hc_map_SetNaviState(0);
  ASSERT_EQ(tmq_hc_rp_LoadParamsFile(&state(), 0), 0);
  EXPECT_EQ(state().store.valid, 1);
  EXPECT_EQ(tmq_hc_map_GetNaviState(), 1);
  tmq_hc_map_Detach();
}

// Driving side from the region rules: with no left-hand rule for the points'
// districts the turn side is the right-hand one.
TEST_F(RpPlan, DrivingSideFollowsTheRegionRules) {
  const std::vector<int32_t> hk = {852006, 852001}, mixed = {852006, 440300}, mainland = {440300};
  EXPECT_EQ(tmq_hc_rp_TurnSideOf(&state(), hk), 1);
  EXPECT_EQ(tmq_hc_rp_TurnSideOf(&state(), mixed), 3);
  EXPECT_EQ(tmq_hc_rp_TurnSideOf(&state(), mainland), 0);
  const std::vector<int32_t> macau = {853000};
  EXPECT_EQ(tmq_hc_rp_TurnSideOf(&state(), macau), 1);
  state().leftHandRules = {{440000, 449999}};
  EXPECT_EQ(tmq_hc_rp_TurnSideOf(&state(), mainland), 1);
  state().leftHandRules.clear();
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(state().planner.search.cost.turnSide, 0);
}

// The district file compiled from Sha Tin (an extract without boundaries)
// puts its points under Hong Kong's codes, so a plan there drives on the left
// with the module's own region rules.
int compiled_district(int32_t x, int32_t y, TmqPointDistrict* out) {
  int32_t code = -1;
  if (tmq_dal_get_district_at_point(x, y, &code) != 0 || code <= 0) return 0;
  *out = TmqPointDistrict{};
  out->code = out->listCode = code;
  out->hasData = 1;
  return 1;
}

TEST_F(RpPlan, CompiledShaTinPlansLeftHandTraffic) {
  for (const TmqMapPoint& p : {data_->a, data_->b, data_->c}) {
    TmqPointDistrict d;
    ASSERT_EQ(compiled_district(p.x, p.y, &d), 1) << p.x << "," << p.y;
    EXPECT_EQ(d.code / 1000, 852) << d.code;
  }
  state().districtAt = compiled_district;
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(state().lastTurnSide, 1);
  EXPECT_EQ(state().planner.search.cost.turnSide, 1);
  tmq_dal_district_close();
}

// Metres per road name of a route and the part of them on roads of class 6,
// read back through the road network.
struct RouteNames {
  std::map<std::u16string, std::pair<int64_t, int64_t>> metres;  // name -> {all, class 6}
  int64_t total = 0;
};
RouteNames route_names(const TmqRouteStore& st) {
  RouteNames out;
  for (int32_t k = 0; k < st.linksUsed; ++k) {
    const TmqRouteLink& l = st.links[k];
    out.total += tmq_rp_LinkLength(l);
    TmqLinkInfo info{};
    if (tmq_dal_read_link(l.linkIndex, static_cast<int32_t>(l.cellId), &info, 1, nullptr, nullptr) != 0) continue;
    std::u16string name;
    for (size_t i = 0; i + 1 < sizeof info.name && (info.name[i] | info.name[i + 1]) != 0; i += 2)
      name.push_back(static_cast<char16_t>(info.name[i] | (info.name[i + 1] << 8)));
    if (name.empty()) continue;
    auto& m = out.metres[name];
    m.first += tmq_rp_LinkLength(l);
    if (((info.attr_a >> 12) & 15) == 6) m.second += tmq_rp_LinkLength(l);
  }
  return out;
}

// Three alternatives between distant points: each a legal route; pairwise the
// dearer one shares less than the overlap limit of the cheaper one's length,
// by links and by road names, and runs less than the single-road limit on one
// named road of class 6. The first of the distant point pairs that keeps three
// alternatives is taken (the single-road rule drops some candidates).
TEST_F(RpPlan, AlternativesDiffer) {
  state().options |= 1u << 30;
  const TmqMapPoint a = data_->a, b = data_->b, c = data_->c;
  const std::pair<TmqMapPoint, TmqMapPoint> trips[] = {{a, b}, {b, a}, {a, c}, {c, b}};
  int32_t n = 0;
  for (const auto& [from, to] : trips) {
    ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);  // lets go of the alternatives held
    set_points(from, to);
    ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
    n = state().result.routeCount;
    if (n == 3) break;
  }
  ASSERT_EQ(n, 3) << "no distant pair keeps three alternatives";
  std::vector<std::vector<std::pair<uint32_t, int16_t>>> links;
  std::vector<std::vector<int32_t>> metres;
  std::vector<RouteNames> names;
  for (int32_t i = 0; i < n; ++i) {
    ASSERT_EQ(tmq_hc_rp_SelectScheme(&state(), i), 0);
    expect_connected(state().store, "alternative");
    expect_legal(state().store, "alternative " + std::to_string(i));
    links.push_back(route_links());
    names.push_back(route_names(state().store));
    metres.emplace_back();
    for (int32_t k = 0; k < state().store.linksUsed; ++k) metres.back().push_back(tmq_rp_LinkLength(state().store.links[k]));
    EXPECT_NE(state().schemes[i].name[0], 0);
    // The chosen alternative's label is the current route's.
    char16_t name[20] = {}, held[20] = {};
    uint32_t bits = 0, held_bits = 0;
    ASSERT_EQ(tmq_hc_rp_GetHeldRouteLabel(-1, name, nullptr, &bits), 0);
    ASSERT_EQ(tmq_hc_rp_GetHeldRouteLabel(i + 1, held, nullptr, &held_bits), 0);
    EXPECT_EQ(std::u16string(name), std::u16string(state().schemes[i].name));
    EXPECT_EQ(std::u16string(name), std::u16string(held));
    EXPECT_EQ(bits, held_bits);
  }
  EXPECT_EQ(tmq_hc_rp_GetHeldRouteLabel(5, nullptr, nullptr, nullptr), -3);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      const std::set<std::pair<uint32_t, int16_t>> ref(links[i].begin(), links[i].end());
      int64_t shared = 0, total = 0;
      for (size_t k = 0; k < metres[i].size(); ++k) total += metres[i][k];
      for (size_t k = 0; k < links[j].size(); ++k) shared += ref.count(links[j][k]) ? metres[j][k] : 0;
      const int64_t limit = (total * 716 + 512) >> 10;
      EXPECT_LT(shared, limit) << i << " vs " << j;
      EXPECT_NE(links[i], links[j]);
      int64_t shared_names = 0;
      for (const auto& [road, m] : names[i].metres) {
        auto it = names[j].metres.find(road);
        if (it != names[j].metres.end()) shared_names += std::min(m.first, it->second.first);
      }
      EXPECT_LT(shared_names, limit) << i << " vs " << j << " by road names";
      for (const auto& [road, m] : names[j].metres)
        EXPECT_LT(m.second, (total * 307 + 512) >> 10) << j << " on one road of class 6 against " << i;
    }
  }
  // Ordered by cost.
  for (int32_t i = 0; i + 1 < n; ++i)
    EXPECT_LE(static_cast<uint32_t>(state().schemes[i].routeCost), static_cast<uint32_t>(state().schemes[i + 1].routeCost));
}

// The road ids under a route's links, read back through the road network.
std::set<int32_t> route_road_ids(const TmqRouteStore& st) {
  std::set<int32_t> ids;
  std::vector<TmqCellRoadId> found(512);
  for (int32_t k = 0; k < st.linksUsed; ++k) {
    const int32_t n = tmq_dal_get_link_road_ids(static_cast<int32_t>(st.links[k].cellId), st.links[k].linkIndex,
                                                found.data(), 512);
    for (int32_t i = 0; i < n; ++i) ids.insert(found[i].road_id);
  }
  return ids;
}

int32_t nearest_road_id(TmqMapPoint p) {
  TmqNearRoad road{};
  int32_t k = 1;
  return tmq_dal_find_nearest_road(p.x, p.y, 20, &k, &road) == 0 && k == 1 ? road.road_id : -1;
}

// The roads the request's items avoid (slot 61) and whether a planned route
// still meets an item: a link item by its road, a point item by the road
// nearest to it, a road item by its id. Items on one road give one pair.
TEST_F(RpPlan, AvoidItemRoadsAndRouteMeeting) {
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const std::set<int32_t> on_route = route_road_ids(state().store);
  ASSERT_FALSE(on_route.empty());
  // A route link and a point on its shape whose nearest road is the link's.
  TmqAvoidItem link_item, point_item, road_item, off_road_item, off_point_item;
  TmqCellRoadId road{};
  for (const auto& [cell, link] : route_links()) {
    if (tmq_dal_get_link_road_ids(static_cast<int32_t>(cell), link, &road, 1) != 1) continue;
    TmqMapPoint shape[256];
    int32_t n = 256;
    if (tmq_dal_read_link(link, static_cast<int32_t>(cell), nullptr, 0, shape, &n) != 0 || n < 2) continue;
    const TmqMapPoint mid{shape[0].x / 2 + shape[1].x / 2, shape[0].y / 2 + shape[1].y / 2};
    if (nearest_road_id(mid) != road.road_id) continue;
    ASSERT_EQ(tmq_hc_rp_GetLinkSegment(&state(), static_cast<int32_t>(cell), link, &link_item), 0);
    point_item.kind = kAvoidPoint, point_item.filled = kAvoidFilled, point_item.x = mid.x, point_item.y = mid.y;
    tmq_hc_rp_MakeRoadItem({road.cell_id, road.road_id}, &road_item, 7);
    break;
  }
  ASSERT_EQ(link_item.kind, kAvoidLink) << "no route link with a point whose nearest road is its own";
  // A point of the extract whose nearest road the route does not take.
  for (const TmqMapPoint& p : data_->candidates) {
    const int32_t id = nearest_road_id(p);
    if (id < 0 || on_route.count(id) != 0) continue;
    off_point_item.kind = kAvoidPoint, off_point_item.filled = kAvoidFilled, off_point_item.x = p.x, off_point_item.y = p.y;
    tmq_hc_rp_MakeRoadItem({0, id}, &off_road_item, 7);
    break;
  }
  ASSERT_EQ(off_road_item.kind, kAvoidRoad) << "every grid point lies by the route";

  const struct {
    const char* what;
    const TmqAvoidItem& item;
    int32_t off_route;
  } cases[] = {{"link on the route", link_item, 0},      {"point by the route", point_item, 0},
               {"road of the route", road_item, 0},      {"road off the route", off_road_item, 1},
               {"point off the route", off_point_item, 1}};
  for (const auto& c : cases) EXPECT_EQ(tmq_hc_rp_AvoidItemOffRoute(&state().store, c.item), c.off_route) << c.what;

  // Link and point items name their roads: the link's and the point's on the
  // route give one pair.
  TmqRouteRequest& r = state().request;
  r.avoidCount = 3;
  r.items[0] = link_item, r.items[1] = point_item, r.items[2] = off_point_item;
  int32_t count = 0;
  EXPECT_EQ(tmq_hc_rp_GetAvoidRoadIds(nullptr, &count), 0);
  EXPECT_EQ(count, 3);
  TmqRoadPair pairs[8];
  count = 8;
  ASSERT_EQ(tmq_hc_rp_GetAvoidRoadIds(pairs, &count), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(pairs[0].roadId, road.road_id);
  EXPECT_EQ(pairs[1].roadId, off_road_item.roadId);
  // The output ends at the caller's count.
  count = 1;
  ASSERT_EQ(tmq_hc_rp_GetAvoidRoadIds(pairs, &count), 0);
  EXPECT_EQ(count, 1);
}

TEST_F(RpPlan, ReplanTimingAndModes) {
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  state().matchedPos = data_->c;
  const uint32_t reroute = kOutputRerouteBit | (2u << 24);
  EXPECT_EQ(tmq_hc_rp_IsReplanDue(0), 0);
  EXPECT_EQ(tmq_hc_rp_IsReplanDue(kOutputRerouteBit | (1u << 24)), 0);  // match class 1
  EXPECT_EQ(tmq_hc_rp_IsReplanDue(reroute), 1);
  g_clock = 100000;
  ASSERT_EQ(tmq_hc_rp_ReplanWithSwitch(0), 0);
  EXPECT_EQ(state().lastReplanMode, kReplanRejoin);
  g_clock += 3000;
  EXPECT_EQ(tmq_hc_rp_IsReplanDue(reroute), 0);
  g_clock += 2000;
  EXPECT_EQ(tmq_hc_rp_IsReplanDue(reroute), 0);
  g_clock += 100;
  EXPECT_EQ(tmq_hc_rp_IsReplanDue(reroute), 1);
  ASSERT_EQ(tmq_hc_rp_ReplanWithSwitch(0), 0);
  ASSERT_EQ(tmq_hc_rp_ReplanWithSwitch(0), 0);
  EXPECT_EQ(state().replanCount, 3);
  EXPECT_EQ(state().lastReplanMode, kReplanRejoin);
  ASSERT_EQ(tmq_hc_rp_ReplanWithSwitch(0), 0);
  EXPECT_EQ(state().lastReplanMode, kReplanFull);
  EXPECT_EQ(state().replanCount, 0);
  expect_connected(state().store, "re-planned");
  // A road switch re-plans in full at once.
  ASSERT_EQ(tmq_hc_rp_ReplanWithSwitch(1), 0);
  EXPECT_EQ(state().lastReplanMode, kReplanFull);
  // No route held: never due.
  tmq_hc_rp_DiscardRoute();
  g_clock += 10000;
  EXPECT_EQ(tmq_hc_rp_IsReplanDue(reroute), 0);
}

// What route planning says itself, through a recording stand-in for the
// voice module and route following: the notices reset after each route
// change, and the prompt a re-plan queues, or the route event notice.
struct VoiceCalls {
  struct Queued {
    uint16_t mode;
    uint8_t item;
    intptr_t value;
    int kind;
  };
  static inline std::vector<Queued> queued;
  static inline std::vector<int> resets;
  static inline int canPlay = 1;
  static inline uint32_t promptWord = 0;
  TmqModuleHooks saved = *tmq_hc_Hooks();
  VoiceCalls() {
    queued.clear(), resets.clear();
    canPlay = 1, promptWord = 0;
    TmqModuleHooks* h = tmq_hc_Hooks();
    h->voiceCanPlay = [](int kind, int same) { return kind == kReplanPromptKind && same == 1 ? canPlay : 0; };
    h->voiceEnqueueOne = [](uint16_t mode, uint8_t item, intptr_t value, int kind) {
      queued.push_back({mode, item, value, kind});
      return 1;
    };
    h->voicePhraseText = text;
    h->routeNoticesReset = [](int keep) { resets.push_back(keep); };
    h->routeOptionWords = [](uint32_t words[5]) {
      for (int k = 0; k < 5; ++k) words[k] = 0;
      words[3] = promptWord;
      return 0;
    };
  }
  static const char16_t* text(int32_t id) {
    static std::map<int32_t, std::u16string> texts;
    std::u16string& t = texts[id];
    if (t.empty())
      for (char c : "<" + std::to_string(id) + ">") t += static_cast<char16_t>(c);
    return t.c_str();
  }
  ~VoiceCalls() { *tmq_hc_Hooks() = saved; }
};

TEST_F(RpPlan, ReplanPromptAndEventNotice) {
  VoiceCalls voice;
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(VoiceCalls::resets, std::vector<int>{0});
  EXPECT_TRUE(VoiceCalls::queued.empty());

  // A re-plan queues its phrase as the one prompt of kind 2, and resets the
  // notices keeping an announcement being spoken.
  state().matchedPos = data_->c;
  g_clock = 200000;
  ASSERT_EQ(tmq_hc_rp_ReplanWithSwitch(0), 0);
  ASSERT_EQ(VoiceCalls::queued.size(), 1u);
  const VoiceCalls::Queued q = VoiceCalls::queued[0];
  EXPECT_EQ(q.mode, kPhraseModeAny);
  EXPECT_EQ(q.item, kPhraseItemId);
  EXPECT_EQ(q.value, tmq_rp_HasFlaggedLinkAhead(&state().store) ? kPhraseReplannedFlagged : kPhraseReplanned);
  EXPECT_EQ(q.kind, kReplanPromptKind);
  EXPECT_EQ(VoiceCalls::resets.back(), 1);

  // With the notice asked for, the events along the new route are spoken
  // in its place, as a text the module keeps.
  wr_u16(state().altVehicleRecord + online_request::kVehicleKind, 8);
  VoiceCalls::promptWord = kOptPromptEventNotice;
  g_clock += 6000;
  ASSERT_EQ(tmq_hc_rp_ReplanWithSwitch(0), 0);
  ASSERT_EQ(VoiceCalls::queued.size(), 2u);
  EXPECT_EQ(VoiceCalls::queued[1].item, kPhraseItemText);
  ASSERT_EQ(VoiceCalls::queued[1].value, reinterpret_cast<intptr_t>(state().noticeText));
  int16_t counts[kRouteEventKinds];
  const int32_t k = tmq_hc_rp_CountRouteEvents(counts);
  ASSERT_GE(k, 0);
  char16_t expected[kNoticeTextCapacity];
  tmq_hc_rp_ComposeEventNotice(k, counts, VoiceCalls::queued[0].value == kPhraseReplannedFlagged, VoiceCalls::text,
                               expected, kNoticeTextCapacity);
  EXPECT_EQ(std::u16string(state().noticeText), std::u16string(expected));
  EXPECT_EQ(std::u16string(state().noticeText).rfind(k < 2 ? VoiceCalls::text(342 + k) : u"[n2]", 0), 0u);

  // Nothing is queued while another prompt may not be interrupted, nor on
  // a walk.
  VoiceCalls::canPlay = 0;
  g_clock += 6000;
  ASSERT_EQ(tmq_hc_rp_ReplanWithSwitch(0), 0);
  VoiceCalls::canPlay = 1;
  state().navMode = 1;
  g_clock += 6000;
  ASSERT_EQ(tmq_hc_rp_ReplanWithSwitch(0), 0);
  EXPECT_EQ(VoiceCalls::queued.size(), 2u);
  EXPECT_EQ(VoiceCalls::resets, (std::vector<int>{0, 1, 1, 1, 1}));
}

// A traffic query in flight on the route; what a re-plan does to it.
struct QueryInFlight {
  static inline std::vector<uintptr_t> cancelled;
  static inline int cleared = 0;
  static int32_t request(const char*, const char*, TmqTrafficReplyFn, void*, uintptr_t* handle) {
    static uintptr_t next = 900;
    *handle = ++next;
    return 0;
  }
  static void cancel(uintptr_t h) { cancelled.push_back(h); }
  static int32_t styles(const uint8_t*, int32_t length) {
    if (length == 0) ++cleared;
    return 0;
  }
  // Sends a query; true when the re-plan `fn` then cancelled it and cleared
  // the route's styles.
  template <typename Fn>
  static bool StoppedBy(TmqHcRpState& s, Fn fn) {
    s.traffic.transport = {request, cancel};
    s.traffic.styles = styles;
    cancelled.clear();
    cleared = 0;
    if (tmq_hc_rp_SendTrafficQuery(&s.traffic, 5) != 0) return false;
    const uintptr_t handle = s.traffic.pending;
    fn();
    return cancelled == std::vector<uintptr_t>{handle} && cleared == 1;
  }
};

// Road ids of the request's road items, in order.
std::vector<int32_t> road_items(const TmqRouteRequest& r) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < r.avoidCount; ++i)
    if (r.items[i].kind == kAvoidRoad) out.push_back(r.items[i].roadId);
  return out;
}

// Queues `n` road items as the online mode makes them (road ids 1000 on),
// the pair of road 1000 twice.
void queue_roads(TmqHcRpState& s, int32_t n) {
  std::vector<TmqRoadPair> pairs;
  for (int32_t i = 0; i < n; ++i) pairs.push_back({1, 1000 + i});
  pairs.push_back({1, 1000});
  s.flags |= kRpfOnline;
  tmq_hc_rp_AvoidRoads(pairs.data(), static_cast<uint16_t>(pairs.size()), 0);
  s.flags &= ~kRpfOnline;
}

// Queued extra items join the request whole: when a plan merges many of them
// into the slots they were queued in, and when a route link is avoided
// (equal items once; a failed run puts the queue back).
TEST_F(RpPlan, QueuedItemsJoinTheRequestWhole) {
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const int32_t planned = state().request.avoidCount;
  const auto middle = route_links()[route_links().size() / 2];
  queue_roads(state(), 20);
  ASSERT_EQ(state().extraAvoidItems, 21);
  const int32_t r = tmq_hc_rp_AvoidRouteLink(0, static_cast<int32_t>(middle.first), middle.second);
  std::vector<int32_t> expected;
  for (int32_t i = 0; i < 20; ++i) expected.push_back(1000 + i);
  if (r == 0) {
    EXPECT_EQ(state().extraAvoidItems, 0);
    EXPECT_EQ(state().request.avoidCount, planned + 21);
    EXPECT_EQ(state().request.items[planned].kind, kAvoidLink);
    std::vector<int32_t> ids = road_items(state().request);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, expected);
  } else {
    EXPECT_EQ(state().extraAvoidItems, 21) << r;
    EXPECT_EQ(state().request.avoidCount, planned);
  }

  // One avoid point of room: a plan merges 59 queued items into the slots
  // they were queued in, each once.
  module_.reset();  // the old state lets go of the module's global first
  module_ = std::make_unique<ModuleState>(20, 1, 74);
  TmqHcRpState& s = state();
  s.districtAt = hong_kong_district;
  s.clock = test_clock;
  set_points(data_->a, data_->b);
  queue_roads(s, 58);
  ASSERT_EQ(s.extraAvoidItems, 59);
  tmq_hc_rp_Plan(1, 0);
  std::vector<int32_t> ids = road_items(s.request);
  std::sort(ids.begin(), ids.end());
  expected.clear();
  for (int32_t i = 0; i < 58; ++i) expected.push_back(1000 + i);
  expected.insert(expected.begin(), 1000);
  EXPECT_EQ(ids, expected);
}

// Avoiding a link of the route plans around it; detour and swap re-plan. The
// traffic query of the old route stops with each.
TEST_F(RpPlan, AvoidRouteLinkDetourAndSwap) {
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  state().matchedPos = data_->c;
  EXPECT_TRUE(QueryInFlight::StoppedBy(state(), [] { EXPECT_EQ(tmq_hc_rp_ReplanWithSwitch(1), 0); }));
  // A detour is made from the route: the vehicle at its start, matched on its
  // first link.
  const auto on_route = [this] {
    TmqHcRpState& s = state();
    s.matchedPos = {s.store.segments[0].startX, s.store.segments[0].startY};
    s.matchedCell = static_cast<int32_t>(s.store.links[0].cellId);
    s.matchedLink = s.store.links[0].linkIndex;
    s.matchedAgainst = tmq_rp_LinkReverse(s.store.links[0]);
    s.matchClass = 1;
  };
  on_route();
  EXPECT_TRUE(QueryInFlight::StoppedBy(state(), [] { EXPECT_EQ(tmq_hc_rp_DetourAhead(), 0); }));
  state().matchClass = 0;
  state().matchedPos = {0, 0};
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const auto before = route_links();
  const auto middle = before[before.size() / 2];
  int32_t r = -1;
  EXPECT_TRUE(QueryInFlight::StoppedBy(
      state(), [&] { r = tmq_hc_rp_AvoidRouteLink(0, static_cast<int32_t>(middle.first), middle.second); }));
  state().traffic.transport = {};
  state().traffic.styles = nullptr;
  if (r == 0) {
    const auto after = route_links();
    for (const auto& l : after) EXPECT_NE(l, middle);
  } else {
    EXPECT_TRUE(r == kAvoidLinkStillOnRoute || r == kAvoidLinkPlanFailed) << r;
    EXPECT_EQ(route_links(), before);
  }
  state().matchedPos = {0, 0};
  EXPECT_EQ(tmq_hc_rp_DetourAhead(), 47);  // no fix
  state().matchedPos = data_->c;
  EXPECT_EQ(tmq_hc_rp_DetourAhead(), 47);  // not on the route
  on_route();
  EXPECT_EQ(tmq_hc_rp_DetourAhead(), 0);
  state().matchClass = 0;
  state().matchedPos = data_->c;
  const TmqMapPoint via = data_->c;
  tmq_hc_rp_AppendWaypoint(&via, nullptr);
  ASSERT_EQ(tmq_hc_rp_SwapEnds(1), 0);
  EXPECT_EQ(state().start.x, data_->b.x);
  EXPECT_EQ(state().waypointCount, 0);
  expect_connected(state().store, "swapped");
}

// A recording stand-in for the renderer's route drawing of a snapshot.
struct Drawn {
  static inline std::vector<std::pair<uint32_t, int16_t>> links;
  static inline std::vector<int32_t> words;
  static int32_t draw(const TmqRouteStore* route, int32_t window, int32_t a, int32_t b, int32_t c) {
    links.clear();
    for (int32_t k = 0; k < route->linksUsed; ++k) links.push_back({route->links[k].cellId, route->links[k].linkIndex});
    words = {window, a, b, c};
    return 7;
  }
};

TEST_F(RpPlan, SnapshotsWriteLoadAndBox) {
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const auto planned = route_links();
  const int32_t size = tmq_hc_rp_GetSnapshotSize();
  ASSERT_GT(size, snapshot_form::kHeadSize);
  std::vector<uint8_t> buffer(static_cast<size_t>(size));
  EXPECT_EQ(tmq_hc_rp_WriteSnapshot(buffer.data(), size - 1), kRpmNoMemory);
  ASSERT_EQ(tmq_hc_rp_WriteSnapshot(buffer.data(), size), 0);

  // Loaded at another address after the route was dropped.
  std::vector<uint8_t> moved(buffer.size() + 64);
  uint8_t* at = moved.data() + 16;
  std::copy(buffer.begin(), buffer.end(), at);
  ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
  ASSERT_EQ(tmq_hc_rp_LoadSnapshot(at, size), 0);
  EXPECT_EQ(route_links(), planned);
  EXPECT_EQ(rd_u32(at + snapshot_form::kAddress), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at)));
  TmqMapRect box{};
  ASSERT_EQ(tmq_hc_rp_GetSnapshotBox(at, size, &box), 0);
  const TmqMapPoint ends[] = {data_->a, data_->b};
  for (const TmqMapPoint& p : ends) {
    EXPECT_LE(box.xmin, p.x + 2000);
    EXPECT_GE(box.xmax, p.x - 2000);
    EXPECT_LE(box.ymin, p.y + 2000);
    EXPECT_GE(box.ymax, p.y - 2000);
  }

  // Drawn into a window as it stands, without becoming the current route.
  ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
  EXPECT_EQ(tmq_hc_rp_DrawRouteInWindow(at, size, 2, 10, 20, 30), -1);  // nothing to draw with
  tmq_hc_rp_SetRouteDrawer(Drawn::draw);
  EXPECT_EQ(tmq_hc_rp_DrawRouteInWindow(at, size, 2, 10, 20, 30), 7);
  EXPECT_EQ(Drawn::links, planned);
  EXPECT_EQ(Drawn::words, (std::vector<int32_t>{2, 10, 20, 30}));
  EXPECT_EQ(state().store.valid, 0);
  Drawn::links.clear();
  EXPECT_EQ(tmq_hc_rp_DrawRouteInWindow(at, size - 1, 2, 10, 20, 30), kSnapshotChecksum);
  EXPECT_TRUE(Drawn::links.empty());
  tmq_hc_rp_SetRouteDrawer(nullptr);

  // Damaged data, another data set, a head that claims more than the buffer.
  std::vector<uint8_t> bad = buffer;
  bad[snapshot_form::kHeadSize + 5] ^= 1;
  EXPECT_EQ(tmq_hc_rp_LoadSnapshot(bad.data(), size), kSnapshotChecksum);
  state().dataSetName = "OTHER";
  EXPECT_EQ(tmq_hc_rp_GetSnapshotBox(buffer.data(), size, &box), kSnapshotOtherDataSet);
  state().dataSetName = "SHATIN";
  EXPECT_EQ(tmq_hc_rp_LoadSnapshot(buffer.data(), 100), kRpmNoMemory);
  EXPECT_EQ(tmq_hc_rp_LoadSnapshot(buffer.data(), size - 8), kSnapshotChecksum);
}

// A snapshot whose checksums are right but whose sizes and offsets reach
// beyond the caller's buffer is refused before anything is read.
TEST_F(RpPlan, OversizedSnapshotIsRefused) {
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const int32_t size = tmq_hc_rp_GetSnapshotSize();
  std::vector<uint8_t> buffer(static_cast<size_t>(size) + 4096);
  ASSERT_EQ(tmq_hc_rp_WriteSnapshot(buffer.data(), size), 0);
  auto reseal = [](uint8_t* b) {
    const uint32_t data = rd_u32(b + snapshot_form::kDataSize);
    wr_u32(b + snapshot_form::kDataCrc, static_cast<uint32_t>(::crc32(0L, b + snapshot_form::kHeadSize, data)));
    wr_u32(b + snapshot_form::kHeadCrc, static_cast<uint32_t>(::crc32(0L, b + 4, snapshot_form::kHeadSize - 4)));
  };
  struct Case {
    const char* what;
    int field;
    uint32_t value;
  };
  const Case cases[] = {
      {"route offset past the data", snapshot_form::kRoute + snapshot_form::kEntryOffset, 0x7FFFFFF0u},
      {"route size past the data", snapshot_form::kRoute + snapshot_form::kEntrySize, 0x10000000u},
      {"item count beyond the room", snapshot_form::kAvoidItems + snapshot_form::kEntryCount, 0x7F007F00u},
      {"penalties size not matching their count", snapshot_form::kPenalties + snapshot_form::kEntrySize, 28000u},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> crafted = buffer;
    wr_u32(crafted.data() + c.field, c.value);
    reseal(crafted.data());
    EXPECT_EQ(tmq_hc_rp_LoadSnapshot(crafted.data(), size), kSnapshotChecksum) << c.what;
  }
  // A data size beyond the buffer, even with its checksum computed over the
  // bytes that happen to follow, is refused.
  std::vector<uint8_t> crafted = buffer;
  wr_u32(crafted.data() + snapshot_form::kDataSize, static_cast<uint32_t>(size - snapshot_form::kHeadSize + 4096));
  reseal(crafted.data());
  EXPECT_EQ(tmq_hc_rp_LoadSnapshot(crafted.data(), size), kSnapshotChecksum);
  EXPECT_EQ(state().store.valid, 1);
}

// The road ids of the route's entries in route order, each id once, read
// straight from the map data.
std::vector<int32_t> distinct_road_ids(const TmqRouteLinkList& list, size_t first, size_t end) {
  std::vector<int32_t> ids;
  for (size_t i = first; i < end && i < list.entries.size(); ++i) {
    const int32_t id = tmq_dal_get_link_road_id(list.entries[i].cellId, tmq_hc_rp_EntryLink(list.entries[i]));
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

std::vector<int32_t> ids_ahead(int32_t max_distance, int32_t capacity = 4096) {
  std::vector<TmqRoadIdPair> pairs(static_cast<size_t>(capacity));
  int32_t count = capacity;
  EXPECT_EQ(tmq_hc_rp_GetRoadIdsAhead(-1, max_distance, pairs.data(), &count), 0);
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < count; ++i) ids.push_back(pairs[i].roadId);
  return ids;
}

// Slots 59 and 104 on a planned route: both need a held route; the event
// count reads the route with the alternate vehicle and hands the request's
// vehicle back to the planner.
TEST_F(RpPlan, RestrictionAndEventCounts) {
  TmqRpRestrictionCounts counts;
  int16_t events[kRouteEventKinds];
  EXPECT_EQ(tmq_hc_rp_CountRestrictions(nullptr), kRpmBadArgument);
  EXPECT_EQ(tmq_hc_rp_CountRouteEvents(nullptr), kRpmBadArgument);
  EXPECT_EQ(tmq_hc_rp_CountRestrictions(&counts), -1);
  EXPECT_EQ(tmq_hc_rp_CountRouteEvents(events), kRouteEventNoRoute);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(tmq_hc_rp_CountRestrictions(&counts), 0);
  for (int16_t c : counts.count) EXPECT_GE(c, 0);
  EXPECT_LE(counts.count[0], state().store.linksUsed);

  // A truck as the alternate vehicle; the request's is a car.
  uint8_t truck[16] = {};
  wr_u16(truck + online_request::kVehicleDims, 40);
  wr_u16(truck + online_request::kVehicleKind, 8);
  ASSERT_EQ(tmq_hc_rp_SetPlanOption(3, reinterpret_cast<intptr_t>(truck)), 0);
  const int32_t first = tmq_hc_rp_CountRouteEvents(events);
  EXPECT_GE(first, 0);
  EXPECT_LE(first, 4);
  // The answer names the first kind that occurs: none before it.
  const int32_t quiet = first > 0 ? first - 1 : kRouteEventKinds;
  for (int k = 0; k < quiet; ++k) EXPECT_EQ(events[k], 0) << k;
  if (first > 0) {
    EXPECT_GT(events[first - 1], 0);
  }
  EXPECT_EQ(state().planner.vehicle.kind, state().request.vehicle.kind);
  EXPECT_EQ(state().planner.search.cost.truck, 0);

  // Slot 60: the result items the planner gives for the truck, with the
  // request's vehicle back in force afterwards.
  constexpr uint32_t kChecks = kRpCheckClassBit10 | kRpCheckTruckRecords;
  std::vector<TmqRpResultItem> items(256), expected(256);
  TmqRpVehicle as_truck;
  as_truck.dims[0] = 40;
  as_truck.kind = 8;
  ASSERT_EQ(tmq_rp_SetVehicle(&state().planner, &as_truck), 0);
  const int32_t want = tmq_rp_ExtractResult(&state().planner, kChecks, expected.data(), 256, nullptr);
  TmqRpVehicle own;
  ASSERT_EQ(tmq_rp_SetVehicle(&state().planner, &own), 0);
  TmqRpRestrictionCounts alt_counts;
  ASSERT_GE(want, 0);
  EXPECT_EQ(tmq_hc_rp_ExtractResultAlt(kChecks, items.data(), 256, &alt_counts), want);
  for (int32_t i = 0; i < want; ++i) {
    EXPECT_EQ(items[i].word, expected[i].word) << i;
    EXPECT_EQ(items[i].marks, expected[i].marks) << i;
  }
  EXPECT_EQ(state().planner.vehicle.kind, state().request.vehicle.kind);
  EXPECT_EQ(tmq_hc_rp_ExtractResultAlt(kChecks, nullptr, 256, nullptr), kRpmBadArgument);
  ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
  EXPECT_EQ(tmq_hc_rp_ExtractResultAlt(kChecks, items.data(), 256, nullptr), kRouteResultNoRoute);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);

  const int32_t none[] = {0};
  ASSERT_EQ(tmq_hc_rp_SetPlanOption(2, reinterpret_cast<intptr_t>(none)), 0);
  EXPECT_EQ(tmq_hc_rp_CountRouteEvents(events), kRouteEventNoKinds);
}

TEST_F(RpPlan, RouteLinkListRoadIdsAndTexts) {
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const TmqRouteLinkList* list = tmq_hc_rp_RouteLinks(&state());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->parts.size(), route_links().size());
  ASSERT_GE(list->entries.size(), list->parts.size());
  int named = 0;
  for (const auto& [cell, link] : route_links()) {
    int32_t last = -1;
    const int32_t first = tmq_hc_rp_FindLinkEntries(static_cast<int32_t>(cell), link, &last);
    ASSERT_GE(first, 0) << cell << "/" << link;
    EXPECT_GE(last, first);
    char16_t name[40] = {}, number[16] = {};
    EXPECT_EQ(tmq_hc_rp_GetLinkTexts(static_cast<int32_t>(cell), link, name, number, 40, 16), 0);
    if (name[0] != 0) ++named;
    uint32_t code = 0xFFFFFC00u;
    EXPECT_EQ(tmq_hc_rp_GetLinkAttributes(static_cast<int32_t>(cell), link, &code), 0);
    EXPECT_EQ(code & 0xFFFFFC00u, 0xFFFFFC00u);
    TmqRoadIdPair pairs[8];
    EXPECT_GE(tmq_hc_rp_GetLinkRoadIds(static_cast<int32_t>(cell), link, 8, pairs), 1);
  }
  EXPECT_GT(named, 0) << "no route link has a road name";

  // Unlimited from the start: every road of the route once, in route order.
  const std::vector<int32_t> all = distinct_road_ids(*list, 0, list->entries.size());
  EXPECT_EQ(ids_ahead(-1), all);
  EXPECT_EQ(ids_ahead(-1, 1).size(), 1u);
  // A zero budget still takes the whole first route link; a short budget a
  // prefix of the whole list.
  const TmqRouteLinkPart& p0 = list->parts[0];
  EXPECT_EQ(ids_ahead(0), distinct_road_ids(*list, p0.firstEntry, p0.firstEntry + p0.entryCount));
  const std::vector<int32_t> some = ids_ahead(300);
  ASSERT_LE(some.size(), all.size());
  EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin()));

  // The shape along the route's first road, then along its first two roads.
  ASSERT_GE(all.size(), 2u);
  const TmqRoadChainLink second{0, all[1], nullptr, 0};
  const TmqRoadChainLink first{0, all[0], &second, all[1]};
  std::vector<TmqMapPoint> points(4096);
  int32_t one = 4096, two = 4096;
  ASSERT_EQ(tmq_hc_rp_GetRoadShape(&first, points.data(), &one), 0);
  EXPECT_GE(one, 2);
  ASSERT_EQ(tmq_hc_rp_GetRoadChainShape(&first, 2, points.data(), &two), 0);
  EXPECT_GT(two, one);

  // Another route: the list and the road-id cache follow it.
  set_points(data_->b, data_->c);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  list = tmq_hc_rp_RouteLinks(&state());
  EXPECT_EQ(ids_ahead(-1), distinct_road_ids(*list, 0, list->entries.size()));
  EXPECT_NE(ids_ahead(-1), all);
}

// The module inside a running core (lock-taking installation, core worker)
// over the compiled Sha Tin extract.
class RpOnCore : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) GTEST_SKIP() << "no Sha Tin extract";
    data_ = sha_tin();
    ASSERT_NE(data_, nullptr);
  }
  // Creates the core, then opens Sha Tin as the data engine the planner reads.
  void Start(uint32_t set_flags, uint32_t clear_flags) {
    ASSERT_EQ(Create(set_flags, clear_flags), 0);
    engine_ = std::make_unique<engine_test::Engine>(data_->dir, 48 << 20);
    choose_points(const_cast<ShaTin*>(data_));
    ASSERT_NE(data_->c.x, 0);
    s_ = tmq_hc_rp_GetState();
    ASSERT_NE(s_, nullptr);
    s_->paramsPath = engine_test::fresh_dir("rp_module_core") + "/" + kRpParamsFileName;
    s_->districtAt = hong_kong_district;
    table_ = static_cast<TmqHcRpApi*>(tmq_hc_GetModule(ctx_, TMQ_ID_HC_RP));
    ASSERT_NE(table_, nullptr);
    ASSERT_EQ(tmq_hc_rp_SetStart(&data_->a, u"A"), 0);
    ASSERT_EQ(tmq_hc_rp_SetDestination(&data_->b, u"B"), 0);
  }
  void TearDown() override {
    if (ctx_ != nullptr && ctx_->core != nullptr) tmq_hc_Destroy(ctx_);
    engine_.reset();
    CoreTest::TearDown();
  }
  const ShaTin* data_ = nullptr;
  std::unique_ptr<engine_test::Engine> engine_;
  TmqHcRpState* s_ = nullptr;
  TmqHcRpApi* table_ = nullptr;
};

// Holds a plan at the start of its first leg until the test lets it go (or a
// minute passes, so that a cancel that cannot get through fails the test
// instead of hanging it), and records the progress codes.
struct PlanGate {
  std::mutex m;
  std::condition_variable cv;
  bool held = false, released = false;
  std::vector<int32_t> codes;
  static void progress(void* self, int32_t code) {
    auto* g = static_cast<PlanGate*>(self);
    std::unique_lock<std::mutex> l(g->m);
    g->codes.push_back(code);
    if (code != kRpProgressLegStarted || g->held) return;
    g->held = true;
    g->cv.notify_all();
    g->cv.wait_for(l, std::chrono::minutes(1), [g] { return g->released; });
  }
  bool wait_held() {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, std::chrono::minutes(1), [this] { return held; });
  }
  void release() {
    std::lock_guard<std::mutex> l(m);
    released = true;
    cv.notify_all();
  }
};

bool result_posted() {
  for (const auto& p : coretest::PostedCopy())
    if (p.message == 1024 + 5 && p.window == coretest::kNotifyWindow) return true;
  return false;
}

// A plan posted to the core worker runs under the core lock; slot 29 reaches
// it there: its search stops, the request ends cancelled and no route is held.
TEST_F(RpOnCore, CancelReachesAPlanHoldingTheCoreLock) {
  Start(0, TMQ_CF_NO_WORKER);
  PlanGate gate;
  s_->planner.progress = PlanGate::progress;
  s_->planner.progressContext = &gate;
  auto plan = reinterpret_cast<int32_t (*)(uint32_t, uint32_t)>(table_->slot[28]);
  auto cancel = reinterpret_cast<int32_t (*)()>(table_->slot[29]);
  ASSERT_EQ(plan(1, 0), 0);
  ASSERT_TRUE(gate.wait_held());
  EXPECT_EQ(cancel(), 0);
  gate.release();
  for (int i = 0; i < 60000 && !result_posted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(result_posted());
  tmq_hc_Lock(core_);
  EXPECT_EQ(s_->result.runStatus, kRpCancelled);
  EXPECT_NE(s_->result.resultCode, 0);
  EXPECT_EQ(s_->store.valid, 0);
  tmq_hc_Unlock(core_);
  std::lock_guard<std::mutex> l(gate.m);
  EXPECT_NE(std::find(gate.codes.begin(), gate.codes.end(), kRpProgressCancelled), gate.codes.end());
  EXPECT_EQ(std::find(gate.codes.begin(), gate.codes.end(), kRpProgressDone), gate.codes.end());
}

// The core's shape buffer follows the module's route: built from it when read,
// emptied when the route goes, rebuilt for the next route.
TEST_F(RpOnCore, ShapeBufferFollowsTheHeldRoute) {
  Start(TMQ_CF_NO_WORKER, 0);
  TmqShapeLinkEntry* links = nullptr;
  TmqMapPoint* points = nullptr;
  EXPECT_EQ(tmq_hc_GetShapePoint(&links, nullptr), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  ASSERT_EQ(tmq_hc_GetShapePoint(&links, nullptr), s_->store.linksUsed);
  for (int32_t i = 0; i < s_->store.linksUsed; ++i)
    EXPECT_EQ(links[i].linkNumber, static_cast<uint16_t>(s_->store.links[i].linkIndex)) << i;
  const int32_t n = tmq_hc_GetShapePoints(&points, nullptr);
  ASSERT_GT(n, s_->store.linksUsed);
  // The polyline runs from near the start to near the destination (1 map unit
  // is about 3 cm: within 300 m).
  auto near = [](TmqMapPoint p, TmqMapPoint q) {
    return std::abs(int64_t{p.x} - q.x) < 10000 && std::abs(int64_t{p.y} - q.y) < 10000;
  };
  EXPECT_TRUE(near(points[0], data_->a)) << points[0].x << "," << points[0].y;
  EXPECT_TRUE(near(points[n - 1], data_->b)) << points[n - 1].x << "," << points[n - 1].y;
  EXPECT_GT(tmq_hc_GetSegmentShapeSize(0, nullptr), 0);

  // The end of the route reached: guidance cancels it, and the buffer lets it go.
  EXPECT_EQ(tmq_hc_rp_CancelRoute(), 2u);
  EXPECT_EQ(tmq_hc_GetShapePoint(&links, nullptr), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  ASSERT_EQ(tmq_hc_GetShapePoint(&links, nullptr), s_->store.linksUsed);
  ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
  EXPECT_EQ(tmq_hc_GetShapePoint(&links, nullptr), 0);

  ASSERT_EQ(tmq_hc_rp_SetDestination(&data_->c, u"C"), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  ASSERT_EQ(tmq_hc_GetShapePoint(&links, nullptr), s_->store.linksUsed);
  const int32_t m = tmq_hc_GetShapePoints(&points, nullptr);
  ASSERT_GT(m, 0);
  EXPECT_TRUE(near(points[m - 1], data_->c)) << points[m - 1].x << "," << points[m - 1].y;

  // With the module gone the buffer has no route to build from.
  tmq_hc_Destroy(ctx_);
  EXPECT_EQ(tmq_hc_GetShapePoint(&links, nullptr), 0);
}

// The user's avoided roads reach the plan through the core's hooks: each
// entry gives the request an item for the last link of its run, after the
// border crossings and avoid points, and the route keeps off a link that an
// entry names. A request that fills up cuts the list behind the entry
// reached; an entry added as a single link that the new route still uses is
// dropped from the store.
TEST_F(RpOnCore, AvoidedRoadsOfTheUserStoreJoinThePlan) {
  Start(TMQ_CF_NO_WORKER, 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const int16_t own_items = s_->request.avoidCount;
  std::vector<std::pair<uint32_t, int16_t>> before;
  for (int32_t i = 0; i < s_->store.linksUsed; ++i)
    before.push_back({s_->store.links[i].cellId, s_->store.links[i].linkIndex});
  ASSERT_GT(before.size(), 4u);
  size_t n = 0;
  const char* folder = tmq_ud_UserFolder(&n);
  ASSERT_NE(folder, nullptr);
  std::filesystem::create_directories(std::string(folder, n));
  const std::string path = std::string(folder, n) + "/" + kAvoidFileName;
  const char* (*version)() = tmq_hc_Hooks()->dalMapVersionText;
  const std::string map = version && version() ? version() : "";
  auto load = [&](const std::vector<udtest::EntrySpec>& entries, int16_t room = 4) {
    const std::vector<uint8_t> f = udtest::AvoidFile(entries, room, map);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    tmq_ud_avoid_Setup(room);
    ASSERT_EQ(tmq_ud_avoid_Load(), 0) << path;
  };
  const uint32_t avoided = kAvoidAvoided | kAvoidComplete;
  // A link of the route's middle part that the planner can go round.
  bool kept_off = false;
  for (size_t k : {before.size() / 2, before.size() / 3, 2 * before.size() / 3}) {
    const auto link = before[k];
    load({{u"x", avoided, 2, {link.first, static_cast<uint32_t>(link.second)}}});
    ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
    ASSERT_EQ(s_->request.avoidCount, own_items + 1);
    const TmqAvoidItem& item = s_->request.items[size_t(own_items)];
    EXPECT_EQ(item.kind, kAvoidLink);
    EXPECT_EQ(item.penalty, static_cast<int16_t>(s_->avoidKind & 31));
    EXPECT_EQ(tmq_ud_avoid_GetCount(), 1);
    std::vector<std::pair<uint32_t, int16_t>> after;
    for (int32_t i = 0; i < s_->store.linksUsed; ++i)
      after.push_back({s_->store.links[i].cellId, s_->store.links[i].linkIndex});
    if (std::find(after.begin(), after.end(), link) == after.end()) {
      kept_off = true;
      break;
    }
  }
  EXPECT_TRUE(kept_off) << "no avoided link of the route was gone round";

  // Links that do not resolve give no item; a full request cuts the list.
  const auto mid = before[before.size() / 2];
  const std::pair<uint32_t, uint32_t> real{mid.first, static_cast<uint32_t>(mid.second)};
  load({{u"a", avoided, 1, real}, {u"gone", avoided, 1, {77, 5}}, {u"b", avoided, 1, real}, {u"c", avoided, 1, real}});
  const int16_t capacity = s_->avoidItemCapacity;
  s_->avoidItemCapacity = static_cast<int16_t>(own_items + 2);
  tmq_hc_rp_Plan(1, 0);
  EXPECT_EQ(s_->request.avoidCount, own_items + 2);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 3) << "the list ends behind the entry that filled the request";
  // Items that re-planning queued at the top of the item area are neither
  // overwritten by the avoided roads nor crowded out of the request.
  s_->avoidItemCapacity = capacity;
  const auto other = before[before.size() / 3];
  ASSERT_EQ(tmq_hc_rp_AvoidLink(static_cast<int32_t>(other.first), other.second, 0), 0);
  std::vector<udtest::EntrySpec> many(64, udtest::EntrySpec{u"r", avoided, 1, real});
  load(many, 64);
  tmq_hc_rp_Plan(1, 0);
  ASSERT_EQ(s_->request.avoidCount, capacity - 1);
  const TmqAvoidItem& queued = s_->request.items[size_t(capacity - 2)];
  EXPECT_EQ(queued.cells[kAvoidSearchLevelSlot], static_cast<int32_t>(other.first));
  EXPECT_EQ(queued.links[kAvoidSearchLevelSlot], other.second);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), capacity - 2 - own_items);
  s_->avoidItemCapacity = capacity;

  // A single link still on the new route: the last entry goes.
  const auto first = before.front();
  load({{u"one", avoided | kAvoidSingleLink, 1, {first.first, static_cast<uint32_t>(first.second)}}});
  s_->avoidKind = (s_->avoidKind & ~31u);  // penalty 0: the route may keep the link
  // Route following's avoid-and-replan request is closed with the entry.
  TmqHcFollowState* follow = tmq_hc_rp_GetRouteState();
  ASSERT_NE(follow, nullptr);
  follow->moduleFlags |= follow_flag::kAvoidReplanOpen;
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  bool on_route = false;
  for (int32_t i = 0; i < s_->store.linksUsed; ++i)
    on_route = on_route || (s_->store.links[i].cellId == first.first && s_->store.links[i].linkIndex == first.second);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), on_route ? 0 : 1);
  follow = tmq_hc_rp_GetRouteState();
  ASSERT_NE(follow, nullptr);
  EXPECT_EQ((follow->moduleFlags & follow_flag::kAvoidReplanOpen) == 0, on_route);
  follow->moduleFlags &= ~follow_flag::kAvoidReplanOpen;
  s_->avoidKind |= 7;
  tmq_ud_avoid_Setup(0);
  std::filesystem::remove(path);
}

// A road of the route avoided from the maneuver list is planned round from
// the held route, which stays kept: the comparison gives the detour's extra
// length and time against it, and going back brings it back.
TEST_F(RpOnCore, AvoidedManeuverIsComparedWithTheKeptRoute) {
  Start(TMQ_CF_NO_WORKER, 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  auto links = [&] {
    std::vector<std::pair<uint32_t, int16_t>> out;
    for (int32_t i = 0; i < s_->store.linksUsed; ++i) out.push_back({s_->store.links[i].cellId, s_->store.links[i].linkIndex});
    return out;
  };
  auto length_and_time = [&] {
    int64_t m = 0, t = 0;
    for (int32_t i = 0; i < s_->store.linksUsed; ++i)
      m += tmq_rp_LinkLength(s_->store.links[i]), t += tmq_rp_LinkTravelTime(s_->store.links[i]);
    return std::pair<int32_t, int32_t>{static_cast<int32_t>(m), static_cast<int32_t>(t / 10)};
  };
  const auto held = links();
  const auto [held_m, held_s] = length_and_time();
  size_t n = 0;
  const char* folder = tmq_ud_UserFolder(&n);
  ASSERT_NE(folder, nullptr);
  std::filesystem::create_directories(std::string(folder, n));
  tmq_ud_avoid_Setup(8);
  tmq_ud_avoid_Load();
  const int32_t maneuvers = tmq_hc_rp_GetManeuverCount();
  ASSERT_GT(maneuvers, 2);
  int32_t avoided = -1;
  for (int32_t k = 1; k + 1 < maneuvers && avoided < 0; ++k)
    if (tmq_hc_rp_AvoidManeuver(k) == 0 && links() != held) avoided = k;
  ASSERT_GE(avoided, 0) << "no maneuver's road of the route could be gone round";
  const auto [detour_m, detour_s] = length_and_time();
  int32_t d_dist = 0, d_time = 0, attrs = 0;
  TmqMapRect box{};
  TmqMapPoint centre{};
  ASSERT_EQ(tmq_hc_rp_CompareWithPrevious(&d_dist, &d_time, &attrs, &box, &centre), 0);
  EXPECT_EQ(d_dist, detour_m - held_m);
  EXPECT_EQ(d_time, detour_s - held_s);
  EXPECT_NE(d_dist, 0);
  EXPECT_LT(box.xmin, box.xmax);
  // Back to the kept route: it is the route held again.
  ASSERT_EQ(tmq_hc_rp_RestorePreviousRoute(), 0);
  EXPECT_EQ(links(), held);
  EXPECT_EQ(tmq_hc_rp_CompareWithPrevious(&d_dist, &d_time, nullptr, nullptr, nullptr), kPreviousNothingSaved);
  tmq_ud_avoid_Delete(-1);
  tmq_ud_avoid_Save();
  tmq_ud_avoid_Setup(0);
}

// Plans from one point to the other (degrees) and opens the avoided-roads
// store with the capacity, emptied, in the engine's user folder.
void PlanAndEmptyTheAvoidedRoads(double lon0, double lat0, double lon1, double lat1, int32_t capacity) {
  auto units = [](double degrees) { return static_cast<int32_t>(degrees * kTmqUnitsPerDegree); };
  const TmqMapPoint from{units(lon0), units(lat0)}, to{units(lon1), units(lat1)};
  ASSERT_EQ(tmq_hc_rp_SetStart(&from, u"S"), 0);
  ASSERT_EQ(tmq_hc_rp_SetDestination(&to, u"D"), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  size_t n = 0;
  const char* folder = tmq_ud_UserFolder(&n);
  ASSERT_NE(folder, nullptr);
  std::filesystem::create_directories(std::string(folder, n));
  tmq_ud_avoid_Setup(capacity);
  tmq_ud_avoid_Load();
  tmq_ud_avoid_Delete(-1);
}

// A route across Sha Tin's streets has no motorway exits: the candidates are
// the roads of the route ahead, one a run of links of one name, from the road
// after the one the route starts on, nearest first; none is an exit. Marked
// and kept, the first is a pending avoided road that the route planned again
// goes round.
TEST_F(RpOnCore, RoadsAheadOfAStreetRoute) {
  Start(TMQ_CF_NO_WORKER, 0);
  ASSERT_NO_FATAL_FAILURE(PlanAndEmptyTheAvoidedRoads(114.19000, 22.37900, 114.20100, 22.38900, 4));
  uint8_t e[kAvoidEntrySize];
  std::vector<std::u16string> names;
  std::vector<int32_t> distances;
  int32_t status = kExitMore;
  for (int32_t i = 0; i < 64 && status == kExitMore; ++i) {
    status = tmq_ud_avoid_GetRouteExit(i, e);
    ASSERT_TRUE(status == kExitMore || status == kExitLast) << i << ": " << status;
    std::u16string name;
    for (int k = 0; k < 20 && rd_u16(e + avoid_entry::kName + 2 * k) != 0; ++k)
      name += static_cast<char16_t>(rd_u16(e + avoid_entry::kName + 2 * k));
    names.push_back(name);
    distances.push_back(rd_i32(e + avoid_entry::kDistance));
    EXPECT_EQ(rd_u32(e + avoid_entry::kFlags) & kExitRoadFlag, 0u) << "a street is no exit";
  }
  ASSERT_GE(names.size(), 2u) << "fewer than two roads after the first";
  EXPECT_GT(distances[0], 0) << "the road the route starts on is not offered";
  for (size_t i = 1; i < names.size(); ++i) {
    EXPECT_NE(names[i], names[i - 1]) << i;
    EXPECT_GT(distances[i], distances[i - 1]) << i;
  }
  const int32_t first_length = s_->store.linksUsed;
  std::vector<std::pair<uint32_t, int16_t>> before;
  for (int32_t i = 0; i < s_->store.linksUsed; ++i)
    before.push_back({s_->store.links[i].cellId, s_->store.links[i].linkIndex});
  ASSERT_EQ(tmq_ud_avoid_GetRouteExit(0, e), kExitMore);
  wr_u32(e + avoid_entry::kFlags, rd_u32(e + avoid_entry::kFlags) | kAvoidAvoided);
  ASSERT_EQ(tmq_ud_avoid_SetRouteExit(0, e), 0);
  ASSERT_EQ(tmq_ud_avoid_Reset(1), 0);
  ASSERT_EQ(tmq_ud_avoid_GetPendingCount(), 1);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  std::vector<std::pair<uint32_t, int16_t>> after;
  for (int32_t i = 0; i < s_->store.linksUsed; ++i)
    after.push_back({s_->store.links[i].cellId, s_->store.links[i].linkIndex});
  EXPECT_NE(after, before) << "the route goes round the road (" << first_length << " links before)";
  EXPECT_EQ(tmq_ud_avoid_GetPendingCount(), 1) << "gone round, the road stays pending";
  ASSERT_EQ(tmq_ud_avoid_DiscardPending(), 0);
  tmq_ud_avoid_Setup(0);
}

// The exits ahead on a route that runs north along Sha Tin Road (a motorway)
// and leaves it by the slip road of exit 12A to a street of Fo Tan, which can
// also be reached by going on:
//
//             destination <-- 12A slip ------+
//                                 |          |
//   start ==Sha Tin Road==+=======+==========+== (on, and back round)
//                         |
//                   slip road 161 m ahead
//
// The slip roads leaving the motorway in the direction of travel, nearer
// first, the one the route takes last, each named after the road it leaves.
// A marked exit becomes a pending avoided road when the selection ends (once):
// the route planned again keeps off it; dropped, the route takes it again;
// kept, the list holds it. The store's capacity bounds the marks.
TEST_F(RpOnCore, ExitsAheadAlongTheMotorway) {
  Start(TMQ_CF_NO_WORKER, 0);
  ASSERT_NO_FATAL_FAILURE(PlanAndEmptyTheAvoidedRoads(114.196280, 22.374667, 114.200000, 22.386000, 1));

  uint8_t e[kAvoidEntrySize];
  std::vector<int32_t> distances;
  int32_t last = -1, status = 0;
  for (int32_t i = 0; i < 64 && status == kExitMore; ++i) {
    status = tmq_ud_avoid_GetRouteExit(i, e);
    ASSERT_TRUE(status == kExitMore || status == kExitLast) << i << ": " << status;
    distances.push_back(rd_i32(e + avoid_entry::kDistance));
    EXPECT_NE(rd_u32(e + avoid_entry::kFlags) & kExitRoadFlag, 0u) << i;
    EXPECT_NE(rd_u16(e + avoid_entry::kName), 0) << "exit " << i << " has no name";
    last = i;
  }
  ASSERT_EQ(status, kExitLast);
  ASSERT_GE(last, 1) << "fewer than two exits ahead on the motorway";
  EXPECT_GT(distances[0], 0);
  for (size_t i = 1; i < distances.size(); ++i) EXPECT_GT(distances[i], distances[i - 1]) << i;
  EXPECT_EQ(tmq_ud_avoid_GetRouteExit(last + 1, e), kExitBeyond);
  EXPECT_EQ(tmq_ud_avoid_GetRouteExit(kExitIndexLimit + 1, e), kExitBeyond);
  EXPECT_EQ(tmq_ud_avoid_GetRouteExit(0, nullptr), kExitNoBuffer);

  // Marks: no more than the store can keep.
  ASSERT_EQ(tmq_ud_avoid_GetRouteExit(0, e), kExitMore);
  EXPECT_EQ(tmq_ud_avoid_SetRouteExit(last + 1, e), kExitNotUsable);
  wr_u32(e + avoid_entry::kFlags, rd_u32(e + avoid_entry::kFlags) | kAvoidAvoided);
  EXPECT_EQ(tmq_ud_avoid_SetRouteExit(-1, e), kExitNegativeIndex);
  EXPECT_EQ(tmq_ud_avoid_SetRouteExit(last + 1, e), 37);
  ASSERT_EQ(tmq_ud_avoid_GetRouteExit(last, e), kExitLast);
  wr_u32(e + avoid_entry::kFlags, rd_u32(e + avoid_entry::kFlags) | kAvoidAvoided);
  ASSERT_EQ(tmq_ud_avoid_SetRouteExit(last, e), 0);
  EXPECT_EQ(tmq_ud_avoid_SetRouteExit(0, e), 37) << "a store of one entry takes one mark";
  ASSERT_EQ(tmq_ud_avoid_GetRouteExit(last, e), kExitLast);
  EXPECT_NE(rd_u32(e + avoid_entry::kFlags) & kAvoidAvoided, 0u);

  // The selection kept, the marked exit is a pending avoided road, once; the
  // route planned again keeps off it, and it stays pending (not on the list,
  // not in the file) until the driver keeps it.
  auto on_store = [&] {
    int32_t k = 0;
    for (int32_t i = 0; i < s_->store.linksUsed; ++i)
      k += tmq_ud_avoid_HasLink(static_cast<int32_t>(s_->store.links[i].cellId), s_->store.links[i].linkIndex) ? 1 : 0;
    return k;
  };
  auto route_links = [&] {
    std::vector<std::pair<uint32_t, int16_t>> out;
    for (int32_t i = 0; i < s_->store.linksUsed; ++i)
      out.push_back({s_->store.links[i].cellId, s_->store.links[i].linkIndex});
    return out;
  };
  const auto before = route_links();
  size_t n = 0;
  const char* folder = tmq_ud_UserFolder(&n);
  const std::string file = std::string(folder, n) + "/" + kAvoidFileName;
  std::filesystem::remove(file);
  ASSERT_EQ(tmq_ud_avoid_Reset(1), 0);
  EXPECT_EQ(tmq_ud_avoid_GetPendingCount(), 1);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 0) << "a pending road is not on the list yet";
  ASSERT_EQ(tmq_ud_avoid_GetRouteExit(last, e), kExitLast);
  EXPECT_EQ(rd_u32(e + avoid_entry::kFlags) & kAvoidAvoided, 0u) << "the selection's marks end with it";
  EXPECT_EQ(tmq_ud_avoid_Reset(1), 0);
  EXPECT_EQ(tmq_ud_avoid_GetPendingCount(), 1) << "an ended selection adds nothing again";
  EXPECT_EQ(on_store(), 1) << "the slip road the route leaves by";
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(on_store(), 0);
  EXPECT_NE(route_links(), before);
  EXPECT_EQ(tmq_ud_avoid_GetPendingCount(), 1) << "the exit is kept off, so it stays pending";
  EXPECT_FALSE(std::filesystem::exists(file)) << "a pending road is not written";

  // Dropped, the next plan takes the exit again; kept, the list holds it.
  ASSERT_EQ(tmq_ud_avoid_DiscardPending(), 0);
  EXPECT_EQ(tmq_ud_avoid_GetPendingCount(), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(route_links(), before);
  ASSERT_EQ(tmq_ud_avoid_GetRouteExit(last, e), kExitLast);
  wr_u32(e + avoid_entry::kFlags, rd_u32(e + avoid_entry::kFlags) | kAvoidAvoided);
  ASSERT_EQ(tmq_ud_avoid_SetRouteExit(last, e), 0);
  ASSERT_EQ(tmq_ud_avoid_Reset(1), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  ASSERT_EQ(tmq_ud_avoid_CommitPending(), 0);
  ASSERT_EQ(tmq_ud_avoid_Save(), 0);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 1);
  EXPECT_EQ(tmq_ud_avoid_GetPendingCount(), 0);
  uint8_t kept[kAvoidEntrySize] = {};
  ASSERT_EQ(tmq_ud_avoid_GetEntry(0, kept), 0);
  EXPECT_EQ(rd_u32(kept + avoid_entry::kFlags) & (kAvoidAvoided | kExitRoadFlag), kAvoidAvoided | kExitRoadFlag);
  EXPECT_EQ(rd_i32(kept + avoid_entry::kDistance), distances[size_t(last)]);
  EXPECT_LE(rd_i32(kept + avoid_entry::kBox), rd_i32(kept + avoid_entry::kMidpoint)) << "the box holds the midpoint";
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(on_store(), 0);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 1) << "the exit is kept off, so the store keeps it";
  // The new route's list is built afresh.
  ASSERT_NE(tmq_ud_avoid_GetRouteExit(0, e), kExitNoRoute);
  tmq_ud_avoid_Delete(-1);
  tmq_ud_avoid_Save();
  tmq_ud_avoid_Setup(0);
}

// The location update asks route planning whether a re-plan is due while the
// module runs; a re-plan from the position moves positioning onto the chosen
// one of two parallel roads and then plans in full, and with no second road
// to choose it first tries to rejoin the route.
TEST_F(RpOnCore, ReplanTestAndParallelRoadSwitchThroughPositioning) {
  Start(TMQ_CF_NO_WORKER, 0);
  const auto due = tmq_hc_loc_GetUpdateHooks().replan_due;
  ASSERT_NE(due, nullptr);
  TmqLocOutput out{};
  out.status = kOutputRerouteBit | (2u << 24);
  EXPECT_EQ(due(nullptr, &out), 0) << "no route held";
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(due(nullptr, &out), 1);
  out.status = kOutputRerouteBit | (1u << 24);
  EXPECT_EQ(due(nullptr, &out), 0) << "match class 1";

  s_->matchedPos = data_->c;
  TmqHcLocState* L = tmq_hc_loc_GetState();
  ASSERT_NE(L, nullptr);
  struct Case {
    int16_t roads;
    int32_t mode;
  };
  for (const Case& c : {Case{0, kReplanRejoin}, Case{2, kReplanFull}, Case{1, kReplanRejoin}}) {
    s_->replanCount = 0;
    L->nearby.count = c.roads;
    for (int16_t k = 0; k < c.roads; ++k) {
      L->nearby.roads[k] = TmqHcNearbyRoad{};
      L->nearby.roads[k].road = s_->store.links[k].cellId;
      L->nearby.roads[k].second = static_cast<uint16_t>(s_->store.links[k].linkIndex);
    }
    L->nearby.first = 0, L->nearby.second = c.roads > 1 ? 1 : -1;
    ASSERT_EQ(tmq_hc_rp_ReplanFromPosition(1), 0) << c.roads;
    EXPECT_EQ(s_->lastReplanMode, c.mode) << c.roads << " roads";
    EXPECT_EQ(L->nearby.count, c.roads >= 2 ? 0 : c.roads) << "a switch uses the choice up";
    EXPECT_EQ(s_->replanCount, c.mode == kReplanFull ? 0 : 1);
  }

  // A position matched on a road of level 2 (road classes 0-2) asks for the
  // full re-plan; one on another road first tries to rejoin the route. The
  // class is read from the matched link, or from the nearest link when the
  // position is not matched on a road.
  L->nearby.count = 0;
  L->matched.navMode = kNavModeDriving;
  // The cells of routes between the test's points.
  std::set<uint32_t> cells;
  for (const auto& [from, to] : {std::pair{data_->a, data_->c}, std::pair{data_->c, data_->b}}) {
    ASSERT_EQ(tmq_hc_rp_SetStart(&from, u"A"), 0);
    ASSERT_EQ(tmq_hc_rp_SetDestination(&to, u"B"), 0);
    ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
    for (int32_t k = 0; k < s_->store.linksUsed; ++k) cells.insert(s_->store.links[k].cellId);
  }
  std::pair<int32_t, int16_t> level2{-1, 0}, other{-1, 0};
  auto level_on = [&](int32_t cell, int16_t link, int32_t* attribute) {
    L->matched.output.cellId = cell;
    L->matched.output.linkId = static_cast<uint16_t>(link);
    L->matched.output.status = 1u << 24;  // matched on a road
    return tmq_hc_loc_GetRoadClass(&L->matched, 1, attribute);
  };
  for (uint32_t cell : cells) {
    for (int16_t link = 0; link < 4000 && (level2.first < 0 || other.first < 0); ++link) {
      uint32_t word = 0;
      if (tmq_loc_ReadLinkAttr(static_cast<int32_t>(cell), link, &word) != 0) continue;
      int32_t attribute = -1;
      const int32_t level = level_on(static_cast<int32_t>(cell), link, &attribute);
      EXPECT_EQ(attribute, static_cast<int32_t>((word >> 8) & 0xF));
      (level == kReplanFullRoadLevel ? level2 : other) = {static_cast<int32_t>(cell), link};
    }
  }
  ASSERT_GE(level2.first, 0) << "no road of level 2 in the route's cells";
  ASSERT_GE(other.first, 0);
  for (const auto& [road, mode] : {std::pair{level2, kReplanFull}, std::pair{other, kReplanRejoin}}) {
    int32_t attribute = -1;
    level_on(road.first, road.second, &attribute);
    s_->replanCount = 0;
    ASSERT_EQ(tmq_hc_rp_ReplanFromPosition(1), 0);
    EXPECT_EQ(s_->lastReplanMode, mode) << "link " << road.second << " of cell " << road.first;
  }
  // Not on a road: the nearest link, or none off the roads.
  TmqMapPoint shape[kLocShapeMax];
  const int32_t points = tmq_loc_ReadShapePoints(level2.first, level2.second, shape, kLocShapeMax);
  ASSERT_GT(points, 0);
  L->matched.output.status = 0;
  L->matched.output.cellId = L->matched.output.linkId = 0;
  L->matched.output.x = shape[points / 2].x, L->matched.output.y = shape[points / 2].y;
  EXPECT_EQ(tmq_hc_loc_GetRoadClass(&L->matched, 1, nullptr), kReplanFullRoadLevel) << "the motorway under the point";
  L->matched.output.x = 0, L->matched.output.y = 0;
  int32_t attribute = 0;
  EXPECT_EQ(tmq_hc_loc_GetRoadClass(&L->matched, 1, &attribute), 0);
  EXPECT_EQ(attribute, -1);
  tmq_hc_Destroy(ctx_);
  EXPECT_EQ(tmq_hc_loc_GetUpdateHooks().replan_due, nullptr);
}

// The location update reads and sets the route store's valid flag through
// route following (it hides a held route from positioning while a history
// track is current) under the guidance lock; the hooks go with the module.
TEST_F(RpOnCore, LocationUpdateHidesAndRestoresTheHeldRoute) {
  Start(TMQ_CF_NO_WORKER, 0);
  const TmqLocUpdateHooks& h = tmq_hc_loc_GetUpdateHooks();
  ASSERT_NE(h.route_valid, nullptr);
  ASSERT_NE(h.set_route_valid, nullptr);
  ASSERT_NE(h.lock_guidance, nullptr);
  ASSERT_NE(h.unlock_guidance, nullptr);
  EXPECT_EQ(h.route_valid(h.ctx), 0) << "no route held";
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(h.route_valid(h.ctx), 1);
  h.lock_guidance(h.ctx);
  const uint16_t saved = h.route_valid(h.ctx);
  h.set_route_valid(h.ctx, 0);
  h.unlock_guidance(h.ctx);
  EXPECT_EQ(s_->store.valid, 0);
  EXPECT_EQ(tmq_hc_rp_GetRouteStore()->valid, 0);
  h.lock_guidance(h.ctx);
  h.set_route_valid(h.ctx, saved);
  h.unlock_guidance(h.ctx);
  EXPECT_EQ(s_->store.valid, 1) << "the route is given back";
  tmq_hc_Destroy(ctx_);
  EXPECT_EQ(tmq_hc_loc_GetUpdateHooks().route_valid, nullptr);
  EXPECT_EQ(tmq_hc_loc_GetUpdateHooks().lock_guidance, nullptr);
}

// A re-plan from position starts where positioning last placed the vehicle,
// from the link it is matched on, and the request starts there too.
TEST_F(RpOnCore, ReplanStartsWherePositioningPlacedTheVehicle) {
  Start(TMQ_CF_NO_WORKER, 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  TmqHcLocState* L = tmq_hc_loc_GetState();
  ASSERT_NE(L, nullptr);
  L->nearby.count = 0;
  TmqRpLegEnd e;
  ASSERT_EQ(tmq_rp_FindLegEnd(2, data_->c.x, data_->c.y, 0, 0, &e), 0);
  TmqLocOutput& o = L->matched.output;
  o.x = e.x, o.y = e.y;
  o.cellId = e.cellId;
  o.linkId = static_cast<int16_t>(e.link);
  o.heading = 90;
  o.status = (2u << kOutKindShift) | kOutAlongLink;  // on a road, off the route
  s_->matchedPos = {0, 0};
  ASSERT_EQ(tmq_hc_rp_ReplanFromPosition(0), 0);
  EXPECT_EQ(s_->matchedPos.x, e.x);
  EXPECT_EQ(s_->matchedPos.y, e.y);
  EXPECT_EQ(s_->matchedHeading, 90);
  EXPECT_EQ(s_->request.startX, e.x);
  ASSERT_EQ(s_->store.valid, 1);
  EXPECT_EQ(s_->store.segments[0].startX, e.x);
  EXPECT_EQ(s_->store.segments[0].startY, e.y);
  EXPECT_EQ(static_cast<int32_t>(s_->store.links[0].cellId), e.cellId);
  EXPECT_EQ(s_->store.links[0].linkIndex, e.link);
}

// While the comparison view draws, the matched position reads as a GPS fix
// off any road (GPS state 3, match class 0); its status word is the same
// before and after.
uint32_t g_statusWhileDrawn = 0;
int32_t record_status(void*, int16_t, const TmqRouteStore*, int32_t) {
  g_statusWhileDrawn = tmq_hc_loc_GetState()->matched.output.status;
  return 0;
}
TEST_F(RpOnCore, ComparisonViewKeepsTheMatchedStatusWord) {
  Start(TMQ_CF_NO_WORKER, 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  ASSERT_EQ(tmq_hc_rp_SavePreviousRoute(), 0);
  ASSERT_EQ(tmq_hc_rp_ShowPreviousRoute(1, 1), 0);
  TmqHcLocState* L = tmq_hc_loc_GetState();
  ASSERT_NE(L, nullptr);
  const uint32_t status = 0x8A5A5A5Au;  // GPS state 1, match class 2
  L->matched.output.status = status;
  tmq_hc_rp_SetHeldRouteDrawer(record_status);
  int window = 0;
  tmq_hc_rp_DrawPreviousRoutes(0, &window);
  tmq_hc_rp_SetHeldRouteDrawer(nullptr);
  EXPECT_EQ(g_statusWhileDrawn, (status & ~(0x1Fu << 24)) | (3u << 27));
  EXPECT_EQ(L->matched.output.status, status);
  tmq_hc_rp_ShowPreviousRoute(0, 0);
  tmq_hc_rp_ResetPrevious();
}

TmqHcMapPosition g_mapFix{};
void MapFix(TmqHcMapPosition* p) { *p = g_mapFix; }

// Whether a window pixel (16-bit 565 or 32-bit) shows the colour 0xAARRGGBB, within
// the rounding of 16-bit pixels and in either channel order.
bool ShowsColour(uint32_t pixel, int bytes, uint32_t colour) {
  const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  int pr = (pixel >> 16) & 0xFF, pg = (pixel >> 8) & 0xFF, pb = pixel & 0xFF;
  if (bytes == 2) {
    pr = ((pixel >> 11) & 31) << 3;
    pg = ((pixel >> 5) & 63) << 2;
    pb = (pixel & 31) << 3;
  }
  auto near = [](int a, int e) { return std::abs(a - e) <= 16; };
  return near(pg, g) && ((near(pr, r) && near(pb, b)) || (near(pr, b) && near(pb, r)));
}

// How many of the points inside the main window (away from its edges) show the
// colour within 2 pixels (the line is thinned and rounded to pixels); inside
// counts them.
int PointsShowingColour(TmqTileRenderer* r, const std::vector<TmqMapPoint>& points, uint32_t colour, int* inside) {
  const uint8_t* pixels = nullptr;
  int w = 0, h = 0, stride = 0, bytes = 0;
  EXPECT_EQ(tmq_hc_Hooks()->mapPaintSource(&pixels, &w, &h, &stride, &bytes), 0);
  int shown = 0;
  *inside = 0;
  for (const TmqMapPoint& p : points) {
    int32_t x = 0, y = 0;
    if (tmq_tile_MapToScreenSimple(r, p.x, p.y, &x, &y, r->mainWindow) != 0) continue;
    if (x < 4 || y < 4 || x >= w - 4 || y >= h - 4) continue;
    ++*inside;
    bool seen = false;
    for (int dy = -2; dy <= 2 && !seen; ++dy)
      for (int dx = -2; dx <= 2 && !seen; ++dx) {
        uint32_t v = 0;
        std::memcpy(&v, pixels + static_cast<ptrdiff_t>(y + dy) * stride + static_cast<ptrdiff_t>(x + dx) * bytes,
                    bytes);
        seen = ShowsColour(v, bytes, colour);
      }
    if (seen) ++shown;
  }
  return shown;
}

// With the map module's route display at hand, route planning's position
// queries go through it: a point of the held route's shape lies on the route
// (offset 0) at a distance along it that grows from the start to the route's
// length, its road is the link's; a point far off the route is not on it;
// the shape ahead starts on the route.
TEST_F(RpOnCore, PositionQueriesGoThroughTheRouteDisplay) {
  Start(TMQ_CF_NO_WORKER, 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  void* area = nullptr;
  ASSERT_NE(tmq_hc_map_HeldRouteDisplay(&area), nullptr);
  ASSERT_NE(area, nullptr);
  TmqMapPoint* shape = nullptr;
  const int32_t n = tmq_hc_GetShapePoints(&shape, nullptr);
  ASSERT_GT(n, 2);
  const std::vector<TmqMapPoint> points(shape, shape + n);
  // Distances are counted from the route's start point, not from the start
  // of its first link, and run to the route's driven length.
  TmqRouteTotals totals;
  ASSERT_TRUE(tmq_hc_rp_GetRouteTotals(s_->store, &totals));
  const int64_t shapeEnd = totals.lengthMetres;
  int32_t last = -1;
  for (int32_t i = 0; i < n; i += std::max(1, n / 12)) {
    SCOPED_TRACE(i);
    int32_t along = -1, offset = -1;
    ASSERT_EQ(tmq_hc_rp_GetPointRoutePosition(&points[i], 20, &along, &offset), 0);
    EXPECT_LE(offset, 1);
    EXPECT_GE(along, last - 2);
    EXPECT_LE(along, shapeEnd + 5);
    last = along;
    TmqRoadIdPair pair;
    ASSERT_EQ(tmq_hc_rp_GetRoadAtPoint(&points[i], 20, &pair), 0);
    EXPECT_NE(pair.cellId, 0);
  }
  int32_t along = -1, offset = -1;
  ASSERT_EQ(tmq_hc_rp_GetPointRoutePosition(&points.front(), 20, &along, &offset), 0);
  EXPECT_LE(along, 2);
  EXPECT_EQ(tmq_hc_rp_GetPointRoutePosition(&points.back(), 20, &along, &offset), 0);
  EXPECT_NEAR(along, shapeEnd, 5);
  const TmqMapPoint far{points[0].x + 360000, points[0].y + 360000};  // some 14 km off
  EXPECT_EQ(tmq_hc_rp_GetPointRoutePosition(&far, 50, &along, &offset), 1);
  TmqRoadIdPair pair;
  EXPECT_EQ(tmq_hc_rp_GetRoadAtPoint(&far, 50, &pair), 1);
  std::vector<TmqMapPoint> ahead(64);
  int32_t count = static_cast<int32_t>(ahead.size());
  ASSERT_EQ(tmq_hc_rp_GetRoutePointsAhead(-1, 300, ahead.data(), &count), 0);
  ASSERT_GT(count, 1);
  EXPECT_LT(tmq_geo_MapDistance(ahead[0].x, ahead[0].y, points[0].x, points[0].y), 15);
}

// A route through a via point C is driven from A to C and on from C to B:
//
//   A ----+          +---- B
//         |          |
//         +--- C ----+        the road through C is entered and left there
//
// Distances along it count of each leg's first and last link only the
// stretch driven, so the joint where the first leg ends lies as far along as
// that leg is long, the route's end as far as the whole route, and the route
// section across the joint holds no stretch beyond it driven back.
TEST_F(RpOnCore, PositionsAlongARouteThroughAViaPointCountEachLegsDrivenStretch) {
  Start(TMQ_CF_NO_WORKER, 0);
  ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&data_->c, u"C"), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  const TmqRouteStore& r = s_->store;
  ASSERT_EQ(r.head.segmentCount, 2);
  TmqRouteTotals whole, first;
  ASSERT_TRUE(tmq_hc_rp_GetRouteTotals(r, &whole));
  TmqRouteStore firstLeg = r;
  firstLeg.head.segmentCount = 1;
  ASSERT_TRUE(tmq_hc_rp_GetRouteTotals(firstLeg, &first));
  ASSERT_GT(first.lengthMetres, 0);
  ASSERT_GT(whole.lengthMetres, first.lengthMetres);
  TmqMapPoint* shape = nullptr;
  const int32_t n = tmq_hc_GetShapePoints(&shape, nullptr);
  ASSERT_GT(n, 2);
  const std::vector<TmqMapPoint> points(shape, shape + n);
  const TmqMapPoint joint{r.segments[0].endOnLinkX, r.segments[0].endOnLinkY};
  struct Case {
    const char* what;
    TmqMapPoint point;
    int64_t along;
  };
  for (const Case& c : {Case{"start", points.front(), 0}, Case{"via point", joint, first.lengthMetres},
                        Case{"destination", points.back(), whole.lengthMetres}}) {
    SCOPED_TRACE(c.what);
    int32_t along = -1, offset = -1;
    ASSERT_EQ(tmq_hc_rp_GetPointRoutePosition(&c.point, 20, &along, &offset), 0);
    EXPECT_NEAR(along, c.along, 5 + c.along / 100);
  }
  // The section from the start to 50 m past the joint ends some 50 m from the
  // joint, not on the stretch of the via point's road the route never drives.
  std::vector<TmqMapPoint> section(4096);
  int32_t count = static_cast<int32_t>(section.size());
  s_->matchedPos = points.front();
  ASSERT_EQ(tmq_hc_rp_GetRouteSection(0, static_cast<int32_t>(first.lengthMetres) + 50, section.data(), &count), 0);
  ASSERT_GT(count, 1);
  int32_t along = -1, offset = -1;
  ASSERT_EQ(tmq_hc_rp_GetPointRoutePosition(&section[count - 1], 20, &along, &offset), 0);
  EXPECT_NEAR(along, first.lengthMetres + 50, 10);
}

// The held route reaches the map: a plan through the core fills the renderer's route
// record from the shape buffer, and a frame drawn through the map module shows the
// route in the route colour along its points; once the route is dropped the record
// is empty and the next frame shows no route.
TEST_F(RpOnCore, PlannedRouteIsDrawnOnTheMapUntilItIsDropped) {
  Start(TMQ_CF_NO_WORKER, 0);
  TmqHcMapState* map = tmq_hc_map_GetState();
  ASSERT_TRUE(map != nullptr && map->renderer != nullptr);
  TmqTileRenderer* r = map->renderer;
  EXPECT_EQ(r->engine.route, nullptr);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  ASSERT_NE(r->engine.route, nullptr);
  TmqMapPoint* shape = nullptr;
  const int32_t n = tmq_hc_GetShapePoints(&shape, nullptr);
  ASSERT_GT(n, 2);
  const std::vector<TmqMapPoint> points(shape, shape + n);
  const TmqTileRoute& route = *r->engine.route;
  EXPECT_EQ(route.state, 1);
  ASSERT_EQ(route.segmentCount, 1);
  EXPECT_EQ(route.segments[0].pointCount, n);
  EXPECT_EQ(route.segments[0].startX, points[0].x);
  EXPECT_EQ(route.segments[0].endY, points[n - 1].y);
  EXPECT_EQ(tmq_tile_DistanceToRoute(r, points[n / 2].x, points[n / 2].y, 1.0), 0.0);

  // The view on the middle of the route, the whole route in the route's pen.
  g_mapFix = TmqHcMapPosition{points[n / 2].x, points[n / 2].y, 0, 0, 0, 0, 1, 1};
  tmq_hc_map_SetPositionSource(MapFix);
  r->display.labelFlags &= ~(7u << kRouteStyleShift);
  uint32_t colour = 0, outline = 0;
  int32_t width = 0, half = 0;
  if (tmq_hc_map_GetStyleValues(kClassRouteAhead, &colour, &outline, &width, &half) != 0 || width < 1)
    colour = 0xFF2A7FD4u;  // the route pen without a style rule
  // Route-coloured pixels at the route's points inside the window, of those points.
  auto route_pixels = [&](int* inside) { return PointsShowingColour(r, points, colour, inside); };
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  int inside = 0;
  const int shown = route_pixels(&inside);
  ASSERT_GE(inside, 3);
  EXPECT_GE(shown * 2, inside) << "route colour near " << shown << " of " << inside << " route points";

  ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
  EXPECT_EQ(r->engine.route, nullptr);
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  EXPECT_EQ(route_pixels(&inside), 0);
  tmq_hc_map_SetPositionSource(nullptr);
}

// Held routes reach the map window through the renderer: the renderer hook
// is spied on (and passed on to the real drawing) while the map module draws
// a frame.
struct HeldDraw {
  int32_t kind;
  int32_t links;
};
std::vector<HeldDraw> g_heldDraws;
TmqHeldRouteRenderer g_realRenderer;
int32_t spy_draw(void* window, int16_t index, const TmqRouteStore* route, int32_t kind) {
  g_heldDraws.push_back({kind, route->linksUsed});
  return g_realRenderer.draw(window, index, route, kind);
}

// A route's shape points as the renderer draws them.
std::vector<TmqMapPoint> route_shape(const TmqRouteStore& route) {
  TmqShapeRouteView view;
  tmq_rp_ShapeRouteOf(&route, &view);
  std::vector<uint8_t> block(kTmqShapeBufferReserve);
  TmqShapeBufferHeader* h = tmq_hc_ShapeBufferInit(block.data(), static_cast<uint32_t>(block.size()));
  if (tmq_hc_BuildShapeBuffer(nullptr, &view.route, h, static_cast<uint32_t>(block.size())) != 0) return {};
  const TmqMapPoint* p = tmq_hc_ShapePointArea(h);
  return std::vector<TmqMapPoint>(p, p + h->pointCount);
}

// Held route drawing styles: the selected route blue, the others green.
void HeldRouteStyle(TmqStyleTables* t) {
  t->newFormat = true;
  t->dayColours[3] = 0xFF00FF00u;
  t->dayColours[5] = 0xFF0000FFu;
  t->lineStyles[1] = {5, 5, -1, 0};
  t->lineStyles[2] = {3, 5, -1, 0};
  t->rules[0] = {1, 0, 0, -1, 0, 0};
  t->rules[1] = {kDrawSelected, 0, 1, -1, 0, 0};
  t->rules[2] = {kDrawOther, 0, 2, -1, 0, 0};
  t->ruleCount = 3;
}

// A held set of three alternatives with the second selected: a frame of the
// software map window draws records 0 and 2 as the other routes and record
// 1 last as the selected one, and the other routes show in their style along
// their own roads. The comparison view draws the previous and the current
// route in the order the view asks for, and the matched position's status
// word is the same after the frame.
TEST_F(RpOnCore, HeldRoutesAreDrawnIntoTheMapWindowAfterTheMap) {
  constexpr uint32_t kRouteSets = 0x80000;  // creation flag: route sets allowed
  Start(TMQ_CF_NO_WORKER | kRouteSets, 0);
  TmqHcMapState* map = tmq_hc_map_GetState();
  ASSERT_TRUE(map != nullptr && map->renderer != nullptr);
  TmqTileRenderer* r = map->renderer;
  g_realRenderer = tmq_hc_rp_GetHeldRouteRenderer();
  ASSERT_NE(g_realRenderer.draw, nullptr) << "the module's start installs the renderer";
  ASSERT_NE(map->neighbours.drawHeldRoutes, nullptr);

  s_->options |= 1u << 30;  // alternatives
  const std::pair<TmqMapPoint, TmqMapPoint> trips[] = {
      {data_->a, data_->b}, {data_->b, data_->a}, {data_->a, data_->c}, {data_->c, data_->b}};
  for (const auto& [from, to] : trips) {
    ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
    ASSERT_EQ(tmq_hc_rp_SetStart(&from, u"A"), 0);
    ASSERT_EQ(tmq_hc_rp_SetDestination(&to, u"B"), 0);
    ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0) << s_->result.runStatus << " " << s_->result.routeCount;
    if (s_->result.routeCount == 3) break;
  }
  ASSERT_EQ(s_->result.routeCount, 3) << "no distant pair keeps three alternatives";
  std::vector<std::vector<TmqMapPoint>> shapes;
  std::vector<int32_t> links;
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(tmq_hc_rp_SelectScheme(s_, i), 0);
    shapes.push_back(route_shape(s_->store));
    links.push_back(s_->store.linksUsed);
    ASSERT_GT(shapes.back().size(), 2u);
  }
  // The set while the user chooses: the second route current and selected.
  ASSERT_EQ(tmq_hc_rp_SelectScheme(s_, 1), 0);
  s_->selectedRoute = 1;
  s_->heldPlanType = s_->planType;
  ASSERT_NE(s_->planType, 0);

  // Points of route 0 away from the other two (about 30 m), the view on the first.
  auto far_from_others = [&](const TmqMapPoint& p) {
    for (int k : {1, 2})
      for (const TmqMapPoint& q : shapes[k])
        if (std::abs(q.x - p.x) < 1000 && std::abs(q.y - p.y) < 1000) return false;
    return true;
  };
  std::vector<TmqMapPoint> own;
  for (const TmqMapPoint& p : shapes[0])
    if (far_from_others(p)) own.push_back(p);
  ASSERT_GE(own.size(), 3u);
  g_mapFix = TmqHcMapPosition{own[own.size() / 2].x, own[own.size() / 2].y, 0, 0, 0, 0, 1, 1};
  tmq_hc_map_SetPositionSource(MapFix);
  auto style = std::make_unique<TmqStyleTables>();
  HeldRouteStyle(style.get());
  TmqStyleTables* kept_style = r->style;
  r->style = style.get();
  r->display.labelFlags &= ~(7u << kRouteStyleShift);
  auto frame = [] {
    tmq_hc_map_RequestRedrawAll(1, 0);
    return tmq_hc_map_Update(0);
  };
  // Route-0 points inside the window that show the other routes' green.
  auto green_points = [&](int* inside) { return PointsShowingColour(r, own, 0xFF00FF00u, inside); };

  // Without the module's drawing the map shows no green.
  tmq_hc_map_SetRouteModuleDrawing(nullptr, nullptr);
  ASSERT_EQ(frame(), 0);
  int inside = 0;
  EXPECT_EQ(green_points(&inside), 0);
  ASSERT_GE(inside, 3);

  tmq_hc_rp_InstallMapDrawing(true);
  TmqHeldRouteRenderer spy = g_realRenderer;
  spy.draw = spy_draw;
  tmq_hc_rp_SetHeldRouteRenderer(&spy);
  g_heldDraws.clear();
  ASSERT_EQ(frame(), 0);
  ASSERT_EQ(g_heldDraws.size(), 3u);
  const int32_t kinds[] = {kDrawOther, kDrawOther, kDrawSelected};
  const int32_t order[] = {0, 2, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g_heldDraws[i].kind, kinds[i]) << i;
    EXPECT_EQ(g_heldDraws[i].links, links[order[i]]) << i;
  }
  const int shown = green_points(&inside);
  EXPECT_GE(shown * 2, inside) << "green near " << shown << " of " << inside << " points of route 0";

  // The comparison view: previous and current route in the order asked for,
  // the matched position's status word as it was.
  ASSERT_EQ(tmq_hc_rp_DiscardRoute(), 0);
  s_->options &= ~(1u << 30);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  ASSERT_EQ(tmq_hc_rp_SavePreviousRoute(), 0);
  TmqHcLocState* L = tmq_hc_loc_GetState();
  ASSERT_NE(L, nullptr);
  const uint32_t status = 0x8A5A5A5Au;
  for (const auto& [option, first, second] :
       {std::tuple{1, kDrawPrevious, kDrawCurrent}, std::tuple{0, kDrawCurrent, kDrawPrevious}}) {
    ASSERT_EQ(tmq_hc_rp_ShowPreviousRoute(1, static_cast<uint8_t>(option)), 0);
    L->matched.output.status = status;
    g_heldDraws.clear();
    ASSERT_EQ(frame(), 0);
    ASSERT_EQ(g_heldDraws.size(), 2u) << option;
    EXPECT_EQ(g_heldDraws[0].kind, first) << option;
    EXPECT_EQ(g_heldDraws[1].kind, second) << option;
    EXPECT_EQ(L->matched.output.status, status);
    ASSERT_EQ(tmq_hc_rp_ShowPreviousRoute(0, 0), 0);
  }
  tmq_hc_rp_ResetPrevious();
  tmq_hc_rp_InstallMapDrawing(true);
  r->style = kept_style;
  tmq_hc_map_SetPositionSource(nullptr);
}

// A cancel that comes after a run's search ended still cancels the request,
// and a request of several runs (alternatives) starts no further run.
TEST_F(RpPlan, CancelStopsTheWholeRequest) {
  struct LateCancel {
    int started = 0;
    static void progress(void* self, int32_t code) {
      auto* c = static_cast<LateCancel*>(self);
      if (code == kRpProgressStarted) ++c->started;
      if (code == kRpProgressDone) tmq_hc_rp_CancelPlan();
    }
  } late;
  state().planner.progress = LateCancel::progress;
  state().planner.progressContext = &late;
  state().options |= 1u << 30;  // alternatives
  EXPECT_NE(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(late.started, 1);
  EXPECT_EQ(state().result.runStatus, kRpCancelled);
  EXPECT_EQ(state().result.routeCount, 0);

  // The next request is not cancelled by the one before.
  state().planner.progress = Counter::progress;
  state().planner.progressContext = &counter_;
  state().options &= ~(3u << 30);
  EXPECT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  EXPECT_EQ(state().store.valid, 1);
}

// A plan point given without a name is named after the nearest road or POI
// within 500 m (through the POI module the core started), a name longer than
// the field cut at the end of its last whole word; out at sea the point is
// stored with an empty name.
TEST_F(RpOnCore, PlanPointsWithoutANameAreNamedAfterTheNearestPlace) {
  Start(TMQ_CF_NO_WORKER, 0);
  char16_t whole[kGuideFitSourceUnits + 1] = {};
  ASSERT_GE(tmq_poi_DescribePosition(&data_->b, 500, whole, kGuideFitSourceUnits + 1, 0), 0);
  ASSERT_NE(whole[0], 0);
  char16_t want[kPlanPointNameChars] = {};
  tmq_gd_FitRoadName(want, whole, kPlanPointNameChars);
  for (const char16_t* given : {static_cast<const char16_t*>(nullptr), u""}) {
    ASSERT_EQ(tmq_hc_rp_SetDestination(&data_->b, given), 0);
    EXPECT_EQ(std::u16string(s_->destination.name), std::u16string(want));
  }
  const TmqMapPoint sea{data_->b.x + 50000000, data_->b.y};
  ASSERT_EQ(tmq_hc_rp_SetDestination(&sea, nullptr), 0);
  EXPECT_EQ(s_->destination.x, sea.x);
  EXPECT_EQ(s_->destination.name[0], 0);
}

// Simulated-drive options of the tests: speed row reset at start, map update,
// an end pause of 20 ms, no repeat, thread priority level 2.
constexpr uint32_t kSimTestOptions = (1u << 1) | (1u << 2) | (20u << 3) | (2u << 17);

// The simulated drive through its module table: the speed rows and options,
// a drive paced by its own thread (the test plays the UI thread that handles
// the step messages) along the planned route, pausing by browsing the map,
// and the real position put back at the end.
// A route just planned, before any fix: the guidance state that the map
// page copies names the route's first object with the road after it and its
// distance from the route's start, and the whole route as still to drive.
TEST_F(RpOnCore, GuidanceStateOfAPlannedRouteBeforeTheFirstFix) {
  Start(TMQ_CF_NO_WORKER, 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  TmqRouteTotals totals;
  ASSERT_TRUE(tmq_hc_rp_GetRouteTotals(s_->store, &totals));
  TmqGuideState g{};
  ASSERT_EQ(tmq_hc_rp_GetGuideInfo(0, &g), 0);
  EXPECT_EQ(g.routeLength, totals.lengthMetres);
  EXPECT_EQ(g.destDistance, totals.lengthMetres);
  EXPECT_NEAR(g.destTime, totals.timeSeconds, 1);
  const TmqRoadNameEntry& next = g.roadNames[0];
  EXPECT_GT(next.distance, 0);
  EXPECT_LE(next.distance, totals.lengthMetres);
  EXPECT_NE(next.name[0], 0) << "the road after the first object is named";
  // Asked again without a fix, nothing moves.
  TmqGuideState again{};
  ASSERT_EQ(tmq_hc_rp_GetGuideInfo(0, &again), 0);
  EXPECT_EQ(again.roadNames[0].distance, next.distance);
  EXPECT_EQ(again.destDistance, g.destDistance);
}

TEST_F(RpOnCore, SimulatedDriveFollowsThePlannedRouteAndPutsThePositionBack) {
  Start(TMQ_CF_NO_WORKER, 0);
  auto* sim = static_cast<TmqSimDriveApi*>(tmq_hc_GetModule(ctx_, TMQ_ID_SIMDRIVE));
  ASSERT_NE(sim, nullptr);
  for (int i = 0; i < 12; ++i) ASSERT_NE(sim->slot[i], nullptr) << i;
  TmqSimDriveSettings settings{};
  ASSERT_EQ(tmq_hc_gd_SimGetSettings(&settings), 0);
  EXPECT_EQ(settings.rowCount, 3);
  EXPECT_EQ(settings.speeds[1], 40);
  EXPECT_EQ(settings.stepDistances[1], 15);
  EXPECT_EQ(settings.intervals[1], 500);
  EXPECT_EQ(tmq_hc_gd_SimGetSettings(nullptr), 22);
  uint32_t options = 0;
  ASSERT_EQ(tmq_hc_gd_SimGetOptions(&options), 0);
  EXPECT_EQ(options & 7u, 7u);                // repeat, speed reset at start, map update
  EXPECT_EQ((options >> 3) & 0x3FFFu, 2000u);  // end pause
  EXPECT_EQ(options >> 17, 2u);                // thread priority level
  // Speed rows: from row 1 of 3 up to the last, down to row 0.
  struct Turn {
    int (*op)();
    int answer;
    int32_t row;
  };
  for (const Turn& t : {Turn{tmq_hc_gd_SimSpeedUp, 1, 2}, Turn{tmq_hc_gd_SimSpeedUp, 1, 2},
                        Turn{tmq_hc_gd_SimSpeedDown, 0, 1}, Turn{tmq_hc_gd_SimSpeedDown, 1, 0}}) {
    EXPECT_EQ(t.op(), t.answer);
    int32_t count = 0, row = -1;
    tmq_hc_gd_SimGetSpeedIndex(&count, &row);
    EXPECT_EQ(row, t.row);
    EXPECT_EQ(count, 3);
  }
  EXPECT_EQ(tmq_hc_gd_SimGetSpeedIndex(nullptr, nullptr), -1);
  // A short end pause, no repeat; the speed row is reset to row 1 at start.
  ASSERT_EQ(tmq_hc_gd_SimSetOptions(kSimTestOptions), 0);

  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  TmqLocOutput& fix = tmq_hc_loc_GetState()->matched.output;
  const TmqLocOutput real = fix;
  const int8_t real_nav_mode = tmq_hc_loc_GetState()->matched.navMode;
  auto begin = reinterpret_cast<int (*)()>(sim->slot[4]);
  auto step_message = reinterpret_cast<int (*)()>(sim->slot[6]);
  auto browse = reinterpret_cast<int (*)(int)>(sim->slot[7]);
  auto paused = reinterpret_cast<int (*)()>(sim->slot[8]);
  auto end = reinterpret_cast<int (*)()>(sim->slot[5]);
  ASSERT_EQ(begin(), 0);
  EXPECT_EQ(begin(), 52);
  EXPECT_EQ(paused(), 0);
  const uint32_t step_msg = core_->state->messageBase + 1;
  auto step_posts = [&] {
    int n = 0;
    for (const auto& p : coretest::PostedCopy()) n += p.message == step_msg && p.window == coretest::kNotifyWindow;
    return n;
  };
  for (int i = 0; i < 5000 && step_posts() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(step_posts(), 0) << "the pacing thread posts step messages";

  // Each step moves the vehicle 15 m along the route; the first puts it at the start.
  step_message();
  EXPECT_NEAR(tmq_geo_MapDistance(fix.x, fix.y, data_->a.x, data_->a.y), 0, 60);
  int moved = 0;
  for (int i = 0; i < 20; ++i) {
    const int32_t x = fix.x, y = fix.y;
    step_message();
    const double d = tmq_geo_MapDistance(x, y, fix.x, fix.y);
    EXPECT_LE(d, 16.0) << i;
    moved += d > 5.0;
  }
  EXPECT_GE(moved, 15);
  EXPECT_EQ(tmq_hc_gd_SimGetState()->flagWord >> 9 & 3u, static_cast<uint32_t>(kSimPhaseDriving));
  EXPECT_EQ(tmq_hc_loc_GetState()->matched.navMode, kNavModeSimulated);

  // Browsing the map pauses the drive; following again resumes it.
  ASSERT_EQ(browse(1), 0);
  EXPECT_EQ(paused(), 1);
  const int32_t held_x = fix.x, held_y = fix.y;
  step_message();
  EXPECT_EQ(fix.x, held_x);
  EXPECT_EQ(fix.y, held_y);
  ASSERT_EQ(browse(0), 0);
  EXPECT_EQ(paused(), 0);
  step_message();
  EXPECT_NE(std::pair(fix.x, fix.y), std::pair(held_x, held_y));

  // The end puts the real position back and tells the host.
  EXPECT_EQ(end(), 0);
  EXPECT_EQ(fix.x, real.x);
  EXPECT_EQ(fix.y, real.y);
  EXPECT_EQ(fix.linkId, real.linkId);
  EXPECT_EQ(tmq_hc_loc_GetState()->matched.navMode, real_nav_mode);
  EXPECT_EQ(tmq_hc_gd_SimGetState()->thread, nullptr);
  bool told = false;
  for (const auto& p : coretest::PostedCopy()) told = told || p.message == core_->state->messageBase + 2;
  EXPECT_TRUE(told);
  EXPECT_EQ(paused(), 1);
}

// With the core's worker thread the drive steps as task 12, each task posting
// the next; a start without a route answers 1000 + the engine's 13.
TEST_F(RpOnCore, SimulatedDriveStepsOnTheCoreWorker) {
  Start(0, TMQ_CF_NO_WORKER);
  ASSERT_NE(core_->workerThread, nullptr);
  ASSERT_EQ(tmq_hc_gd_SimSetOptions(kSimTestOptions), 0);
  const int8_t nav_mode = tmq_hc_loc_GetState()->matched.navMode;
  {
    tmq_hc_Lock(core_);
    EXPECT_EQ(tmq_hc_gd_SimStart(), 1013);
    tmq_hc_Unlock(core_);
  }
  EXPECT_EQ(tmq_hc_loc_GetState()->matched.navMode, nav_mode) << "real fixes still reach positioning";
  EXPECT_EQ(tmq_hc_gd_SimEnd(), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  ASSERT_EQ(tmq_hc_gd_SimSpeedUp(), 1);  // 300 ms a step
  ASSERT_EQ(tmq_hc_gd_SimBegin(), 0);
  TmqLocOutput& fix = tmq_hc_loc_GetState()->matched.output;
  std::set<std::pair<int32_t, int32_t>> seen;
  for (int i = 0; i < 10000 && seen.size() < 4; ++i) {
    tmq_hc_Lock(core_);
    seen.insert({fix.x, fix.y});
    tmq_hc_Unlock(core_);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GE(seen.size(), 4u) << "the worker steps the vehicle";
  EXPECT_EQ(tmq_hc_gd_SimEnd(), 0);
  EXPECT_EQ(tmq_hc_gd_SimIsActive(), 0);
}

}  // namespace
#endif
