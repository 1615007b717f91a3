#include "mapc/road_graph.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "mapc/map_grid.h"

namespace mapc {

namespace {

// Longest edge before the road gets a node of its own: a road record holds
// at most kMaxRecordPoints points, and a piece adds its two cut points.
constexpr std::size_t kMaxEdgePoints = 1990;
// How far a corner pass moves the crossing into the side neighbour (map units,
// about half a metre).
constexpr int64_t kCornerStep = 16;

bool in_world(const MapPoint& p) {
  return p.x >= kWorldMinX && p.x <= kWorldMaxX && p.y >= kWorldMinY && p.y <= kWorldMaxY;
}

int64_t snap_coord(int64_t v, int32_t lo, int32_t hi, int32_t step, int32_t shift) {
  return decode_coord(encode_coord(v, lo, hi, step, shift), lo, hi, step, shift);
}

bool same_cell(const CellKey& a, const CellKey& b) {
  return a.level == b.level && a.col == b.col && a.row == b.row;
}

CellRect rect_of(const CellKey& k) { return cell_rect(k.level, k.col, k.row); }

// The value near v on an axis (0 x, 1 y) that both cells decode to, within
// [lo, hi]; the coarser cell's values are tried nearest first.
int64_t joint_coord(int64_t v, int axis, const CellKey& a, const CellKey& b, int64_t lo, int64_t hi) {
  const CellKey& coarse = a.level >= b.level ? a : b;
  const CellKey& fine = a.level >= b.level ? b : a;
  const CellRect rc = rect_of(coarse), rf = rect_of(fine);
  const LevelSteps sc = level_steps(coarse.level), sf = level_steps(fine.level);
  const int32_t c_lo = axis == 0 ? rc.x0 : rc.y0, c_hi = axis == 0 ? rc.x1 : rc.y1;
  const int32_t f_lo = axis == 0 ? rf.x0 : rf.y0, f_hi = axis == 0 ? rf.x1 : rf.y1;
  const int32_t c_step = axis == 0 ? sc.x_step : sc.y_step, f_step = axis == 0 ? sf.x_step : sf.y_step;
  const int64_t u0 = encode_coord(v, c_lo, c_hi, c_step, sc.shift);
  for (int d = 0; d <= 64; ++d) {
    for (int sign : {1, -1}) {
      if (d == 0 && sign < 0) continue;
      const int64_t u = u0 + sign * d;
      if (u < 0 || u > 0xFFFF) continue;
      const int64_t val = decode_coord(static_cast<uint16_t>(u), c_lo, c_hi, c_step, sc.shift);
      if (val < lo || val > hi) continue;
      if (snap_coord(val, f_lo, f_hi, f_step, sf.shift) == val) return val;
    }
  }
  return decode_coord(static_cast<uint16_t>(u0), c_lo, c_hi, c_step, sc.shift);
}

bool rects_share_side(const CellRect& a, const CellRect& b) {
  if ((a.x1 == b.x0 || a.x0 == b.x1) && std::min(a.y1, b.y1) > std::max(a.y0, b.y0)) return true;
  if ((a.y1 == b.y0 || a.y0 == b.y1) && std::min(a.x1, b.x1) > std::max(a.x0, b.x0)) return true;
  return false;
}

// True when a piece's ends take one stored position and its points one
// stored value: its cell cannot keep it as a link.
bool is_sliver(const LinkPiece& p, const RoadCells& cells) {
  const MapPoint a = cells.place(p.pts.front(), p.cell), b = cells.place(p.pts.back(), p.cell);
  if (!(a == b)) return false;
  const CellRect r = rect_of(p.cell);
  const LevelSteps s = level_steps(p.cell.level);
  const uint16_t u0 = encode_coord(a.x, r.x0, r.x1, s.x_step, s.shift);
  const uint16_t v0 = encode_coord(a.y, r.y0, r.y1, s.y_step, s.shift);
  for (const MapPoint& q : p.pts)
    if (encode_coord(q.x, r.x0, r.x1, s.x_step, s.shift) != u0 || encode_coord(q.y, r.y0, r.y1, s.y_step, s.shift) != v0)
      return false;
  return true;
}

struct Cross {
  double t;
  bool vx = false, hy = false;  // on a vertical / horizontal grid line
  int64_t x = 0, y = 0;
};

}  // namespace

int border_sides(const CellKey& k, const MapPoint& p) {
  const CellRect r = rect_of(k);
  int m = 0;
  if (p.x == r.x0) m |= 1;
  if (p.y == r.y0) m |= 2;
  if (p.x == r.x1) m |= 4;
  if (p.y == r.y1) m |= 8;
  return m;
}

int border_side(const CellKey& k, const MapPoint& p) {
  const int m = border_sides(k, p);
  for (int s = 0; s < 4; ++s)
    if (m & (1 << s)) return s;
  return -1;
}

CellKey RoadCells::at(int64_t x, int64_t y) const {
  const int64_t c2 = cell_column(2, x), r2 = cell_row(2, y);
  if (dense(c2, r2)) return {1, cell_column(1, x), cell_row(1, y)};
  return {2, c2, r2};
}

CellKey RoadCells::at(double x, double y) const {
  return at(static_cast<int64_t>(std::floor(x)), static_cast<int64_t>(std::floor(y)));
}

CellKey RoadCells::across(const CellKey& k, int side, const MapPoint& p) const {
  const CellRect r = rect_of(k);
  const int64_t y = std::clamp<int64_t>(p.y, r.y0, static_cast<int64_t>(r.y1) - 1);
  const int64_t x = std::clamp<int64_t>(p.x, r.x0, static_cast<int64_t>(r.x1) - 1);
  switch (side) {
    case 0: return at(static_cast<int64_t>(r.x0) - 1, y);
    case 1: return at(x, static_cast<int64_t>(r.y0) - 1);
    case 2: return at(static_cast<int64_t>(r.x1), y);
    default: return at(x, static_cast<int64_t>(r.y1));
  }
}

MapPoint RoadCells::place(const MapPoint& p, const CellKey& k) const {
  const CellRect r = rect_of(k);
  const LevelSteps s = level_steps(k.level);
  const int64_t px = std::clamp<int64_t>(p.x, r.x0, r.x1), py = std::clamp<int64_t>(p.y, r.y0, r.y1);
  const MapPoint q{static_cast<int32_t>(px), static_cast<int32_t>(py)};
  const int sides = border_sides(k, q);
  MapPoint out = q;
  // x: exact on a left or right border; on a bottom or top border shared with
  // a cell of another level, a value both decode to.
  if (!(sides & (1 | 4))) {
    int along = (sides & 2) ? 1 : (sides & 8) ? 3 : -1;
    CellKey n{};
    if (along >= 0) n = across(k, along, q);
    if (along >= 0 && n.level != k.level) {
      const CellRect nr = rect_of(n);
      out.x = static_cast<int32_t>(joint_coord(px, 0, k, n, std::max(r.x0, nr.x0), std::min(r.x1, nr.x1)));
    } else {
      out.x = static_cast<int32_t>(snap_coord(px, r.x0, r.x1, s.x_step, s.shift));
    }
  }
  if (!(sides & (2 | 8))) {
    int along = (sides & 1) ? 0 : (sides & 4) ? 2 : -1;
    CellKey n{};
    if (along >= 0) n = across(k, along, q);
    if (along >= 0 && n.level != k.level) {
      const CellRect nr = rect_of(n);
      out.y = static_cast<int32_t>(joint_coord(py, 1, k, n, std::max(r.y0, nr.y0), std::min(r.y1, nr.y1)));
    } else {
      out.y = static_cast<int32_t>(snap_coord(py, r.y0, r.y1, s.y_step, s.shift));
    }
  }
  return out;
}

std::vector<LinkPiece> cut_road_graph(const MapModel& model, const RoadCells& cells, RoadGraphStats& st) {
  // Ways that are routable: at least two distinct points, all of them inside
  // the coordinate range (the display layers leave the others out as well).
  std::vector<std::vector<MapPoint>> ways(model.roads.size());
  std::unordered_map<uint64_t, uint32_t> uses;
  uses.reserve(model.roads.size() * 8);
  for (std::size_t i = 0; i < model.roads.size(); ++i) {
    const Road& road = model.roads[i];
    if (road.points.size() < 2) continue;
    if (!std::all_of(road.points.begin(), road.points.end(), in_world)) continue;
    std::vector<MapPoint>& w = ways[i];
    for (const MapPoint& p : road.points)
      if (w.empty() || !(w.back() == p)) w.push_back(p);
    if (w.size() < 2) {
      w.clear();
      continue;
    }
    ++st.ways;
    for (const MapPoint& p : w) ++uses[point_key(p)];
  }
  // A barrier closed to cars ends the links of its roads: its node carries
  // the turn pairs that close it (road_network.cpp).
  for (const Barrier& b : model.barriers)
    if (auto it = uses.find(point_key(b.pos)); it != uses.end()) it->second += 2;

  std::vector<LinkPiece> out;
  const int64_t w1 = level_def(1).cell_w, h1 = level_def(1).cell_h;

  for (std::size_t ri = 0; ri < ways.size(); ++ri) {
    const std::vector<MapPoint>& w = ways[ri];
    if (w.empty()) continue;
    const uint32_t road = static_cast<uint32_t>(ri);

    // Edges: split at shared points and every kMaxEdgePoints points.
    std::size_t from = 0;
    for (std::size_t i = 1; i < w.size(); ++i) {
      const bool end = i + 1 == w.size() || uses[point_key(w[i])] >= 2 || i - from + 1 >= kMaxEdgePoints;
      if (!end) continue;
      ++st.edges;
      // Cut the edge w[from..i] at road-cell borders.
      LinkPiece cur{road, {}, {}};
      bool started = false;
      std::vector<LinkPiece> edge;
      auto emit = [&]() {
        if (cur.pts.size() >= 2) edge.push_back(cur);
        cur.pts.clear();
      };
      for (std::size_t j = from; j < i; ++j) {
        const MapPoint a = w[j], b = w[j + 1];
        std::vector<Cross> xs;
        const int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(b.y) - a.y;
        if (dx != 0) {
          const int64_t lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
          for (int64_t k = (lo - kWorldMinX) / w1 + 1;; ++k) {
            const int64_t X = kWorldMinX + k * w1;
            if (X >= hi) break;
            if (X <= lo) continue;
            Cross c;
            c.t = static_cast<double>(X - a.x) / static_cast<double>(dx);
            c.vx = true;
            c.x = X;
            xs.push_back(c);
          }
        }
        if (dy != 0) {
          const int64_t lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
          for (int64_t k = (lo - kWorldMinY) / h1 + 1;; ++k) {
            const int64_t Y = kWorldMinY + k * h1;
            if (Y >= hi) break;
            if (Y <= lo) continue;
            Cross c;
            c.t = static_cast<double>(Y - a.y) / static_cast<double>(dy);
            c.hy = true;
            c.y = Y;
            xs.push_back(c);
          }
        }
        std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.t < q.t; });
        std::vector<Cross> merged;
        for (const Cross& c : xs) {
          if (!merged.empty() && std::fabs(merged.back().t - c.t) < 1e-12) {
            if (c.vx) merged.back().vx = true, merged.back().x = c.x;
            if (c.hy) merged.back().hy = true, merged.back().y = c.y;
          } else {
            merged.push_back(c);
          }
        }
        // A line crossing this close to a crossing of the other direction
        // passes a grid corner: the two become one crossing at the corner, so
        // no sliver of the cell between them is left to a link.
        for (std::size_t m = 0; m + 1 < merged.size(); ++m) {
          Cross& p = merged[m];
          const Cross& q = merged[m + 1];
          if (!((p.vx && q.hy) || (p.hy && q.vx))) continue;
          const double gap = (q.t - p.t) * std::hypot(static_cast<double>(dx), static_cast<double>(dy));
          if (gap > kCornerStep) continue;
          if (q.vx) p.vx = true, p.x = q.x;
          if (q.hy) p.hy = true, p.y = q.y;
          merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(m + 1));
        }
        auto at_t = [&](std::size_t idx) -> MapPoint {
          // Boundary idx: 0 = a, 1..n = crossings.
          if (idx == 0) return a;
          const Cross& c = merged[idx - 1];
          MapPoint p;
          p.x = static_cast<int32_t>(c.vx ? c.x : std::llround(a.x + c.t * static_cast<double>(dx)));
          p.y = static_cast<int32_t>(c.hy ? c.y : std::llround(a.y + c.t * static_cast<double>(dy)));
          return p;
        };
        const std::size_t n = merged.size();
        for (std::size_t s = 0; s <= n; ++s) {
          const double t0 = s == 0 ? 0.0 : merged[s - 1].t, t1 = s == n ? 1.0 : merged[s].t;
          const double tm = (t0 + t1) / 2;
          const CellKey k = cells.at(a.x + tm * static_cast<double>(dx), a.y + tm * static_cast<double>(dy));
          if (!started) {
            cur.cell = k;
            cur.pts.push_back(a);
            started = true;
          } else if (!same_cell(k, cur.cell)) {
            const MapPoint cut = at_t(s);
            const CellRect rc = rect_of(cur.cell), rk = rect_of(k);
            if (!cur.pts.empty() && !(cur.pts.back() == cut)) cur.pts.push_back(cut);
            if (rects_share_side(rc, rk)) {
              emit();
              cur.cell = k;
              cur.pts.push_back(cut);
            } else {
              // Through a corner: via the side neighbour on k's x side.
              ++st.corner_passes;
              const int64_t qx = rc.x1 == rk.x0 ? rc.x1 : rc.x0;
              const int64_t qy = rc.y1 == rk.y0 ? rc.y1 : rc.y0;
              const MapPoint q{static_cast<int32_t>(qx), static_cast<int32_t>(qy)};
              cur.pts.back() = q;
              emit();
              const int64_t sx = rk.x0 >= qx ? 1 : -1;
              const CellKey side = cells.at(sx > 0 ? qx : qx - 1, rc.y0 >= qy ? qy : qy - 1);
              const MapPoint p2{static_cast<int32_t>(qx + sx * kCornerStep), static_cast<int32_t>(qy)};
              cur.cell = side;
              cur.pts = {q, p2};
              emit();
              cur.cell = k;
              cur.pts.push_back(p2);
            }
          }
        }
        if (!(cur.pts.back() == b)) cur.pts.push_back(b);
      }
      emit();
      // A sliver into a neighbouring cell and straight back (a way running
      // along a border) that its cell could not store as a link of its own
      // stays in the cell it left.
      for (std::size_t k = 1; k + 1 < edge.size(); ++k) {
        if (!same_cell(edge[k - 1].cell, edge[k + 1].cell) || !is_sliver(edge[k], cells)) continue;
        LinkPiece& prev = edge[k - 1];
        prev.pts.insert(prev.pts.end(), edge[k].pts.begin() + 1, edge[k].pts.end());
        prev.pts.insert(prev.pts.end(), edge[k + 1].pts.begin() + 1, edge[k + 1].pts.end());
        edge.erase(edge.begin() + static_cast<std::ptrdiff_t>(k), edge.begin() + static_cast<std::ptrdiff_t>(k + 2));
        ++st.slivers_merged;
        --k;
      }
      for (LinkPiece& p : edge) out.push_back(std::move(p));
      from = i;
    }
  }

  // Link ends on their stored positions; pieces that shrink to one position
  // are left out.
  std::vector<LinkPiece> kept;
  kept.reserve(out.size());
  for (LinkPiece& p : out) {
    if (is_sliver(p, cells)) {
      ++st.dropped_pieces;
      continue;
    }
    p.pts.front() = cells.place(p.pts.front(), p.cell);
    p.pts.back() = cells.place(p.pts.back(), p.cell);
    kept.push_back(std::move(p));
  }
  st.pieces = kept.size();
  return kept;
}

}  // namespace mapc
