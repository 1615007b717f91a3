#include "mapc/plus_block_writer.h"

#include <algorithm>
#include <cmath>

#include "mapc/byte_buf.h"
#include "mapc/cell_builder.h"
#include "mapc/district_writer.h"
#include "mapc/map_grid.h"
#include "mapc/table_writer.h"

namespace mapc {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadius = 6378137.0;
// Mercator metres of one map unit along x (and along y at the equator).
constexpr double kMetresPerUnit = kEarthRadius * kPi / 180.0 / kUnitsPerDegree;
constexpr int kSixtiethsPerTurn = 360 * 60;
constexpr double kEdgeInset = 0.25;  // metres between a road's edge and its edge line's centre
constexpr int kMaxPiecePoints = 2000;
constexpr int32_t kMinTableCapacity = 1000;
constexpr int16_t kGroupPlusRoads = 32;
constexpr int32_t kClassPlusRoad = 1;
constexpr std::size_t kLongGroupEntry = 28;
constexpr std::size_t kRecordSize = 32;
constexpr std::size_t kGroupCountAt = 40, kItemTableAt = 28;  // in the block header
constexpr int kLaneShift = 12, kMarkingShift = 18, kPositionShift = 12;
constexpr uint32_t kPositionMask = 0xFFFFF;
constexpr int kFirstCar = 10, kLastCar = 22;  // display classes of car roads

// Width (map units along the angle) and angle (1/60 degree) of the road end at
// `at`, heading from `from` to `to`.
void road_end(const MapPoint& from, const MapPoint& to, const MapPoint& at, double metres, int32_t* width,
              int16_t* angle) {
  const double dx = web_mercator_x(to.x) - web_mercator_x(from.x);
  const double dy = web_mercator_y(to.y) - web_mercator_y(from.y);
  const double len = std::hypot(dx, dy);
  const double c = std::cos(static_cast<double>(at.y) / kUnitsPerDegree * kPi / 180.0);
  const double half = metres / 2 / c;  // mercator metres
  const double nx = len > 0 ? -dy / len : 0, ny = len > 0 ? dx / len : 1;
  const double ox = nx * half / kMetresPerUnit, oy = ny * half * c / kMetresPerUnit;
  *width = static_cast<int32_t>(std::lround(2 * std::hypot(ox, oy)));
  long a = std::lround(std::atan2(oy, ox) * 180.0 / kPi * 60.0);
  a = ((a % kSixtiethsPerTurn) + kSixtiethsPerTurn) % kSixtiethsPerTurn;
  *angle = static_cast<int16_t>(a);
}

// The pieces of a polyline inside a rectangle, in point order.
std::vector<std::vector<MapPoint>> clip_to(const std::vector<MapPoint>& pts, const CellRect& r) {
  std::vector<std::vector<MapPoint>> out;
  std::vector<MapPoint> run;
  auto flush = [&]() {
    if (run.size() >= 2) out.push_back(run);
    run.clear();
  };
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const double x0 = pts[i - 1].x, y0 = pts[i - 1].y, dx = pts[i].x - x0, dy = pts[i].y - y0;
    double t0 = 0, t1 = 1;
    bool inside = true;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.x0, r.x1 - x0, y0 - r.y0, r.y1 - y0};
    for (int k = 0; k < 4 && inside; ++k) {
      if (p[k] == 0) {
        inside = q[k] >= 0;
      } else {
        const double t = q[k] / p[k];
        if (p[k] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        inside = t0 <= t1;
      }
    }
    if (!inside) {
      flush();
      continue;
    }
    const MapPoint a{static_cast<int32_t>(std::lround(x0 + t0 * dx)), static_cast<int32_t>(std::lround(y0 + t0 * dy))};
    const MapPoint b{static_cast<int32_t>(std::lround(x0 + t1 * dx)), static_cast<int32_t>(std::lround(y0 + t1 * dy))};
    if (!run.empty() && !(run.back() == a)) flush();
    if (run.empty()) run.push_back(a);
    if (!(run.back() == b)) run.push_back(b);
    if (t1 < 1) flush();
  }
  flush();
  return out;
}

bool car_road(const Road& r) {
  return r.display_class >= kFirstCar && r.display_class <= kLastCar && !r.tunnel && !r.bridge && r.points.size() >= 2;
}

}  // namespace

PlusRoadPiece plus_road_piece(const std::vector<MapPoint>& pts, int forward, int backward, bool left_hand, int code) {
  PlusRoadPiece piece;
  piece.points = pts;
  piece.code = code;
  const int n = forward + backward;
  if (n <= 0 || pts.size() < 2) return piece;
  const double metres = n * kLaneWidthMetres;
  road_end(pts[0], pts[1], pts[0], metres, &piece.widths[0], &piece.angles[0]);
  road_end(pts[pts.size() - 2], pts.back(), pts.back(), metres, &piece.widths[1], &piece.angles[1]);
  auto pos = [&](double fraction, int end) {
    return static_cast<uint32_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * piece.widths[end])) & kPositionMask;
  };
  auto entry = [&](uint32_t style, double fraction) {
    piece.markings.push_back({style | pos(fraction, 0) << kPositionShift, pos(fraction, 1), 0});
  };
  // From the left edge: on a two-way road the lanes against the points come
  // first where traffic keeps right, the lanes along them where it keeps left.
  const int left = forward == 0 || backward == 0 ? n : (left_hand ? forward : backward);
  const bool left_against = left_hand ? forward == 0 : backward > 0;
  for (int k = 0; k < n; ++k) {
    const bool against = k < left ? left_against : !left_against;
    const double f = (k + 0.5) / n;
    piece.lanes.push_back({pos(f, 0) << kPositionShift, pos(f, 1), against ? 1u : 0u});
  }
  const double inset = kEdgeInset / metres;
  entry(kMarkingEdge, inset);
  for (int k = 1; k < n; ++k) entry(k == left ? kMarkingCentre : kMarkingLane, static_cast<double>(k) / n);
  entry(kMarkingEdge, 1 - inset);
  return piece;
}

