// The routable graph of a map model cut into road cells.
//
// Road cells are the level-2 cells, except inside dense level-2 cells, where
// the 4 x 4 level-1 cells take their place. A way becomes links by splitting
// it at every point it shares with another way (or with itself), at its ends,
// at every 2000th point and wherever it passes from one road cell into
// another. A cell crossing is cut at a point exactly on the shared border, so
// that both cells end their link at one position: the node pair that carries
// the road across. A way through a cell corner into the diagonal cell passes
// through one side neighbour with a short link along its border, because a
// border node has one side only.
//
// Link ends are placed on positions the cell's 16-bit points decode to
// exactly, and a border position on positions both cells decode to, so the
// node records, the first and last shape points and the partner node agree to
// the map unit.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "mapc/cell_builder.h"
#include "mapc/map_model.h"

namespace mapc {

// Which cell carries the road network at a place.
class RoadCells {
 public:
  // `dense`: the level-2 cells (column, row) whose network lies in their
  // level-1 cells.
  explicit RoadCells(std::set<std::pair<int64_t, int64_t>> dense) : dense_(std::move(dense)) {}
  // The road cell whose half-open rectangle [x0, x1) x [y0, y1) holds the point.
  CellKey at(int64_t x, int64_t y) const;
  CellKey at(double x, double y) const;
  bool dense(int64_t col2, int64_t row2) const { return dense_.count({col2, row2}) != 0; }
  bool any_dense() const { return !dense_.empty(); }
  // The road cell across side `side` (0 left, 1 bottom, 2 right, 3 top) of
  // cell `k` at a point of that side.
  CellKey across(const CellKey& k, int side, const MapPoint& p) const;
  // The position a point of cell `k` is stored at: a value the cell's points
  // decode to exactly; a coordinate on a border stays as it is, and the other
  // coordinate of a point on a border is one the cell across decodes to as
  // well.
  MapPoint place(const MapPoint& p, const CellKey& k) const;

 private:
  std::set<std::pair<int64_t, int64_t>> dense_;
};

// A map point as one key, for finding the node at a position.
inline uint64_t point_key(const MapPoint& p) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32) | static_cast<uint32_t>(p.y);
}

// One link piece: a part of a road inside one road cell. The first and last
// points are the link's end nodes (placed as RoadCells::place says); the
// points between are the road's own.
struct LinkPiece {
  uint32_t road;  // index into MapModel::roads
  CellKey cell;
  std::vector<MapPoint> pts;
};

struct RoadGraphStats {
  std::size_t ways = 0, edges = 0, pieces = 0;
  std::size_t corner_passes = 0;    // crossings through a cell corner
  std::size_t slivers_merged = 0;   // excursions into a neighbour kept in their own cell
  std::size_t dropped_pieces = 0;   // pieces that shrank to one position
};

// Cuts the roads of the model into link pieces, in road order and along each
// road.
std::vector<LinkPiece> cut_road_graph(const MapModel& model, const RoadCells& cells, RoadGraphStats& st);

// The side (0 left, 1 bottom, 2 right, 3 top) of cell `k` a point lies on
// (first in that order), or -1.
int border_side(const CellKey& k, const MapPoint& p);
// Bit set of all sides of cell `k` a point lies on.
int border_sides(const CellKey& k, const MapPoint& p);

}  // namespace mapc
