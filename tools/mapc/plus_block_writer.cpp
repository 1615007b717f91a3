/*
 * Cuts car roads with lane counts and raised areas along the cell grid, adds an object for each
 * road mark on a car road's node, and stores every cell that received something as one binary
 * block in a table. build_plus_blocks collects the pieces by cell, with plus_road_piece working
 * out lanes and markings, and plus_block then lays out each cell's bytes. In a block the group
 * table and the fixed-size records are reserved first and filled in while points and second parts
 * are appended behind them. The two table files are handed over only once all rows are in.
 */
#include "mapc/plus_block_writer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "mapc/byte_buf.h"
#include "mapc/cell_builder.h"
#include "mapc/district_writer.h"
#include "mapc/map_grid.h"
#include "mapc/osm_tags.h"
#include "mapc/table_writer.h"

namespace mapc {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadius = 6378137.0;
// Mercator metres of one map unit along x (and along y at the equator).
constexpr double kMetresPerUnit = kEarthRadius * kPi / 180.0 / kUnitsPerDegree;
// Angles are reduced to 0..21599, which fits the signed 16-bit field they are stored in.
constexpr int kSixtiethsPerTurn = 360 * 60;
constexpr double kEdgeInset = 0.25;  // metres between a road's edge and its edge line's centre
constexpr int kMaxPiecePoints = 2000;
constexpr int32_t kMinTableCapacity = 1000;
constexpr int16_t kGroupPlusAreas = 31, kGroupPlusRoads = 32, kGroupPlusPoints = 33;
constexpr std::size_t kPointBytes = 12;
constexpr std::size_t kPointPart2Heading = 16;  // bytes of part 2 before a point object's heading
constexpr std::size_t kMaxAreaPoints = 2001;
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
  // Mercator stretches ground lengths by 1/cos(latitude), so the half width is divided by c. The y
  // part is multiplied by c again below, because a unit of latitude spans 1/c times as many
  // mercator metres as a unit of longitude. At 60 degrees a north-going road is therefore twice as
  // wide in map units as an east-going one.
  const double c = std::cos(static_cast<double>(at.y) / kUnitsPerDegree * kPi / 180.0);
  const double half = metres / 2 / c;  // mercator metres
  // The normal points to the left of the heading: a road going east gives 90 degrees, stored as
  // 5400. Two equal points have no heading and are treated as going east.
  const double nx = len > 0 ? -dy / len : 0, ny = len > 0 ? dx / len : 1;
  const double ox = nx * half / kMetresPerUnit, oy = ny * half * c / kMetresPerUnit;
  *width = static_cast<int32_t>(std::lround(2 * std::hypot(ox, oy)));
  long a = std::lround(std::atan2(oy, ox) * 180.0 / kPi * 60.0);
  // The remainder of a negative number is negative in C++, so a turn is added before the second
  // one. A road going west has its normal at -5400, which becomes 16200.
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
    // t0 and t1 bound the part of the segment inside the rectangle, and each of the four edges can
    // only narrow it. A segment from x = -50 to 150 against a rectangle from 0 to 100 ends with
    // 0.25 and 0.75, that is x = 0 and x = 100.
    double t0 = 0, t1 = 1;
    bool inside = true;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.x0, r.x1 - x0, y0 - r.y0, r.y1 - y0};
    for (int k = 0; k < 4 && inside; ++k) {
      if (p[k] == 0) {
        // A segment parallel to this edge never crosses it, so it is either wholly out or not
        // limited by it. Lying on the edge counts as inside, so a line along a shared border lands
        // in both cells.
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
    // A repeated point is left out. A segment that only touches a corner thus leaves a run of one
    // point, which flush drops.
    if (!(run.back() == b)) run.push_back(b);
    if (t1 < 1) flush();
  }
  flush();
  return out;
}

// The level-1 cells a run of points touches.
struct CellSpan {
  int64_t col0, col1, row0, row1;
};
// Takes the bounding box, so a diagonal line also names cells it misses; the callers clip against
// each cell and drop what comes back empty. `pts` must not be empty.
CellSpan cells_of(const std::vector<MapPoint>& pts) {
  int32_t x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
  for (const MapPoint& p : pts)
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  return {cell_column(kPlusBlockLevel, x0), cell_column(kPlusBlockLevel, x1), cell_row(kPlusBlockLevel, y0),
          cell_row(kPlusBlockLevel, y1)};
}

