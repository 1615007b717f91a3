// Building the landmark table from the routing cells and reading bounds from it.
#include "rp/search/landmarks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <queue>
#include <unordered_map>
#include <utility>

#include "rp/search/search_run.h"
#include "util/word_hash.h"

namespace {

// One link end or border crossing between two rows, with its cost.
struct Edge {
  uint32_t from = 0, to = 0;
  uint32_t cost = 0;
};

// Adjacency in compressed rows: the edges leaving row r are at[r] .. at[r + 1].
struct Adjacency {
  std::vector<uint32_t> at;
  std::vector<std::pair<uint32_t, uint32_t>> out;  // (row, cost)
};

Adjacency adjacency(const std::vector<Edge>& edges, uint32_t rows, bool reversed) {
  Adjacency a;
  a.at.assign(size_t{rows} + 1, 0);
  for (const Edge& e : edges) ++a.at[(reversed ? e.to : e.from) + 1];
  for (uint32_t r = 0; r < rows; ++r) a.at[r + 1] += a.at[r];
  a.out.resize(edges.size());
  std::vector<uint32_t> fill(a.at.begin(), a.at.end() - 1);
  for (const Edge& e : edges) {
    const uint32_t from = reversed ? e.to : e.from, to = reversed ? e.from : e.to;
    a.out[fill[from]++] = {to, e.cost};
  }
  return a;
}

// The least costs from `source` over the adjacency (kRpLandmarkNone where none leads).
void least_costs(const Adjacency& a, uint32_t source, std::vector<uint32_t>* dist) {
  dist->assign(a.at.size() - 1, kRpLandmarkNone);
  using Item = std::pair<uint32_t, uint32_t>;  // (cost, row)
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  (*dist)[source] = 0;
  open.push({0, source});
  while (!open.empty()) {
    const auto [d, r] = open.top();
    open.pop();
    if (d != (*dist)[r]) continue;
    for (uint32_t k = a.at[r]; k < a.at[r + 1]; ++k) {
      const auto [to, c] = a.out[k];
      const uint64_t nd = std::min<uint64_t>(uint64_t{d} + c, kRpLandmarkNone - 1);
      if (nd < (*dist)[to]) {
        (*dist)[to] = static_cast<uint32_t>(nd);
        open.push({static_cast<uint32_t>(nd), to});
      }
    }
  }
}

}  // namespace

int32_t TmqRpLandmarks::cell_index(int32_t cell_id) const {
  const auto it = std::lower_bound(cellIds.begin(), cellIds.end(), cell_id);
  return it != cellIds.end() && *it == cell_id ? static_cast<int32_t>(it - cellIds.begin()) : -1;
}

uint64_t tmq_rp_NetworkDigest(const TmqRpCell& cell) {
  const uint8_t* p = cell.rc.net_block;
  const size_t n = p != nullptr && cell.rc.net_size > 0 ? static_cast<size_t>(cell.rc.net_size) : 0;
  return tmq_util_WordHash(p, n);
}

bool tmq_rp_LandmarksHold(const TmqRpCostParams& p) {
  // A quickest plan weighs every class as the table does; the shortest flag
  // may lower a class, walking, plain length and ignored rules weigh
  // otherwise, and a truck's adjustments lower the weights.
  const uint32_t other = kRpFlagShortest | kRpFlagWalk | kRpFlagPlainLength | kRpFlagIgnoreRules;
  return (p.requestFlags & kRpFlagFastest) && !(p.requestFlags & other) && p.prefRow == 0 && !p.truck;
}

int64_t tmq_rp_LandmarkTurnCost(const TmqRpLinkEnd& a, const TmqRpLink& la, const TmqRpLinkEnd& b, const TmqRpLink& lb,
                                bool kind10_leaves, int16_t turn_side) {
  if (kind10_leaves || tmq_rp_LinkSpecial(la) || tmq_rp_LinkSpecial(lb)) return 0;
  TmqRpCostParams least;
  tmq_rp_InitCostParams(&least, kRpFlagFastest);
  least.turnSide = turn_side;
  least.tripPenalty = 0;
  return std::max<int64_t>(0, tmq_rp_LoopTurnCost(least, a, la, b, lb, 0, nullptr));
}

