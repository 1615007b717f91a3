// The road surfaces of the plus blocks (record kind 32) and the lane markings
// laid along them (kind 51) as the GL line builder reads them: a road's points
// and levels from its record, and the cut of its two ends from the end widths
// and angles of its part 2, which give the end directions and the end extents
// (the width across the cut, with room for a marking at either edge).
#pragma once

#include <cstdint>

#include "tile/ogl/geometry/float_point.h"
#include "util/byte_io.h"

struct TmqDalCell;

inline constexpr int kGlLineRecordPlusRoad = 32;
inline constexpr int kGlLineRecordLaneMarking = 51;
inline constexpr int32_t kGlPlusRoadMaxPoints = 2000;
inline constexpr int32_t kGlLaneMarkingMaxPoints = 2002;
// Room a marking keeps at either edge of a road end, metres.
inline constexpr float kGlMarkingHalfWidth = 0.3f;

// Part 2 of a plus-block road.
inline constexpr int kGlPlusStartWidth = 0;  // signed 32-bit, map units
inline constexpr int kGlPlusEndWidth = 4;
inline constexpr int kGlPlusStartAngle = 8;  // signed 16-bit, 1/60 degree
inline constexpr int kGlPlusEndAngle = 10;
inline constexpr int kGlPlusStartLevel = 12;  // signed 8-bit
inline constexpr int kGlPlusEndLevel = 13;
inline constexpr int kGlPlusEntryWord = 16;  // bits 12-17 lane entries, 18-23 marking entries
inline constexpr int kGlPlusEntries = 20;    // 12 bytes each: the lanes, then the markings
inline constexpr int kGlPlusEntryBytes = 12;
// The first two words of a lane or marking entry.
inline constexpr int kGlPlusEntryFirstWord = 0;
inline constexpr int kGlPlusEntrySecondWord = 4;

// A lane marking handed to the line builder as the current record of kind 51:
// its points (relative to the layer origin, as the road's), the road's end
// levels and end directions, and the end factors (the road's width at an end
// over its end extent) that stretch the marking's width along the end cuts.
struct TmqGlLaneMarkingRecord {
  const TmqGlFloatPoint* points;
  int32_t count;
  int8_t startLevel, endLevel;
  float directions[2];
  float endFactors[2];
};

struct TmqGlPlusRoad {
  int32_t count = 0;
  const uint8_t* points = nullptr;  // count 12-byte points of part 1
  ByteSpan part2;                   // empty without part 2
  int8_t startLevel = 0, endLevel = 0;
  bool hasEnds = false;  // a positive width at either end
  float extents[2] = {};
  float directions[2] = {};
};

// The road of the cursor's current record: 0, -1 bad record (fewer than two
// points, no part 1), 0x80041002 more than 2000 points.
int32_t tmq_gl_ReadPlusRoad(const TmqDalCell* cursor, TmqGlPlusRoad* out);
// The cut of a road end at (x, y) in map units with the part-2 width (map
// units) and angle (1/60 degree): the end direction in radians and the end
// extent in metres.
void tmq_gl_PlusRoadEnd(int32_t x, int32_t y, int32_t width, int16_t angle, float* direction, float* extent);
// The number of lane and of marking entries of a road's part 2.
int32_t tmq_gl_PlusLaneEntries(ByteSpan part2);
int32_t tmq_gl_PlusMarkingEntries(ByteSpan part2);
