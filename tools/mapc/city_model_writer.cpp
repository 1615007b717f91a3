#include "mapc/city_model_writer.h"

#include <algorithm>
#include <cmath>

#include "mapc/building_heights.h"
#include "mapc/byte_buf.h"
#include "mapc/map_grid.h"

namespace mapc {

namespace {

constexpr double kEarthRadius = 6378137.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kStorey = 3.5;  // metres of a storey of the drawn walls
constexpr double kFixed = 65536.0;
// Face-set bits of a part's first word: bit 5 face set 2 (roof at the points' height),
// bit 6 face set 4 (outer walls).
constexpr uint32_t kFaceRoofAtPoints = 1u << 5, kFaceOuterWalls = 1u << 6;

double mercator_x(int64_t x) { return kEarthRadius * (static_cast<double>(x) / kUnitsPerDegree) * kPi / 180.0; }
double mercator_y(int64_t y) {
  const double lat = (static_cast<double>(y) / kUnitsPerDegree) * kPi / 180.0;
  return kEarthRadius * std::log(std::tan(kPi / 4 + lat / 2));
}

int32_t fixed(double v) {
  const double f = std::round(v * kFixed);
  return static_cast<int32_t>(std::clamp(f, -2147483647.0, 2147483647.0));
}

double cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

struct Point {
  double x, y, z, nx, ny, nz;
};

void put_point(ByteBuf& b, const Point& p) {
  for (double v : {p.x, p.y, p.z, p.nx, p.ny, p.nz}) b.i32(fixed(v));
}

uint8_t building_class(const Area& a) {
  if (a.landmark) return kCityClassLandmark;
  return a.name.empty() ? kCityClassPlain : kCityClassNamed;
}

}  // namespace

std::vector<uint16_t> triangulate_ring(const std::vector<double>& xs, const std::vector<double>& ys) {
  const std::size_t n = xs.size();
  std::vector<uint16_t> out;
  if (n < 3 || ys.size() != n || n > 0xFFFF) return out;
  double area = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    area += xs[i] * ys[j] - xs[j] * ys[i];
  }
  if (area == 0) return out;
  std::vector<uint16_t> left(n);
  for (std::size_t i = 0; i < n; ++i) left[i] = static_cast<uint16_t>(area > 0 ? i : n - 1 - i);
  // Counter-clockwise from here: an ear is a convex corner with no other point inside.
  std::size_t guard = 0;
  while (left.size() > 3 && guard < 4 * n * n) {
    bool clipped = false;
    const std::size_t m = left.size();
    for (std::size_t k = 0; k < m && !clipped; ++k, ++guard) {
      const uint16_t a = left[(k + m - 1) % m], b = left[k], c = left[(k + 1) % m];
      if (cross(xs[a], ys[a], xs[b], ys[b], xs[c], ys[c]) <= 0) continue;
      bool inside = false;
      for (uint16_t p : left) {
        if (p == a || p == b || p == c) continue;
        if (cross(xs[a], ys[a], xs[b], ys[b], xs[p], ys[p]) >= 0 &&
            cross(xs[b], ys[b], xs[c], ys[c], xs[p], ys[p]) >= 0 &&
            cross(xs[c], ys[c], xs[a], ys[a], xs[p], ys[p]) >= 0) {
          inside = true;
          break;
        }
      }
      if (inside) continue;
      out.insert(out.end(), {a, b, c});
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
      clipped = true;
    }
    if (!clipped) return {};  // no ear: not a simple ring
  }
  if (left.size() != 3) return {};
  out.insert(out.end(), {left[0], left[1], left[2]});
  return out;
}