std::vector<uint32_t> TmqRpLandmarks::arriving(int32_t x, int32_t y) const {
  const uint64_t key = (uint64_t{static_cast<uint32_t>(x)} << 32) | static_cast<uint32_t>(y);
  std::vector<uint32_t> rows;
  auto it = std::lower_bound(arrivals.begin(), arrivals.end(), std::make_pair(key, uint32_t{0}));
  for (; it != arrivals.end() && it->first == key; ++it) rows.push_back(it->second);
  return rows;
}

bool TmqRpLandmarks::on_border(int32_t x, int32_t y) const {
  const uint64_t key = (uint64_t{static_cast<uint32_t>(x)} << 32) | static_cast<uint32_t>(y);
  return std::binary_search(borderPlaces.begin(), borderPlaces.end(), key);
}

void tmq_rp_BuildLandmarks(TmqRpLandmarks* table, int32_t start_cell, int16_t turn_side, bool class4_open) {
  const auto t0 = std::chrono::steady_clock::now();
  const int32_t builds = table->builds + 1;
  *table = TmqRpLandmarks{};
  table->builds = builds;
  table->state = TmqRpLandmarks::kRefused;
  table->turnSide = turn_side;
  table->class4Open = class4_open;
  TmqRpCostParams base;
  tmq_rp_InitCostParams(&base, kRpFlagFastest);

  // The cells reachable across borders, breadth first, each read once: its
  // turns from link end to link end (by link-end index, with the next link's
  // cost), the link ends leaving each node, and its border crossings (from
  // the link ends arriving at a border node to a cell and node).
  struct CellRead {
    int32_t id = 0;
    uint32_t rows = 0;
    uint64_t digest = 0;
    std::vector<Edge> turns;                       // rows as link-end indices of this cell
    std::vector<uint8_t> ok;                       // by link end: may be driven
    std::vector<uint32_t> cost;                    // by link end: its link's cost
    std::vector<uint64_t> at;                      // by link end: its end node's position (as in arrivals)
    std::vector<std::pair<int32_t, int32_t>> out;  // by node: first link end leaving it, count
    struct Crossing {
      uint32_t end;
      int32_t cell, node;
    };
    std::vector<Crossing> crossings;
  };
  std::vector<CellRead> cells;
  std::vector<uint64_t> border;  // positions of border nodes
  std::unordered_map<int32_t, size_t> seen;
  const auto add_cell = [&](int32_t id) {
    cells.emplace_back();
    cells.back().id = id;
  };
  seen[start_cell] = 0;
  add_cell(start_cell);
  uint64_t rows = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    TmqRpCell cell;
    if (tmq_rp_LoadRoutingCell(cells[i].id, 0, &cell) != 0) return;
    CellRead& c = cells[i];
    c.digest = tmq_rp_NetworkDigest(cell);
    const int32_t ends = std::max(tmq_rp_CellLinkEndCount(cell), 0);
    c.rows = static_cast<uint32_t>(ends) + 1;
    rows += c.rows;
    const int32_t nodes = std::max(cell.rc.node_count, 0);
    std::vector<TmqNodeRec> node(static_cast<size_t>(nodes) + 1);
    std::vector<uint8_t> node_ok(static_cast<size_t>(nodes) + 1, 0);
    for (int32_t n = 1; n <= nodes; ++n)
      node_ok[static_cast<size_t>(n)] = tmq_rp_CellNode(cell, n, &node[static_cast<size_t>(n)]);
    std::vector<TmqRpLinkEnd> end(c.rows);
    std::vector<TmqRpLink> link(c.rows);
    c.ok.assign(c.rows, 0);
    c.cost.assign(c.rows, 0);
    c.at.assign(c.rows, 0);
    for (int32_t k = 1; k <= ends; ++k) {
      TmqRpLinkEnd& e = end[static_cast<size_t>(k)];
      if (!tmq_rp_CellLinkEnd(cell, k, &e) || !tmq_rp_CellLink(cell, e.link, &link[static_cast<size_t>(k)])) continue;
      // Links of vehicle class 2 are closed to every plan that keeps the
      // rules, so to every plan the table holds for; those of class 4 to
      // every plan a table without them holds for.
      const int32_t vclass = tmq_rp_LinkVehicleClass(link[static_cast<size_t>(k)]);
      if (e.startNode <= 0 || e.endNode <= 0 || e.startNode > nodes || e.endNode > nodes ||
          !node_ok[static_cast<size_t>(e.endNode)] || !tmq_rp_DirectionAllowed(true, e, link[static_cast<size_t>(k)]) ||
          vclass == 2 || (vclass == 4 && !class4_open))
        continue;
      const TmqNodeRec& to = node[static_cast<size_t>(e.endNode)];
      c.ok[static_cast<size_t>(k)] = 1;
      c.cost[static_cast<size_t>(k)] = static_cast<uint32_t>(
          std::clamp<int64_t>(tmq_rp_LinkCost(base, &link[static_cast<size_t>(k)], 0, nullptr), 0, kRpCostMax));
      c.at[static_cast<size_t>(k)] = (uint64_t{static_cast<uint32_t>(to.x)} << 32) | static_cast<uint32_t>(to.y);
    }
    // The link ends leaving each node (all of them: a relaxation from a
    // seed or across a border takes every one), and whether a special link
    // of kind 10 leaves it.
    c.out.assign(static_cast<size_t>(nodes) + 1, {0, 0});
    std::vector<uint8_t> kind10(static_cast<size_t>(nodes) + 1, 0);
    for (int32_t n = 1; n <= nodes; ++n) {
      if (!node_ok[static_cast<size_t>(n)]) continue;
      const TmqNodeRec& rec = node[static_cast<size_t>(n)];
      const int32_t first = tmq_node_first_link(rec), count = tmq_node_link_count(rec);
      c.out[static_cast<size_t>(n)] = {first, count};
      for (int32_t f = first; f < first + count; ++f)
        if (f > 0 && f <= ends && tmq_rp_LinkKind(link[static_cast<size_t>(f)]) == kRpSpecialKind10)
          kind10[static_cast<size_t>(n)] = 1;
    }
    for (int32_t k = 1; k <= ends; ++k) {
      if (!c.ok[static_cast<size_t>(k)]) continue;
      const TmqRpLinkEnd& a = end[static_cast<size_t>(k)];
      const auto [first, count] = c.out[static_cast<size_t>(a.endNode)];
      const TmqNodeRec& at = node[static_cast<size_t>(a.endNode)];
      for (int32_t f = first; f < first + count; ++f) {
        if (f <= 0 || f > ends || !c.ok[static_cast<size_t>(f)]) continue;
        // A turn restriction binds every plan that keeps the rules.
        if (tmq_node_pair_count(at) != 0 && tmq_rp_TurnForbidden(cell, end[static_cast<size_t>(f)], a.startNode, &at))
          continue;
        const int64_t turn =
            tmq_rp_LandmarkTurnCost(a, link[static_cast<size_t>(k)], end[static_cast<size_t>(f)],
                                    link[static_cast<size_t>(f)], kind10[static_cast<size_t>(a.endNode)], turn_side);
        const int64_t step = std::min<int64_t>(turn + c.cost[static_cast<size_t>(f)], kRpCostMax);
        c.turns.push_back({static_cast<uint32_t>(k), static_cast<uint32_t>(f), static_cast<uint32_t>(step)});
      }
    }
    // (Adding a cell may move the cells read: by index from here.)
    std::vector<std::pair<int32_t, int32_t>> across(static_cast<size_t>(nodes) + 1, {0, 0});
    for (int32_t n = 1; n <= nodes; ++n) {
      int32_t ncell = 0, nnode = 0;
      if (!node_ok[static_cast<size_t>(n)] || !tmq_node_on_border(node[static_cast<size_t>(n)]) ||
          !tmq_rp_BorderNeighbour(cell, n, &ncell, &nnode))
        continue;
      across[static_cast<size_t>(n)] = {ncell, nnode};
      const TmqNodeRec& rec = node[static_cast<size_t>(n)];
      border.push_back((uint64_t{static_cast<uint32_t>(rec.x)} << 32) | static_cast<uint32_t>(rec.y));
      if (seen.emplace(ncell, cells.size()).second) add_cell(ncell);
    }
    for (int32_t k = 1; k <= ends; ++k) {
      if (!cells[i].ok[static_cast<size_t>(k)]) continue;
      const auto [ncell, nnode] = across[static_cast<size_t>(end[static_cast<size_t>(k)].endNode)];
      if (ncell != 0) cells[i].crossings.push_back({static_cast<uint32_t>(k), ncell, nnode});
    }
    tmq_rp_ReleaseRoutingCell(&cell);
    if (rows > kRpLandmarkMaxRows || cells.size() > static_cast<size_t>(kRpLandmarkMaxCells)) return;
  }

  // Rows: the cells in id order, each with its link-end indices.
  std::vector<size_t> order(cells.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cells[a].id < cells[b].id; });
  std::vector<uint32_t> first(cells.size());
  uint32_t total = 0;
  for (size_t i : order) {
    first[i] = total;
    total += cells[i].rows;
    table->cellIds.push_back(cells[i].id);
    table->cellFirst.push_back(first[i]);
    table->cellRows.push_back(cells[i].rows);
    table->cellDigest.push_back(cells[i].digest);
  }
  std::vector<uint64_t> at(total, 0);
  table->rowOk.assign(total, 0);
  for (size_t i = 0; i < cells.size(); ++i) {
    std::copy(cells[i].at.begin(), cells[i].at.end(), at.begin() + first[i]);
    std::copy(cells[i].ok.begin(), cells[i].ok.end(), table->rowOk.begin() + first[i]);
  }
  std::vector<Edge> edges;
  for (size_t i = 0; i < cells.size(); ++i) {
    for (const Edge& e : cells[i].turns) edges.push_back({first[i] + e.from, first[i] + e.to, e.cost});
    // Across a border the search takes every link end leaving the node on
    // the other side, without a turn cost.
    for (const CellRead::Crossing& x : cells[i].crossings) {
      const CellRead& n = cells[seen[x.cell]];
      if (x.node <= 0 || static_cast<size_t>(x.node) >= n.out.size()) continue;
      const auto [f0, count] = n.out[static_cast<size_t>(x.node)];
      const size_t j = seen[x.cell];
      for (int32_t f = f0; f < f0 + count; ++f)
        if (f > 0 && static_cast<uint32_t>(f) < n.rows && n.ok[static_cast<size_t>(f)])
          edges.push_back({first[i] + x.end, first[j] + static_cast<uint32_t>(f), n.cost[static_cast<size_t>(f)]});
    }
  }
  cells.clear();
  const Adjacency forward = adjacency(edges, total, false), backward = adjacency(edges, total, true);
  edges.clear();
  for (uint32_t r = 0; r < total; ++r)
    if (table->rowOk[r]) table->arrivals.push_back({at[r], r});
  std::sort(table->arrivals.begin(), table->arrivals.end());
  std::sort(border.begin(), border.end());
  border.erase(std::unique(border.begin(), border.end()), border.end());
  table->borderPlaces = std::move(border);

  // Landmarks round the edge of the network: about its middle, the farthest
  // link end of each of as many equal sectors, among the link ends that
  // reach and are reached from a link end of the start cell.
  const auto x_of = [&](uint32_t r) { return static_cast<double>(static_cast<int32_t>(at[r] >> 32)); };
  const auto y_of = [&](uint32_t r) { return static_cast<double>(static_cast<int32_t>(at[r] & 0xFFFFFFFFu)); };
  const uint32_t start_first = table->cellFirst[static_cast<size_t>(table->cell_index(start_cell))];
  uint32_t seed = start_first;
  for (uint32_t r = start_first; r < start_first + table->cellRows[static_cast<size_t>(table->cell_index(start_cell))];
       ++r)
    if (forward.at[r + 1] > forward.at[r] && backward.at[r + 1] > backward.at[r]) {
      seed = r;
      break;
    }
  std::vector<uint32_t> from, to;
  least_costs(forward, seed, &from);
  least_costs(backward, seed, &to);
  double mx = 0, my = 0, n = 0;
  for (uint32_t r = 0; r < total; ++r)
    if (from[r] != kRpLandmarkNone && to[r] != kRpLandmarkNone) mx += x_of(r), my += y_of(r), n += 1;
  if (n == 0) return;
  mx /= n, my /= n;
  const size_t k = kRpLandmarkCount;
  std::vector<uint32_t> chosen(k, seed);
  std::vector<double> reach(k, -1);
  for (uint32_t r = 0; r < total; ++r) {
    if (from[r] == kRpLandmarkNone || to[r] == kRpLandmarkNone) continue;
    const double dx = x_of(r) - mx, dy = y_of(r) - my, d = dx * dx + dy * dy;
    const double turn = (std::atan2(dy, dx) + M_PI) / (2 * M_PI);
    const size_t sector = std::min(k - 1, static_cast<size_t>(turn * static_cast<double>(k)));
    if (d > reach[sector]) reach[sector] = d, chosen[sector] = r;
  }
  table->count = kRpLandmarkCount;
  table->dist.assign(size_t{total} * 2 * k, kRpLandmarkNone);
  for (size_t l = 0; l < k; ++l) {
    least_costs(forward, chosen[l], &from);
    least_costs(backward, chosen[l], &to);
    for (uint32_t r = 0; r < total; ++r) {
      table->dist[size_t{r} * 2 * k + l] = from[r];
      table->dist[size_t{r} * 2 * k + k + l] = to[r];
    }
  }
  table->state = TmqRpLandmarks::kBuilt;
  table->buildMicros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
}

