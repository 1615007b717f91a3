#include "mapc/road_surface_writer.h"

#include <algorithm>
#include <cmath>

#include "mapc/city_model_writer.h"
#include "mapc/map_grid.h"

namespace mapc {

namespace {

constexpr int kRoadCellLevel = 2;
constexpr std::size_t kMaxLinkNumber = 32767;
constexpr std::size_t kMaxVertices = 0xFFFF, kMaxIndices = 0xFFFF;
constexpr double kEarthRadius = 6378137.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerUnit = kEarthRadius * kPi / 180.0 / kUnitsPerDegree;  // north, and east at the equator
constexpr double kMaxWidth = 8 * kRoadSurfaceLane;

double deck_width(const Road& r) {
  const int lanes = r.lanes.forward + r.lanes.backward;
  return lanes > 0 ? std::min(kMaxWidth, kRoadSurfaceLane * lanes) : 2 * kRoadSurfaceLane;
}

// A square being filled: its ribbons in metres from the centre.
struct Deck {
  CellKey square;
  int32_t ax = 0, ay = 0;
  std::vector<double> xs, ys, zs;
  std::vector<uint16_t> tris;
  std::vector<std::pair<CellKey, int>> links;
};

}  // namespace

uint32_t RoadSurfaces::square_of(const CellKey& cell, int link) const {
  const auto it = link_square.find({cell, link});
  return it == link_square.end() ? 0 : it->second;
}

bool append_ribbon(const std::vector<double>& px, const std::vector<double>& py, double width, double height,
                   std::vector<double>& xs, std::vector<double>& ys, std::vector<double>& zs,
                   std::vector<uint16_t>& tris) {
  const std::size_t n = px.size();
  if (n < 2 || xs.size() + 2 * n > kMaxVertices || tris.size() + 6 * (n - 1) > kMaxIndices) return false;
  const std::size_t base = xs.size();
  const double half = width / 2;
  for (std::size_t i = 0; i < n; ++i) {
    // The side of a point is across the direction from its neighbours.
    const std::size_t a = i == 0 ? 0 : i - 1, b = i + 1 == n ? i : i + 1;
    double tx = px[b] - px[a], ty = py[b] - py[a];
    const double len = std::hypot(tx, ty);
    if (len > 0) tx /= len, ty /= len;
    for (double side : {half, -half}) {
      xs.push_back(px[i] - ty * side);
      ys.push_back(py[i] + tx * side);
      zs.push_back(height);
    }
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const auto l0 = static_cast<uint16_t>(base + 2 * i), r0 = static_cast<uint16_t>(l0 + 1);
    const auto l1 = static_cast<uint16_t>(l0 + 2), r1 = static_cast<uint16_t>(l0 + 3);
    tris.insert(tris.end(), {l0, r0, l1, r0, r1, l1});
  }
  return true;
}

RoadSurfaces build_road_surfaces(const NetworkLinks& links, const std::vector<Road>& roads) {
  RoadSurfaces out;
  std::map<CellKey, Deck> decks;
  for (const auto& [key, list] : links) {
    if (key.level != kRoadCellLevel) continue;
    for (std::size_t l = 0; l < list.size() && l < kMaxLinkNumber; ++l) {
      const CompiledLink& link = list[l];
      if (link.road >= roads.size() || !roads[link.road].bridge || link.pts.size() < 2) continue;
      const MapPoint& mid = link.pts[link.pts.size() / 2];
      const CellKey sq{kRoadSurfaceLevel, cell_column(kRoadSurfaceLevel, mid.x), cell_row(kRoadSurfaceLevel, mid.y)};
      Deck& d = decks[sq];
      if (d.links.empty() && d.xs.empty()) {
        const CellRect r = cell_rect(sq.level, sq.col, sq.row);
        d.square = sq;
        d.ax = static_cast<int32_t>((int64_t{r.x0} + r.x1) / 2);
        d.ay = static_cast<int32_t>((int64_t{r.y0} + r.y1) / 2);
      }
      // Metres east and north of the square's centre.
      const double east = kMetresPerUnit * std::cos(d.ay / kUnitsPerDegree * kPi / 180.0);
      std::vector<double> px, py;
      for (const MapPoint& p : link.pts) {
        const double x = (p.x - static_cast<double>(d.ax)) * east,
                     y = (p.y - static_cast<double>(d.ay)) * kMetresPerUnit;
        if (!px.empty() && x == px.back() && y == py.back()) continue;
        px.push_back(x);
        py.push_back(y);
      }
      // A link the square cannot take is left on the ground.
      if (px.size() < 2 ||
          !append_ribbon(px, py, deck_width(roads[link.road]), kRoadSurfaceHeight, d.xs, d.ys, d.zs, d.tris))
        continue;
      d.links.emplace_back(key, static_cast<int>(l + 1));
    }
  }
  for (auto& [sq, d] : decks) {
    if (d.links.empty()) continue;
    const double east = kMetresPerUnit * std::cos(d.ay / kUnitsPerDegree * kPi / 180.0);
    RoadSurface s;
    s.id = kRoadSurfaceIdBit | static_cast<uint32_t>(cell_id(sq.level, sq.col, sq.row));
    s.ax = d.ax, s.ay = d.ay;
    double x0 = d.xs[0], x1 = x0, y0 = d.ys[0], y1 = y0;
    for (std::size_t i = 0; i < d.xs.size(); ++i) {
      x0 = std::min(x0, d.xs[i]), x1 = std::max(x1, d.xs[i]);
      y0 = std::min(y0, d.ys[i]), y1 = std::max(y1, d.ys[i]);
    }
    s.box[0] = d.ax + static_cast<int32_t>(std::floor(x0 / east));
    s.box[1] = d.ax + static_cast<int32_t>(std::ceil(x1 / east));
    s.box[2] = d.ay + static_cast<int32_t>(std::floor(y0 / kMetresPerUnit));
    s.box[3] = d.ay + static_cast<int32_t>(std::ceil(y1 / kMetresPerUnit));
    s.file = city_square_file(u"", 0.0, kCitySquareStyleColoured, d.xs, d.ys, d.zs, d.tris);
    for (const auto& link : d.links) out.link_square[link] = s.id;
    out.links += d.links.size();
    ++out.squares;
    const CellKey holder{kFinestLevel, cell_column(kFinestLevel, s.ax), cell_row(kFinestLevel, s.ay)};
    out.by_cell[holder].push_back(std::move(s));
  }
  return out;
}

}  // namespace mapc
