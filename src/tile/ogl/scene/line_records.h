// Reading the line records of a map cell for the GL line builder: plain line
// records and road records with their flag word, levels, driving direction
// and the class their style is looked up by. Records are outside bytes and
// are read field by field within their spans.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

// Record kinds read here.
inline constexpr int kGlLineRecordPlain = 2;
inline constexpr int kGlLineRecordRoad = 5;
inline constexpr int kGlLineRecordPlainLong = 15;  // a 24-byte header
inline constexpr int kGlLineRecordRoadNewer = 17;  // levels in the record

inline constexpr int32_t kGlLineMaxPoints = 2001;
inline constexpr int32_t TMQ_GL_LINE_TOO_MANY = static_cast<int32_t>(0x80041002u);
inline constexpr int TMQ_GL_LINE_BAD = -1;
inline constexpr int TMQ_GL_LINE_SKIP = 1;   // not drawn (visibility mark 1)
inline constexpr int kGlCellPointBytes = 4;  // two 16-bit coordinates relative to the cell
inline constexpr int kGlCellPointX = 0;
inline constexpr int kGlCellPointY = 2;

// The renderer's road-level lookup of older road records: 0 and the start and
// end level, or non-zero when the road has none.
using TmqGlRoadLevelFn = int (*)(void* host, int32_t roadId, int8_t* startLevel, int8_t* endLevel);

struct TmqGlLineRecord {
  int kind;
  const uint8_t* points;  // count cell points of 4 bytes, in driving order
  int32_t count;
  int8_t startLevel, endLevel;
  int8_t upperLevel, lowerLevel;  // rounded away from zero to multiples of ten
  int transition;                 // 0 flat, 1 rising, 2 falling
  uint32_t flagWord;
  int32_t effectiveClass;  // the class the styles are looked up by
  bool oneWay;
};

// Reads the record of a feature class. cellPoints: the cell's point array
// (road records point into it); reversed: room for count x 4 bytes where the
// points of a road drawn against its direction are copied in reverse. 0, 1
// (skip), -1 bad record, 0x80041002 too many points.
int32_t tmq_gl_ReadLineRecord(int kind, ByteSpan record, ByteSpan cellPoints, int32_t featureClass,
                              TmqGlRoadLevelFn roadLevels, void* host, uint8_t* reversed, int32_t reversedCapacity,
                              TmqGlLineRecord* out);
// A level rounded away from zero to a multiple of ten (at most 120 either way).
int8_t tmq_gl_RoundLevel(int8_t level);
