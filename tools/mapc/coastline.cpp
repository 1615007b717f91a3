// Sea areas from coastline ways (see coastline.h).
#include "mapc/coastline.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace mapc {

namespace {

using Ring = std::vector<MapPoint>;

struct Box {
  int64_t minX = std::numeric_limits<int64_t>::max(), minY = std::numeric_limits<int64_t>::max();
  int64_t maxX = std::numeric_limits<int64_t>::min(), maxY = std::numeric_limits<int64_t>::min();
  void add(const MapPoint& p) {
    minX = std::min<int64_t>(minX, p.x), maxX = std::max<int64_t>(maxX, p.x);
    minY = std::min<int64_t>(minY, p.y), maxY = std::max<int64_t>(maxY, p.y);
  }
  bool empty() const { return minX > maxX || minY > maxY; }
  int64_t width() const { return maxX - minX; }
  int64_t height() const { return maxY - minY; }
  int64_t perimeter() const { return 2 * (width() + height()); }
};

Box data_box(const MapModel& m) {
  Box b;
  for (const Road& r : m.roads)
    for (const MapPoint& p : r.points) b.add(p);
  for (const Area& a : m.areas)
    for (const MapPoint& p : a.ring) b.add(p);
  for (const Line& l : m.lines)
    for (const MapPoint& p : l.points) b.add(p);
  for (const Poi& p : m.pois) b.add(p.pos);
  for (const Place& p : m.places) b.add(p.pos);
  return b;
}

// Twice the signed area: positive for an anticlockwise ring (x east, y north).
double signed_area2(const Ring& ring) {
  double a = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const MapPoint& p = ring[i];
    const MapPoint& q = ring[(i + 1) % ring.size()];
    a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
  }
  return a;
}

void orient(Ring& ring, bool anticlockwise) {
  if ((signed_area2(ring) > 0) != anticlockwise) std::reverse(ring.begin(), ring.end());
}

// Even-odd test.
bool inside(const Ring& ring, const MapPoint& p) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const MapPoint& a = ring[i];
    const MapPoint& b = ring[j];
    if ((a.y > p.y) != (b.y > p.y)) {
      const double x = a.x + (static_cast<double>(p.y) - a.y) * (static_cast<double>(b.x) - a.x) /
                                 (static_cast<double>(b.y) - a.y);
      if (p.x < x) in = !in;
    }
  }
  return in;
}

// Joins a hole (clockwise) into its anticlockwise outer ring through the outer
// vertex nearest to the hole's first vertex: one ring that fills the sea
// around the island under both fill rules.
void splice_hole(Ring& outer, const Ring& hole) {
  std::size_t best = 0;
  double best_d = -1;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    const double dx = static_cast<double>(outer[i].x) - hole[0].x, dy = static_cast<double>(outer[i].y) - hole[0].y;
    const double d = dx * dx + dy * dy;
    if (best_d < 0 || d < best_d) best_d = d, best = i;
  }
  Ring out(outer.begin(), outer.begin() + static_cast<std::ptrdiff_t>(best) + 1);
  out.insert(out.end(), hole.begin(), hole.end());
  out.push_back(hole[0]);
  out.insert(out.end(), outer.begin() + static_cast<std::ptrdiff_t>(best), outer.end());
  outer.swap(out);
}

// The coastline ways joined where one ends at the next one's start.
std::vector<Ring> join_chains(const MapModel& m) {
  std::vector<const Line*> ways;
  for (const Line& l : m.lines)
    if (l.display_class == kCoastlineLineClass && l.points.size() >= 2) ways.push_back(&l);
  std::multimap<std::pair<int32_t, int32_t>, std::size_t> by_start, by_end;
  for (std::size_t i = 0; i < ways.size(); ++i) {
    by_start.insert({{ways[i]->points.front().x, ways[i]->points.front().y}, i});
    by_end.insert({{ways[i]->points.back().x, ways[i]->points.back().y}, i});
  }
  std::vector<bool> used(ways.size(), false);
  auto take = [&](const std::multimap<std::pair<int32_t, int32_t>, std::size_t>& index, const MapPoint& at) {
    const auto range = index.equal_range({at.x, at.y});
    for (auto it = range.first; it != range.second; ++it)
      if (!used[it->second]) return static_cast<std::ptrdiff_t>(it->second);
    return std::ptrdiff_t{-1};
  };
  std::vector<Ring> chains;
  for (std::size_t i = 0; i < ways.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    Ring c = ways[i]->points;
    for (std::ptrdiff_t k; !(c.front() == c.back()) && (k = take(by_start, c.back())) >= 0;) {
      used[static_cast<std::size_t>(k)] = true;
      c.insert(c.end(), ways[static_cast<std::size_t>(k)]->points.begin() + 1, ways[static_cast<std::size_t>(k)]->points.end());
    }
    for (std::ptrdiff_t k; !(c.front() == c.back()) && (k = take(by_end, c.front())) >= 0;) {
      used[static_cast<std::size_t>(k)] = true;
      const Ring& w = ways[static_cast<std::size_t>(k)]->points;
      c.insert(c.begin(), w.begin(), w.end() - 1);
    }
    chains.push_back(std::move(c));
  }
  return chains;
}

// A point of the box's outline and its place along it, measured clockwise
// from the north-west corner (north side, then east, south and west).
struct OutlinePoint {
  MapPoint p;
  int64_t at = 0;
};

