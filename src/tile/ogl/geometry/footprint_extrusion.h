// Extrusion of the building footprints of the view into prisms: a flat roof at
// the building's height and vertical walls, gathered in a batch of float
// vertices and three 16-bit index lists (roofs, wall list A, wall list B) that is
// flushed into pre-sized GL buffers. The GL uploads are the caller's; this file
// keeps the batch, the buffer fills and their limits.
#pragma once

#include <cstdint>

#include "tile/ogl/geometry/float_point.h"
#include "util/byte_io.h"

// Footprint record of map layer 30: point count (bits 0-15, the last point
// repeating the first), level (16-19) and flagged bit (20), the bounding box
// (x0, y0, x1, y1 in 16-bit cell units), the height and the points (u, v).
inline constexpr int64_t kTmqFootprintHeader = 0;
inline constexpr int64_t kTmqFootprintBounds = 4;
inline constexpr int64_t kTmqFootprintHeight = 20;
inline constexpr int64_t kTmqFootprintPoints = 24;
inline constexpr int64_t kTmqFootprintPointBytes = 4;
// A point's two packed 16-bit coordinates.
inline constexpr int64_t kTmqFootprintPointU = 0;
inline constexpr int64_t kTmqFootprintPointV = 2;

struct TmqFootprintHeader {
  int32_t points = 0, level = 0;
  bool flagged = false;
  int16_t height = 0;
};
// The header of a record at least kTmqFootprintPoints long.
TmqFootprintHeader tmq_gl_ReadFootprintHeader(ByteSpan record);
// Whether a footprint is drawn at all: a height of 1 or more, flagged ones only
// when shown, and a level of lowest <= level < levelAbove.
bool tmq_gl_FootprintShown(const TmqFootprintHeader& header, bool showFlagged, int32_t lowestLevel, int32_t levelAbove);

// Batch limits of one rebuild.
inline constexpr int32_t kTmqBatchVertices = 10240;
inline constexpr int32_t kTmqBatchIndices = 32768;
inline constexpr int32_t kTmqBatchScratchEntries = 512;
// Footprints longer than this (points x 12 bytes) stop the query.
inline constexpr int32_t kTmqFootprintMaxBytes = 16016;
// GL buffer sizes: 65,535 vertices of 12 bytes, 0x40000 bytes an index list.
inline constexpr uint32_t kTmqBuildingVertexCapacity = 786420;
inline constexpr uint32_t kTmqBuildingIndexCapacity = 0x40000;

// Fill and capacity in bytes and the GL name of one building buffer.
struct TmqBuildingBuffer {
  uint32_t fill = 0, capacity = 0, name = 0;
};
// The vertex buffer and the roof, wall A and wall B index buffers.
struct TmqBuildingBuffers {
  TmqBuildingBuffer vertices;
  TmqBuildingBuffer indices[3];
};

struct TmqBuildingBatch {
  int32_t vertexCount = 0;
  TmqGlFloatPoint vertices[kTmqBatchVertices];
  int32_t indexCount[3] = {0, 0, 0};
  uint16_t indices[3][kTmqBatchIndices];
  uint16_t scratch[kTmqBatchScratchEntries];
};

// What the extrusion needs of its surroundings.
struct TmqBuildingExtrusionEnv {
  void* context = nullptr;
  // Cell point to map units (the cell's decoder).
  void (*decodePoint)(void* context, uint16_t u, uint16_t v, int32_t* x, int32_t* y) = nullptr;
  // Culling: whether the footprint's bounding box (cell units) may be seen; null: always.
  bool (*visible)(void* context, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = nullptr;
  // Roof triangulation of the top ring: indices from firstIndex into out (room
  // entries), with the scratch; the number of indices written, 0 or less on failure.
  int32_t (*triangulate)(void* context, const TmqGlFloatPoint* ring, int32_t count, int32_t firstIndex, uint16_t* out,
                         int32_t room, uint16_t* scratch, int32_t scratchEntries) = nullptr;
  // Writes bytes into a building buffer at an offset (0 vertices, 1-3 index lists).
  void (*upload)(void* context, int32_t buffer, uint32_t offset, const void* data, uint32_t size) = nullptr;
  double originX = 0, originY = 0;  // the view's origin, spherical-mercator metres
  float heightFactor = 100;         // hundredths
  bool showFlagged = false;
  int32_t lowestLevel = 0, levelAbove = 15;  // footprint levels shown: lowest <= level < levelAbove
  TmqBuildingBuffers* buffers = nullptr;
};

// Results of one footprint.
inline constexpr int32_t kTmqFootprintTooFew = -3;
inline constexpr int32_t kTmqFootprintTooLong = -4;

// Extrudes one footprint record (layer 30) into the batch, flushing the batch
// first when the building would not fit. 0 (also for skipped and dropped
// buildings), -3 fewer than 3 points, -4 too long (*stop set) or the buffers full,
// -10 a record shorter than its points.
int32_t tmq_gl_ExtrudeBuildingFeature(const TmqBuildingExtrusionEnv* env, TmqBuildingBatch* batch, ByteSpan record,
                                      bool* stop);
// Sends the batch to the buffers: 0, or -4 (nothing written) when a buffer would
// overflow.
int32_t tmq_gl_FlushBuildingBatch(const TmqBuildingExtrusionEnv* env, TmqBuildingBatch* batch);
// Every fill back to 0.
void tmq_gl_ResetBuildingFills(TmqBuildingBuffers* buffers);