int64_t tmq_rp_LandmarkBound(const TmqRpLandmarks& table, const uint32_t* v, const uint32_t* const* targets,
                             int32_t target_count) {
  const int32_t k = table.count;
  int64_t best = -1;
  for (int32_t i = 0; i < target_count; ++i) {
    const uint32_t* t = targets[i];
    if (t == nullptr) continue;
    int64_t bound = 0;
    for (int32_t l = 0; l < k; ++l) {
      // From the landmark: d(L, t) - d(L, v); to it: d(v, L) - d(t, L).
      const uint32_t lt = t[l], lv = v[l], vl = v[k + l], tl = t[k + l];
      if (lt != kRpLandmarkNone && lv != kRpLandmarkNone) bound = std::max<int64_t>(bound, int64_t{lt} - lv);
      if (vl != kRpLandmarkNone && tl != kRpLandmarkNone) bound = std::max<int64_t>(bound, int64_t{vl} - tl);
    }
    best = best < 0 ? bound : std::min(best, bound);
  }
  return best < 0 ? 0 : best;
}

bool tmq_rp_LandmarkGoal(const TmqRpLandmarks& table, const uint32_t* const* targets, int32_t target_count,
                         TmqRpLandmarkGoal* out) {
  *out = TmqRpLandmarkGoal{};
  const int32_t k = std::clamp(table.count, 0, kRpLandmarkCount);
  out->count = k;
  bool tells = false;
  for (int32_t c = 0; c < 2 * k; ++c) {
    const bool to_landmark = c >= k;
    // The targets' cost folded: a target without a path leaves the column out.
    bool any = false, usable = true;
    uint32_t value = 0;
    for (int32_t i = 0; i < target_count; ++i) {
      if (targets[i] == nullptr) continue;
      const uint32_t t = targets[i][c];
      if (t == kRpLandmarkNone) usable = false;
      value = !any ? t : to_landmark ? std::max(value, t) : std::min(value, t);
      any = true;
    }
    usable = usable && any;
    tells = tells || usable;
    if (to_landmark)
      out->to[c - k] = usable ? value : kRpLandmarkNone;
    else
      out->from[c] = usable ? value : 0;
  }
  return tells;
}

bool tmq_rp_LandmarksProveNoRoute(const TmqRpLandmarks& table, const uint32_t* const* seeds, int32_t seed_count,
                                  const uint32_t* const* targets, int32_t target_count) {
  if (seed_count <= 0 || target_count <= 0) return false;
  const int32_t k = table.count;
  const auto all = [](const uint32_t* const* rows, int32_t n, int32_t c, bool reached) {
    for (int32_t i = 0; i < n; ++i)
      if ((rows[i][c] != kRpLandmarkNone) != reached) return false;
    return true;
  };
  for (int32_t l = 0; l < k; ++l) {
    if (all(seeds, seed_count, l, true) && all(targets, target_count, l, false)) return true;
    if (all(seeds, seed_count, k + l, false) && all(targets, target_count, k + l, true)) return true;
  }
  return false;
}
