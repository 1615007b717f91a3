// Cuts a map model into grid cells and lays out the cell blocks of the display
// layers:
//   layer 0  areas (group kind 1) and lines (group kind 2)
//   layer 1  POIs (group kind 4)
//   layer 2  display roads (group kind 5): road records, shape points, UTF-16
//            names and "RouteNo=[...]" attribute texts
//   layer 3  named place points (group kind 11); at levels 1 and 2 behind an
//            extended header, which the road network fills (road_network.h)
// Levels 2 (full detail) to 7 (motorways only) are written; coarser levels keep
// the classes whose coarsest level reaches them, with simplified geometry.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mapc/byte_buf.h"
#include "mapc/map_grid.h"
#include "mapc/map_model.h"

namespace mapc {

inline constexpr int kFinestLevel = 2;
inline constexpr int kCoarsestLevel = 7;

// Layer codes of the display data.
inline constexpr int kLayerAreas = 0;
inline constexpr int kLayerPois = 1;
inline constexpr int kLayerRoads = 2;
inline constexpr int kLayerPlaces = 3;

// Group kinds (group types) of the blocks.
inline constexpr int16_t kGroupArea = 1;
inline constexpr int16_t kGroupLine = 2;
inline constexpr int16_t kGroupPoi = 4;
inline constexpr int16_t kGroupRoad = 5;
inline constexpr int16_t kGroupPlace = 11;

inline constexpr int kMaxRecordPoints = 2002;
// Area records (layer 0) whose count word has a bit of 16-21 set carry 8
// bytes behind their points; a building area's are its height in metres
// (16 bits), then 6 zero bytes.
inline constexpr uint32_t kAreaTrailerFlag = 1u << 16;
inline constexpr std::size_t kBlockHeaderSize = 52;
inline constexpr std::size_t kBlockItemCountAt = 42;  // i16 in the block header
inline constexpr std::size_t kGroupEntrySize = 20;
inline constexpr std::size_t kRoadRecordSize = 24;
inline constexpr std::size_t kPlaceRecordSize = 40;

struct CellKey {
  int level;
  int64_t col, row;
  bool operator<(const CellKey& o) const {
    if (level != o.level) return level < o.level;
    if (row != o.row) return row < o.row;
    return col < o.col;
  }
};

// Uncompressed blocks of one cell, by layer code (absent layers are empty).
// A compile that packs its units in place (dataset_writer.h) leaves a
// layer's stored form there instead, with its raw size beside it.
struct CellBlocks {
  std::map<int, std::vector<uint8_t>> layers;
  std::map<int, uint32_t> stored_raw_sizes;  // layers held in their stored form: their raw size
};

// The block header of a cell (kBlockHeaderSize bytes: cell id, rectangle,
// group count, layer code, extended-header flag, group-table offset), `ext`
// zero bytes for an extended header and an empty group table of
// `group_count` entries behind it; item table, points and text stay 0 for the
// caller to set.
void write_block_header(ByteBuf& b, const CellKey& key, int layer, std::size_t group_count, std::size_t ext = 0,
                        bool extended = false);

struct BuildStats {
  std::size_t road_records = 0, area_records = 0, line_records = 0;
  std::size_t poi_records = 0, place_records = 0;
  std::size_t names_dropped = 0;  // names that did not fit a cell's text area
  std::size_t cells = 0;
  std::size_t dense_cells = 0;    // level-2 cells whose detail went to level 1
};

using Progress = std::function<void(const std::string&)>;

// A level-2 cell whose road block would pass these limits is dense: its roads
// and place names go into its 4 x 4 level-1 cells (kept in the level-2 cell's
// sub-level part of the road file), and its own level-2 road block keeps only
// the roads that are also drawn at level 3 and above. A block's text area is
// addressed by 16-bit offsets and its record count is 16-bit, so a dense city
// needs the finer cells.
struct BuildLimits {
  std::size_t max_road_records = 16000;
  std::size_t max_text_bytes = 56000;
  // Level-2 cells (column, row) made dense whatever their size (the road
  // network's tables of a cell have limits of their own).
  std::set<std::pair<int64_t, int64_t>> dense_cells;
};

// The part of a closed ring (not repeating its first point) inside a
// rectangle (Sutherland-Hodgman); empty when none is.
std::vector<MapPoint> clip_ring(const std::vector<MapPoint>& ring, const CellRect& rect);

// A 16-bit cell-relative point.
struct EncodedPoint {
  uint16_t u, v;
  bool operator==(const EncodedPoint& o) const { return u == o.u && v == o.v; }
};

// One road record of a road block: the road it draws, its points and its
// flags word (without the name length byte).
struct RoadPiece {
  const Road* road;
  std::vector<EncodedPoint> pts;
  uint32_t flags;
};

// Lays out a road block (layer 2): records grouped by display class (a stable
// sort, so pieces already in class order keep their order and record i + 1
// is pieces[i]), record numbers from 1 at +0.
bool layout_roads(const CellKey& key, const CellRect& r, std::vector<RoadPiece>& roads,
                  std::vector<uint8_t>& out, BuildStats& st, std::string& err);

// Bytes in front of the group table of a place block (layer 3) at levels 1
// and 2: the block header and the extended header the road network fills.
inline constexpr std::size_t kExtendedHeaderSize = 76;

// Builds the blocks of every cell at every level. Fails (false, message) only
// on a cell that cannot be written (more records than a block can count).
bool build_cells(const MapModel& model, std::map<CellKey, CellBlocks>& out, BuildStats& stats,
                 std::string& error, const Progress& progress = {}, const BuildLimits& limits = {});

// Zoom masks of the group entries.
// 16-bit road zoom mask: bit k visible up to scale 1194 x 2^k (rounded bands).
uint16_t road_zoom_mask(int max_level);
// 16-bit display attributes whose 32-bit widening covers the scale bands of
// the levels up to max_level.
uint16_t feature_band_attrs(int max_level);
// Widening of 16-bit display attributes to the 32-bit band mask.
uint32_t widen_attrs(uint16_t a);

// Douglas-Peucker simplification (keeps both ends).
std::vector<MapPoint> simplify(const std::vector<MapPoint>& pts, double tol, bool closed);

// Road record flags word (without the name length byte), of the display
// levels and of the links alike: form, one-way code (bits 4-5, where the
// drawing and the map matcher read the direction of travel), the attribute
// code (bits 8-11: 1 tunnel; 3 and 4 the two road levels positioning's side
// hint tells apart, given only by sketches) and road class.
inline constexpr uint32_t kRoadAttrTunnel = 1;
uint32_t road_flags(const Road& r);

}  // namespace mapc