std::vector<uint8_t> city_source_model(const Area& a, int32_t ax, int32_t ay) {
  std::vector<uint8_t> none;
  if (a.height <= 0 || a.ring.size() < 3 || a.ring.size() > static_cast<std::size_t>(kCityMaxOutline)) return none;
  const double ox = mercator_x(ax), oy = mercator_y(ay);
  const double lat = (static_cast<double>(ay) / kUnitsPerDegree) * kPi / 180.0;
  const double secant = 1.0 / std::max(std::cos(lat), 0.1);
  std::vector<double> xs, ys;
  for (const MapPoint& p : a.ring) {
    const double x = mercator_x(p.x) - ox, y = mercator_y(p.y) - oy;
    if (!xs.empty() && x == xs.back() && y == ys.back()) continue;
    xs.push_back(x);
    ys.push_back(y);
  }
  while (xs.size() > 1 && xs.front() == xs.back() && ys.front() == ys.back()) xs.pop_back(), ys.pop_back();
  const std::size_t n = xs.size();
  if (n < 3) return none;
  // Counter-clockwise, so that the edge normals face out.
  double area = 0;
  for (std::size_t i = 0; i < n; ++i) area += xs[i] * ys[(i + 1) % n] - xs[(i + 1) % n] * ys[i];
  if (area < 0) {
    std::reverse(xs.begin(), xs.end());
    std::reverse(ys.begin(), ys.end());
  }
  const double top = a.height * secant;
  const int storeys = std::clamp(static_cast<int>(std::ceil(top / kStorey)), 1, 255);
  const bool pointed = a.roof == kRoofPointed;
  std::vector<uint16_t> roof;
  if (!pointed) {
    roof = triangulate_ring(xs, ys);
    if (roof.empty()) return none;
  } else {
    for (std::size_t i = 0; i < n; ++i)
      roof.insert(roof.end(), {static_cast<uint16_t>(i), static_cast<uint16_t>((i + 1) % n), static_cast<uint16_t>(n)});
  }
  if (roof.size() > 1023) return none;  // a part's index count has 10 bits
  double minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
  for (std::size_t i = 0; i < n; ++i) {
    minX = std::min(minX, xs[i]), maxX = std::max(maxX, xs[i]);
    minY = std::min(minY, ys[i]), maxY = std::max(maxY, ys[i]);
  }
  double roofHeight = a.roof_metres * secant;
  if (pointed && roofHeight <= 0) roofHeight = std::min({0.3 * std::min(maxX - minX, maxY - minY), 0.5 * top, 15.0});

  const std::string name = cut_utf8(utf16_to_utf8(a.name), kCityNameBytes);
  const std::size_t nameBytes = (name.size() + 3) & ~std::size_t{3};
  const uint32_t parts = pointed ? 2 : 1;
  const std::size_t textureAt = kCityModelHeaderSize + nameBytes;
  const std::size_t partAt = textureAt + 16;
  const std::size_t indexAt = partAt + 16 * parts;
  const std::size_t pointAt = (indexAt + 2 * roof.size() + 3) & ~std::size_t{3};
  ByteBuf b;
  b.zeros(kCityModelHeaderSize);
  b.put_i32(8, fixed(top));
  b.put_u32(12, static_cast<uint32_t>(name.size()) << 1 | static_cast<uint32_t>(name.empty() ? 0 : kCityModelHeaderSize) << 7);
  b.put_u32(20, 2u | parts << 5 | static_cast<uint32_t>(building_class(a)) << 12);
  b.put_u32(24, static_cast<uint32_t>(textureAt));
  b.put_u32(28, static_cast<uint32_t>(partAt));
  b.put_u32(32, static_cast<uint32_t>(indexAt));
  b.put_u32(36, static_cast<uint32_t>(pointAt));
  b.raw(name.data(), name.size());
  b.zeros(nameBytes - name.size());
  // The texture table: id 1 the walls, id 2 the roofs (word, id each).
  for (uint32_t id : {1u, 2u}) {
    b.u32(0);
    b.u32(id);
  }
  const uint8_t faceTextures[4] = {1, 1, 0, 0};  // face sets 1, 2, 4, 8
  // Part 0: the walls, and the flat roof when there is no pointed one.
  const uint32_t walls = static_cast<uint32_t>(storeys) << 10;
  if (!pointed) {
    b.u32(kFaceRoofAtPoints | kFaceOuterWalls | walls | static_cast<uint32_t>(roof.size()) << 18);
  } else {
    b.u32(kFaceOuterWalls | walls);
  }
  b.u32(static_cast<uint32_t>(n));
  b.raw(faceTextures, 4);
  b.u16(0);  // first point
  b.u16(0);  // first index
  if (pointed) {
    b.u32(kFaceRoofAtPoints | static_cast<uint32_t>(roof.size()) << 18);
    b.u32(static_cast<uint32_t>(n) | 1u << 10);  // the ring, then the apex as the one inner point
    b.raw(faceTextures, 4);
    b.u16(static_cast<uint16_t>(n));
    b.u16(0);
  }
  for (uint16_t i : roof) b.u16(i);
  b.zeros(pointAt - b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    const double dx = xs[j] - xs[i], dy = ys[j] - ys[i], len = std::hypot(dx, dy);
    put_point(b, {xs[i], ys[i], top, len > 0 ? dy / len : 0, len > 0 ? -dx / len : 0, 0});
  }
  if (pointed) {
    for (std::size_t i = 0; i < n; ++i) put_point(b, {xs[i], ys[i], top, 0, 0, 1});
    put_point(b, {(minX + maxX) / 2, (minY + maxY) / 2, top + roofHeight, 0, 0, 1});
  }
  return std::move(b.bytes());
}

