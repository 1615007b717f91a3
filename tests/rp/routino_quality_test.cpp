// Route quality against Routino on the same OpenStreetMap extracts. Routino
// builds its own database from the extract (planetsplitter) and plans the
// quickest route for a car on the roads and at the speeds this system's map
// compiler gives them (see routino_peer.h for how the two are matched). For
// the same pairs of road nodes the test measures three ratios of travel time:
//   - the planner's quickest route against Routino's;
//   - the least travel time on the compiled network (a Dijkstra over the road
//     network's readers that takes no forbidden turn) against Routino's: how
//     far the two data models differ (barriers on nodes, Routino's reading of
//     one-way, access and restriction tags, turning back, which Routino allows
//     at dead ends only);
//   - the planner's route against that least travel time: what the planner's
//     cost (a rank's cost per metre, the rank following the link's speed in
//     steps, and turn costs) gives away in time.
// It prints all three, and checks that every route is connected and drivable
// (one-way rules kept, no forbidden turn taken) and that the planner stays
// within 10% of the least travel time on its own network for most pairs.
#include "rp/plan/leg_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <queue>
#include <utility>
#include <random>
#include <set>
#include <string>
#include <vector>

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
  std::vector<double> ratios, graph_ratios, planner_ratios;
  int ours_only = 0, theirs_only = 0;
  for (int i = 0; i < pairs; ++i) {
    const int32_t a = nodes[pick(rng)], b = nodes[pick(rng)];
    if (a == b) continue;
    const double theirs = routino.quickest(degrees(g.at[a].y), degrees(g.at[a].x), degrees(g.at[b].y),
                                           degrees(g.at[b].x));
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
    ratios.push_back(tenths / 10.0 / theirs);
    const int64_t best = route_graph::least_weights_obeying_turns(g, a)[b];
    if (best > 0 && best < std::numeric_limits<int64_t>::max()) {
      graph_ratios.push_back(static_cast<double>(best) / 10.0 / theirs);
      planner_ratios.push_back(tenths / static_cast<double>(best));
    }
  }
  ASSERT_GT(ratios.size(), static_cast<size_t>(pairs) / 2)
      << tag << ": " << ours_only << " pairs only we connect, " << theirs_only << " only Routino connects";
  const auto within = std::count_if(ratios.begin(), ratios.end(), [](double r) { return r <= 1.10; });
  std::vector<double> sorted = ratios;
  std::sort(sorted.begin(), sorted.end());
  const double share = static_cast<double>(within) / static_cast<double>(ratios.size());
  std::printf("%s: %zu pairs compared, planner against Routino: %.1f%% within 10%%; "
              "median ratio %.3f, 95th %.3f, worst %.3f; %d pairs only we connect, %d only Routino\n",
              tag.c_str(), ratios.size(), 100.0 * share, sorted[sorted.size() / 2], sorted[sorted.size() * 95 / 100],
              sorted.back(), ours_only, theirs_only);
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
  compare_with_routino("osm/monaco.osm.pbf", "rq_monaco", 1000, 0.88);
}

}  // namespace
#endif
