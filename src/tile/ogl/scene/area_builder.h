// The area geometry of GL layer records: an area feature of a map cell (water,
// parks, building blocks, indoor floors, the raised areas of plus blocks) is
// read, its outline cleaned (repeated points, collinear points and spikes
// removed), turned counter-clockwise, cut at its self-intersections into simple
// rings, and every ring triangulated into the fill list of the area's batch.
// Areas with a wall height also get vertical walls along their outline; raised
// plus-block areas of layers drawn level by level get a copy on the ground.
#pragma once

#include <cstdint>

#include "tile/ogl/geometry/float_point.h"
#include "tile/ogl/scene/gl_layer.h"
#include "util/byte_io.h"

struct TmqDalCell;
struct TmqFillStyle;
struct TmqGlWindowScratch;
struct TmqStyleTables;
struct TmqTileFeatureQuery;
struct TmqTileRenderer;

// Record kinds of the area builder.
inline constexpr int kGlAreaRecordPlain = 1;
inline constexpr int kGlAreaRecordFloor = 14;  // indoor floors and overlays, with a class and a floor
inline constexpr int kGlAreaRecordPlus = 31;   // plus-block area, its points in part 1
inline constexpr int kGlPlusPointBytes = 12;   // x, y in map units, height level

// Batch kinds of untextured and textured areas.
inline constexpr uint32_t kGlAreaBatchKind = kGlBatchArea;
inline constexpr uint32_t kGlTexturedAreaBatchKind = kGlBatchArea | kGlBatchRepeatT | kGlBatchRepeatS;

inline constexpr int32_t TMQ_GL_AREA_BAD = -1;

// The fields of one area record.
struct TmqGlAreaRecord {
  int kind;
  int32_t count;
  uint16_t refU, refV;    // reference point (cell point): the texture origin
  int32_t floor;          // kind 14
  bool floorOnly;         // kind 14
  int32_t classCode;      // kind 14
  int16_t floorSwitch;    // kind 14: the floor filter applies when positive
  uint32_t typeWord;      // kind 31
  const uint8_t* points;  // count cell points (4 bytes), or plus points (12 bytes) for kind 31
};

// Reads an area record; part1 holds the points of a kind-31 record. 0, -1 bad
// record (also a count of 0), 0x80041002 more than 2001 points.
int32_t tmq_gl_ReadAreaRecord(int kind, ByteSpan record, ByteSpan part1, TmqGlAreaRecord* out);

// A plus-block point: int32 x and y in map units, then its level byte.
inline constexpr int kGlPlusPointX = 0;
inline constexpr int kGlPlusPointY = 4;
// The height level of a plus-block point.
int8_t tmq_gl_PlusPointLevel(const uint8_t* point);

// Texture size in metres of an area's class style at the layer's resolutions:
// true when the style is textured.
bool tmq_gl_AreaTextureSize(const TmqFillStyle* style, double resolutionX, double resolutionY, float* width,
                            float* height);

// Appends a point to the outline, skipping nothing, and removes a collinear
// middle point or a spike ending at it: the new count.
int32_t tmq_gl_AppendOutlinePoint(TmqGlFloatPoint* points, int32_t count, const TmqGlFloatPoint& p);

// What the outline of an area is filled into.
struct TmqGlAreaTarget {
  TmqGlLayer* layer;
  uint32_t* bytesUsed;
  int batch;
  int8_t lowerLevel;
  const float* textureOrigin;  // two floats
  float textureWidth, textureHeight;
};

// Steps after the points are read: turns the closed outline points[0..count)
// (the last point repeating the first) counter-clockwise, removes collinear
// points at its closing point, cuts it at self-intersections (cut-off rings
// go through cutRing) and appends every ring. 0 (also when the area is
// dropped), or the first failing answer of tmq_gl_AddAreaRing.
int tmq_gl_FillAreaOutline(const TmqGlAreaTarget* target, TmqGlFloatPoint* points, int32_t count,
                           TmqGlFloatPoint* cutRing);

// Triangulates the ring (float triples relative to the layer origin, without
// the closing repetition) into the batch's fill list, and for raised areas of
// plus-block layers drawn level by level also into the ground list: 0 (also
// when the ring gives no triangle), or -7 when the layer block is full.
int tmq_gl_AddAreaRing(TmqGlLayer* layer, const TmqGlFloatPoint* ring, int32_t count, int batch, int8_t lowerLevel,
                       uint32_t* bytesUsed, const float textureOrigin[2], float textureWidth, float textureHeight);

// The per-feature builder of the area layers and of plus-block areas: 0 (also
// for a dropped area), -1 bad record, -7 layer full, 0x80041002 too many
// points, or the line builder's answer for line records (kinds 2 and 15).
int tmq_gl_BuildAreaFeature(TmqTileFeatureQuery* visit, TmqTileRenderer* renderer, TmqDalCell* cursor);

// The class style of a row of the class-style table, or null.
const TmqFillStyle* tmq_gl_ClassStyleOfRow(const TmqStyleTables* tables, int32_t row);
// The row of a class in the class-style table, or -1.
int32_t tmq_gl_ClassStyleRow(const TmqStyleTables* tables, uint32_t featureClass);