// Shared by the road pieces and the point objects, so both accept the same roads. The two-point
// minimum also lets later code take a neighbour of any node.
bool car_road(const Road& r) {
  return r.display_class >= kFirstCar && r.display_class <= kLastCar && !r.tunnel && !r.bridge && r.points.size() >= 2;
}

}  // namespace

// Lane and marking positions are distances from the left edge in map units, worked out for each
// end by itself since the two widths can differ. Without lanes or with fewer than two points, only
// the points and the code are filled in.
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
    // The position at the start takes the upper 20 bits of the first word and the style the lower
    // 12, so a style must stay below 4096.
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

std::vector<uint8_t> plus_block(int64_t col, int64_t row, const PlusCell& cell) {
  const CellRect rect = cell_rect(kPlusBlockLevel, col, row);
  const LevelSteps steps = level_steps(kPlusBlockLevel);
  struct Group {
    int32_t cls;
    int16_t kind;
    std::size_t count;
  };
  std::size_t islands = 0;
  for (const PlusAreaPiece& a : cell.areas) islands += a.cls == kPlusClassIsland ? 1 : 0;
  // This order must match the order in which the records are written below, because the group
  // offsets are worked out from the counts alone. Every area that isn't an island is counted as
  // paved, so an area must have one of these two classes.
  const Group all[] = {{kPlusClassRoad, kGroupPlusRoads, cell.roads.size()},
                       {kPlusClassIsland, kGroupPlusAreas, islands},
                       {kPlusClassPaved, kGroupPlusAreas, cell.areas.size() - islands},
                       {kPlusClassPointObject, kGroupPlusPoints, cell.points.size()}};
  std::vector<Group> groups;
  for (const Group& g : all)
    if (g.count != 0) groups.push_back(g);

  ByteBuf b;
  write_block_header(b, CellKey{kPlusBlockLevel, col, row}, kLayerPlusBlocks, 0);
  b.put_i16(kGroupCountAt, static_cast<int16_t>(groups.size()));
  const std::size_t table = b.size();
  b.zeros(kLongGroupEntry * groups.size());
  const std::size_t first = b.size();
  const std::size_t records = cell.roads.size() + cell.areas.size() + cell.points.size();
  b.zeros(records * kRecordSize);
  std::size_t rec = first;
  // The record's header; its parts follow at the end of the block.
  auto head = [&](std::size_t points, int16_t part2, uint32_t code) {
    b.put_i16(rec, static_cast<int16_t>(points));
    b.put_i16(rec + 2, part2);
    b.put_u32(rec + 12, code);
    b.put_u32(rec + 16, static_cast<uint32_t>(b.size()));
    b.put_u32(rec + 20, part2 != 0 ? static_cast<uint32_t>(b.size() + points * kPointBytes) : 0xFFFFFFFFu);
  };
  auto point = [&](const MapPoint& q) {
    b.i32(q.x);
    b.i32(q.y);
    b.i32(0);
  };
  for (const PlusRoadPiece& p : cell.roads) {
    head(p.points.size(), 1, static_cast<uint32_t>(p.code));
    for (const MapPoint& q : p.points) point(q);
    b.i32(p.widths[0]);
    b.i32(p.widths[1]);
    b.i16(p.angles[0]);
    b.i16(p.angles[1]);
    b.zeros(4);  // levels 0, 0 and two bytes
    // The lane count has bits 12 to 17 and the marking count those from 18 up, so more than 63
    // lanes would spill over. Three lanes and four markings give 3 << 12 | 4 << 18.
    b.u32(static_cast<uint32_t>(p.lanes.size()) << kLaneShift | static_cast<uint32_t>(p.markings.size())
                                                                     << kMarkingShift);
    for (const auto* list : {&p.lanes, &p.markings})
      for (const PlusRoadPiece::Entry& e : *list) {
        b.u32(e.word0);
        b.u32(e.word1);
        b.u32(e.word2);
      }
    rec += kRecordSize;
  }
  // One pass per class keeps each group's records next to each other even when the cell's areas
  // are mixed.
  for (const int32_t cls : {kPlusClassIsland, kPlusClassPaved})
    for (const PlusAreaPiece& a : cell.areas) {
      if (a.cls != cls) continue;
      head(a.ring.size(), 0, a.code);
      b.put_u16(rec + 4, encode_coord(a.ring[0].x, rect.x0, rect.x1, steps.x_step, steps.shift));
      b.put_u16(rec + 6, encode_coord(a.ring[0].y, rect.y0, rect.y1, steps.y_step, steps.shift));
      for (const MapPoint& q : a.ring) point(q);
      rec += kRecordSize;
    }
  for (const PlusPointObject& o : cell.points) {
    head(1, 1, 0);
    point(o.pos);
    b.zeros(kPointPart2Heading);
    b.i16(o.heading);
    b.u16(o.sub_class);
    rec += kRecordSize;
  }
  std::size_t at = first;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::size_t e = table + g * kLongGroupEntry;
    b.put_i32(e, groups[g].cls);
    b.put_i16(e + 4, groups[g].kind);
    b.put_u16(e + 6, 0xFFFF);
    b.put_u32(e + 8, static_cast<uint32_t>(groups[g].count));
    b.put_i32(e + 12, groups[g].cls);
    b.put_u32(e + 16, static_cast<uint32_t>(at));
    b.put_u32(e + 20, 0xFFFFFFFFu);
    at += groups[g].count * kRecordSize;
  }
  b.put_u32(kItemTableAt, static_cast<uint32_t>(first));
  // This field is a signed 16-bit number, so the total is capped; the group entries hold the full
  // counts in 32 bits.
  b.put_i16(kBlockItemCountAt, static_cast<int16_t>(std::min<std::size_t>(records, 32767)));
  return std::move(b.bytes());
}

