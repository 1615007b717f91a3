// The car graph's main component and the links reached from it and leading
// back to it.
#include "mapc/car_reach.h"

#include <algorithm>

namespace mapc {

namespace {

// Arcs of the car graph by tail node (compressed rows).
struct Arcs {
  std::vector<uint32_t> first;  // node -> first arc; size node_count + 1
  std::vector<uint32_t> head;
};

Arcs arcs_of(uint32_t node_count, const std::vector<CarLink>& links, bool reversed) {
  Arcs a;
  a.first.assign(node_count + 1, 0);
  auto each = [&](auto&& f) {
    for (const CarLink& l : links) {
      if (l.forward) reversed ? f(l.end, l.start) : f(l.start, l.end);
      if (l.backward) reversed ? f(l.start, l.end) : f(l.end, l.start);
    }
  };
  each([&](uint32_t from, uint32_t) { ++a.first[from + 1]; });
  for (uint32_t n = 0; n < node_count; ++n) a.first[n + 1] += a.first[n];
  a.head.resize(a.first[node_count]);
  std::vector<uint32_t> fill(a.first.begin(), a.first.end() - 1);
  each([&](uint32_t from, uint32_t to) { a.head[fill[from]++] = to; });
  return a;
}

// Nodes in order of finishing a depth-first walk (iterative: road graphs are
// deep enough to exhaust the stack).
std::vector<uint32_t> finish_order(const Arcs& g, uint32_t node_count) {
  std::vector<uint32_t> order;
  order.reserve(node_count);
  std::vector<uint8_t> seen(node_count, 0);
  std::vector<std::pair<uint32_t, uint32_t>> stack;  // node, next arc
  for (uint32_t root = 0; root < node_count; ++root) {
    if (seen[root]) continue;
    seen[root] = 1;
    stack.push_back({root, g.first[root]});
    while (!stack.empty()) {
      auto& [n, next] = stack.back();
      if (next < g.first[n + 1]) {
        const uint32_t m = g.head[next++];
        if (!seen[m]) {
          seen[m] = 1;
          stack.push_back({m, g.first[m]});
        }
      } else {
        order.push_back(n);
        stack.pop_back();
      }
    }
  }
  return order;
}

// Marks every node reachable in `g` from the nodes already marked.
void spread(const Arcs& g, std::vector<uint8_t>& marked) {
  std::vector<uint32_t> todo;
  for (uint32_t n = 0; n < marked.size(); ++n)
    if (marked[n]) todo.push_back(n);
  while (!todo.empty()) {
    const uint32_t n = todo.back();
    todo.pop_back();
    for (uint32_t a = g.first[n]; a < g.first[n + 1]; ++a)
      if (!marked[g.head[a]]) {
        marked[g.head[a]] = 1;
        todo.push_back(g.head[a]);
      }
  }
}

}  // namespace

std::vector<uint8_t> car_reach_marks(uint32_t node_count, const std::vector<CarLink>& links) {
  std::vector<uint8_t> marks(links.size(), 0);
  if (node_count == 0 || links.empty()) return marks;
  const Arcs fwd = arcs_of(node_count, links, false), back = arcs_of(node_count, links, true);

  // Strongly connected components (Kosaraju): walk the reversed graph from
  // the nodes in reverse finishing order of the forward walk.
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t> comp(node_count, kNone);
  const std::vector<uint32_t> order = finish_order(fwd, node_count);
  uint32_t comps = 0;
  std::vector<uint32_t> todo;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (comp[*it] != kNone) continue;
    comp[*it] = comps;
    todo.push_back(*it);
    while (!todo.empty()) {
      const uint32_t n = todo.back();
      todo.pop_back();
      for (uint32_t a = back.first[n]; a < back.first[n + 1]; ++a)
        if (comp[back.head[a]] == kNone) {
          comp[back.head[a]] = comps;
          todo.push_back(back.head[a]);
        }
    }
    ++comps;
  }

  // The main component: the most car links with both ends inside it.
  std::vector<uint32_t> inside(comps, 0);
  for (const CarLink& l : links)
    if ((l.forward || l.backward) && comp[l.start] == comp[l.end]) ++inside[comp[l.start]];
  const uint32_t main = static_cast<uint32_t>(std::max_element(inside.begin(), inside.end()) - inside.begin());

  std::vector<uint8_t> from_main(node_count, 0), to_main(node_count, 0);
  for (uint32_t n = 0; n < node_count; ++n) from_main[n] = to_main[n] = comp[n] == main;
  spread(fwd, from_main);
  spread(back, to_main);

  for (std::size_t i = 0; i < links.size(); ++i) {
    const CarLink& l = links[i];
    if (!l.forward && !l.backward) continue;
    const bool reached = (l.forward && from_main[l.start]) || (l.backward && from_main[l.end]);
    // The route search leaves its origin link by either end, whatever its
    // one-way rule, but arrives on its destination link only along it.
    const bool leaves = to_main[l.start] || to_main[l.end];
    marks[i] = static_cast<uint8_t>((reached ? 0 : 1) | (leaves ? 0 : 2));
  }
  return marks;
}

}  // namespace mapc
