// The compiled road network as a plain directed graph, read through the road
// network's public readers only: every road cell's nodes, its directed links
// weighed by the caller, the pairs of matching border nodes and the turn pairs
// that forbid driving from one node over another to a third. Independent of
// the planner's code, so tests can check the planner against it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <queue>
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
    bool across = false;  // from a border node to its match in the neighbour cell
  };
  // A forbidden turn at a via node: the node numbers before and after it.
  struct TurnPair {
    int32_t before;
    int32_t after;
  };
  std::map<NodeKey, int32_t> index;
  std::vector<NodeKey> keys;
  std::vector<TmqMapPoint> at;
  std::vector<int32_t> first_link;  // a link at the node, 0 for none
  std::vector<bool> border;
  std::vector<int32_t> number;  // the node's own number in its cell
  std::vector<std::vector<TurnPair>> turns;
  std::vector<std::vector<Edge>> out;

  int32_t id(const NodeKey& k) {
    auto [it, fresh] = index.emplace(k, static_cast<int32_t>(keys.size()));
    if (fresh) {
      keys.push_back(k);
      at.push_back({0, 0});
      first_link.push_back(0);
      border.push_back(false);
      number.push_back(0);
      turns.emplace_back();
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
      g->number[v] = tmq_node_number(rec);
      for (int k = 0; k < tmq_node_pair_count(rec); ++k) {
        int16_t before = 0, after = 0;
        if (tmq_dal_turn_pair(&rc, tmq_node_first_pair(rec) + k, &before, &after))
          g->turns[v].push_back({before, after});
      }
      if (tmq_node_on_border(rec)) {
        g->border[v] = true;
        int32_t nc = 0, nn = 0;
        if (tmq_dal_resolve_border(&rc, tmq_node_side(rec), tmq_node_number(rec), true, &nc, &nn) && nn > 0) {
          const int32_t w = g->id({nc, nn});
          g->out[v].push_back({w, 0, true});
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
// none leads) over routes that take no forbidden turn: a Dijkstra over
// directed links, so that a node may be passed again in another direction
// (round a block, or back the way it came) to get round a forbidden turn.
// Turning back at a node is allowed unless a turn pair forbids it. After a
// border crossing no turn pair applies to the first link, since the node
// before lies in the other cell.
inline std::vector<int64_t> least_weights_obeying_turns(const Graph& g, int32_t source) {
  constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
  std::vector<size_t> first(g.out.size() + 1, 0);  // edges of node v: [first[v], first[v + 1])
  for (size_t v = 0; v < g.out.size(); ++v) first[v + 1] = first[v] + g.out[v].size();
  std::vector<int32_t> tail(first.back());
  for (size_t v = 0; v < g.out.size(); ++v)
    for (size_t k = first[v]; k < first[v + 1]; ++k) tail[k] = static_cast<int32_t>(v);
  std::vector<int64_t> edge_dist(first.back(), kNone), dist(g.keys.size(), kNone);
  using Item = std::pair<int64_t, size_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  auto reach = [&](size_t k, int64_t d) {
    if (d < edge_dist[k]) open.push({edge_dist[k] = d, k});
  };
  dist[source] = 0;
  for (size_t k = first[source]; k < first[source + 1]; ++k) reach(k, g.out[source][k - first[source]].weight);
  while (!open.empty()) {
    auto [d, k] = open.top();
    open.pop();
    if (d != edge_dist[k]) continue;
    const int32_t u = tail[k];
    const Graph::Edge& arrived = g.out[u][k - first[u]];
    const int32_t v = arrived.to;
    dist[v] = std::min(dist[v], d);
    for (size_t m = first[v]; m < first[v + 1]; ++m) {
      const Graph::Edge& next = g.out[v][m - first[v]];
      bool forbidden = false;
      if (!arrived.across && !next.across)
        for (const Graph::TurnPair& t : g.turns[v])
          forbidden = forbidden || (t.before == g.number[u] && t.after == g.number[next.to]);
      if (!forbidden) reach(m, d + next.weight);
    }
  }
  return dist;
}

// Times a route given as a list of points (a peer's route, which names the
// road nodes it passes) on the graph (weigh()): every point that lies on a graph node
// (within `near` map units; border nodes of two cells share their place) is
// a junction of the route, and each stretch between two such junctions is
// timed by the least weight of a link (or a border crossing and a link)
// joining them. A stretch no link joins is left to `fallback(from point,
// to point)` and its share counted in `unmatched`.
struct RoutePlace {
  int32_t x, y;
};
class RouteWeigher {
 public:
  RouteWeigher(const Graph& g, int32_t near) : g_(g), near_(near), step_(4 * near) {
    for (size_t v = 0; v < g.at.size(); ++v)
      grid_.emplace(std::make_pair(g.at[v].x / step_, g.at[v].y / step_), static_cast<int32_t>(v));
  }

  // The graph nodes at a place.
  std::vector<int32_t> nodes_at(const RoutePlace& p) const {
    std::vector<int32_t> found;
    for (int32_t gx = p.x / step_ - 1; gx <= p.x / step_ + 1; ++gx)
      for (int32_t gy = p.y / step_ - 1; gy <= p.y / step_ + 1; ++gy) {
        auto [lo, hi] = grid_.equal_range({gx, gy});
        for (auto it = lo; it != hi; ++it) {
          const TmqMapPoint& a = g_.at[it->second];
          if (std::abs(a.x - p.x) <= near_ && std::abs(a.y - p.y) <= near_) found.push_back(it->second);
        }
      }
    return found;
  }

  int64_t weigh(const std::vector<RoutePlace>& points, const std::function<int64_t(size_t, size_t)>& fallback,
                int64_t* unmatched) const {
    const Graph& g = g_;
    auto nodes_at = [&](const RoutePlace& p) { return this->nodes_at(p); };
    constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
    auto joining = [&](const std::vector<int32_t>& from, const std::vector<int32_t>& to) {
      int64_t best = kNone;
      auto try_from = [&](int32_t u, int64_t base) {
        for (const Graph::Edge& e : g.out[u])
          if (!e.across && std::find(to.begin(), to.end(), e.to) != to.end()) best = std::min(best, base + e.weight);
      };
      for (const int32_t u : from) {
        try_from(u, 0);
        for (const Graph::Edge& e : g.out[u])
          if (e.across) try_from(e.to, e.weight);
      }
      return best;
    };
    int64_t total = 0;
    *unmatched = 0;
    std::vector<int32_t> last;
    size_t last_point = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      std::vector<int32_t> here = nodes_at(points[i]);
      if (here.empty()) continue;
      if (!last.empty()) {
        const int64_t w = joining(last, here);
        if (w != kNone) {
          total += w;
        } else {
          // Not joined: a node of another road passed over (a bridge) when a
          // later point is joined to the last junction; else a stretch the
          // graph does not have.
          bool passed_over = false;
          for (size_t j = i + 1; j < points.size() && j < i + 64 && !passed_over; ++j) {
            const std::vector<int32_t> later = nodes_at(points[j]);
            passed_over = !later.empty() && joining(last, later) != kNone;
          }
          if (passed_over) continue;
          const int64_t f = fallback(last_point, i);
          total += f;
          *unmatched += f;
        }
      }
      last = std::move(here);
      last_point = i;
    }
    return total;
  }

 private:
  const Graph& g_;
  int32_t near_, step_;
  std::multimap<std::pair<int32_t, int32_t>, int32_t> grid_;
};

}  // namespace route_graph
