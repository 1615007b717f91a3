// The compiled road network as a plain directed graph, read through the road
// network's public readers only: every road cell's nodes, its directed links
// weighed by the caller, and the pairs of matching border nodes. Independent
// of the planner's code, so tests can check the planner against it.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <map>
#include <utility>
#include <vector>

#include "dal/road_network/border_crossing.h"
#include "dal/road_network/link_layout.h"
#include "dal/road_network/link_records.h"
#include "road_data_util.h"

namespace route_graph {

using NodeKey = std::pair<int32_t, int32_t>;  // cell, node

struct Graph {
  struct Edge {
    int32_t to;
    int64_t weight;
  };
  std::map<NodeKey, int32_t> index;
  std::vector<NodeKey> keys;
  std::vector<TmqMapPoint> at;
  std::vector<int32_t> first_link;  // a link at the node, 0 for none
  std::vector<bool> border;
  std::vector<std::vector<Edge>> out;

  int32_t id(const NodeKey& k) {
    auto [it, fresh] = index.emplace(k, static_cast<int32_t>(keys.size()));
    if (fresh) {
      keys.push_back(k);
      at.push_back({0, 0});
      first_link.push_back(0);
      border.push_back(false);
      out.emplace_back();
    }
    return it->second;
  }

  // Inner nodes with a link: the places a route may start or end.
  std::vector<int32_t> ends() const {
    std::vector<int32_t> nodes;
    for (size_t v = 0; v < keys.size(); ++v)
      if (!border[v] && first_link[v] != 0) nodes.push_back(static_cast<int32_t>(v));
    return nodes;
  }
};

// Reads every road cell of the model's box; `weight` gives a link's weight
// from its network entry. Border nodes join their neighbours at weight 0.
inline void read_graph(const mapc::MapModel& model, const std::function<int64_t(const uint8_t*)>& weight, Graph* g) {
  road_data::for_each_road_cell(road_data::model_box(model), [&](int32_t cell, const TmqDalCell&,
                                                                 const TmqRoadCell& rc) {
    for (int32_t n = 1; n <= rc.node_count; ++n) {
      TmqNodeRec rec;
      if (!tmq_dal_node_rec(&rc, n, &rec)) continue;
      const int32_t v = g->id({cell, n});
      g->at[v] = {rec.x, rec.y};
      if (tmq_node_on_border(rec)) {
        g->border[v] = true;
        int32_t nc = 0, nn = 0;
        if (tmq_dal_resolve_border(&rc, tmq_node_side(rec), tmq_node_number(rec), true, &nc, &nn) && nn > 0) {
          const int32_t w = g->id({nc, nn});
          g->out[v].push_back({w, 0});
        }
      }
    }
    for (int32_t i = 1; i <= rc.node_link_count; ++i) {
      TmqNodeLink nl;
      if (!tmq_dal_node_link(&rc, i, &nl)) continue;
      const uint8_t* e = tmq_dal_link_net(&rc, nl.link);
      if (e == nullptr) continue;
      const uint32_t oneway = net_entry::oneway(e);
      const int32_t from = g->id({cell, nl.owner_node});
      if (g->first_link[from] == 0) g->first_link[from] = nl.link;
      if (const uint32_t v = (net_entry::word2(e) >> 4) & 0xF; v == 2 || v == 4) continue;  // closed to cars
      const bool allowed = oneway == 0 || (oneway == 1 && nl.orientation == 0) || (oneway == 2 && nl.orientation == 1);
      if (allowed) {
        const int32_t to = g->id({cell, nl.other_node});
        g->out[from].push_back({to, weight(e)});
      }
    }
  });
}

// Least summed weight from one node to every node (the largest int64 where
// none leads): a plain Dijkstra.
inline std::vector<int64_t> least_weights(const Graph& g, int32_t source) {
  std::vector<int64_t> dist(g.keys.size(), std::numeric_limits<int64_t>::max());
  using Item = std::pair<int64_t, int32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  dist[source] = 0;
  open.push({0, source});
  while (!open.empty()) {
    auto [d, v] = open.top();
    open.pop();
    if (d != dist[v]) continue;
    for (const Graph::Edge& e : g.out[v])
      if (d + e.weight < dist[e.to]) open.push({dist[e.to] = d + e.weight, e.to});
  }
  return dist;
}

}  // namespace route_graph