void build_city_models(const MapModel& model, std::map<CellKey, CellBlocks>& cells, CityStats& stats) {
  struct Anchored {
    const Area* area;
    int32_t ax, ay, box[4];
  };
  std::map<CellKey, std::vector<Anchored>> by_cell;
  for (const Area& a : model.areas) {
    if (a.height <= 0 || a.ring.size() < 3) continue;
    int32_t x0 = a.ring[0].x, x1 = x0, y0 = a.ring[0].y, y1 = y0;
    for (const MapPoint& p : a.ring) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    const int32_t ax = static_cast<int32_t>((int64_t{x0} + x1) / 2), ay = static_cast<int32_t>((int64_t{y0} + y1) / 2);
    if (ax < kWorldMinX || ax >= kWorldMaxX || ay < kWorldMinY || ay >= kWorldMaxY) continue;
    const CellKey key{kFinestLevel, cell_column(kFinestLevel, ax), cell_row(kFinestLevel, ay)};
    by_cell[key].push_back({&a, ax, ay, {x0, x1, y0, y1}});
  }
  for (auto& [key, list] : by_cell) {
    std::vector<std::vector<uint8_t>> models;
    std::vector<const Anchored*> kept;
    for (const Anchored& m : list) {
      std::vector<uint8_t> bytes = city_source_model(*m.area, m.ax, m.ay);
      if (bytes.empty()) {
        ++stats.skipped;
        continue;
      }
      models.push_back(std::move(bytes));
      kept.push_back(&m);
    }
    if (kept.empty()) continue;
    ByteBuf b;
    write_block_header(b, key, kLayerCityModels, 1, kCityModelReserved);
    const std::size_t first = b.size();
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const Anchored& m = *kept[i];
      b.i32(static_cast<int32_t>(i + 1));
      b.i32(m.ax);
      b.i32(m.ay);
      for (int32_t v : m.box) b.i32(v);
      b.u8(building_class(*m.area));
      b.zeros(2);
      b.u8(0);
    }
    // The model table, then each model's tables behind it.
    const std::size_t table = b.size();
    std::size_t at = table + kCityModelHeaderSize * kept.size();
    std::vector<std::size_t> starts;
    for (const auto& m : models) {
      starts.push_back(at);
      at += m.size() - kCityModelHeaderSize;
    }
    for (std::size_t i = 0; i < models.size(); ++i) {
      // The header's offsets move from the model's own layout to the table's.
      ByteBuf h;
      h.raw(models[i].data(), kCityModelHeaderSize);
      const std::size_t model_at = table + kCityModelHeaderSize * i;
      const uint32_t shift = static_cast<uint32_t>(starts[i] - model_at - kCityModelHeaderSize);
      for (std::size_t w : {std::size_t{24}, std::size_t{28}, std::size_t{32}, std::size_t{36}}) {
        uint32_t v = 0;
        ByteView(h.bytes().data(), h.size()).u32(w, v);
        h.put_u32(w, v + shift);
      }
      uint32_t nameWord = 0;
      ByteView(h.bytes().data(), h.size()).u32(12, nameWord);
      if ((nameWord >> 1 & 63u) != 0) h.put_u32(12, (nameWord & 127u) | ((nameWord >> 7) + shift) << 7);
      b.raw(h.bytes());
    }
    for (const auto& m : models) b.raw(m.data() + kCityModelHeaderSize, m.size() - kCityModelHeaderSize);
    b.put_u32(kCityModelTableWord, static_cast<uint32_t>(table));
    b.put_i32(kBlockHeaderSize + kCityModelReserved, kBuildingAreaClass);  // the group: class, kind, scale bands, count, value, first
    b.put_i16(kBlockHeaderSize + kCityModelReserved + 4, kGroupCityModels);
    b.put_u16(kBlockHeaderSize + kCityModelReserved + 6, 0xFFFF);
    b.put_u32(kBlockHeaderSize + kCityModelReserved + 8, static_cast<uint32_t>(kept.size()));
    b.put_i32(kBlockHeaderSize + kCityModelReserved + 12, kBuildingAreaClass);
    b.put_u32(kBlockHeaderSize + kCityModelReserved + 16, static_cast<uint32_t>(first));
    b.put_u32(28, static_cast<uint32_t>(first));
    b.put_i16(kBlockItemCountAt, static_cast<int16_t>(std::min<std::size_t>(kept.size(), 32767)));
    for (const Anchored* m : kept) {
      ++stats.models;
      if (m->area->landmark) ++stats.landmarks;
      if (!m->area->name.empty()) ++stats.named;
      if (m->area->roof == kRoofPointed) ++stats.pointed_roofs;
    }
    cells[key].layers[kLayerCityModels] = std::move(b.bytes());
  }
}

}  // namespace mapc