std::vector<PlusPointObject> plus_point_objects(const MapModel& model) {
  // The car roads' nodes: the road and the point there.
  std::unordered_map<uint64_t, std::pair<std::size_t, std::size_t>> nodes;
  auto key = [](const MapPoint& p) {
    // The casts to 32 bits keep a negative y from filling the upper half of the key with ones.
    return static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32 | static_cast<uint32_t>(p.y);
  };
  for (std::size_t r = 0; r < model.roads.size(); ++r) {
    if (!car_road(model.roads[r])) continue;
    // emplace keeps the first entry, so where roads meet, the first road in the model decides the
    // heading.
    for (std::size_t i = 0; i < model.roads[r].points.size(); ++i)
      nodes.emplace(key(model.roads[r].points[i]), std::make_pair(r, i));
  }
  std::vector<PlusPointObject> out;
  for (const RoadMark& m : model.road_marks) {
    const auto it = nodes.find(key(m.pos));
    if (it == nodes.end()) continue;
    const std::vector<MapPoint>& pts = model.roads[it->second.first].points;
    const std::size_t i = it->second.second;
    // The heading follows the line from the node before to the node after, in degrees
    // counterclockwise from east. At an end of the road the node itself stands in for the missing
    // neighbour.
    const MapPoint& a = pts[i > 0 ? i - 1 : i];
    const MapPoint& c = pts[i + 1 < pts.size() ? i + 1 : i];
    const double dx = web_mercator_x(c.x) - web_mercator_x(a.x), dy = web_mercator_y(c.y) - web_mercator_y(a.y);
    long h = std::lround(std::atan2(dy, dx) * 180.0 / kPi);
    h = ((h % 360) + 360) % 360;
    out.push_back({m.pos, static_cast<int16_t>(h), static_cast<uint16_t>(m.kind)});
  }
  return out;
}

