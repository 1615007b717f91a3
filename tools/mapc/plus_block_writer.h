// The plus blocks of the GL map: detailed 3-D road geometry. The road
// surfaces of the roads whose lanes the source tags (`lanes`,
// `lanes:forward`, `lanes:backward`), with their lane markings; the raised
// areas of the road space (traffic islands, pedestrian squares); and the
// point objects on the roads that a driver sees painted or standing there
// (crossings, traffic signals, give-way and stop lines).
//
// Layer 43 (read with request kind 32), one block per level-1 cell that holds
// any of them, kept in the table "NAVIL43" (NAVIL43.CDX/.CDT) in rows keyed
// {cell id, 43 << 24} with the block, unpacked, in column 1:
//   +0    the cell's block header (cell_builder.h), layer code 43
//   +52   the group table, one 28-byte entry a group that has records {class,
//         kind, attributes 0xFFFF, count, value = the class, first record,
//         32-bit attributes 0xFFFFFFFF, 0}, in this order: the road surfaces
//         (class 1, kind 32), the traffic islands (class 3, kind 31), the
//         pedestrian squares (class 9, kind 31), the point objects (class 6,
//         kind 33)
//   records of 32 bytes: point count (16-bit), part-2 count (16-bit, 0 or 1),
//         8 bytes (an area: its first point in the cell's 16-bit coordinates),
//         the record code (a road: its display class; an island: 6, a kerbed
//         island), the offsets of part 1 and part 2 in the block (-1 none), 8
//         bytes 0
//   part 1: the points of the piece inside the cell, 12 bytes each {x, y in
//         map units, height level 0}; an area's outline without repeating its
//         first point, clipped to the cell
//   part 2 of a road: the road's width at its first and last point (map units
//         along the end's angle), the two end angles (1/60 degree, the left normal
//         of the road's direction there), the two end levels (0), 2 bytes 0,
//         the entry word (bits 12-17 lane entries, 18-23 marking entries),
//         then 12 bytes a lane {start position << 12, end position, lane
//         direction 0 along the points, 1 against them}, then 12 bytes a
//         marking {style bits (bits 0-2 the form) | start position << 12, end
//         position, 0}. Positions count across the road from its left edge
//         in the units of the end's width.
//   part 2 of a point object: 16 bytes 0, the heading of the road at the
//         point (16-bit degrees counter-clockwise from east), the sub-class
//         (16-bit: 1 crossing, 2 traffic signal, 3 give-way, 4 stop line)
// Markings: the two edge lines (form 1, just inside the edges), a dashed line
// between lanes of one direction (form 3) and, on a two-way road, the line
// between the directions (form 5). A road crossing a cell border is cut
// there; tunnels and bridges are left out (their surfaces are not on the
// ground), and so are the point objects on them; a point object stands only
// on a node of a car road.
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
  std::size_t areas = 0;    // raised area pieces
  std::size_t points = 0;   // point objects
};

// Classes of the plus-block groups and the record code of a kerbed island.
inline constexpr int32_t kPlusClassRoad = 1;
inline constexpr int32_t kPlusClassIsland = 3;
inline constexpr int32_t kPlusClassPointObject = 6;
inline constexpr int32_t kPlusClassPaved = 9;
inline constexpr uint32_t kPlusIslandKerbed = 6;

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

// A raised area's piece inside a cell and a point object.
struct PlusAreaPiece {
  std::vector<MapPoint> ring;
  int32_t cls = 0;
  uint32_t code = 0;
};
struct PlusPointObject {
  MapPoint pos;
  int16_t heading = 0;  // degrees counter-clockwise from east
  uint16_t sub_class = 0;
};
// What one cell's block holds.
struct PlusCell {
  std::vector<PlusRoadPiece> roads;
  std::vector<PlusAreaPiece> areas;
  std::vector<PlusPointObject> points;
};

// The piece of a road with `forward` and `backward` lanes over the points:
// widths, angles, lanes and markings (left-hand traffic mirrors the sides of
// the two directions).
PlusRoadPiece plus_road_piece(const std::vector<MapPoint>& points, int forward, int backward, bool left_hand,
                              int code);
// The block of a level-1 cell holding the pieces.
std::vector<uint8_t> plus_block(int64_t col, int64_t row, const PlusCell& cell);
// The point objects of the model's road marks on car roads, with the road's
// heading at the mark's node.
std::vector<PlusPointObject> plus_point_objects(const MapModel& model);

// Puts the table's two files into `files` when some cell has plus features;
// false with the error when the table cannot be written.
bool build_plus_blocks(const MapModel& model, std::map<std::string, std::vector<uint8_t>>& files,
                       PlusBlockStats& stats, std::string& error);

}  // namespace mapc