OutlinePoint nearest_side(const Box& b, const MapPoint& p) {
  const int64_t west = p.x - b.minX, east = b.maxX - p.x, south = p.y - b.minY, north = b.maxY - p.y;
  const int64_t w = b.width(), h = b.height();
  const int64_t best = std::min({west, east, south, north});
  auto pt = [](int64_t x, int64_t y) { return MapPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)}; };
  if (best == north) return {pt(p.x, b.maxY), p.x - b.minX};
  if (best == east) return {pt(b.maxX, p.y), w + (b.maxY - p.y)};
  if (best == south) return {pt(p.x, b.minY), w + h + (b.maxX - p.x)};
  return {pt(b.minX, p.y), 2 * w + h + (p.y - b.minY)};
}

// The box's corners passed going clockwise from outline place `from` to `to`.
void corners_between(const Box& b, int64_t from, int64_t to, Ring& out) {
  const int64_t w = b.width(), h = b.height(), per = b.perimeter();
  auto pt = [](int64_t x, int64_t y) { return MapPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)}; };
  const std::pair<int64_t, MapPoint> corners[4] = {{0, pt(b.minX, b.maxY)},
                                                   {w, pt(b.maxX, b.maxY)},
                                                   {w + h, pt(b.maxX, b.minY)},
                                                   {2 * w + h, pt(b.minX, b.minY)}};
  const int64_t span = ((to - from) % per + per) % per;
  std::vector<std::pair<int64_t, MapPoint>> passed;
  for (const auto& [at, p] : corners) {
    const int64_t d = ((at - from) % per + per) % per;
    if (d > 0 && d < span) passed.push_back({d, p});
  }
  std::sort(passed.begin(), passed.end(), [](const auto& a, const auto& c) { return a.first < c.first; });
  for (const auto& [d, p] : passed) out.push_back(p);
}

void push_point(Ring& r, const MapPoint& p) {
  if (r.empty() || !(r.back() == p)) r.push_back(p);
}

// The seas the open chains bound: from each chain's end along the box
// clockwise (the sea on the right) to the next chain's start, until the walk
// comes back to the chain it began with.
std::vector<Ring> close_open_chains(const Box& b, const std::vector<const Ring*>& open, SeaStats& st) {
  std::vector<Ring> seas;
  if (open.empty() || b.perimeter() <= 0) return seas;
  std::vector<OutlinePoint> starts, ends;
  for (const Ring* c : open) {
    starts.push_back(nearest_side(b, c->front()));
    ends.push_back(nearest_side(b, c->back()));
  }
  const int64_t per = b.perimeter();
  auto next_start = [&](int64_t from) {
    std::size_t best = 0;
    int64_t best_d = per;
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const int64_t d = ((starts[k].at - from) % per + per) % per;
      if (d < best_d) best_d = d, best = k;
    }
    return best;
  };
  std::vector<bool> used(open.size(), false);
  for (std::size_t first = 0; first < open.size(); ++first) {
    if (used[first]) continue;
    Ring ring;
    push_point(ring, starts[first].p);
    bool closed = false;
    for (std::size_t j = first;;) {
      used[j] = true;
      for (const MapPoint& p : *open[j]) push_point(ring, p);
      push_point(ring, ends[j].p);
      const std::size_t k = next_start(ends[j].at);
      corners_between(b, ends[j].at, starts[k].at, ring);
      if (k == first) {
        closed = true;
        break;
      }
      if (used[k]) break;  // directions that do not alternate along the box: no sea to tell
      push_point(ring, starts[k].p);
      j = k;
    }
    while (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    if (closed && ring.size() >= 3) {
      seas.push_back(std::move(ring));
    } else {
      ++st.unplaced;
    }
  }
  return seas;
}

}  // namespace

SeaStats add_sea_areas(MapModel& model) {
  SeaStats st;
  const std::vector<Ring> chains = join_chains(model);
  if (chains.empty()) return st;
  st.chains = chains.size();
  const Box box = data_box(model);
  std::vector<const Ring*> open;
  std::vector<Ring> seas, islands;
  for (const Ring& c : chains) {
    if (!(c.front() == c.back())) {
      open.push_back(&c);
      continue;
    }
    Ring ring(c.begin(), c.end() - 1);
    if (ring.size() < 3) continue;
    if (signed_area2(ring) > 0) {
      islands.push_back(std::move(ring));  // land on the left of an anticlockwise ring: land inside
    } else {
      seas.push_back(std::move(ring));
    }
  }
  st.open_chains = open.size();
  st.islands = islands.size();
  std::vector<Ring> walked = close_open_chains(box, open, st);
  seas.insert(seas.end(), std::make_move_iterator(walked.begin()), std::make_move_iterator(walked.end()));
  // Islands alone: the sea around them fills the box.
  if (open.empty() && seas.empty() && !islands.empty() && box.width() > 0 && box.height() > 0) {
    auto pt = [](int64_t x, int64_t y) { return MapPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)}; };
    seas.push_back({pt(box.minX, box.minY), pt(box.maxX, box.minY), pt(box.maxX, box.maxY), pt(box.minX, box.maxY)});
  }
  for (Ring& s : seas) orient(s, true);
  // Each island goes into the sea its first point lies in (tested before any
  // island is spliced, so that the bridges do not count).
  const std::vector<Ring> outlines = seas;
  for (Ring& island : islands) {
    std::size_t k = 0;
    while (k < outlines.size() && !inside(outlines[k], island[0])) ++k;
    if (k == outlines.size()) {
      ++st.unplaced;
      continue;
    }
    orient(island, false);
    splice_hole(seas[k], island);
  }
  for (Ring& s : seas) {
    Area a;
    a.ring = std::move(s);
    a.display_class = kSeaAreaClass;
    model.areas.push_back(std::move(a));
    ++st.sea_areas;
  }
  return st;
}

}  // namespace mapc
