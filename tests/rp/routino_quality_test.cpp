// Route quality against Routino on the same OpenStreetMap extracts. Routino
// builds its own database from the extract (planetsplitter) and plans the
// quickest route for a car on the roads and at the speeds this system's map
// compiler gives them (see routino_peer.h for how the two are matched).
//
// Both routes are timed by one measure: the compiled links' travel times (a
// link's length at its speed limit, or the compiler's default speed of its
// highway value). Routino lists every node its route passes; each stretch
// between two junctions of the compiled network is timed by the link that
// joins them, and a stretch the compiled network lacks at Routino's own time
// (its share is printed). A pair where Routino ties a point to another road
// than the node's (one it reads as closed to cars, such as a track) is
// another trip: it is counted, not compared.
//
// For the same pairs of road nodes the test measures three ratios:
//   - the planner's quickest route against Routino's (also printed with
//     Routino's route at Routino's own time);
//   - the least travel time on the compiled network (a Dijkstra over the road
//     network's readers that takes no forbidden turn) against Routino's: how
//     far the two data models differ (barriers on nodes, Routino's reading of
//     one-way, access and restriction tags, turning back, which Routino allows
//     at dead ends only);
//   - the planner's route against that least travel time: what the planner's
//     cost (a rank's cost per metre, the rank following the link's speed in
//     steps, and turn costs) gives away in time.
// It prints all three and the pairs that miss by most, and checks that every
// route is connected and drivable (one-way rules kept, no forbidden turn
// taken), that the planner stays within 10% of Routino for 95% of the pairs
// and within 10% of the least travel time on its own network for most.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rp/plan/leg_store.h"

#if defined(NAVI_HAVE_MAPC) && defined(NAVI_HAVE_ROUTINO)

#include "dal/data_path/cell_fetch.h"
#include "dal/road_network/link_layout.h"
#include "dal/road_network/link_records.h"
#include "road_data_util.h"
#include "route_graph.h"
#include "rp/search/costs.h"
#include "support/routino_peer.h"
#include "support/shared_data.h"

