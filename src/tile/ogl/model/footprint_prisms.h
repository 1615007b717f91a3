// Building footprints of the 3-D city drawn one at a time as untextured prisms
// when the 3-D data set is missing: a flat roof from the triangulated outline
// and vertical walls, the walls alternating between two colours. Each footprint
// is built in one scratch block, drawn with client arrays and freed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gl.h"
#include "tile/ogl/geometry/float_point.h"
#include "util/byte_io.h"

// Results besides 0.
inline constexpr int32_t kTmqPrismTooFewPoints = -10;
inline constexpr int32_t kTmqPrismNoMemory = -4;
// Triangulation work space of one footprint (16-bit entries).
inline constexpr int32_t kTmqPrismWorkEntries = 512;

// What the prisms need of the map data, the scene and the renderer.
struct TmqGlPrismEnv {
  void* context = nullptr;
  // Cell point to map units.
  void (*decodePoint)(void* context, uint16_t u, uint16_t v, int32_t* x, int32_t* y) = nullptr;
  // The record's bounding box in map units (min x, min y, max x, max y).
  void (*mapRect)(void* context, ByteSpan record, int32_t out[4]) = nullptr;
  // Roof triangulation of the top ring: indices from firstIndex into out (room
  // entries); the number written, 0 or less on failure.
  int32_t (*triangulate)(void* context, const TmqGlFloatPoint* ring, int32_t count, int32_t firstIndex, uint16_t* out,
                         int32_t room, uint16_t* work, int32_t workEntries) = nullptr;
  // The scratch block (the data engine's heap); null: the C heap.
  void* (*allocate)(void* context, size_t size) = nullptr;
  void (*release)(void* context, void* block) = nullptr;
  float heightFactor = 100;  // hundredths
  bool showFlagged = false;
  int32_t lowestLevel = 0, levelAbove = 15;
};

// The prism of one footprint, laid out in its scratch block: 2 m vertices (top
// ring, then bottom ring), the work space, wall lists A and B, the roof list.
struct TmqGlPrism {
  int32_t distinctPoints = 0;  // m
  TmqGlFloatPoint* vertices = nullptr;
  uint16_t* work = nullptr;
  uint16_t* walls[2] = {nullptr, nullptr};
  int32_t wallCount[2] = {0, 0};
  uint16_t* roof = nullptr;
  int32_t roofCount = 0;  // 0: the roof could not be triangulated and nothing is drawn
};

// Bytes of the scratch block of a footprint of m distinct points.
size_t tmq_gl_PrismBlockSize(int32_t distinctPoints);
// Builds the prism of a footprint of enough points into `block` (of
// tmq_gl_PrismBlockSize bytes); the record must hold its points.
void tmq_gl_BuildPrism(const TmqGlState* state, const TmqGlPrismEnv* env, ByteSpan record, int32_t distinctPoints,
                       void* block, TmqGlPrism* prism);
// Draws one footprint record, with texturing already off: 0 (also for skipped
// footprints), -10 fewer than 3 points or a record shorter than its points, -4 no
// scratch block. Failures are recorded in the GL state's error record.
int32_t tmq_gl_DrawFootprintPrism(TmqGlContext* context, const TmqGlPrismEnv* env, ByteSpan record);
