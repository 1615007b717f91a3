// The road model of a link in the kind-17 data of a cell: its polyline of scene
// points (16.16 metres from the cell's centre), the model block it belongs to
// and the range of points it may mark. Counts and offsets come from map data
// and are checked against the cell's block before any point is read.
#pragma once

#include <cstdint>

#include "dal/data_path.h"
#include "tile/ogl/road_models/road_geometry.h"
#include "util/byte_io.h"

// The 16-bit count of road-model entries in a kind-17 cell's block.
inline constexpr int64_t kRoadModelBlockCount = 52;
// Fields of a 20-byte road-model entry.
inline constexpr int64_t kRoadModelLink = 0;         // signed 16-bit, the table's sort key
inline constexpr int64_t kRoadModelPointCount = 2;   // unsigned 16-bit
inline constexpr int64_t kRoadModelBlockId = 4;      // 32-bit
inline constexpr int64_t kRoadModelPointOffset = 8;  // signed 32-bit, from the entry
inline constexpr int64_t kRoadModelRangeFirst = 16;  // signed 16-bit, -1 none
inline constexpr int64_t kRoadModelRangeLast = 18;
inline constexpr int64_t kRoadModelEntrySize = 20;
inline constexpr int64_t kRoadModelPointSize = 12;
// Answers of the lookup.
inline constexpr int kTmqRoadModelNone = -1;
inline constexpr int kTmqRoadModelBad = -10;

struct TmqRoadModel {
  int32_t count = 0;
  uint32_t blockId = 0;
  int16_t first = -1, last = -1;  // the marked range, first <= last; -1 none
  ByteSpan points;                // count x 12 bytes inside the cell's block
  bool HasRange() const { return first >= 0; }
  TmqScenePoint Point(int32_t i) const {
    const int64_t at = kRoadModelPointSize * i;
    return TmqScenePoint{points.i32(at), points.i32(at + 4), points.i32(at + 8)};
  }
};

// The model of `link` in a kind-17 cell: 0; kTmqRoadModelNone without one;
// kTmqRoadModelBad when its points lie outside the block. A range whose
// indices do not name points of the model is taken as none.
int tmq_gl_ReadRoadModel(const TmqDalCell* cell, int32_t link, TmqRoadModel* out);

// Copies up to `capacity` points of the model, offset by (dx, dy), into out, in
// model order or reversed; the number copied.
int32_t tmq_gl_CopyRoadModel(const TmqRoadModel* model, bool forward, int32_t dx, int32_t dy, TmqScenePoint* out,
                             int32_t capacity);

// The grid level of a cell id (1 the finest road level).
int tmq_gl_RoadModelCellLevel(int32_t cellId);
