// The plus blocks of the GL map: the road surfaces of the roads whose lanes
// the source tags (`lanes`, `lanes:forward`, `lanes:backward`), with their
// lane markings, as detailed 3-D road geometry.
//
// Layer 43 (read with request kind 32), one block per level-1 cell that a road
// with lanes crosses, kept in the table "NAVIL43" (NAVIL43.CDX/.CDT) in rows
// keyed {cell id, 43 << 24} with the block, unpacked, in column 1:
//   +0    the cell's block header (cell_builder.h), layer code 43, one group
//   +52   the group table: one 28-byte entry {class 1, kind 32, attributes
//         0xFFFF, count, value 1, first record, 32-bit attributes
//         0xFFFFFFFF, 0}
//   records of 32 bytes: point count (16-bit), part-2 count 1 (16-bit), 8
//         bytes 0, the record code (the road's display class), the offsets of
//         part 1 and part 2 in the block, 8 bytes 0
//   part 1: the points of the piece inside the cell, 12 bytes each {x, y in
//         map units, height level 0}
//   part 2: the road's width at its first and last point (map units along
//         the end's angle), the two end angles (1/60 degree, the left normal
//         of the road's direction there), the two end levels (0), 2 bytes 0,
//         the entry word (bits 12-17 lane entries, 18-23 marking entries),
//         then 12 bytes a lane {start position << 12, end position, lane
//         direction 0 along the points, 1 against them}, then 12 bytes a
//         marking {style bits (bits 0-2 the form) | start position << 12, end
//         position, 0}. Positions count across the road from its left edge
//         in the units of the end's width.
// Markings: the two edge lines (form 1, just inside the edges), a dashed line
// between lanes of one direction (form 3) and, on a two-way road, the line
// between the directions (form 5). A road crossing a cell border is cut
// there; tunnels and bridges are left out (their surfaces are not on the
// ground).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/map_model.h"

namespace mapc {

inline constexpr int kLayerPlusBlocks = 43;
inline constexpr int kPlusBlockLevel = 1;
inline constexpr const char* kPlusTableFileNames[] = {"NAVIL43.CDX", "NAVIL43.CDT"};
inline constexpr double kLaneWidthMetres = 3.25;
// Marking styles (the style bits of a marking entry: bits 0-2 the form; bit 1
// makes the line dashed; single lines 0.2 m wide, no bits 3-8, which widen a
// line into a double one).
inline constexpr uint32_t kMarkingEdge = 1, kMarkingLane = 3, kMarkingCentre = 5;

struct PlusBlockStats {
  std::size_t roads = 0;    // road pieces written
  std::size_t cells = 0;    // blocks
  std::size_t markings = 0;
};

// One road piece as its record lies in a block (tested apart from the table).
struct PlusRoadPiece {
  std::vector<MapPoint> points;
  int32_t widths[2] = {};
  int16_t angles[2] = {};
  int code = 0;
  struct Entry {
    uint32_t word0, word1, word2;
  };
  std::vector<Entry> lanes, markings;
};

// The piece of a road with `forward` and `backward` lanes over the points:
// widths, angles, lanes and markings (left-hand traffic mirrors the sides of
// the two directions).
PlusRoadPiece plus_road_piece(const std::vector<MapPoint>& points, int forward, int backward, bool left_hand,
                              int code);
// The block of a level-1 cell holding the pieces.
std::vector<uint8_t> plus_block(int64_t col, int64_t row, const std::vector<PlusRoadPiece>& pieces);

// Puts the table's two files into `files` when some road has lanes; false
// with the error when the table cannot be written.
bool build_plus_blocks(const MapModel& model, std::map<std::string, std::vector<uint8_t>>& files,
                       PlusBlockStats& stats, std::string& error);

}  // namespace mapc