bool build_plus_blocks(const MapModel& model, std::map<std::string, std::vector<uint8_t>>& files,
                       PlusBlockStats& stats, std::string& error) {
  std::map<std::pair<int64_t, int64_t>, PlusCell> by_cell;
  for (const Road& road : model.roads) {
    if (!car_road(road) || !road.lanes.any()) continue;
    // A one-way road loses the lanes of the closed direction even if the model gives a count for
    // them.
    const int fw = road.oneway == kOneWayBackward ? 0 : road.lanes.forward;
    const int bw = road.oneway == kOneWayForward ? 0 : road.lanes.backward;
    if (fw + bw < 1) continue;
    const CellSpan span = cells_of(road.points);
    const bool left_hand = drives_on_left(road.points[road.points.size() / 2]);
    for (int64_t row = span.row0; row <= span.row1; ++row)
      for (int64_t col = span.col0; col <= span.col1; ++col)
        for (std::vector<MapPoint>& run : clip_to(road.points, cell_rect(kPlusBlockLevel, col, row)))
          for (std::size_t at = 0; at + 1 < run.size(); at += kMaxPiecePoints - 1) {
            // Neighbouring pieces share a point so that the road has no gap. A run of 2001 points
            // gives points 0 to 1999 and then 1999 to 2000, while a run of exactly 2000 stays
            // whole.
            const std::size_t end = std::min(run.size(), at + kMaxPiecePoints);
            std::vector<MapPoint> part(run.begin() + static_cast<std::ptrdiff_t>(at),
                                       run.begin() + static_cast<std::ptrdiff_t>(end));
            by_cell[{col, row}].roads.push_back(plus_road_piece(part, fw, bw, left_hand, road.display_class));
          }
  }
  for (const RaisedArea& area : model.raised_areas) {
    if (area.ring.size() < 3) continue;
    const CellSpan span = cells_of(area.ring);
    const bool island = area.kind == kRaisedIsland;
    for (int64_t row = span.row0; row <= span.row1; ++row)
      for (int64_t col = span.col0; col <= span.col1; ++col) {
        std::vector<MapPoint> ring = clip_ring(area.ring, cell_rect(kPlusBlockLevel, col, row));
        // A ring that clipping leaves with fewer than three points has no area in this cell. One
        // with more than 2001 points is left out of the cell, not split.
        if (ring.size() < 3 || ring.size() > kMaxAreaPoints) continue;
        by_cell[{col, row}].areas.push_back(
            {std::move(ring), island ? kPlusClassIsland : kPlusClassPaved, island ? kPlusIslandKerbed : 0u});
      }
  }
  for (const PlusPointObject& o : plus_point_objects(model))
    by_cell[{cell_column(kPlusBlockLevel, o.pos.x), cell_row(kPlusBlockLevel, o.pos.y)}].points.push_back(o);
  // With nothing to store this succeeds without adding files.
  if (by_cell.empty()) return true;
  cdt::TableSpec spec;
  spec.name = "NAVIL43";
  spec.capacity = static_cast<int32_t>(std::max<std::size_t>(by_cell.size(), kMinTableCapacity));
  spec.key_length = 8;
  spec.columns = {{8, 8, "KEY(8 bytes)"}, {6, 8, "UnitData"}};
  cdt::TableWriter table;
  if (!table.create(spec, error)) return false;
  // The map yields the cells by column and then by row, each once, so the row keys are unique as
  // long as cell ids are.
  for (const auto& [cell, features] : by_cell) {
    ByteBuf row;
    row.zeros(static_cast<std::size_t>(table.row_width()));
    row.put_i32(0, static_cast<int32_t>(cell_id(kPlusBlockLevel, cell.first, cell.second)));
    row.put_i32(4, static_cast<int32_t>(static_cast<uint32_t>(kLayerPlusBlocks) << 24));
    // On failure `files` is untouched, but `stats` already holds the cells inserted before.
    if (!table.insert(row.bytes(), {{1, plus_block(cell.first, cell.second, features)}}, error)) return false;
    stats.roads += features.roads.size();
    for (const PlusRoadPiece& p : features.roads) stats.markings += p.markings.size();
    stats.areas += features.areas.size();
    stats.points += features.points.size();
    ++stats.cells;
  }
  files[kPlusTableFileNames[0]] = table.cdx();
  files[kPlusTableFileNames[1]] = table.cdt();
  return true;
}

}  // namespace mapc