std::vector<uint8_t> plus_block(int64_t col, int64_t row, const std::vector<PlusRoadPiece>& pieces) {
  ByteBuf b;
  write_block_header(b, CellKey{kPlusBlockLevel, col, row}, kLayerPlusBlocks, 0);
  b.put_i16(kGroupCountAt, 1);
  const std::size_t group = b.size();
  b.zeros(kLongGroupEntry);
  const std::size_t first = b.size();
  b.zeros(pieces.size() * kRecordSize);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const PlusRoadPiece& p = pieces[i];
    const std::size_t rec = first + i * kRecordSize;
    b.put_i16(rec, static_cast<int16_t>(p.points.size()));
    b.put_i16(rec + 2, 1);
    b.put_i32(rec + 12, p.code);
    b.put_u32(rec + 16, static_cast<uint32_t>(b.size()));
    for (const MapPoint& q : p.points) {
      b.i32(q.x);
      b.i32(q.y);
      b.i32(0);
    }
    b.put_u32(rec + 20, static_cast<uint32_t>(b.size()));
    b.i32(p.widths[0]);
    b.i32(p.widths[1]);
    b.i16(p.angles[0]);
    b.i16(p.angles[1]);
    b.zeros(4);  // levels 0, 0 and two bytes
    b.u32(static_cast<uint32_t>(p.lanes.size()) << kLaneShift | static_cast<uint32_t>(p.markings.size())
                                                                     << kMarkingShift);
    for (const auto* list : {&p.lanes, &p.markings})
      for (const PlusRoadPiece::Entry& e : *list) {
        b.u32(e.word0);
        b.u32(e.word1);
        b.u32(e.word2);
      }
  }
  b.put_i32(group, kClassPlusRoad);
  b.put_i16(group + 4, kGroupPlusRoads);
  b.put_u16(group + 6, 0xFFFF);
  b.put_u32(group + 8, static_cast<uint32_t>(pieces.size()));
  b.put_i32(group + 12, kClassPlusRoad);
  b.put_u32(group + 16, static_cast<uint32_t>(first));
  b.put_u32(group + 20, 0xFFFFFFFFu);
  b.put_u32(kItemTableAt, static_cast<uint32_t>(first));
  b.put_i16(kBlockItemCountAt, static_cast<int16_t>(std::min<std::size_t>(pieces.size(), 32767)));
  return std::move(b.bytes());
}

bool build_plus_blocks(const MapModel& model, std::map<std::string, std::vector<uint8_t>>& files,
                       PlusBlockStats& stats, std::string& error) {
  std::map<std::pair<int64_t, int64_t>, std::vector<PlusRoadPiece>> by_cell;
  for (const Road& road : model.roads) {
    if (!car_road(road) || !road.lanes.any()) continue;
    const int fw = road.oneway == kOneWayBackward ? 0 : road.lanes.forward;
    const int bw = road.oneway == kOneWayForward ? 0 : road.lanes.backward;
    if (fw + bw < 1) continue;
    int32_t x0 = road.points[0].x, x1 = x0, y0 = road.points[0].y, y1 = y0;
    for (const MapPoint& p : road.points) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    const bool left_hand = drives_on_left(road.points[road.points.size() / 2]);
    for (int64_t row = cell_row(kPlusBlockLevel, y0); row <= cell_row(kPlusBlockLevel, y1); ++row)
      for (int64_t col = cell_column(kPlusBlockLevel, x0); col <= cell_column(kPlusBlockLevel, x1); ++col)
        for (std::vector<MapPoint>& run : clip_to(road.points, cell_rect(kPlusBlockLevel, col, row)))
          for (std::size_t at = 0; at + 1 < run.size(); at += kMaxPiecePoints - 1) {
            const std::size_t end = std::min(run.size(), at + kMaxPiecePoints);
            std::vector<MapPoint> part(run.begin() + static_cast<std::ptrdiff_t>(at),
                                       run.begin() + static_cast<std::ptrdiff_t>(end));
            by_cell[{col, row}].push_back(plus_road_piece(part, fw, bw, left_hand, road.display_class));
          }
  }
  if (by_cell.empty()) return true;
  cdt::TableSpec spec;
  spec.name = "NAVIL43";
  spec.capacity = static_cast<int32_t>(std::max<std::size_t>(by_cell.size(), kMinTableCapacity));
  spec.key_length = 8;
  spec.columns = {{8, 8, "KEY(8 bytes)"}, {6, 8, "UnitData"}};
  cdt::TableWriter table;
  if (!table.create(spec, error)) return false;
  for (const auto& [cell, pieces] : by_cell) {
    ByteBuf row;
    row.zeros(static_cast<std::size_t>(table.row_width()));
    row.put_i32(0, static_cast<int32_t>(cell_id(kPlusBlockLevel, cell.first, cell.second)));
    row.put_i32(4, static_cast<int32_t>(static_cast<uint32_t>(kLayerPlusBlocks) << 24));
    if (!table.insert(row.bytes(), {{1, plus_block(cell.first, cell.second, pieces)}}, error)) return false;
    stats.roads += pieces.size();
    for (const PlusRoadPiece& p : pieces) stats.markings += p.markings.size();
    ++stats.cells;
  }
  files[kPlusTableFileNames[0]] = table.cdx();
  files[kPlusTableFileNames[1]] = table.cdt();
  return true;
}

}  // namespace mapc