namespace {

using route_graph::Graph;

// A link's travel time in tenths of a second at its own speed, or its class's
// default speed, as the route record states it.
int64_t travel_tenths(const uint8_t* net) {
  int64_t speed = net_entry::word1(net) >> 24;
  if (speed == 0) speed = tmq_rp_ClassSpeed(static_cast<int32_t>(net_entry::word0(net) & 7));
  return speed > 0 ? net_entry::length(net) * 3600 / speed / 100 : 0;
}

double degrees(int32_t units) { return static_cast<double>(units) / kTmqUnitsPerDegree; }

// Routino lists its nodes in single-precision radians (about 0.4 m): a
// listed node lies on a compiled node within this many map units.
constexpr int32_t kRoutinoPlace = 200;

// `least_share`: the share of compared pairs the planner must keep within 10%
// of Routino's travel time.
void compare_with_routino(const std::string& osm, const std::string& tag, int pairs, double least_share) {
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(osm), model, st, err)) << err;
  // Routino obeys the extract's turn restrictions, so the compiled network
  // keeps them too, and the least time on it takes no forbidden turn.
  const std::string dir = road_data::compile_network(model, tag);
  const std::string routino_dir = engine_test::fresh_dir(tag + "_routino");
  ASSERT_TRUE(routino_peer::build_database(navi_test::shared_data_path(osm), routino_dir))
      << "Routino's planetsplitter failed on " << osm << ", see " << routino_dir;
  routino_peer::Routino routino(routino_dir);
  ASSERT_TRUE(routino.ready()) << "Routino on " << osm << ": " << routino.problem();

  engine_test::Engine engine(dir, 48 << 20);
  Graph g;
  ASSERT_NO_FATAL_FAILURE(route_graph::read_graph(model, travel_tenths, &g));
  // Route ends at nodes a car can reach and leave: at a node of roads closed
  // to cars alone Routino ties the point to the nearest road it may drive,
  // tens of metres away, and the two would plan different trips.
  std::vector<bool> reachable(g.keys.size(), false);
  for (const auto& edges : g.out)
    for (const Graph::Edge& e : edges) reachable[e.to] = true;
  const route_graph::RouteWeigher weigher(g, kRoutinoPlace);
  std::vector<int32_t> nodes;
  for (const int32_t v : g.ends())
    if (reachable[v] && !g.out[v].empty()) nodes.push_back(v);
  ASSERT_GT(nodes.size(), 100u) << tag;

  TmqRpSearch search;
  tmq_rp_InitCostParams(&search.cost, kRpFlagFastest);
  search.budgetFactor = 200;
  ASSERT_GT(tmq_rp_AllocNodePool(&search.storage, 40 << 20, kRpFlagFastest), 0u);
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 0);

  std::mt19937 rng(20261218);
  std::uniform_int_distribution<size_t> pick(0, nodes.size() - 1);
  // Ratios of the planner's travel time to Routino's route timed on the
  // compiled network (the one measure both are judged by), and to Routino's
  // own time of its route.
  std::vector<double> ratios, own_time_ratios, graph_ratios, planner_ratios;
  double unmatched_share = 0;
  struct Miss {
    double ratio;
    int pair;
    double ours, theirs, their_own, unmatched, least;  // seconds
  };
  std::vector<Miss> misses;
  int ours_only = 0, theirs_only = 0, elsewhere = 0;
  for (int i = 0; i < pairs; ++i) {
    const int32_t a = nodes[pick(rng)], b = nodes[pick(rng)];
    if (a == b) continue;
    std::vector<routino_peer::Routino::RoutePoint> their_route;
    const double theirs =
        routino.quickest(degrees(g.at[a].y), degrees(g.at[a].x), degrees(g.at[b].y), degrees(g.at[b].x), &their_route);
    auto end_at = [&](int32_t v) { return TmqRpLegEnd{g.keys[v].first, g.first_link[v], g.at[v].x, g.at[v].y}; };
    const int32_t status = tmq_rp_PlanRoute(&search, &store, {end_at(a), end_at(b)});
    if (status != 0 || theirs <= 0) {
      // A pair only one side connects: the data sets differ there (access
      // rules, turn restrictions); it is counted, not compared.
      if (status == 0) ++ours_only;
      if (theirs > 0) ++theirs_only;
      continue;
    }
    // Connected and drivable: each link starts at the node the one before it
    // was left at (border nodes of neighbour cells share their place) and is
    // driven in a direction it allows, and no turn pair of the node between two
    // links of one cell forbids going from the one to the other.
    double tenths = 0;
    TmqMapPoint at{g.at[a].x, g.at[a].y};
    int32_t before_cell = 0, before_node = 0;  // where the link before was entered
    for (int32_t k = 0; k < store.linksUsed; ++k) {
      const TmqRouteLink& l = store.links[k];
      tenths += tmq_rp_LinkTravelTime(l);
      const int32_t cell = static_cast<int32_t>(l.cellId);
      TmqNodeRec start{}, end{};
      ASSERT_EQ(tmq_dal_get_node_links(cell, l.linkIndex, &start, &end), 0) << tag << " pair " << i << " link " << k;
      const bool forward = l.nodeX == end.x && l.nodeY == end.y;
      const TmqNodeRec& entry = forward ? start : end;
      EXPECT_TRUE(forward || (l.nodeX == start.x && l.nodeY == start.y)) << tag << " pair " << i << " link " << k;
      EXPECT_TRUE(entry.x == at.x && entry.y == at.y) << tag << " pair " << i << ": link " << k << " is not joined";
      TmqDalCell c;
      TmqRoadCell rc;
      ASSERT_EQ(tmq_dal_get_cell(cell, 4, &c), 0);
      const uint8_t* net = tmq_dal_road_cell(&c, &rc) ? tmq_dal_link_net(&rc, l.linkIndex) : nullptr;
      EXPECT_NE(net, nullptr);
      if (net != nullptr) {
        const uint32_t oneway = net_entry::oneway(net);
        EXPECT_FALSE((oneway == 1 && !forward) || (oneway == 2 && forward))
            << tag << " pair " << i << ": link " << k << " is driven against its one-way direction";
        const TmqNodeRec& exit = forward ? end : start;
        EXPECT_FALSE(k > 0 && before_cell == cell &&
                     tmq_dal_turn_forbidden(&rc, entry, before_node, tmq_node_number(exit)))
            << tag << " pair " << i << ": link " << k << " is entered by a forbidden turn";
      }
      before_cell = cell, before_node = tmq_node_number(entry);
      tmq_dal_release_cell(&c);
      at = {l.nodeX, l.nodeY};
    }
    // Routino ties a point to the nearest road it may drive; when that is
    // not the road of the node (one Routino reads as closed to cars), its
    // route is another trip, counted and not compared.
    const auto place_of = [](const routino_peer::Routino::RoutePoint& p) {
      return route_graph::RoutePlace{static_cast<int32_t>(std::lround(p.lon * 180.0 / M_PI * kTmqUnitsPerDegree)),
                                     static_cast<int32_t>(std::lround(p.lat * 180.0 / M_PI * kTmqUnitsPerDegree))};
    };
    const auto off = [&](const routino_peer::Routino::RoutePoint& p, int32_t v) {
      const route_graph::RoutePlace q = place_of(p);
      return std::abs(q.x - g.at[v].x) > kRoutinoPlace || std::abs(q.y - g.at[v].y) > kRoutinoPlace;
    };
    if (their_route.empty() || off(their_route.front(), a) || off(their_route.back(), b)) {
      ++elsewhere;
      continue;
    }
    // Routino's route timed like the planner's: each stretch between two
    // junctions at the compiled link's travel time; a stretch the compiled
    // network lacks at Routino's own time.
    std::vector<route_graph::RoutePlace> places;
    for (const auto& p : their_route) places.push_back(place_of(p));
    int64_t unmatched = 0;
    const int64_t their_tenths = weigher.weigh(
        places,
        [&](size_t from, size_t to) {
          return static_cast<int64_t>(std::llround(10.0 * (their_route[to].seconds - their_route[from].seconds)));
        },
        &unmatched);
    ratios.push_back(their_tenths > 0 ? tenths / static_cast<double>(their_tenths) : 1.0);
    own_time_ratios.push_back(tenths / 10.0 / theirs);
    unmatched_share += their_tenths > 0 ? static_cast<double>(unmatched) / static_cast<double>(their_tenths) : 0.0;
    const int64_t best = route_graph::least_weights_obeying_turns(g, a)[b];
    if (ratios.back() > 1.10)
      misses.push_back({ratios.back(), i, tenths / 10.0, their_tenths / 10.0, theirs, unmatched / 10.0,
                        best > 0 && best < std::numeric_limits<int64_t>::max() ? best / 10.0 : -1.0});
    if (best > 0 && best < std::numeric_limits<int64_t>::max()) {
      graph_ratios.push_back(static_cast<double>(best) / static_cast<double>(std::max<int64_t>(their_tenths, 1)));
      planner_ratios.push_back(tenths / static_cast<double>(best));
    }
  }
  ASSERT_GT(ratios.size(), static_cast<size_t>(pairs) / 2)
      << tag << ": " << ours_only << " pairs only we connect, " << theirs_only << " only Routino connects";
  const auto within = std::count_if(ratios.begin(), ratios.end(), [](double r) { return r <= 1.10; });
  std::vector<double> sorted = ratios;
  std::sort(sorted.begin(), sorted.end());
  const double share = static_cast<double>(within) / static_cast<double>(ratios.size());
  std::printf(
      "%s: %zu pairs compared, planner against Routino: %.1f%% within 10%%; "
      "median ratio %.3f, 95th %.3f, worst %.3f; %d pairs only we connect, %d only Routino, %d where Routino "
      "starts or ends on another road\n",
      tag.c_str(), ratios.size(), 100.0 * share, sorted[sorted.size() / 2], sorted[sorted.size() * 95 / 100],
      sorted.back(), ours_only, theirs_only, elsewhere);
  std::sort(own_time_ratios.begin(), own_time_ratios.end());
  std::printf(
      "  Routino's route timed by Routino %.1f%% within 10%% (median %.3f); %.2f%% of its time on stretches "
      "the compiled network lacks\n",
      100.0 *
          static_cast<double>(
              std::count_if(own_time_ratios.begin(), own_time_ratios.end(), [](double r) { return r <= 1.10; })) /
          static_cast<double>(own_time_ratios.size()),
      own_time_ratios[own_time_ratios.size() / 2], 100.0 * unmatched_share / static_cast<double>(ratios.size()));
  std::sort(misses.begin(), misses.end(), [](const Miss& x, const Miss& y) { return x.ratio > y.ratio; });
  for (size_t k = 0; k < misses.size() && k < 8; ++k)
    std::printf(
        "  miss: pair %d ratio %.3f, planner %.0f s, Routino's route %.0f s here (%.0f s by Routino, %.0f s "
        "unmatched), least %.0f s\n",
        misses[k].pair, misses[k].ratio, misses[k].ours, misses[k].theirs, misses[k].their_own, misses[k].unmatched,
        misses[k].least);
  for (auto* v : {&graph_ratios, &planner_ratios}) {
    std::sort(v->begin(), v->end());
    std::printf(v == &graph_ratios ? "  least time on the compiled network against Routino:"
                                   : "  planner against that least time:");
    std::printf(" median %.3f 95th %.3f worst %.3f, within 10%%: %.1f%%\n", (*v)[v->size() / 2],
                (*v)[v->size() * 95 / 100], v->back(),
                100.0 * static_cast<double>(std::count_if(v->begin(), v->end(), [](double r) { return r <= 1.10; })) /
                    static_cast<double>(v->size()));
  }
  const auto within_10 = [](double r) { return r <= 1.10; };
  const double planner_share =
      static_cast<double>(std::count_if(planner_ratios.begin(), planner_ratios.end(), within_10)) /
      static_cast<double>(planner_ratios.size());
  EXPECT_GE(planner_share, 0.92) << tag;
  EXPECT_GE(share, least_share) << tag;
}

TEST(RoutinoQuality, ShaTin) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  compare_with_routino("osm/shatin.osm.bz2", "rq_shatin", 1000, 0.95);
}

TEST(RoutinoQuality, Monaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  compare_with_routino("osm/monaco.osm.pbf", "rq_monaco", 1000, 0.95);
}

}  // namespace
#endif
