// The route search against a plain Dijkstra written here over the compiled
// road network, read through the road network's public readers only. The
// shortest-distance plan charges no turn costs and every link its length,
// except the least important class (rank 7: service roads, tracks), which it
// charges twice its length; the Dijkstra weighs links the same way. The route
// the planner finds between two nodes must be a cheapest one, within the 1/128
// its straight-line estimate may overshoot.
#include "rp/plan/leg_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#ifdef NAVI_HAVE_MAPC
#include "dal/data_path/cell_fetch.h"
#include "dal/road_network/border_crossing.h"
#include "dal/road_network/link_layout.h"
#include "dal/road_network/link_records.h"
#include "road_data_util.h"
#include "route_graph.h"
#include "support/shared_data.h"

namespace {

using route_graph::Graph;

// What the shortest-distance plan charges for a link: its length, twice for
// the least important class.
int64_t plan8_weight(const uint8_t* net) {
  const int64_t metres = net_entry::length(net);
  return (net_entry::word0(net) & 7) == 7 ? 2 * metres : metres;
}

void check_against_dijkstra(const mapc::MapModel& source, const std::string& tag, int pairs) {
  // The source's turn restrictions are compiled in; the Dijkstra takes no
  // turn they forbid, and turns back at a node as freely as the plain-length
  // search does.
  const mapc::MapModel& model = source;
  const std::string dir = road_data::compile_network(model, tag);
  engine_test::Engine engine(dir, 48 << 20);
  Graph g;
  ASSERT_NO_FATAL_FAILURE(route_graph::read_graph(model, plan8_weight, &g));
  const std::vector<int32_t> nodes = g.ends();
  ASSERT_GT(nodes.size(), 100u) << tag;

  TmqRpSearch search;
  tmq_rp_InitCostParams(&search.cost, kRpFlagPlainLength);
  search.budgetFactor = 200;
  ASSERT_GT(tmq_rp_AllocNodePool(&search.storage, 40 << 20, kRpFlagPlainLength), 0u);
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 0);

  std::mt19937 rng(20261218);
  std::uniform_int_distribution<size_t> pick(0, nodes.size() - 1);
  int found = 0, unreachable = 0;
  for (int i = 0; i < pairs; ++i) {
    const int32_t a = nodes[pick(rng)], b = nodes[pick(rng)];
    if (a == b) continue;
    const int64_t want = route_graph::least_weights_obeying_turns(g, a)[b];
    auto end_at = [&](int32_t v) {
      return TmqRpLegEnd{g.keys[v].first, g.first_link[v], g.at[v].x, g.at[v].y};
    };
    const int32_t st = tmq_rp_PlanRoute(&search, &store, {end_at(a), end_at(b)});
    if (want == std::numeric_limits<int64_t>::max()) {
      EXPECT_EQ(st, kRpNoRoute) << tag << " pair " << i;
      ++unreachable;
      continue;
    }
    ASSERT_EQ(st, 0) << tag << " pair " << i << ": " << want << " m by Dijkstra";
    // The route's weight, its links read back through the road network.
    int64_t got = 0;
    for (int32_t k = 0; k < store.linksUsed; ++k) {
      const TmqRouteLink& l = store.links[k];
      TmqDalCell c;
      TmqRoadCell rc;
      ASSERT_EQ(tmq_dal_get_cell(static_cast<int32_t>(l.cellId), 4, &c), 0);
      const uint8_t* e = tmq_dal_road_cell(&c, &rc) ? tmq_dal_link_net(&rc, l.linkIndex) : nullptr;
      EXPECT_NE(e, nullptr);
      if (e != nullptr) {
        EXPECT_EQ(net_entry::length(e), tmq_rp_LinkLength(l));
        got += plan8_weight(e);
      }
      tmq_dal_release_cell(&c);
    }
    EXPECT_EQ(got, search.reachedCost) << tag << " pair " << i;
    EXPECT_GE(got, want) << tag << " pair " << i;
    EXPECT_LE(got, want + want / 128 + 1) << tag << " pair " << i << ": " << store.linksUsed << " links";
    ++found;
  }
  EXPECT_GT(found, pairs / 2) << tag << ": " << unreachable << " pairs unreachable";
}

TEST(RouteExactness, Monaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  check_against_dijkstra(model, "rp_monaco", 60);
}

TEST(RouteExactness, ShaTin) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  check_against_dijkstra(model, "rp_shatin", 40);
}

}  // namespace
#endif
